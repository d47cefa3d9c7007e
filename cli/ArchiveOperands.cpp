#include "cli/ArchiveOperands.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/archive/ArchiveMessages.h"
#include "core/archive/UArchiveExtract.h"
#include "core/archive/ZipArchive.h"
#include "core/common/Errors.h"
#include "platform/files/Paths.h"

namespace txt::cli {

namespace {

// A name ending in ".txt", in any case.
bool IsTextName(const std::string& name) {
    if (name.size() <= 4) {
        return false;
    }
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return tail == ".txt";
}

bool IsArchive(const std::string& operand) {
    return IsZipArchivePath(FsPath(operand)) && platform::FileExists(FsPath(operand));
}

}  // namespace

ArchiveOperands::ArchiveOperands() = default;

ArchiveOperands::~ArchiveOperands() {
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        if (!platform::RemoveFile(FsPath(*made))) {
            platform::RemoveEmptyFolder(FsPath(*made));
        }
    }
    if (!folder_.empty()) {
        platform::RemoveEmptyFolder(FsPath(folder_));
    }
}

std::vector<std::string> ArchiveOperands::Expand(const std::vector<std::string>& operands) {
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        if (!IsArchive(operand)) {
            expanded.push_back(operand);
            continue;
        }
        if (folder_.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                                  "/txtsplitter-members-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) {
                RaiseCannotCreate(FsPath(pattern), errno);
            }
            folder_ = pattern;
        }
        const ZipArchive archive = ZipArchive::Open(FsPath(operand));
        const std::vector<std::string> names = MemberNamesUtf8(archive);
        bool any = false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const ArchiveMember& member = archive.Members()[i];
            const std::string& name = names[i];
            const std::size_t slash = name.find_last_of("/\\");
            const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
            if (member.kind != MemberKind::File || member.encrypted || !IsTextName(base)) {
                continue;
            }
            // A folder of its own for each member: two members may share a name.
            const std::string folder = folder_ + "/" + std::to_string(made_.size());
            platform::MakeFolder(FsPath(folder));
            made_.push_back(folder);
            const std::string copy = folder + "/" + base;
            made_.push_back(copy);
            std::ofstream out(copy, std::ios::binary | std::ios::trunc);
            archive.Read(member, [&](std::string_view block) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            });
            if (!out.flush()) {
                RaiseIoError(FsPath(copy), EIO);
            }
            expanded.push_back(copy);
            any = true;
        }
        if (!any) {
            throw TxtError(ArchiveMessages::NoTextMembers(operand));
        }
    }
    return expanded;
}

std::optional<std::string> ArchiveRefusal(const std::vector<std::string>& operands) {
    for (const std::string& operand : operands) {
        if (IsArchive(operand)) {
            return std::string(ArchiveMessages::MemberReadOnly) + "\"" + operand + "\"";
        }
    }
    return std::nullopt;
}

}  // namespace txt::cli
