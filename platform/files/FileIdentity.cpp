/*
 * Asks the system for device and inode numbers through fstat or stat, so files are compared by
 * what they are, not by name.
 */
#include "platform/files/FileIdentity.h"

#include <sys/stat.h>

#include "platform/files/Sys.h"

namespace txt::platform {

std::optional<FileIdentity> IdentityOf(File& file) {
    struct stat info {};
    if (sys::fstat(file.Descriptor(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), info.st_size, info.st_ctim.tv_sec,
                        info.st_ctim.tv_nsec};
}

bool SameFile(const FsPath& a, const FsPath& b) {
    struct stat first {
    }, second{};
    // stat follows symbolic links, so a link matches its target; a missing path gives false, even
    // against itself.
    return sys::stat(a.CStr(), &first) == 0 && sys::stat(b.CStr(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace txt::platform
