/*
 * Turns the members of an opened zip archive into files under one folder, in two passes. Plan
 * looks only at the archive's records and at what stands in the folder, and collects entries and
 * refusals; Extract then walks those entries in order and writes them, so it expects a plan
 * without refusals. The entries point into the archive's own member list, so the archive must
 * outlive the plan. Names pass through MemberNamesUtf8 and SafePath before they are joined to the
 * folder, and the bytes flow from ZipArchive::Read into a file that gets its name last.
 */
#include "core/archive/UArchiveExtract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "core/archive/ArchiveMessages.h"
#include "core/archive/NameEncodings.h"
#include "core/common/Errors.h"
#include "platform/files/File.h"
#include "platform/files/InterruptCleanup.h"
#include "platform/files/Paths.h"
#include "platform/files/Sys.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

using platform::Encoding;

bool IsAscii(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would slip under the limit
        // without the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsUtf8(std::string_view text) {
    return !platform::utf8::FirstInvalid(text);
}

// The member's path made safe, or nothing when it would leave the folder. A backslash is
// a separator (archivers on Windows write them); "." and empty parts are dropped.
std::optional<std::string> SafePath(std::string name) {
    // Rewriting comes first, so that the tests below also see "\x" as absolute and "..\x" as
    // leading upwards.
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A letter with a colon is refused with or without a slash after it, so "C:x" fails as "C:/x"
    // does.
    if (name.starts_with('/') ||
        (name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))) {
        return std::nullopt;
    }
    std::string path;
    std::size_t start = 0;
    // The bound is inclusive: for "a/" the last turn starts at 2, the size, and finds an empty
    // part, which is dropped. "a//./b\c" comes out as "a/b/c".
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string_view part(name.data() + start, end - start);
        // Refused wherever it occurs, even in "a/../b", so the result never needs to be resolved.
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            if (!path.empty()) {
                path += '/';
            }
            path += part;
        }
        start = end + 1;
    }
    // May be empty, for a name such as "./"; Plan decides by the member's kind what that means.
    return path;
}

// What stands at `path` without following a link: 0 none, else its mode.
mode_t StandingAt(const std::string& path) {
    struct stat info {};
    // Any failure of lstat counts as nothing there; a real mode is never 0, since it carries the
    // file type. In MakeFolders the attempt to create then reports the actual error.
    if (platform::sys::lstat(path.c_str(), &info) != 0) {
        return 0;
    }
    return info.st_mode;
}

// Makes the folders of `relative` under `folder` that are missing; each that stands must
// be a real folder (a link could lead anywhere).
void MakeFolders(const FsPath& folder, std::string_view relative) {
    // Grows by one part each turn: for "a/b" it is first folder/a, then folder/a/b. The parts are
    // never empty, because the path was built by SafePath.
    std::string path = folder.Bytes();
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        path += '/';
        path += relative.substr(start, end - start);
        const mode_t mode = StandingAt(path);
        if (mode == 0) {
            const int error = platform::MakeFolder(FsPath(path));
            // Another process may have made the folder since the look above. That is accepted only
            // if a second look finds a real folder and not a link.
            if (error != 0 && !(error == EEXIST && S_ISDIR(StandingAt(path)))) {
                RaiseCannotCreate(FsPath(path), error);
            }
        } else if (!S_ISDIR(mode)) {
            throw TxtError(ArchiveMessages::NotAFolder(path));
        }
        start = end + 1;
    }
}

