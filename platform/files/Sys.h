#pragma once

// Every system call the file services make, one thin function each, so that a test can
// make any of them fail, come up short, be interrupted or be slow, and can see the order
// in which they were made. Without an installed FaultScope each function is the system
// call itself after one relaxed atomic load.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace txt::platform::sys {

/// The calls a fault can target.
enum class Call {
    Open,
    Close,
    Read,
    PRead,
    Write,
    Fsync,
    Rename,
    Unlink,
    CopyFileRange,
    Mmap,
    Munmap,
    Madvise,
    Fstat,
    Stat,
    Lstat,
    Flock,
    Ftruncate,
    Lseek,
    MakeTemp,  ///< mkostemp
    Fchmod,
    Fchown,
    ListXattr,  ///< flistxattr
    RealPath,
    Fadvise,
    SyncFileRange,
    OpenDir,
    ReadDir,
    Fcntl,
    Link,  ///< linkat
};

/// The call's name as in its manual page ("copy_file_range").
const char* CallName(Call call);

int open(const char* path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void* buffer, std::size_t count);
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
ssize_t write(int fd, const void* data, std::size_t count);
int fsync(int fd);
int rename(const char* from, const char* to);
/// renameat2 with `flags` (RENAME_EXCHANGE, RENAME_NOREPLACE), both paths as given; counted
/// and recorded as a rename.
int renameat2(const char* from, const char* to, unsigned flags);
/// linkat; with AT_EMPTY_PATH and an empty `from`, the file open as `fromDir` is linked.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int unlink(const char* path);
ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, std::size_t count,
                        unsigned flags);
void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset);
int munmap(void* address, std::size_t length);
int madvise(void* address, std::size_t length, int advice);
int fstat(int fd, struct stat* info);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int flock(int fd, int operation);
int ftruncate(int fd, off_t length);
off_t lseek(int fd, off_t offset, int whence);
int mkostemp(char* pattern, int flags);
/// An unnamed file in `folder` (open with O_TMPFILE | O_RDWR | `flags`), counted and recorded
/// as a mkostemp of `name`, the name it is to be linked under: a fault on `name` hits it.
int opentemp(const char* folder, const char* name, int flags, mode_t mode);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
/// flistxattr: the length of the list of the file's extended attribute names.
ssize_t flistxattr(int fd, char* list, std::size_t size);
/// realpath(path, nullptr): the caller frees the result.
char* realpath(const char* path);
/// posix_fadvise: gives the error number (0 on success) as the system call does.
int posix_fadvise(int fd, off_t offset, off_t length, int advice);
int sync_file_range(int fd, off64_t offset, off64_t length, unsigned flags);
DIR* opendir(const char* path);
/// readdir; nullptr at the end (errno untouched) or on failure (errno set).
dirent* readdir(DIR* dir);
int closedir(DIR* dir);
/// fcntl with an integer argument (F_GETFL, F_SETFL).
int fcntl(int fd, int command, int argument = 0);
/// The process's file-mode creation mask, read without changing it.
mode_t CurrentUmask();

/// One planned misbehaviour of a call. A fault hits the `nth` use of `call` (counted from
/// 1, over the uses that match `path`) and the `times - 1` uses after it (`times` 0: every
/// use from the nth on). On a hit the call
///  - sleeps `delay` first, if given;
///  - with `error` set, fails with that errno without being made (a failing mmap gives
///    MAP_FAILED, realpath and opendir nullptr, posix_fadvise the error number);
///  - otherwise, for read, pread, write and copy_file_range, is made for at most
///    `limit` bytes (a short transfer; `limit` 0 makes it transfer nothing);
///  - otherwise is made as usual (only the delay shows).
struct Fault {
    Call call = Call::Write;
    int error = 0;
    std::size_t limit = SIZE_MAX;
    std::chrono::milliseconds delay{0};
    int nth = 1;
    int times = 1;
    /// When not empty, only calls on a path containing this text count: a path call's
    /// path (either path of a rename or a link), or for a descriptor the path it was opened with
    /// (either side of copy_file_range). Descriptors opened before the scope have no path.
    std::string path{};
};

/// One call made while a scope was installed.
struct Event {
    Call call;
    std::string path;  ///< the path, or the path the descriptor was opened with (or "")
    std::string to;    ///< a rename's new path; copy_file_range's target
    long long result;  ///< what the call gave (0 / -1 for mmap and pointer results)
    int error;         ///< errno when the call failed, else 0
    bool injected;     ///< the failure or short transfer came from a fault
};

/// Installs faults and a record of calls for its lifetime (tests only). Scopes nest: the
/// innermost one sees every call, and the previous one is back when it ends. Safe to use
/// from several threads while installed; those threads must be done with the seam when
/// the scope ends.
class FaultScope {
public:
    FaultScope();
    FaultScope(std::initializer_list<Fault> faults);
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

    /// Adds a fault (uses counted from now on for it).
    void Add(Fault fault);
    /// Every call made through the seam since the scope was installed, in order.
    std::vector<Event> Events() const;
    /// The calls among Events() of `call`.
    std::vector<Event> Events(Call call) const;
    /// How many times a fault has hit so far.
    int Hits() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    State* previous_;
};

}  // namespace txt::platform::sys
