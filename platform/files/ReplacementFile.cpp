#include "platform/files/ReplacementFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/CopyBytes.h"
#include "platform/files/InterruptCleanup.h"
#include "platform/files/Paths.h"
#include "platform/files/RewriteStore.h"
#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// True when the file carries extended attributes (an access control list among them)
// that a new file in its place would lack. The security label that the system gives
// every file of a folder alike is no reason to keep the file.
bool HasOwnAttributes(int fd) {
    ssize_t length = sys::flistxattr(fd, nullptr, 0);
    if (length <= 0) {
        return false;  // none, or a file system without them
    }
    std::vector<char> names(static_cast<std::size_t>(length) + 1);
    length = sys::flistxattr(fd, names.data(), names.size() - 1);
    if (length < 0) {
        return true;  // the list grew meanwhile: there are some
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        std::string_view name(names.data() + at);
        if (name != "security.selinux") {
            return true;
        }
        at += name.size() + 1;
    }
    return false;
}

// The temporary folder: $TMPDIR, else /tmp.
const char* ScratchFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder == nullptr || *folder == '\0' ? "/tmp" : folder;
}

// An unnamed file in the temporary folder (it vanishes with its last handle), or -1.
int OpenScratch() {
    const char* folder = ScratchFolder();
    int fd = sys::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    std::string pattern = std::string(folder) + "/.txtsplitter-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = sys::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        sys::unlink(name.data());
    }
    return fd;
}

// A name for a temporary file beside `target` ("." + its name + ".txtsplitter-" and six
// characters), shortened to the folder's name length.
std::string TemporaryName(const std::string& target) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string folder = ExtractFilePath(FsPath(target)).Bytes();
    if (folder.empty()) {
        folder = "./";
    }
    std::string name = "." + ExtractFileName(FsPath(target)).Bytes() + ".txtsplitter-";
    if (name.size() + 6 > 255) {
        name = ".txtsplitter-";
    }
    for (int i = 0; i < 6; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return folder + name;
}

FileIdentity IdentityFromStat(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), info.st_size, info.st_ctim.tv_sec,
                        info.st_ctim.tv_nsec};
}