// Writes one member as a temporary file beside its target, named by a link that never
// replaces anything, for file systems that make no unnamed files.
void WriteThroughTemporary(const ZipArchive& archive, const ArchiveMember& member,
                           const std::string& target, Progress* progress) {
    // The target was joined as folder, "/" and path, so a slash is always found. The temporary
    // file goes into the same folder because a hard link cannot cross file systems.
    const std::size_t slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + ".txtsplitter-XXXXXX";
    // mkostemp replaces the X's inside the string itself, so from here on `temporary` holds the
    // real name.
    const int fd = platform::sys::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        RaiseCannotCreate(FsPath(target), errno);
    }
    // The slot is given back only after the unlink in the clean-up, so the name stays registered
    // for as long as the file has it.
    const int slot = platform::RemoveOnInterrupt(temporary.c_str());
    // Runs after success as well: the file then has two names, and the unlink takes away only the
    // temporary one.
    auto cleanup = [&] {
        platform::sys::close(fd);
        platform::sys::unlink(temporary.c_str());
        platform::KeepOnInterrupt(slot);
    };
    try {
        archive.Read(member, [&](std::string_view block) {
            // write may take fewer bytes than it was given, so the rest is offered again until the
            // block is done. A call interrupted by a signal is repeated; a result of 0 sets no
            // errno, so EIO stands in for it.
            for (std::size_t done = 0; done < block.size();) {
                const ssize_t wrote =
                    platform::sys::write(fd, block.data() + done, block.size() - done);
                if (wrote < 0 && errno == EINTR) {
                    continue;
                }
                if (wrote <= 0) {
                    RaiseIoError(FsPath(target), wrote < 0 ? errno : EIO);
                }
                done += static_cast<std::size_t>(wrote);
            }
            ProgressAdvance(progress, block.size());
            CheckCancel(progress);
        });
        // Reached only when Read has returned, which means the byte count matched the record.
        // linkat fails when anything stands at the target, even a dangling link, where rename
        // would replace it.
        if (platform::sys::linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
            const int error = errno;
            if (error == EEXIST) {
                throw TxtError(ArchiveMessages::TargetExists(target));
            }
            RaiseCannotCreate(FsPath(target), error);
        }
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Prefers a file without a name, made in the target's folder so that it can be linked there. If
// Read, a write or a cancel throws, there is no name to remove, so this path needs no clean-up of
// its own.
void WriteMember(const ZipArchive& archive, const ArchiveMember& member, const std::string& target,
                 Progress* progress) {
    const std::size_t slash = target.rfind('/');
    platform::File file = platform::File::CreateUnnamed(FsPath(target.substr(0, slash)));
    if (!file) {
        // Linux gives these errors for O_TMPFILE where the file system or the kernel does not
        // support it. Nothing has been read from the member yet, so the other way can start from
        // its first byte.
        if (file.Error() == EOPNOTSUPP || file.Error() == EISDIR) {
            WriteThroughTemporary(archive, member, target, progress);
            return;
        }
        RaiseCannotCreate(FsPath(target), file.Error());
    }
    archive.Read(member, [&](std::string_view block) {
        if (!file.WriteAll(block.data(), block.size())) {
            RaiseIoError(FsPath(target), file.Error());
        }
        ProgressAdvance(progress, block.size());
        CheckCancel(progress);
    });
    // The name appears in one step after the last byte is written; a target that has turned up
    // since Plan looked ends in EEXIST and is left alone.
    if (!file.LinkAs(FsPath(target))) {
        if (file.Error() == EEXIST) {
            throw TxtError(ArchiveMessages::TargetExists(target));
        }
        RaiseCannotCreate(FsPath(target), file.Error());
    }
    if (!file.Close()) {
        RaiseIoError(FsPath(target), file.Error());
    }
}

}  // namespace

