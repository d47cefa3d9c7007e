#pragma once

// Which file a handle or a path names, to tell whether two names are one file and whether
// a file is still the one that was read.

#include <cstdint>
#include <optional>

#include "platform/files/File.h"
#include "platform/text/TextTypes.h"

namespace txt::platform {

/// Which file a handle or path names and the state it was in: the same device and inode,
/// the same size and the same change time (any write, truncation, rename or change of its
/// attributes moves the change time).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
/// The identity of an open file; nothing when asking failed.
std::optional<FileIdentity> IdentityOf(File& file);
/// True when both paths name the same existing file (same device and inode).
bool SameFile(const FsPath& a, const FsPath& b);

}  // namespace txt::platform
