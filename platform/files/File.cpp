#include "platform/files/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files/MappingGuard.h"
#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// Cuts an open file to `length` (empties it by default), retrying an interrupted call;
// false with errno set.
bool TruncateRetrying(int fd, off_t length = 0) {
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

namespace {

// The program of process `pid`: the last part of its first argument, else its short name.
std::string ProgramOf(long pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string first;
    if (std::getline(cmdline, first, '\0') && !first.empty()) {
        return first.substr(first.rfind('/') + 1);
    }
    std::ifstream comm(proc + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

std::optional<LockHolder> LockHolderOf(const FsPath& path) {
    struct stat info {};
    if (::stat(path.CStr(), &info) != 0) {
        return std::nullopt;
    }
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF": the kind, the mode, the access,
    // the holder, the device (major and minor in hex) and inode; "1: -> FLOCK ..." waits.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind == "->" ||
            !(fields >> mode >> access >> pid >> file) || pid <= 0) {
            continue;
        }
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
            major != major(info.st_dev) || minor != minor(info.st_dev) || inode != info.st_ino) {
            continue;
        }
        if (pid != ::getpid()) {
            return LockHolder{pid, ProgramOf(pid)};
        }
    }
    return std::nullopt;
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
    if (fd >= 0 && !created && disposition == Disposition::CreateReplacingLink) {
        // A second name of another file planted under the name is no more written through
        // than a link: the name goes, the other file stays as it was, and a new file takes
        // the name.
        struct stat planted {};
        if (sys::fstat(fd, &planted) == 0 && S_ISREG(planted.st_mode) && planted.st_nlink > 1) {
            sys::close(fd);
            fd = sys::unlink(path.CStr()) == 0 ? OpenRetrying(path, flags | O_EXCL) : -1;
        }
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
        (sys::fstat(fd, &info) != 0 || info.st_size != 0) && !TruncateRetrying(fd)) {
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

bool File::Truncate(std::int64_t length) {
    if (!TruncateRetrying(fd_, static_cast<off_t>(length))) {
        error_ = errno;
        return false;
    }
    return true;
}

File File::Adopt(int fd) {
    File file(fd);
    if (fd < 0) {
        file.error_ = errno;
    }
    return file;
}

std::size_t OpenFilesAllowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace txt::platform