// Works in two passes: the first gathers the names whose encoding is in doubt and picks one code
// page from all of them, the second decodes. Exactly one name is pushed per member, in order,
// because Plan pairs the two lists by index.
std::vector<std::string> MemberNamesUtf8(const ZipArchive& archive) {
    std::vector<std::string> unflagged;
    bool allUtf8 = true;
    for (const ArchiveMember& member : archive.Members()) {
        // A flagged name that is not valid UTF-8 carries a wrong flag, so it is treated like one
        // without it.
        if (!member.utf8Flag || !IsUtf8(member.rawName)) {
            unflagged.push_back(member.rawName);
            allUtf8 = allUtf8 && IsUtf8(member.rawName);
        }
    }
    const Encoding codePage = NamesCodePage(unflagged);
    // The second choice for names the first cannot decode: GBK after Big5, and Big5 after anything
    // else.
    const Encoding other = codePage == Encoding::Big5 ? Encoding::Gbk : Encoding::Big5;
    std::vector<std::string> names;
    names.reserve(archive.Members().size());
    for (const ArchiveMember& member : archive.Members()) {
        const std::string& raw = member.rawName;
        // An unflagged name that happens to be valid UTF-8 is kept only if all the doubtful names
        // are. Once one of them is not, such a name may be GBK or Big5 that looks like UTF-8 by
        // chance, so the code pages are tried first and UTF-8 only after both fail.
        if (IsAscii(raw) || (IsUtf8(raw) && (member.utf8Flag || allUtf8))) {
            names.push_back(raw);
            continue;
        }
        std::optional<std::string> decoded = DecodeNameExact(raw, codePage);
        if (!decoded) {
            decoded = DecodeNameExact(raw, other);
        }
        if (!decoded && IsUtf8(raw)) {
            decoded = raw;
        }
        names.push_back(decoded ? std::move(*decoded) : Cp437ToUtf8(raw));
    }
    return names;
}

// Reports only the first box that fails. The empty test comes before the existence test, so that a
// box not filled in gets its own message; an empty verdict means both passed.
Verdict<ExtractFocus> CheckExtract(const FsPath& archive, const FsPath& folder) {
    if (archive.Empty()) {
        return {Refusal<ExtractFocus>{ArchiveMessages::NoArchive, RefusalIcon::Information,
                                      ExtractFocus::Archive}};
    }
    if (folder.Empty()) {
        return {Refusal<ExtractFocus>{ArchiveMessages::NoFolder, RefusalIcon::Information,
                                      ExtractFocus::Folder}};
    }
    if (!platform::DirectoryExists(folder)) {
        return {Refusal<ExtractFocus>{ArchiveMessages::FolderMissing, RefusalIcon::Information,
                                      ExtractFocus::Folder}};
    }
    return {};
}