// Whether a file system has no exchange of two names.
bool NoExchange(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

ReplacementFile ReplacementFile::Begin(const FsPath& requestedPath, std::optional<Share> hold,
                                       std::optional<FileIdentity> expected, Identity identity) {
    // A link is written through, as an open for writing would: the file it names gets the
    // new content and the link stays a link. A file the program makes replaces the link.
    const std::string& requested = requestedPath.Bytes();
    std::string target = requested;
    struct stat link {};
    bool dangling = false;  // a link to no file: the new file takes the link's place
    bool replacesLink = false;
    if (sys::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (identity == Identity::ReplaceName) {
            dangling = replacesLink = true;
        } else if (char* real = sys::realpath(requested.c_str())) {
            target = real;
            std::free(real);
        } else {
            dangling = true;
        }
    }
    ReplacementFile replacement;
    replacement.target_ = target;
    replacement.danglingLink_ = dangling;
    replacement.replacesLink_ = replacesLink;
    mode_t mode = 0666 & ~sys::CurrentUmask();
    struct stat info {};
    bool exists = false;
    if (replacesLink) {
        // The link itself is the name to replace: nothing to hold or to check.
    } else if (sys::stat(target.c_str(), &info) == 0) {
        exists = true;
        if (S_ISDIR(info.st_mode)) {
            replacement.error_ = EISDIR;
            return replacement;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or a pipe cannot be replaced by a file: a rename would put a plain
            // file where /dev/null stood.
            replacement.error_ = EOPNOTSUPP;
            return replacement;
        }
        // The target must be writable as it stands: a rename would slip past a read-only
        // file. A file without any write permission is read-only even for the superuser;
        // otherwise opening it for writing (without emptying it) asks the system. The
        // handle is kept to the end: it holds the share mode asked for, tells whether the
        // target is still the file it was, and writes it when it is rewritten in place.
        if ((info.st_mode & 0222) == 0) {
            replacement.error_ = EACCES;
            return replacement;
        }
        if (hold) {
            replacement.held_ = File::Open(FsPath(target), Access::Write, *hold);
            if (!replacement.held_) {
                replacement.error_ = replacement.held_.Error();
                return replacement;
            }
        } else {
            int fd = sys::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                replacement.error_ = errno;
                return replacement;
            }
            replacement.held_ = File(fd);
        }
        std::optional<FileIdentity> now = IdentityOf(replacement.held_);
        if (!now) {
            replacement.error_ = replacement.held_.Error() != 0 ? replacement.held_.Error() : EIO;
            return replacement;
        }
        if (expected && *expected != *now) {
            replacement.error_ = ChangedMeanwhile;
            return replacement;
        }
        replacement.expected_ = now;
        struct stat held {};
        if (sys::fstat(replacement.held_.Descriptor(), &held) == 0) {
            replacement.expectedModified_ = held.st_mtim;
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        replacement.error_ = errno;
        return replacement;
    }
    // A file that a rename would make another file keeps its identity: it is rewritten in
    // place (other names, owner, attributes stay as they are).
    bool inPlace = exists && identity == Identity::Keep &&
                   (info.st_nlink > 1 || info.st_uid != geteuid() ||
                    HasOwnAttributes(replacement.held_.Descriptor()));
    int fd = -1;
    if (!inPlace) {
        // Unnamed in the target's folder where the file system allows it: a kill leaves
        // nothing behind. Named otherwise, and removed on the signals that can be caught.
        std::string folder = ExtractFilePath(FsPath(target)).Bytes();
        std::string name = TemporaryName(target);
        fd = sys::opentemp(folder.empty() ? "." : folder.c_str(), name.c_str(), O_CLOEXEC, 0600);
        if (fd >= 0) {
            replacement.unnamed_ = true;
            replacement.plannedName_ = name;
        } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            std::vector<char> pattern(name.begin(), name.end() - 6);
            pattern.insert(pattern.end(), 6, 'X');
            pattern.push_back('\0');
            fd = sys::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd >= 0) {
                replacement.temporary_ = pattern.data();
            }
        }
        if (fd < 0) {
            if (!exists || (errno != EACCES && errno != EPERM)) {
                replacement.error_ = errno;
                return replacement;
            }
            inPlace = true;  // a writable file in a folder that takes no new file
        } else {
            // The group first (a change of group may drop the set-id bits), then the mode.
            struct stat made {};
            if (exists && sys::fstat(fd, &made) == 0 && made.st_gid != info.st_gid &&
                sys::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
                // The writer may not give the file its group: the file stays itself.
                sys::close(fd);
                if (!replacement.temporary_.empty()) {
                    sys::unlink(replacement.temporary_.c_str());
                }
                replacement.temporary_.clear();
                replacement.unnamed_ = false;
                fd = -1;
                inPlace = true;
            } else {
                if (!replacement.temporary_.empty()) {
                    replacement.interruptSlot_ = RemoveOnInterrupt(replacement.temporary_.c_str());
                }
                sys::fchmod(fd, mode);
                sys::flock(fd, LOCK_EX | LOCK_NB);
            }
        }
    }
    if (inPlace) {
        // The old content must be read to be kept for a failed write.
        int original = sys::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (original < 0) {
            replacement.error_ = errno;
            return replacement;
        }
        replacement.original_ = File(original);
        fd = OpenScratch();
        if (fd < 0) {
            replacement.error_ = errno;
            replacement.errorPath_ = ScratchFolder();
            return replacement;
        }
    }
    replacement.inPlace_ = inPlace;
    replacement.file_ = File(fd);
    replacement.active_ = true;
    return replacement;
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      file_(std::move(other.file_)),
      held_(std::move(other.held_)),
      original_(std::move(other.original_)),
      expected_(other.expected_),
      expectedModified_(other.expectedModified_),
      plannedName_(std::move(other.plannedName_)),
      pendingUndo_(std::move(other.pendingUndo_)),
      storePath_(std::move(other.storePath_)),
      unnamed_(other.unnamed_),
      inPlace_(other.inPlace_),
      danglingLink_(other.danglingLink_),
      replacesLink_(other.replacesLink_),
      active_(std::exchange(other.active_, false)),
      error_(other.error_),
      errorPath_(std::move(other.errorPath_)),
      interruptSlot_(std::exchange(other.interruptSlot_, -1)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
        Discard();
        interruptSlot_ = std::exchange(other.interruptSlot_, -1);
        target_ = std::move(other.target_);
        temporary_ = std::exchange(other.temporary_, {});
        file_ = std::move(other.file_);
        held_ = std::move(other.held_);
        original_ = std::move(other.original_);
        expected_ = other.expected_;
        expectedModified_ = other.expectedModified_;
        plannedName_ = std::move(other.plannedName_);
        pendingUndo_ = std::move(other.pendingUndo_);
        storePath_ = std::move(other.storePath_);
        unnamed_ = other.unnamed_;
        inPlace_ = other.inPlace_;
        danglingLink_ = other.danglingLink_;
        replacesLink_ = other.replacesLink_;
        active_ = std::exchange(other.active_, false);
        error_ = other.error_;
        errorPath_ = std::move(other.errorPath_);
    }
    return *this;
}

