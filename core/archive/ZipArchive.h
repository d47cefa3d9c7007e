#pragma once

// A zip archive opened for reading with libzip: its members as the archive records them
// (the name's raw bytes, whether the UTF-8 flag is set, sizes, what kind of entry), and
// each member's bytes inflated in blocks, checked against the sizes the archive records.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextTypes.h"

namespace txt {

/// What a member of an archive is, as its recorded attributes and name tell.
enum class MemberKind { File, Folder, Link, Special };

/// One member of an archive.
struct ArchiveMember {
    std::uint64_t index = 0;
    std::string rawName;       ///< the name's bytes, as the archive holds them
    bool utf8Flag = false;     ///< the archive says the name is UTF-8 (general purpose bit 11)
    std::uint64_t size = 0;    ///< recorded size once inflated
    std::uint64_t packed = 0;  ///< recorded size in the archive
    MemberKind kind = MemberKind::File;
    bool encrypted = false;
};

/// An archive opened for reading; raises TxtError when it is no zip archive, is cut short
/// or its directory contradicts itself.
class ZipArchive {
public:
    static ZipArchive Open(const FsPath& path);
    ~ZipArchive();
    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;

    const FsPath& Path() const { return path_; }
    const std::vector<ArchiveMember>& Members() const { return members_; }

    /// Inflates `member`, handing its bytes to `sink` block by block. Raises TxtError when
    /// the bytes are more or fewer than the recorded size, fail their checksum, or cannot
    /// be read; `sink` may raise to stop (a cancel).
    void Read(const ArchiveMember& member, const std::function<void(std::string_view)>& sink) const;
    /// The whole member in memory (Read into a string).
    std::string ReadAll(const ArchiveMember& member) const;

private:
    struct Handle;
    ZipArchive(FsPath path, std::unique_ptr<Handle> handle, std::vector<ArchiveMember> members);
    FsPath path_;
    std::unique_ptr<Handle> handle_;
    std::vector<ArchiveMember> members_;
};

/// True for a path whose name ends in ".zip" (in any case): what the reading tools open
/// as an archive.
bool IsZipArchivePath(const FsPath& path);

}  // namespace txt
