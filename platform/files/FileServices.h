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
#include <string_view>
#include <vector>

#include "platform/text/TextTypes.h"

namespace txt::platform {

enum class Access { Read, Write, ReadWrite };
enum class Share { None, Read };
enum class Disposition {
    OpenExisting,  ///< fail when the file does not exist
    CreateAlways,  ///< create, or empty an existing file (after the lock is taken)
    /// As CreateAlways, for a file the program names itself in a folder (a part, a
    /// chapter): a symbolic link standing at the path is never written through; the link
    /// is removed and the new file takes its place.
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
    /// Gives up the share-mode lock while the handle stays open (a mapping made from the
    /// handle would otherwise hold the lock for the mapping's whole life); false on failure.
    bool Unlock();
    /// Closes; false when the close reported an error (error() set).
    bool Close();

private:
    friend class ReplacementFile;
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
    int error_ = 0;
};

/// Copies `count` bytes of `source` from `offset` to the current position of `target`,
/// with copy_file_range where the kernel allows it and large buffered copies otherwise.
/// The position of `source` is not used or moved. False on failure (errno-style code in
/// `error`, if given, and in `side` which file failed, where that is known).
enum class CopySide { Source, Target, Either };
bool CopyBytes(File& source, std::int64_t offset, std::int64_t count, File& target,
               int* error = nullptr, CopySide* side = nullptr);

/// The whole content of an open file mapped read-only (empty files map to an empty view).
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    /// Maps `file` from offset 0 to its current size. Not valid() on failure (error()).
    /// With `populate`, every page is mapped at once (for a reader of the whole file: one
    /// call instead of a fault every few pages).
    static FileMapping Map(File& file, bool populate = false);

    bool Valid() const { return valid_; }
    int Error() const { return error_; }
    std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }
    /// False once a read of the mapping found a page gone: another program shortened the
    /// file meanwhile, and the bytes read there were zeros instead of the file's (see
    /// MappingGuard.h). A reader asks this after reading and before trusting what it read.
    bool Intact() const;

private:
    int guard_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool valid_ = false;
    int error_ = 0;
};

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

/// Writes a new content for `target` and puts it in the target's place only at Commit();
/// destroyed without Commit(), the target is exactly as it was. Two ways, chosen at Begin():
///  - by rename (the common case, and any new target): a temporary file in the target's
///    folder, flushed and renamed over the target, keeping an existing target's
///    permissions and its group where the writer may set it;
///  - in place, where a rename would change what the file is: a target with other hard
///    links (they would keep the old text), owned by another user (the new file would be
///    the writer's), with extended attributes or an access control list (they would be
///    lost), whose group the writer may not give a new file, or in a folder that refuses
///    a new file. The new content is written to an unnamed file in the temporary folder;
///    Commit() copies the old content beside it, writes the new one over the target and
///    flushes it, and writes the old one back if that fails.
/// A temporary file is removed when SIGINT or SIGTERM ends the program meanwhile
/// (InterruptCleanup.h); the copy of the old content in place is done with those signals
/// held back, so that it ends whole or written back.
class ReplacementFile {
public:
    /// The error of a replacement whose target is no longer the file it was (another
    /// file in its place, none at all, or another size or change time: another program
    /// wrote it meanwhile, ignoring the share modes). The target is left as the other
    /// program made it.
    static constexpr int ChangedMeanwhile = ESTALE;

    /// Starts the replacement. When the target exists but may not be written (no write
    /// permission bit at all counts as read-only, for the superuser too; otherwise the
    /// system is asked), is no regular file (a device or a pipe: EOPNOTSUPP), or no new
    /// content can be made for it, the result is not open and error() holds the errno,
    /// before anything is written. With `hold`, an existing target is kept open for
    /// writing with that share mode until Commit() or destruction, as a direct write would
    /// hold it: another handle that conflicts refuses the replacement (EWOULDBLOCK) before
    /// anything is written. With `expected` (the identity of the target when its content
    /// was read), a target that is no longer that file is refused (ChangedMeanwhile);
    /// otherwise its identity at Begin() is expected. Commit() checks it again just before
    /// the new content takes the target's place.
    static ReplacementFile Begin(const FsPath& target, std::optional<Share> hold = {},
                                 std::optional<FileIdentity> expected = {});

    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;

    bool IsOpen() const { return file_.IsOpen(); }
    int Error() const { return error_; }
    /// True when the target is rewritten in place (see above) rather than renamed over.
    bool InPlace() const { return inPlace_; }
    /// The path whose file the new content replaces (a link's own target).
    const std::string& Target() const { return target_; }
    /// The identity the target is expected to keep (nothing for a new target).
    const std::optional<FileIdentity>& Expected() const { return expected_; }
    /// The file to write the new content into.
    File& Content() { return file_; }
    /// Flushes, closes and puts the new content in place; false on failure (error() set),
    /// in which case the target is unchanged and the temporary file removed. `flush` false
    /// skips the flush to the disk before a rename, for a content no more precious than
    /// any newly written file (one that does not carry the old target's content).
    bool Commit(bool flush = true);