void ReplacementFile::Discard() {
    file_.Close();
    if (!temporary_.empty()) {
        sys::unlink(temporary_.c_str());
        temporary_.clear();
    }
    KeepOnInterrupt(interruptSlot_);
    interruptSlot_ = -1;
    held_.Close();
    original_.Close();
    active_ = false;
}

bool ReplacementFile::StillTheTarget() {
    struct stat now {};
    if (!expected_) {
        // There was no target: one that has appeared meanwhile is another's.
        if (sys::lstat(target_.c_str(), &now) == 0) {
            return danglingLink_ && S_ISLNK(now.st_mode) &&
                   (replacesLink_ || sys::stat(target_.c_str(), &now) != 0);
        }
        return errno == ENOENT;
    }
    std::optional<FileIdentity> held = IdentityOf(held_);
    return held && *held == *expected_ && sys::stat(target_.c_str(), &now) == 0 &&
           static_cast<std::uint64_t>(now.st_dev) == expected_->device &&
           static_cast<std::uint64_t>(now.st_ino) == expected_->inode;
}

bool ReplacementFile::WriteInPlace() {
    // The old content is kept, named and on the disk, in the journal of the user's state
    // folder until the new one is on the disk: a kill or a power cut meanwhile leaves the
    // record from which the next run puts the old content back. Without a state folder, in
    // an unnamed file (a failed write is still undone).
    const std::int64_t oldSize = expected_->size;
    const std::int64_t newSize = file_.Size();
    if (newSize < 0) {
        error_ = file_.Error();
        return false;
    }
    JournalEntry journal = JournalEntry::Begin(target_, *expected_, original_);
    File scratch;
    if (!journal.IsOpen()) {
        scratch = File::Adopt(OpenScratch());
        int error = 0;
        if (!scratch) {
            error_ = errno;
            return false;
        }
        if (!CopyBytes(original_, 0, oldSize, scratch, &error)) {
            error_ = error != 0 ? error : EIO;
            return false;  // nothing written yet
        }
    }
    File& kept = journal.IsOpen() ? journal.Copy() : scratch;
    // The undo store is made ready (the tool's previous run dropped) before the file is
    // touched, so that the journal's copy only changes its name afterwards.
    UndoRecording* const recording = UndoRecording::Current();
    const std::string storePath = recording != nullptr ? recording->NextPath() : std::string();
    int error = 0;
    {
        // From here the target is changed: no signal that can be held ends the program
        // until it is whole again, new or old.
        HoldFatalSignals holdSignals;
        bool written = held_.Seek(0);
        const std::int64_t half = std::getenv("TXTSPLITTER_STOP_AT") != nullptr ? newSize / 2 : 0;
        if (written && half > 0) {
            written = CopyBytes(file_, 0, half, held_, &error);
            StopPoint("rewrite-in-place");
        }
        written = written && CopyBytes(file_, half, newSize - half, held_, &error);
        if (written && !held_.Truncate(newSize)) {
            written = false;
            error = held_.Error();
        }
        if (written && !held_.Sync()) {
            written = false;
            error = held_.Error();
        }
        if (written) {
            StopPoint("rewrite-in-place-done");
            UndoRecording* undo = UndoRecording::Current();
            std::optional<FileIdentity> now = undo != nullptr ? IdentityOf(held_) : std::nullopt;
            if (now && journal.IsOpen()) {
                if (journal.EndKeepingCopy(storePath)) {
                    const std::string& path = storePath;
                    undo->Record(path, target_, *now);
                }
            } else if (now) {
                undo->Copy(kept, oldSize, target_, *now);
            }
            return true;
        }
        error_ = error != 0 ? error : (held_.Error() != 0 ? held_.Error() : EIO);
        // The old content goes back; the write that failed may have been cut short anywhere.
        int ignored = 0;
        const bool back = held_.Seek(0) && CopyBytes(kept, 0, oldSize, held_, &ignored) &&
                          held_.Truncate(oldSize) && held_.Sync();
        if (!back && journal.IsOpen()) {
            // The disk refuses that too: the record stays, for the next run to put the old
            // content back.
            journal.Abandon();
        }
    }
    return false;
}

