#pragma once

// Files as the tools see them: an access mode and a share mode on every open.
// Share modes are emulated with flock(2), non-blocking, so an open fails while
// another handle (in this process or another instance) conflicts:
//   Share::None  -> exclusive lock   ("no sharing")
//   Share::Read  -> shared lock      ("others may read, not write")
// Sizes and positions are 64-bit.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/text/TextTypes.h"

namespace txt::platform {

enum class Access { Read, Write, ReadWrite };
enum class Share { None, Read };
enum class Disposition {
    OpenExisting,  ///< fail when the file does not exist
    CreateAlways,  ///< create, or empty an existing file (after the lock is taken)
    /// As CreateAlways, for a file the program names itself in a folder (a part, a
    /// chapter): a symbolic link or a second name of another file (a hard link) standing at
    /// the path is never written through; the name is removed and the new file takes its
    /// place.
    CreateReplacingLink,
};

/// Whether an open takes what is not a regular file (a pipe, a device). No open waits for
/// the other end of a pipe: a pipe nobody writes reads as empty, one nobody reads is
/// refused.
enum class Special {
    Refuse,  ///< such a file is refused with NotRegularFile
    Allow,   ///< such a file is read and written as it is
};

/// The error of an open that refused a file which is not a regular file (a pipe, a
/// device); SystemErrorText gives "Not a regular file". No errno has this value.
inline constexpr int NotRegularFile = 0x10000;

/// The system's text for an errno value (strerror), or for NotRegularFile.
std::string SystemErrorText(int error);

/// A process that holds a lock on a file: its id and its program's name.
struct LockHolder {
    long pid = 0;
    std::string program;
};

/// Which other process holds a lock on `path` (the first the system's table of locks names
/// for it), for a message about an open that could not share the file; nothing when it is
/// this process, or when it cannot be told.
std::optional<LockHolder> LockHolderOf(const FsPath& path);

/// An open file; move-only, closed on destruction.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Opens `path`. On failure the result is not open and error() holds the errno
    /// (EWOULDBLOCK when the share mode conflicts with another open handle, EISDIR for a
    /// folder, NotRegularFile for a pipe or a device unless `special` allows them).
    static File Open(const FsPath& path, Access access, Share share,
                     Disposition disposition = Disposition::OpenExisting,
                     Special special = Special::Refuse);

    /// Creates a regular file in `folder` that has no name (O_TMPFILE): nothing shows in
    /// the folder until LinkAs() names it, and it vanishes when closed without a name, or
    /// when the program ends anyhow. Created as an open with CreateAlways would create it
    /// (mode 0666 less the umask, the folder's default ACL). Not open where the file system
    /// makes no such files (error() EOPNOTSUPP, or EISDIR from an old kernel) or the
    /// folder refuses a new file.
    static File CreateUnnamed(const FsPath& folder);
    /// Gives a file made by CreateUnnamed its name `path`, in the folder it was made in.
    /// Never replaces what stands at `path` (EEXIST). False on failure (error() set).
    bool LinkAs(const FsPath& path);

    bool IsOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return IsOpen(); }
    int Error() const { return error_; }
    int Descriptor() const { return fd_; }

    /// Length of the file in bytes, or -1 (error() set).
    std::int64_t Size();
    /// True for a regular file (false for a pipe or a device, or when asking failed).
    bool IsRegular();
    /// Tells the system the file will be read from start to end (a hint; cannot fail).
    void AdviseSequential();
    /// Starts writing [offset, offset + count) to the disk without waiting for it (a hint).
    void StartWriteBack(std::int64_t offset, std::int64_t count);
    /// Current position, or -1.
    std::int64_t Position();
    /// Moves to an absolute position; false on failure.
    bool Seek(std::int64_t position);
    /// Reads up to `count` bytes, retrying short reads until `count` or end of file.
    /// Gives the number read, or -1 (error() set).
    std::int64_t Read(void* buffer, std::size_t count);
    /// Reads up to `count` bytes at `offset` without moving the position; as Read.
    std::int64_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);
    /// Writes all `count` bytes (short writes retried); false on failure (error() set).
    bool WriteAll(const void* data, std::size_t count);
    /// Flushes to the disk (fsync); false on failure.
    bool Sync();
    /// Cuts the file to `length` bytes, retrying an interrupted call; false on failure
    /// (error() set).
    bool Truncate(std::int64_t length);
    /// Gives up the share-mode lock while the handle stays open (a mapping made from the
    /// handle would otherwise hold the lock for the mapping's whole life); false on failure.
    bool Unlock();
    /// Closes; false when the close reported an error (error() set).
    bool Close();
    /// Takes over an open descriptor (closed with the result); with `fd` < 0 the result is
    /// not open and error() holds errno.
    static File Adopt(int fd);

private:
    friend class ReplacementFile;
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
    int error_ = 0;
};

/// How many files the process may have open at once (its soft limit).
std::size_t OpenFilesAllowed();

}  // namespace txt::platform
