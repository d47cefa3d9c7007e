#include "platform/files/FileServices.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files/InterruptCleanup.h"
#include "platform/files/MappingGuard.h"
#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// The buffered copy's block: large enough that the system calls cost little, small
// enough to stay in the processor's cache between the read and the write. Measured on a
// cached 512 MiB file cut into 10 MB parts at odd offsets: 256 KiB is the fastest, 64 KiB
// and 1 MiB take about 10 % longer, 4 MiB half as long again.
constexpr std::size_t CopyBufferSize = 256 * 1024;

// Cuts an open file to `length` (empties it by default), retrying an interrupted call;
// false with errno set.
bool Truncate(int fd, off_t length = 0) {
    while (sys::ftruncate(fd, length) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

int OpenFlags(Access access) {
    switch (access) {
        case Access::Read:
            return O_RDONLY;
        case Access::Write:
            return O_WRONLY;
        case Access::ReadWrite:
            return O_RDWR;
    }
    return O_RDONLY;
}

}  // namespace

std::string SystemErrorText(int error) {
    if (error == NotRegularFile) {
        return "Not a regular file";
    }
    char buffer[256];
    // GNU strerror_r gives a pointer that may or may not be the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// open(2), retrying an interrupted call; -1 with errno set.
int OpenRetrying(const FsPath& path, int flags) {
    int fd = -1;
    do {
        fd = sys::open(path.CStr(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

File File::Open(const FsPath& path, Access access, Share share, Disposition disposition,
                Special special) {
    // Never blocking: a pipe's open would otherwise wait for its other end, for ever when
    // nobody comes. Regular files ignore the flag.
    int flags = OpenFlags(access) | O_CLOEXEC | O_NONBLOCK;
    if (disposition != Disposition::OpenExisting) {
        flags |= O_CREAT;
    }
    if (disposition == Disposition::CreateReplacingLink) {
        flags |= O_NOFOLLOW;
    }
    File file;
    // A file made by this open is a new regular file: nothing to refuse or to empty. A
    // name that is taken (a file, a folder, a link, a pipe) is opened as it stands.
    int fd = -1;
    const bool created =
        disposition != Disposition::OpenExisting && (fd = OpenRetrying(path, flags | O_EXCL)) >= 0;
    if (!created && (disposition == Disposition::OpenExisting || errno == EEXIST)) {
        fd = OpenRetrying(path, flags);
    }
    if (fd < 0 && errno == ELOOP && disposition == Disposition::CreateReplacingLink) {
        // A link planted under the name: it goes, and the new file takes its place. A link
        // planted again meanwhile fails the second open the same way.
        struct stat link {};
        if (sys::lstat(path.CStr(), &link) == 0 && S_ISLNK(link.st_mode) &&
            sys::unlink(path.CStr()) == 0) {
            fd = OpenRetrying(path, flags);
        } else {
            errno = ELOOP;
        }
    }
    if (fd < 0) {
        // ENXIO: a pipe that nobody reads (or a device without its driver).
        file.error_ = errno == ENXIO && special == Special::Refuse ? NotRegularFile : errno;
        return file;
    }
    struct stat info {};
    if (!created && sys::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode) || special == Special::Refuse) {
            sys::close(fd);
            file.error_ = S_ISDIR(info.st_mode) ? EISDIR : NotRegularFile;
            return file;
        }
        // A pipe or a device that is allowed: read and written as usual, waiting for data.
        int status = sys::fcntl(fd, F_GETFL);
        if (status >= 0) {
            sys::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
        }
    }
    if (sys::flock(fd, (share == Share::None ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        file.error_ = errno;
        sys::close(fd);
        return file;
    }
    // Emptied only once the lock is held, so a conflicting open leaves the file alone. A
    // file that is already empty (as one just created) is not truncated: on ext4 a
    // truncation to zero makes the close wait for the new content's block allocation. The
    // size is asked for even of a file this open made: another handle may have written to
    // it before the lock was taken.
    if (disposition != Disposition::OpenExisting &&
        (sys::fstat(fd, &info) != 0 || info.st_size != 0) && !Truncate(fd)) {
        file.error_ = errno;
        sys::close(fd);
        return file;
    }
    file.fd_ = fd;
    return file;
}

File File::CreateUnnamed(const FsPath& folder) {
    File file;
    file.fd_ = OpenRetrying(folder, O_WRONLY | O_TMPFILE | O_CLOEXEC);
    if (file.fd_ < 0) {
        file.error_ = errno;
    }
    return file;
}

namespace {

// Whether linkat(2) links an open file given only its descriptor (AT_EMPTY_PATH). Kernels
// before 6.10 allow that to privileged callers only and report ENOENT to others; the file's
// entry in /proc/self/fd then serves, at the cost of resolving that path.
std::atomic<bool> linksByDescriptor{true};

int LinkThroughProc(int fd, const char* path) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return sys::linkat(AT_FDCWD, link, AT_FDCWD, path, AT_SYMLINK_FOLLOW);
}

}  // namespace

bool File::LinkAs(const FsPath& path) {
    if (linksByDescriptor.load(std::memory_order_relaxed)) {
        if (sys::linkat(fd_, "", AT_FDCWD, path.CStr(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno == EEXIST) {
            error_ = errno;
            return false;
        }
    }
    if (LinkThroughProc(fd_, path.CStr()) != 0) {
        error_ = errno;
        return false;
    }
    linksByDescriptor.store(false, std::memory_order_relaxed);
    return true;
}

std::int64_t File::Size() {
    struct stat info {};
    if (sys::fstat(fd_, &info) != 0) {
        error_ = errno;
        return -1;
    }
    return info.st_size;
}

bool File::IsRegular() {
    struct stat info {};
    if (sys::fstat(fd_, &info) != 0) {
        error_ = errno;
        return false;
    }
    return S_ISREG(info.st_mode);
}

void File::AdviseSequential() {
    sys::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void File::StartWriteBack(std::int64_t offset, std::int64_t count) {
    sys::sync_file_range(fd_, offset, count, SYNC_FILE_RANGE_WRITE);
}

std::int64_t File::Position() {
    off_t position = sys::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) {
        error_ = errno;
        return -1;
    }
    return position;
}

bool File::Seek(std::int64_t position) {
    if (sys::lseek(fd_, position, SEEK_SET) < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

namespace {

// Calls `readSome(bytes, wanted, done)` until `count` bytes or the end of the file; short
// reads and interruptions are retried. Gives the number read, or -1 with errno set.
template <typename ReadSome>
std::int64_t ReadFully(char* bytes, std::size_t count, ReadSome readSome) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = readSome(bytes + done, count - done, done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace

std::int64_t File::Read(void* buffer, std::size_t count) {
    std::int64_t n = ReadFully(
        static_cast<char*>(buffer), count,
        [this](char* at, std::size_t wanted, std::size_t) { return sys::read(fd_, at, wanted); });
    if (n < 0) {
        error_ = errno;
    }
    return n;
}

std::int64_t File::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    std::int64_t n =
        ReadFully(static_cast<char*>(buffer), count,
                  [this, offset](char* at, std::size_t wanted, std::size_t done) {
                      return sys::pread(fd_, at, wanted, offset + static_cast<off_t>(done));
                  });
    if (n < 0) {
        error_ = errno;
    }
    return n;
}

bool File::WriteAll(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = sys::write(fd_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EFAULT) {
                // The bytes lie in a mapping of a file that has been shortened meanwhile.
                MarkMappingDamaged(bytes, count);
            }
            error_ = errno;
            return false;
        }
        if (n == 0) {
            // Nothing taken and no error: retrying would spin; the disk is full in effect.
            error_ = ENOSPC;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool File::Sync() {
    while (sys::fsync(fd_) != 0) {
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
    return true;
}

bool File::Unlock() {
    if (sys::flock(fd_, LOCK_UN) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool File::Close() {
    if (fd_ < 0) {
        return true;
    }
    int fd = fd_;
    fd_ = -1;
    if (sys::close(fd) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

namespace {

// When the source offset and the target position differ within a page, copy_file_range
// moves page fragments through a pipe and runs about 1.5 times slower than an aligned
// copy, and writing from a mapping of the source takes a page fault every 4 KiB. Reads
// into a buffer in the cache and writes from it are as fast as an aligned kernel copy
// (measured: 10 MB parts of a cached 512 MiB file, cut one byte off the page boundary).
bool Misaligned(std::int64_t offset, File& target) {
    long page = sysconf(_SC_PAGESIZE);
    std::int64_t position = target.Position();
    return page > 0 && position >= 0 && offset % page != position % page;
}

}  // namespace

bool CopyBytes(File& source, std::int64_t offset, std::int64_t count, File& target, int* error,
               CopySide* side) {
    auto fail = [&](int code, CopySide failed = CopySide::Either) {
        if (error) {
            *error = code;
        }
        if (side) {
            *side = failed;
        }
        return false;
    };
    off_t in = offset;
    bool kernelCopy = !Misaligned(offset, target);
    while (count > 0 && kernelCopy) {
        ssize_t n = sys::copy_file_range(source.Descriptor(), &in, target.Descriptor(), nullptr,
                                         static_cast<std::size_t>(count), 0);
        if (n > 0) {
            count -= n;
            continue;
        }
        if (n == 0) {
            return fail(EIO, CopySide::Source);  // the source ended before `count` bytes
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == ETXTBSY || errno == EPERM) {
            kernelCopy = false;  // not for this pair of files: copy through a buffer
            break;
        }
        return fail(errno);
    }
    if (count == 0) {
        return true;
    }
    std::unique_ptr<char[]> buffer(new char[CopyBufferSize]);
    while (count > 0) {
        std::size_t chunk = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(CopyBufferSize)));
        std::int64_t n = source.ReadAt(buffer.get(), chunk, in);
        if (n < 0) {
            return fail(source.Error(), CopySide::Source);
        }
        if (n == 0) {
            return fail(EIO, CopySide::Source);
        }
        if (!target.WriteAll(buffer.get(), static_cast<std::size_t>(n))) {
            return fail(target.Error(), CopySide::Target);
        }
        in += n;
        count -= n;
    }
    return true;
}

FileMapping::~FileMapping() {
    if (data_ != nullptr) {
        UnguardMapping(guard_);
        sys::munmap(data_, size_);
    }
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : guard_(other.guard_),
      data_(other.data_),
      size_(other.size_),
      valid_(other.valid_),
      error_(other.error_) {
    other.guard_ = -1;
    other.data_ = nullptr;
    other.size_ = 0;
    other.valid_ = false;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            UnguardMapping(guard_);
            sys::munmap(data_, size_);
        }
        guard_ = other.guard_;
        other.guard_ = -1;
        data_ = other.data_;
        size_ = other.size_;
        valid_ = other.valid_;
        error_ = other.error_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.valid_ = false;
    }
    return *this;
}

FileMapping FileMapping::Map(File& file, bool populate) {
    FileMapping mapping;
    std::int64_t size = file.Size();
    if (size < 0) {
        mapping.error_ = file.Error();
        return mapping;
    }
    if (size == 0) {
        mapping.valid_ = true;
        return mapping;
    }
    void* data = sys::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                           MAP_PRIVATE | (populate ? MAP_POPULATE : 0), file.Descriptor(), 0);
    if (data == MAP_FAILED) {
        mapping.error_ = errno;
        return mapping;
    }
    mapping.guard_ = GuardMapping(data, static_cast<std::size_t>(size));
    sys::madvise(data, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    mapping.data_ = data;
    mapping.size_ = static_cast<std::size_t>(size);
    mapping.valid_ = true;
    return mapping;
}

bool FileMapping::Intact() const {
    return !MappingDamaged(guard_);
}

std::optional<FileIdentity> IdentityOf(File& file) {
    struct stat info {};
    if (sys::fstat(file.Descriptor(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), info.st_size, info.st_ctim.tv_sec,
                        info.st_ctim.tv_nsec};
}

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
    if (written && !Truncate(held_.Descriptor(), static_cast<off_t>(newSize))) {
        written = false;
        error = errno;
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
    Truncate(held_.Descriptor(), static_cast<off_t>(oldSize));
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

ReplacementBatch::ReplacementBatch(std::size_t maxFiles, std::int64_t maxBytes)
    : maxFiles_(std::max<std::size_t>(maxFiles, 1)), maxBytes_(maxBytes) {}

bool ReplacementBatch::Add(ReplacementFile&& replacement) {
    std::int64_t size = replacement.Content().Size();
    pendingBytes_ += size > 0 ? size : 0;
    replacement.StartFlush();
    pending_.push_back(std::move(replacement));
    if (pending_.size() >= maxFiles_ || pendingBytes_ >= maxBytes_) {
        return PutInPlace();
    }
    return true;
}

bool ReplacementBatch::Holds(const std::string& path) const {
    if (pending_.empty()) {
        return false;
    }
    struct stat info {};
    bool exists = sys::stat(path.c_str(), &info) == 0;
    return std::any_of(pending_.begin(), pending_.end(), [&](const ReplacementFile& pending) {
        const std::optional<FileIdentity>& identity = pending.Expected();
        return identity ? exists && identity->device == static_cast<std::uint64_t>(info.st_dev) &&
                              identity->inode == static_cast<std::uint64_t>(info.st_ino)
                        : pending.Target() == path;
    });
}

bool ReplacementBatch::PutInPlace() {
    error_ = 0;
    failedTarget_.clear();
    // Every content was sent on its way when it was added; the waits now overlap. Then one
    // flush, of the last content put in place by a rename, covers the group: until it is
    // done, none of them is known to be on the disk.
    std::size_t flushed = 0;
    while (flushed < pending_.size() && pending_[flushed].WaitWriteBack()) {
        ++flushed;
    }
    for (std::size_t i = flushed; i-- > 0;) {
        if (!pending_[i].InPlace()) {
            if (!pending_[i].WaitFlush()) {
                error_ = pending_[i].Error();
                failedTarget_ = pending_.front().Target();
                pending_.clear();
                pendingBytes_ = 0;
                return false;
            }
            break;
        }
    }
    std::size_t failed = pending_.size();
    for (std::size_t i = 0; i < flushed; ++i) {
        if (!pending_[i].Publish()) {
            failed = i;
            break;
        }
        ++done_;
    }
    if (failed == pending_.size() && flushed < pending_.size()) {
        failed = flushed;
    }
    const bool ok = failed == pending_.size();
    if (!ok) {
        error_ = pending_[failed].Error();
        failedTarget_ = pending_[failed].Target();
    }
    pending_.clear();  // the ones not put in place are discarded
    pendingBytes_ = 0;
    return ok;
}

PathKind KindOf(const FsPath& path) {
    struct stat info {};
    if (sys::stat(path.CStr(), &info) != 0) {
        return PathKind::Missing;
    }
    return S_ISREG(info.st_mode)   ? PathKind::Regular
           : S_ISDIR(info.st_mode) ? PathKind::Folder
                                   : PathKind::Other;
}

std::vector<std::string> FolderEntries(const FsPath& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(sys::opendir(folder.CStr()), sys::closedir);
    if (!dir) {
        return names;
    }
    while (dirent* entry = sys::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<std::string> NamesOfFileIn(const FsPath& folder, File& file, std::string_view ownName) {
    std::vector<std::string> names;
    struct stat self {};
    if (sys::fstat(file.Descriptor(), &self) != 0) {
        return names;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(sys::opendir(folder.CStr()), sys::closedir);
    if (!dir) {
        return names;
    }
    const bool linked = self.st_nlink > 1;
    while (dirent* entry = sys::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (!linked && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN && name != ownName) {
            continue;
        }
        struct stat info {};
        const std::string path = folder.Bytes() + "/" + std::string(name);
        if (sys::stat(path.c_str(), &info) == 0 && info.st_dev == self.st_dev &&
            info.st_ino == self.st_ino) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::size_t OpenFilesAllowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

bool RemoveFile(const FsPath& path) {
    return sys::unlink(path.CStr()) == 0;
}

bool FileExists(const FsPath& path) {
    struct stat info {};
    return sys::stat(path.CStr(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const FsPath& path) {
    struct stat info {};
    return sys::stat(path.CStr(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const FsPath& a, const FsPath& b) {
    struct stat first {
    }, second{};
    return sys::stat(a.CStr(), &first) == 0 && sys::stat(b.CStr(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

FsPath ExtractFileName(const FsPath& path) {
    return path.FileName();
}

FsPath ExtractFilePath(const FsPath& path) {
    return path.Folder();
}

}  // namespace txt::platform