bool ReplacementFile::Rename() {
    // An unnamed content is named: a new target takes its name at once (a name made
    // meanwhile is another's and stays), any other a temporary name beside it, which the
    // exchange with the target follows at once.
    if (unnamed_) {
        StopPoint("rewrite-unnamed-written");
        if (!expected_ && !danglingLink_) {
            if (!StillTheTarget()) {
                error_ = ChangedMeanwhile;
                return false;
            }
            if (file_.LinkAs(FsPath(target_))) {
                unnamed_ = false;
                if (!file_.Close()) {
                    error_ = file_.Error();
                    sys::unlink(target_.c_str());
                    return false;
                }
                return true;
            }
            if (file_.Error() == EEXIST) {
                error_ = ChangedMeanwhile;
                return false;
            }
        } else {
            // Looked at before the name is made, so that a kill can only fall in the two
            // calls between naming and exchanging.
            if (!StillTheTarget()) {
                error_ = ChangedMeanwhile;
                return false;
            }
            if (UndoRecording* undo = UndoRecording::Current(); undo != nullptr && expected_) {
                storePath_ = undo->NextPath();  // the store made ready before, not after
            }
            for (int attempt = 0; attempt < 8; ++attempt) {
                if (file_.LinkAs(FsPath(plannedName_))) {
                    temporary_ = plannedName_;
                    break;
                }
                if (file_.Error() != EEXIST) {
                    break;
                }
                plannedName_ = TemporaryName(target_);
            }
        }
        if (temporary_.empty() && !NameByCopy()) {
            return false;
        }
        unnamed_ = false;
        interruptSlot_ = RemoveOnInterrupt(temporary_.c_str());
    }
    if (!file_.Close()) {
        error_ = file_.Error();
        return false;
    }
    if (!StillTheTarget()) {
        error_ = ChangedMeanwhile;
        return false;
    }
    if (UndoRecording* undo = UndoRecording::Current();
        undo != nullptr && expected_ && storePath_.empty()) {
        storePath_ = undo->NextPath();
    }
    StopPoint("rewrite-rename");
    if (expected_) {
        // The two names are exchanged, and what was swapped out is looked at: another
        // program's version that took the target's place at the last moment is put back.
        if (sys::renameat2(temporary_.c_str(), target_.c_str(), RENAME_EXCHANGE) == 0) {
            struct stat out {};
            const bool same = sys::lstat(temporary_.c_str(), &out) == 0 &&
                              static_cast<std::uint64_t>(out.st_dev) == expected_->device &&
                              static_cast<std::uint64_t>(out.st_ino) == expected_->inode &&
                              out.st_size == expected_->size &&
                              out.st_mtim.tv_sec == expectedModified_.tv_sec &&
                              out.st_mtim.tv_nsec == expectedModified_.tv_nsec;
            if (!same) {
                if (sys::renameat2(temporary_.c_str(), target_.c_str(), RENAME_EXCHANGE) != 0) {
                    temporary_.clear();  // the other version keeps the temporary name
                }
                error_ = ChangedMeanwhile;
                return false;
            }
            KeepPrevious(temporary_);
            return true;
        }
        if (!NoExchange(errno)) {
            error_ = errno;
            return false;
        }
        KeepPrevious(std::nullopt, true);  // the old file, before the rename drops its name
    } else if (!danglingLink_) {
        // A new target: a file made under its name meanwhile is another's and stays.
        if (sys::renameat2(temporary_.c_str(), target_.c_str(), RENAME_NOREPLACE) == 0) {
            temporary_.clear();
            return true;
        }
        if (!NoExchange(errno)) {
            error_ = errno == EEXIST ? ChangedMeanwhile : errno;
            return false;
        }
    }
    if (sys::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        return false;
    }
    temporary_.clear();
    return true;
}

