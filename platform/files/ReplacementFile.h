#pragma once

// A new content for a file that takes the file's place whole or not at all.

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>

#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"
#include "platform/text/TextTypes.h"

namespace txt::platform {

/// Whether a replacement keeps the target's identity (its other names, owner, attributes).
enum class Identity {
    /// Kept: rewritten in place where a rename would change what the file is.
    Keep,
    /// A new file in the place of the file the path names (a symbolic link is followed): its
    /// other hard links keep the old content. A merge's target.
    Replace,
    /// A new file under the name itself, a symbolic link standing there replaced: an output
    /// the program names (a part, a chapter).
    ReplaceName,
};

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
                                 std::optional<FileIdentity> expected = {},
                                 Identity identity = Identity::Keep);

    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&& other) noexcept;

    bool IsOpen() const { return file_.IsOpen(); }
    int Error() const { return error_; }
    /// The path that Error() is about: the target, or the temporary folder when the new
    /// content of a rewrite in place could not be made there.
    const std::string& ErrorPath() const { return errorPath_.empty() ? target_ : errorPath_; }
    /// True when the target is rewritten in place (see above) rather than renamed over.
    bool InPlace() const { return inPlace_; }
    /// True when the new content is a named temporary file (removed on SIGINT or SIGTERM).
    bool Named() const { return !temporary_.empty(); }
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
    bool Rename();
    bool NameByCopy();
    void KeepPrevious(const std::optional<std::string>& swappedOut, bool beforeRename = false);
    void Discard();

    std::string target_;
    std::string temporary_;
    File file_;
    File held_;
    File original_;  // read for the copy of the old content, in place
    std::optional<FileIdentity> expected_;
    timespec expectedModified_{};  // the target's modification time at Begin()
    std::string plannedName_;      // the temporary name an unnamed content is to take
    std::string pendingUndo_;      // the previous version kept for undo, not yet recorded
    std::string storePath_;        // where the undo store takes the previous version
    bool unnamed_ = false;         // the content is an unnamed file in the target's folder
    bool inPlace_ = false;
    bool danglingLink_ = false;  // the target named a link to no file
    bool replacesLink_ = false;  // the link itself is replaced (Identity::Replace)
    bool active_ = false;        // begun, neither committed nor discarded
    int error_ = 0;
    std::string errorPath_;   // when not the target
    int interruptSlot_ = -1;  // the temporary file's registration for removal on SIGINT/SIGTERM
};

}  // namespace txt::platform
