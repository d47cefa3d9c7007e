/*
 * Picks the readable text members out of an archive and unpacks chosen ones into a private
 * temporary folder. TextMembers pairs each member with its UTF-8 name; Copy takes such a pair,
 * checks its sizes, makes the private folder on first use and streams the member into a numbered
 * subfolder. Each path is recorded in made_, which Clear, also run by the destructor, walks to
 * remove everything.
 */
#include "core/archive/MemberCopies.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "core/archive/ArchiveMessages.h"
#include "core/archive/UArchiveExtract.h"
#include "core/book/BookText.h"
#include "core/common/Errors.h"
#include "platform/files/Paths.h"

namespace txt {

namespace {

// A name ending in ".txt", in any case.
bool IsTextName(const std::string& name) {
    // A bare ".txt" has nothing before the ending and is not taken.
    if (name.size() <= 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return tail == ".txt";
}

}  // namespace

std::string TextMember::FileName() const {
    // Cuts at either kind of slash, so "a\b.txt" gives "b.txt" and the copy's name holds no
    // separator.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::vector<TextMember> TextMembers(const ZipArchive& archive, MemberOrder order) {
    const std::vector<std::string> names = MemberNamesUtf8(archive);
    std::vector<TextMember> members;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Names and members are matched by index. The pointer leads into the archive, which must
        // outlive the result.
        TextMember text{&archive.Members()[i], names[i]};
        if (text.member->kind == MemberKind::File && !text.member->encrypted &&
            IsTextName(text.FileName())) {
            members.push_back(std::move(text));
        }
    }
    if (order == MemberOrder::Natural) {
        // Stable, so names that compare equal keep the archive's order.
        std::stable_sort(members.begin(), members.end(),
                         [](const TextMember& a, const TextMember& b) {
                             return book::NaturalLess(a.name, b.name);
                         });
    }
    return members;
}

MemberCopies::MemberCopies() = default;

MemberCopies::~MemberCopies() {
    Clear();
}

void MemberCopies::Clear() {
    // Backwards, because a folder can go only once the file recorded after it is gone.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        if (!platform::RemoveFile(FsPath(*made))) {
            platform::RemoveEmptyFolder(FsPath(*made));
        }
    }
    made_.clear();
    if (!folder_.empty()) {
        platform::RemoveEmptyFolder(FsPath(folder_));
        folder_.clear();
    }
}

FsPath MemberCopies::Copy(const ZipArchive& archive, const TextMember& text) {
    const ArchiveMember& member = *text.member;
    // The checks of an extraction: the copies land in the temporary folder, which a bomb
    // would fill.
    if (member.size >= BombFloorSize && member.size / BombRatio > member.packed) {
        throw TxtError(ArchiveMessages::BombMember(
            text.name, member.size / (member.packed == 0 ? 1 : member.packed)));
    }
    if (member.size > ArchiveSizeLimit) {
        throw TxtError(ArchiveMessages::BombArchive(member.size / (1024 * 1024)));
    }
    if (folder_.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                              "/txtsplitter-members-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. folder_ is
        // set only on success, and a failed call is tried afresh next time.
        if (::mkdtemp(pattern.data()) == nullptr) {
            RaiseCannotCreate(FsPath(pattern), errno);
        }
        folder_ = pattern;
    }
    // Each copy adds two entries to made_, so the subfolders are 0, 2, 4 and never collide.
    const std::string folder = folder_ + "/" + std::to_string(made_.size());
    if (const int error = platform::MakeFolder(FsPath(folder)); error != 0) {
        RaiseCannotCreate(FsPath(folder), error);
    }
    made_.push_back(folder);
    const std::string copy = folder + "/" + text.FileName();
    // Recorded before the file is opened, so Clear covers it whatever fails below.
    made_.push_back(copy);
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        if (!out) {
            RaiseCannotCreate(FsPath(copy), errno);
        }
        try {
            archive.Read(member, [&](std::string_view block) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            });
        } catch (...) {
            out.close();
            platform::RemoveFile(FsPath(copy));
            throw;
        }
        // Failed writes in the callback leave the stream in a failed state, which this one test
        // catches along with a failed flush.
        if (!out.flush()) {
            out.close();
            platform::RemoveFile(FsPath(copy));
            RaiseIoError(FsPath(copy), EIO);
        }
    }
    return FsPath(copy);
}

}  // namespace txt