bool ReplacementFile::NameByCopy() {
    // The file system names no unnamed file (or no more links of it): its content goes to
    // a named temporary file instead.
    std::string name = TemporaryName(target_);
    std::vector<char> pattern(name.begin(), name.end() - 6);
    pattern.insert(pattern.end(), 6, 'X');
    pattern.push_back('\0');
    File named = File::Adopt(sys::mkostemp(pattern.data(), O_CLOEXEC));
    if (!named) {
        error_ = named.Error();
        return false;
    }
    temporary_ = pattern.data();
    struct stat info {};
    int error = 0;
    struct stat made {};
    if (sys::fstat(file_.Descriptor(), &made) == 0) {
        sys::fchown(named.Descriptor(), static_cast<uid_t>(-1), made.st_gid);
    }
    if (sys::fstat(file_.Descriptor(), &info) != 0 ||
        !CopyBytes(file_, 0, info.st_size, named, &error) ||
        sys::fchmod(named.Descriptor(), info.st_mode & 07777) != 0 || !named.Sync() ||
        !named.Close()) {
        error_ = error != 0 ? error : (named.Error() != 0 ? named.Error() : errno);
        return false;
    }
    return true;
}

void ReplacementFile::KeepPrevious(const std::optional<std::string>& swappedOut,
                                   bool beforeRename) {
    UndoRecording* undo = UndoRecording::Current();
    struct stat now {};
    // After an exchange the target is the new content; before a rename, the temporary name.
    const std::string& named = beforeRename ? temporary_ : target_;
    if (undo == nullptr || !expected_ || sys::stat(named.c_str(), &now) != 0) {
        if (swappedOut) {
            sys::unlink(swappedOut->c_str());
            temporary_.clear();
        }
        return;
    }
    const FileIdentity identity = IdentityFromStat(now);
    const std::string path = std::exchange(storePath_, {});
    if (swappedOut) {
        // The old file is moved into the store where it is on the same file system, else
        // copied there.
        if (!path.empty() && ::rename(swappedOut->c_str(), path.c_str()) == 0) {
            undo->Record(path, target_, identity);
        } else {
            File old = File::Adopt(sys::open(swappedOut->c_str(), O_RDONLY | O_CLOEXEC));
            if (old) {
                undo->Copy(old, expected_->size, target_, identity);
            }
            sys::unlink(swappedOut->c_str());
        }
        temporary_.clear();
        return;
    }
    // Before a plain rename: the old file gets a second name in the store, or is copied;
    // Publish() records it with the target's state once the rename is made.
    if (!path.empty() && sys::linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, path.c_str(), 0) == 0) {
        pendingUndo_ = path;
    } else {
        File old = File::Adopt(sys::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
        if (old && !path.empty()) {
            File copy = File::Adopt(
                sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            int error = 0;
            if (copy && CopyBytes(old, 0, expected_->size, copy, &error) && copy.Close()) {
                pendingUndo_ = path;
            } else {
                sys::unlink(path.c_str());
            }
        }
    }
}

void ReplacementFile::StartFlush() {
    if (active_ && !inPlace_) {
        file_.StartWriteBack(0, 0);
    }
}

bool ReplacementFile::WaitWriteBack() {
    if (!active_) {
        error_ = EBADF;
        return false;
    }
    if (inPlace_) {
        return true;  // a rewrite in place flushes as it writes
    }
    constexpr unsigned Wait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (sys::sync_file_range(file_.Descriptor(), 0, 0, Wait) == 0) {
        return true;
    }
    if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP) {
        return WaitFlush();  // a file system without it: the flush of its own
    }
    error_ = errno;
    Discard();
    return false;
}

bool ReplacementFile::WaitFlush() {
    if (!active_) {
        error_ = EBADF;
        return false;
    }
    if (inPlace_ || file_.Sync()) {
        return true;  // a rewrite in place flushes as it writes
    }
    error_ = file_.Error();
    Discard();
    return false;
}

bool ReplacementFile::Publish() {
    if (!active_) {
        error_ = EBADF;
        return false;
    }
    // The check comes last before the new content takes the target's place.
    bool done = false;
    if (inPlace_) {
        if (!StillTheTarget()) {
            error_ = ChangedMeanwhile;
        } else {
            done = WriteInPlace();
        }
    } else {
        done = Rename();
        if (!pendingUndo_.empty()) {
            struct stat now {};
            UndoRecording* undo = UndoRecording::Current();
            if (done && undo != nullptr && sys::stat(target_.c_str(), &now) == 0) {
                undo->Record(pendingUndo_, target_, IdentityFromStat(now));
            } else {
                sys::unlink(pendingUndo_.c_str());
            }
            pendingUndo_.clear();
        }
    }
    Discard();
    return done;
}

bool ReplacementFile::Commit(bool flush) {
    if (flush && !WaitFlush()) {
        return false;
    }
    return Publish();
}

}  // namespace txt::platform
