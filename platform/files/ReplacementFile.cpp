#include "platform/files/ReplacementFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/CopyBytes.h"
#include "platform/files/InterruptCleanup.h"
#include "platform/files/Paths.h"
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

// An unnamed file in the temporary folder (it vanishes with its last handle), or -1.
int OpenScratch() {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') {
        folder = "/tmp";
    }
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

}  // namespace

ReplacementFile ReplacementFile::Begin(const FsPath& requestedPath, std::optional<Share> hold,
                                       std::optional<FileIdentity> expected) {
    // A link is written through, as an open for writing would: the file it names gets the
    // new content and the link stays a link.
    const std::string& requested = requestedPath.Bytes();
    std::string target = requested;
    struct stat link {};
    bool dangling = false;  // a link to no file: the new file takes the link's place
    if (sys::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = sys::realpath(requested.c_str())) {
            target = real;
            std::free(real);
        } else {
            dangling = true;
        }
    }
    ReplacementFile replacement;
    replacement.target_ = target;
    replacement.danglingLink_ = dangling;
    mode_t mode = 0666 & ~sys::CurrentUmask();
    struct stat info {};
    bool exists = false;
    if (sys::stat(target.c_str(), &info) == 0) {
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
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        replacement.error_ = errno;
        return replacement;
    }
    // A file that a rename would make another file keeps its identity: it is rewritten in
    // place (other names, owner, attributes stay as they are).
    bool inPlace = exists && (info.st_nlink > 1 || info.st_uid != geteuid() ||
                              HasOwnAttributes(replacement.held_.Descriptor()));
    int fd = -1;
    if (!inPlace) {
        std::string folder = ExtractFilePath(FsPath(target)).Bytes();
        std::string pattern = (folder.empty() ? std::string("./") : folder) + "." +
                              ExtractFileName(FsPath(target)).Bytes() + ".txtsplitter-XXXXXX";
        if (pattern.size() - folder.size() > 255) {
            pattern = (folder.empty() ? std::string("./") : folder) + ".txtsplitter-XXXXXX";
        }
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = sys::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            if (!exists || (errno != EACCES && errno != EPERM)) {
                replacement.error_ = errno;
                return replacement;
            }
            inPlace = true;  // a writable file in a folder that takes no new file
        } else {
            replacement.temporary_ = name.data();
            // The group first (a change of group may drop the set-id bits), then the mode.
            struct stat made {};
            if (exists && sys::fstat(fd, &made) == 0 && made.st_gid != info.st_gid &&
                sys::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
                // The writer may not give the file its group: the file stays itself.
                sys::close(fd);
                sys::unlink(replacement.temporary_.c_str());
                replacement.temporary_.clear();
                fd = -1;
                inPlace = true;
            } else {
                replacement.interruptSlot_ = RemoveOnInterrupt(name.data());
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
      inPlace_(other.inPlace_),
      danglingLink_(other.danglingLink_),
      active_(std::exchange(other.active_, false)),
      error_(other.error_),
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
        inPlace_ = other.inPlace_;
        danglingLink_ = other.danglingLink_;
        active_ = std::exchange(other.active_, false);
        error_ = other.error_;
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
            return danglingLink_ && S_ISLNK(now.st_mode) && sys::stat(target_.c_str(), &now) != 0;
        }
        return errno == ENOENT;
    }
    std::optional<FileIdentity> held = IdentityOf(held_);
    return held && *held == *expected_ && sys::stat(target_.c_str(), &now) == 0 &&
           static_cast<std::uint64_t>(now.st_dev) == expected_->device &&
           static_cast<std::uint64_t>(now.st_ino) == expected_->inode;
}

bool ReplacementFile::WriteInPlace() {
    // The old content is kept beside the new one until the new one is on the disk.
    const std::int64_t oldSize = expected_->size;
    const std::int64_t newSize = file_.Size();
    if (newSize < 0) {
        error_ = file_.Error();
        return false;
    }
    File kept(OpenScratch());
    if (!kept) {
        error_ = errno;
        return false;
    }
    int error = 0;
    if (!CopyBytes(original_, 0, oldSize, kept, &error)) {
        error_ = error != 0 ? error : EIO;
        return false;  // nothing written yet
    }
    // From here the target is changed: SIGINT and SIGTERM wait until it is whole again,
    // new or old.
    struct HoldSignals {
        sigset_t previous{};
        HoldSignals() {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGINT);
            sigaddset(&held, SIGTERM);
            pthread_sigmask(SIG_BLOCK, &held, &previous);
        }
        ~HoldSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    } holdSignals;
    bool written = held_.Seek(0) && CopyBytes(file_, 0, newSize, held_, &error);
    if (written && !held_.Truncate(newSize)) {
        written = false;
        error = held_.Error();
    }
    if (written && !held_.Sync()) {
        written = false;
        error = held_.Error();
    }
    if (written) {
        return true;
    }
    error_ = error != 0 ? error : (held_.Error() != 0 ? held_.Error() : EIO);
    // The old content goes back; the write that failed may have been cut short anywhere.
    int ignored = 0;
    if (held_.Seek(0)) {
        CopyBytes(kept, 0, oldSize, held_, &ignored);
    }
    held_.Truncate(oldSize);
    held_.Sync();
    return false;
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
    if (!inPlace_ && !file_.Close()) {
        error_ = file_.Error();
    } else if (!StillTheTarget()) {
        error_ = ChangedMeanwhile;
    } else if (inPlace_) {
        done = WriteInPlace();
    } else if (sys::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
    } else {
        temporary_.clear();
        done = true;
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