    /// Commit() in steps, for a batch that flushes many contents together: starts writing
    /// the content to the disk; waits until it is there (false on failure, error() set);
    /// puts it in place (the rest of Commit()). Publish() alone is Commit(false).
    /// WaitWriteBack() waits only until the content's data has been handed to the disk,
    /// without the flush of the disk's cache and of the file system's journal that
    /// WaitFlush() adds; one WaitFlush() after the WaitWriteBack() of many files makes
    /// them all durable on a journalling file system (ext4, xfs): its journal commit
    /// carries every file's new blocks, its cache flush every file's data.
    void StartFlush();
    bool WaitWriteBack();
    bool WaitFlush();
    bool Publish();

private:
    bool StillTheTarget();
    bool WriteInPlace();
    void Discard();

    std::string target_;
    std::string temporary_;
    File file_;
    File held_;
    File original_;  // read for the copy of the old content, in place
    std::optional<FileIdentity> expected_;
    bool inPlace_ = false;
    bool danglingLink_ = false;  // the target named a link to no file
    bool active_ = false;        // begun, neither committed nor discarded
    int error_ = 0;
    int interruptSlot_ = -1;  // the temporary file's registration for removal on SIGINT/SIGTERM
};

/// Replacements put in place in groups, each kept durable (its content on the disk before
/// it takes its target's place) with one flush per group instead of one per file: each
/// content starts its way to the disk as soon as it is added; when the group is full,
/// every content's data is waited for, one flush makes them durable together, and then
/// they are renamed in the order they were added (the technique of git's batch mode). A group is
/// put in place when it holds `maxFiles` replacements or `maxBytes` of new content, which bounds
/// the open files (two a replacement) and the data not yet on the disk.
class ReplacementBatch {
public:
    /// The default count stays within the temporary files that can be removed on SIGINT or
    /// SIGTERM (InterruptCleanup.h), with room for the program's other rewrites.
    explicit ReplacementBatch(std::size_t maxFiles = 24, std::int64_t maxBytes = 64 << 20);
    /// Replacements still pending are discarded: their targets stay as they were.
    ~ReplacementBatch() = default;
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    /// Takes a replacement whose content is written, and starts its flush; puts the group
    /// in place when it is full. False when that failed (as PutInPlace()).
    bool Add(ReplacementFile&& replacement);
    /// Puts every pending replacement in place, in order, and stops at the first failure:
    /// the ones before it are in place, it and the ones after are discarded (their
    /// targets unchanged); false then, with Error() and FailedTarget() set.
    bool PutInPlace();
    /// True when a pending replacement is for the file that `path` names (a file that is
    /// to be read again must first get its new content).
    bool Holds(const std::string& path) const;
    /// How many replacements have been put in place so far, all groups together.
    std::size_t Done() const { return done_; }
    int Error() const { return error_; }
    const std::string& FailedTarget() const { return failedTarget_; }

private:
    std::size_t maxFiles_;
    std::int64_t maxBytes_;
    std::int64_t pendingBytes_ = 0;
    std::vector<ReplacementFile> pending_;
    std::size_t done_ = 0;
    int error_ = 0;
    std::string failedTarget_;
};

/// What a path names (following links); Missing also when asking failed.
enum class PathKind { Missing, Regular, Folder, Other };
PathKind KindOf(const FsPath& path);
/// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const FsPath& folder);

/// The names under which the open `file` stands in `folder` (its own name there, another
/// hard link, a symbolic link to it). Only what the folder holds is looked at, and only the
/// entries that can be the file are asked about: links, entries of unknown type, `ownName`,
/// or every entry when the file has further hard links. Empty when the folder cannot be
/// read (creating a file in it will report that).
std::vector<std::string> NamesOfFileIn(const FsPath& folder, File& file, std::string_view ownName);

/// How many files the process may have open at once (its soft limit).
std::size_t OpenFilesAllowed();

/// Removes a file (unlink); false on failure.
bool RemoveFile(const FsPath& path);

/// True only for an existing regular file (false for a folder or a missing path).
bool FileExists(const FsPath& path);
/// True only for an existing folder.
bool DirectoryExists(const FsPath& path);
/// True when both paths name the same existing file (same device and inode).
bool SameFile(const FsPath& a, const FsPath& b);
/// The text after the last "/" of a path (the whole path when it holds none).
FsPath ExtractFileName(const FsPath& path);
/// The text up to and including the last "/" of a path (empty when it holds none).
FsPath ExtractFilePath(const FsPath& path);

}  // namespace txt::platform
