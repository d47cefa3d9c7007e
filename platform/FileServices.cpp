#include "platform/FileServices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/InterruptCleanup.h"
#include "platform/MappingGuard.h"
#include "platform/Sys.h"

namespace txt::platform {

namespace {

// The buffered copy's block: large enough that the system calls cost little, small
// enough to stay in the processor's cache between the read and the write. Measured on a
// cached 512 MiB file cut into 10 MB parts at odd offsets: 256 KiB is the fastest, 64 KiB
// and 1 MiB take about 10 % longer, 4 MiB half as long again.
constexpr std::size_t CopyBufferSize = 256 * 1024;

// Empties an open file, retrying an interrupted call; false with errno set.
bool Truncate(int fd) {
    while (sys::ftruncate(fd, 0) != 0) {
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

ReplacementFile ReplacementFile::Begin(const FsPath& requestedPath, std::optional<Share> hold) {
    // A link is written through, as an open for writing would: the file it names gets the
    // new content and the link stays a link.
    const std::string& requested = requestedPath.Bytes();
    std::string target = requested;
    struct stat link {};
    if (sys::lstat(requested.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = sys::realpath(requested.c_str())) {
            target = real;
            std::free(real);
        }
    }
    ReplacementFile replacement;
    replacement.target_ = target;
    mode_t mode = 0666 & ~sys::CurrentUmask();
    struct stat info {};
    if (sys::stat(target.c_str(), &info) == 0) {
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
        // otherwise opening it for writing (without emptying it) asks the system, and the
        // handle is kept as the guard when one is asked for.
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
            int probe = sys::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (probe < 0) {
                replacement.error_ = errno;
                return replacement;
            }
            sys::close(probe);
        }
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        replacement.error_ = errno;
        return replacement;
    }
    std::string folder = ExtractFilePath(FsPath(target)).Bytes();
    std::string pattern = (folder.empty() ? std::string("./") : folder) + "." +
                          ExtractFileName(FsPath(target)).Bytes() + ".txtsplitter-XXXXXX";
    if (pattern.size() - folder.size() > 255) {
        pattern = (folder.empty() ? std::string("./") : folder) + ".txtsplitter-XXXXXX";
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = sys::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        replacement.error_ = errno;
        return replacement;
    }
    replacement.interruptSlot_ = RemoveOnInterrupt(name.data());
    sys::fchmod(fd, mode);
    sys::flock(fd, LOCK_EX | LOCK_NB);
    replacement.temporary_ = name.data();
    replacement.file_ = File(fd);
    return replacement;
}

ReplacementFile::~ReplacementFile() {
    if (!temporary_.empty()) {
        file_.Close();
        sys::unlink(temporary_.c_str());
    }
    KeepOnInterrupt(interruptSlot_);
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      held_(std::move(other.held_)),
      error_(other.error_),
      interruptSlot_(other.interruptSlot_) {
    other.temporary_.clear();
    other.interruptSlot_ = -1;
}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
    if (this != &other) {
        if (!temporary_.empty()) {
            file_.Close();
            sys::unlink(temporary_.c_str());
        }
        KeepOnInterrupt(interruptSlot_);
        interruptSlot_ = other.interruptSlot_;
        other.interruptSlot_ = -1;
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        file_ = std::move(other.file_);
        held_ = std::move(other.held_);
        error_ = other.error_;
        other.temporary_.clear();
    }
    return *this;
}

bool ReplacementFile::Commit(bool flush) {
    if (temporary_.empty()) {
        error_ = EBADF;
        return false;
    }
    bool done = (!flush || file_.Sync()) && file_.Close();
    if (!done) {
        error_ = file_.Error();
    } else if (sys::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        done = false;
    }
    if (!done) {
        file_.Close();
        sys::unlink(temporary_.c_str());
    }
    temporary_.clear();
    KeepOnInterrupt(interruptSlot_);
    interruptSlot_ = -1;
    held_.Close();
    return done;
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