// The first loop judges each member by its record alone, the second compares the accepted ones
// with each other and with the folder. Refusals are collected instead of thrown, so that the user
// sees them all at once.
ExtractPlan TArchiveExtract::Plan(const ZipArchive& archive, const FsPath& folder) {
    ExtractPlan plan;
    const std::vector<std::string> names = MemberNamesUtf8(archive);
    std::set<std::string> files;
    std::set<std::string> folders;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ArchiveMember& member = archive.Members()[i];
        const std::string& name = names[i];
        std::optional<std::string> path = SafePath(name);
        if (!path) {
            plan.refusals.push_back(ArchiveMessages::OutsideFolder(name));
            continue;
        }
        // Inside the switch, `continue` moves on to the next member; only a plain file breaks out
        // to the checks below.
        switch (member.kind) {
            case MemberKind::Link:
                plan.refusals.push_back(ArchiveMessages::LinkMember(name));
                continue;
            case MemberKind::Special:
                plan.refusals.push_back(ArchiveMessages::SpecialMember(name));
                continue;
            case MemberKind::Folder:
                // An empty path is the target folder itself, which needs no entry. The same folder
                // may be listed twice, since MakeFolders accepts one that stands.
                if (!path->empty()) {
                    folders.insert(*path);
                    plan.entries.push_back({&member, *path});
                }
                continue;
            case MemberKind::File:
                break;
        }
        // A file needs a name of its own; an empty path would make the target folder its target.
        if (path->empty()) {
            plan.refusals.push_back(ArchiveMessages::OutsideFolder(name));
            continue;
        }
        if (member.encrypted) {
            plan.refusals.push_back(ArchiveMessages::EncryptedMember(name));
            continue;
        }
        // Dividing the size avoids a product that could overflow. With 10,485,760 bytes packed
        // into 100,000, the quotient 104,857 exceeds 100,000, so the member is refused and
        // reported as 104 times. A packed size of 0 is refused too, and counts as 1 in the message
        // so that nothing is divided by zero.
        if (member.size >= BombFloorSize && member.size / BombRatio > member.packed) {
            plan.refusals.push_back(ArchiveMessages::BombMember(
                name, member.size / (member.packed == 0 ? 1 : member.packed)));
            continue;
        }
        // Compared after SafePath, so "a/b" and "a\b" count as the same file.
        if (!files.insert(*path).second) {
            plan.refusals.push_back(ArchiveMessages::DuplicateMember(name));
            continue;
        }
        total += member.size;
        plan.entries.push_back({&member, *path});
    }
    // Only members accepted so far count towards the total; exactly the limit still passes.
    if (total > ArchiveSizeLimit) {
        plan.refusals.push_back(ArchiveMessages::BombArchive(total / (1024 * 1024)));
    }
    // What already stands in the folder: a file is never written over, and every folder
    // on a member's way must be a real one.
    std::set<std::string> checked;
    for (const ExtractEntry& entry : plan.entries) {
        const bool isFile = entry.member->kind == MemberKind::File;
        std::size_t end = 0;
        // Visits each folder above the entry: "a/b/c.txt" gives "a", then "a/b". The increment
        // steps past the slash just found, or the search would find it again.
        while ((end = entry.path.find('/', end)) != std::string::npos) {
            const std::string prefix = entry.path.substr(0, end++);
            // One path cannot be both a file and a folder, as with members "a" and "a/b". All file
            // paths are known by now, so the members' order in the archive does not matter.
            if (files.count(prefix) != 0) {
                plan.refusals.push_back(ArchiveMessages::DuplicateMember(prefix));
            }
            // Many entries share their folders; each is looked up on disk and reported once.
            if (checked.insert(prefix).second) {
                const mode_t mode = StandingAt(folder.Bytes() + "/" + prefix);
                if (mode != 0 && !S_ISDIR(mode)) {
                    plan.refusals.push_back(
                        ArchiveMessages::NotAFolder(folder.Bytes() + "/" + prefix));
                }
            }
        }
        const std::string target = folder.Bytes() + "/" + entry.path;
        const mode_t mode = StandingAt(target);
        // Anything at a file's target refuses it, a link or folder included, while a folder member
        // may meet a real folder.
        if (isFile && mode != 0) {
            plan.refusals.push_back(ArchiveMessages::TargetExists(target));
        } else if (!isFile && mode != 0 && !S_ISDIR(mode)) {
            plan.refusals.push_back(ArchiveMessages::NotAFolder(target));
        }
        // These sums become the progress totals in Extract.
        if (isFile) {
            plan.bytes += entry.member->size;
            ++plan.files;
        }
    }
    return plan;
}

// Files finished before a stop or an error remain in the folder; only the one in progress is
// dropped. The result counts files, not folders.
std::uint64_t TArchiveExtract::Extract(const ZipArchive& archive, const ExtractPlan& plan,
                                       const FsPath& folder, Progress* progress) {
    ProgressBegin(progress, ProgressUnit::Bytes, plan.bytes, plan.files);
    std::uint64_t written = 0;
    for (const ExtractEntry& entry : plan.entries) {
        CheckCancel(progress);
        if (entry.member->kind == MemberKind::Folder) {
            MakeFolders(folder, entry.path);
            continue;
        }
        const std::size_t slash = entry.path.rfind('/');
        if (slash != std::string::npos) {
            // An archive need not list its folders, or may list them after their files, so each
            // file makes its own. This also checks again, just before writing, that every folder
            // on the way is a real one.
            MakeFolders(folder, std::string_view(entry.path).substr(0, slash));
        }
        const std::string target = folder.Bytes() + "/" + entry.path;
        ProgressFile(progress, FsPath(target));
        WriteMember(archive, *entry.member, target, progress);
        ProgressFileDone(progress);
        ++written;
    }
    return written;
}

}  // namespace txt
