/*
 * Lets each wrapped system call be made, faked, shortened, delayed and recorded by one template.
 * With no scope installed the template makes the real call at once; under a scope it picks a
 * fault, waits, makes or fakes the call, then records the event. One process-wide pointer names
 * the scope in force, and each scope keeps the pointer it replaced, so scopes must end in the
 * reverse order of their start. The scope's mutex is held for the decision and for the recording
 * but not between them, so calls from several threads may overlap and are recorded in the order
 * they finish.
 */
#include "platform/files/Sys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace txt::platform::sys {

// Shared by every thread that makes calls under the scope, so each access to the lists and
// counters goes through `mutex`.
struct FaultScope::State {
    struct Planned {
        Fault fault;
        int seen = 0;  // matching uses so far
    };
    mutable std::mutex mutex;
    std::vector<Planned> faults;
    std::vector<Event> events;
    // Filled by Open and MakeTemp calls that succeed, emptied by Close.
    std::map<int, std::string> paths;  // descriptor -> the path it was opened with
    int hits = 0;
};

namespace {

// Null when no scope is installed. The scope owns the state, so the pointer is good only while
// that scope lives.
std::atomic<FaultScope::State*> active{nullptr};

// What a call is made on, for matching and recording.
struct Subject {
    // -1 and null mean that the call has no such operand. munmap, madvise and readdir set none of
    // the four and are recorded with empty paths.
    int fd = -1;
    const char* path = nullptr;
    int fd2 = -1;
    const char* path2 = nullptr;
};

// The decision for one call under an installed scope.
struct Plan {
    bool fail = false;
    int error = 0;
    // SIZE_MAX stands for no limit: the smaller of it and the asked count is the asked count.
    std::size_t limit = SIZE_MAX;
    std::chrono::milliseconds delay{0};
    bool injected = false;
};

// A given path wins over the descriptor. An unknown descriptor gives "", which a fault with a path
// text cannot match but a fault without one still does.
std::string PathOf(FaultScope::State& state, int fd, const char* path) {
    if (path != nullptr) {
        return path;
    }
    auto found = state.paths.find(fd);
    return found == state.paths.end() ? std::string() : found->second;
}

// The caller must hold the state's mutex: this moves the use counters and the hit count.
Plan Decide(FaultScope::State& state, Call call, const Subject& subject, std::string& first,
            std::string& second) {
    Plan plan;
    first = PathOf(state, subject.fd, subject.path);
    second = subject.fd2 >= 0 || subject.path2 != nullptr
                 ? PathOf(state, subject.fd2, subject.path2)
                 : std::string();
    for (FaultScope::State::Planned& planned : state.faults) {
        const Fault& fault = planned.fault;
        if (fault.call != call) {
            continue;
        }
        if (!fault.path.empty() && first.find(fault.path) == std::string::npos &&
            second.find(fault.path) == std::string::npos) {
            continue;
        }
        // Counted even when an earlier fault has already decided this call, so each fault keeps
        // its own numbering: with two faults on write, `nth` 1 and `nth` 2, the first write meets
        // one and the second write the other.
        int use = ++planned.seen;
        // With `nth` 2 and `times` 3, uses 2, 3 and 4 hit, and use 5 does not, as 5 < 2 + 3 is
        // false.
        bool hit = use >= fault.nth && (fault.times == 0 || use < fault.nth + fault.times);
        if (!hit || plan.injected) {
            continue;  // the first fault that hits decides
        }
        plan.injected = true;
        plan.delay = fault.delay;
        if (fault.error != 0) {
            plan.fail = true;
            plan.error = fault.error;
        } else {
            plan.limit = fault.limit;
        }
        // At most one hit a call. A fault that only delays counts here too, though its event is
        // not marked as injected.
        ++state.hits;
    }
    return plan;
}

// Makes `real(limit)` under the installed scope, if any: `failed` is what the call gives
// on failure, `isFailure` tells a failed result.
template <typename Result, typename Real, typename IsFailure>
Result Through(Call call, Subject subject, Result failed, IsFailure isFailure, Real real) {
    // Read once, so that a call is decided and recorded under the same scope even when another is
    // installed while it runs.
    FaultScope::State* state = active.load(std::memory_order_relaxed);
    if (state == nullptr) [[likely]] {
        return real(SIZE_MAX);
    }
    std::string first;
    std::string second;
    Plan plan;
    {
        // Released before the delay and the real call; a slow call, or a flock that waits, would
        // otherwise hold up the calls of all other threads.
        std::lock_guard lock(state->mutex);
        plan = Decide(*state, call, subject, first, second);
    }
    if (plan.delay.count() > 0) {
        std::this_thread::sleep_for(plan.delay);
    }
    // Stays as it is when a fault fails the call, since `real` is then not run at all.
    Result result = failed;
    int error = 0;
    if (plan.fail) {
        error = plan.error;
    } else {
        // Cleared so that a failed result cannot be recorded with an errno left over from an
        // earlier call.
        errno = 0;
        result = real(plan.limit);
        error = isFailure(result) ? errno : 0;
    }
    long long shown = 0;
    // Chosen at compile time, because static_cast cannot turn the pointers of mmap, realpath and
    // opendir into a number.
    if constexpr (std::is_integral_v<Result>) {
        shown = static_cast<long long>(result);
    } else {
        shown = isFailure(result) ? -1 : 0;
    }
    {
        std::lock_guard lock(state->mutex);
        // mkostemp writes the name into the caller's buffer, so the same pointer reads differently
        // now than when Decide matched it. After an injected failure it still holds the pattern.
        if (call == Call::MakeTemp && subject.path != nullptr) {
            first = subject.path;  // the name the call made of the pattern
        }
        // From here on, calls on the descriptor can be matched and recorded by this path.
        if ((call == Call::Open || call == Call::MakeTemp) && error == 0) {
            if constexpr (std::is_integral_v<Result>) {
                state->paths[static_cast<int>(result)] = first;
            }
        } else if (call == Call::Close) {
            // Dropped after a failed close as well: a stale entry would lend the old path to a
            // later descriptor of the same number that was opened outside these functions.
            state->paths.erase(subject.fd);
        }
        state->events.push_back({call, first, second, shown, error,
                                 plan.injected && (plan.fail || plan.limit != SIZE_MAX)});
    }
    // Set last, because the locking and the allocations above may change errno. The caller sees
    // the call's own error, or 0 after a success.
    errno = error;
    return result;
}

// Generic, as it serves results of type int, ssize_t and off_t.
auto Negative = [](auto result) { return result < 0; };

// A count of 4096 under a limit of 100 gives 100. Under a limit of 0 the call is still made, for
// no bytes, so a read then gives 0 just as at the end of a file.
std::size_t Limited(std::size_t count, std::size_t limit) {
    return std::min(count, limit);
}

}  // namespace

const char* CallName(Call call) {
    switch (call) {
        case Call::Open:
            return "open";
        case Call::Close:
            return "close";
        case Call::Read:
            return "read";
        case Call::PRead:
            return "pread";
        case Call::Write:
            return "write";
        case Call::Fsync:
            return "fsync";
        case Call::Rename:
            return "rename";
        case Call::Unlink:
            return "unlink";
        case Call::CopyFileRange:
            return "copy_file_range";
        case Call::Mmap:
            return "mmap";
        case Call::Munmap:
            return "munmap";
        case Call::Madvise:
            return "madvise";
        case Call::Fstat:
            return "fstat";
        case Call::Stat:
            return "stat";
        case Call::Lstat:
            return "lstat";
        case Call::Flock:
            return "flock";
        case Call::Ftruncate:
            return "ftruncate";
        case Call::Lseek:
            return "lseek";
        case Call::MakeTemp:
            return "mkostemp";
        case Call::Fchmod:
            return "fchmod";
        case Call::Fchown:
            return "fchown";
        case Call::ListXattr:
            return "flistxattr";
        case Call::RealPath:
            return "realpath";
        case Call::Fadvise:
            return "posix_fadvise";
        case Call::SyncFileRange:
            return "sync_file_range";
        case Call::OpenDir:
            return "opendir";
        case Call::ReadDir:
            return "readdir";
        case Call::Fcntl:
            return "fcntl";
        case Call::Link:
            return "linkat";
    }
    // Reached only for a value outside the enumeration. Having no default case lets the compiler
    // warn when a new call lacks its name.
    return "?";
}

// `mode` is always handed on; the kernel reads it only when the flags can create a file.
int open(const char* path, int flags, mode_t mode) {
    return Through(Call::Open, {.path = path}, -1, Negative,
                   [&](std::size_t) { return ::open(path, flags, mode); });
}

int close(int fd) {
    return Through(Call::Close, {.fd = fd}, -1, Negative, [&](std::size_t) { return ::close(fd); });
}

// One transfer, not a loop: short counts and EINTR reach the caller, who must go on from there.
// The same holds for pread, write and copy_file_range.
ssize_t read(int fd, void* buffer, std::size_t count) {
    return Through(Call::Read, {.fd = fd}, ssize_t{-1}, Negative,
                   [&](std::size_t limit) { return ::read(fd, buffer, Limited(count, limit)); });
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return Through(Call::PRead, {.fd = fd}, ssize_t{-1}, Negative, [&](std::size_t limit) {
        return ::pread(fd, buffer, Limited(count, limit), offset);
    });
}

ssize_t write(int fd, const void* data, std::size_t count) {
    return Through(Call::Write, {.fd = fd}, ssize_t{-1}, Negative,
                   [&](std::size_t limit) { return ::write(fd, data, Limited(count, limit)); });
}

int fsync(int fd) {
    return Through(Call::Fsync, {.fd = fd}, -1, Negative, [&](std::size_t) { return ::fsync(fd); });
}

int rename(const char* from, const char* to) {
    return Through(Call::Rename, {.path = from, .path2 = to}, -1, Negative,
                   [&](std::size_t) { return ::rename(from, to); });
}

// AT_FDCWD on both sides resolves relative paths against the working directory, as rename does.
int renameat2(const char* from, const char* to, unsigned flags) {
    return Through(Call::Rename, {.path = from, .path2 = to}, -1, Negative,
                   [&](std::size_t) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); });
}

// `from` is dereferenced whether or not a scope is installed, so it must not be null. A relative
// `from` is recorded as given, without the folder that `fromDir` stands for.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    // A link of an open file is recorded under the path it was opened with.
    const Subject subject =
        *from == '\0' ? Subject{.fd = fromDir, .path2 = to} : Subject{.path = from, .path2 = to};
    return Through(Call::Link, subject, -1, Negative,
                   [&](std::size_t) { return ::linkat(fromDir, from, toDir, to, flags); });
}

int unlink(const char* path) {
    return Through(Call::Unlink, {.path = path}, -1, Negative,
                   [&](std::size_t) { return ::unlink(path); });
}

// The offsets move by what was copied, not by what was asked, so a caller that loops on the result
// carries on at the right place after a limited call.
ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, std::size_t count,
                        unsigned flags) {
    return Through(
        Call::CopyFileRange, {.fd = in, .fd2 = out}, ssize_t{-1}, Negative, [&](std::size_t limit) {
            return ::copy_file_range(in, inOffset, out, outOffset, Limited(count, limit), flags);
        });
}

// Failure is MAP_FAILED, which is not null, hence a test of its own.
void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
    return Through(
        Call::Mmap, {.fd = fd}, MAP_FAILED, [](void* result) { return result == MAP_FAILED; },
        [&](std::size_t) { return ::mmap(address, length, protection, flags, fd, offset); });
}

int munmap(void* address, std::size_t length) {
    // Only an address is known here, no file, so a fault with a path text never hits this call.
    return Through(Call::Munmap, {}, -1, Negative,
                   [&](std::size_t) { return ::munmap(address, length); });
}

int madvise(void* address, std::size_t length, int advice) {
    return Through(Call::Madvise, {}, -1, Negative,
                   [&](std::size_t) { return ::madvise(address, length, advice); });
}

int fstat(int fd, struct stat* info) {
    return Through(Call::Fstat, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::fstat(fd, info); });
}

int stat(const char* path, struct stat* info) {
    return Through(Call::Stat, {.path = path}, -1, Negative,
                   [&](std::size_t) { return ::stat(path, info); });
}

int lstat(const char* path, struct stat* info) {
    return Through(Call::Lstat, {.path = path}, -1, Negative,
                   [&](std::size_t) { return ::lstat(path, info); });
}

int flock(int fd, int operation) {
    return Through(Call::Flock, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::flock(fd, operation); });
}

int ftruncate(int fd, off_t length) {
    return Through(Call::Ftruncate, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::ftruncate(fd, length); });
}

off_t lseek(int fd, off_t offset, int whence) {
    return Through(Call::Lseek, {.fd = fd}, off_t{-1}, Negative,
                   [&](std::size_t) { return ::lseek(fd, offset, whence); });
}

int mkostemp(char* pattern, int flags) {
    // Recorded under the pattern: the name is only known once the call is made.
    return Through(Call::MakeTemp, {.path = pattern}, -1, Negative,
                   [&](std::size_t) { return ::mkostemp(pattern, flags); });
}

// The kernel gets only `folder`; `name` serves the matching and the record. As the descriptor is
// remembered under `name`, a later linkat by descriptor is recorded as coming from it.
int opentemp(const char* folder, const char* name, int flags, mode_t mode) {
    return Through(Call::MakeTemp, {.path = name}, -1, Negative,
                   [&](std::size_t) { return ::open(folder, O_TMPFILE | O_RDWR | flags, mode); });
}

int fchmod(int fd, mode_t mode) {
    return Through(Call::Fchmod, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::fchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
    return Through(Call::Fchown, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::fchown(fd, owner, group); });
}

// A `size` of 0 asks only for the length needed, and `list` is then not written.
ssize_t flistxattr(int fd, char* list, std::size_t size) {
    return Through(Call::ListXattr, {.fd = fd}, ssize_t{-1}, Negative,
                   [&](std::size_t) { return ::flistxattr(fd, list, size); });
}

char* realpath(const char* path) {
    return Through(
        Call::RealPath, {.path = path}, static_cast<char*>(nullptr),
        [](char* result) { return result == nullptr; },
        [&](std::size_t) { return ::realpath(path, nullptr); });
}

int posix_fadvise(int fd, off_t offset, off_t length, int advice) {
    // The result is the error number itself; errno is not used.
    FaultScope::State* state = active.load(std::memory_order_relaxed);
    if (state == nullptr) [[likely]] {
        return ::posix_fadvise(fd, offset, length, advice);
    }
    int result = Through(Call::Fadvise, {.fd = fd}, -1, Negative, [&](std::size_t) {
        int error = ::posix_fadvise(fd, offset, length, advice);
        // Through knows failure as -1 with errno, so the error number travels in errno and is
        // taken back below: EBADF becomes -1 with errno EBADF, and the function gives EBADF again.
        errno = error;
        return error == 0 ? 0 : -1;
    });
    return result == 0 ? 0 : errno;
}

int sync_file_range(int fd, off64_t offset, off64_t length, unsigned flags) {
    return Through(Call::SyncFileRange, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::sync_file_range(fd, offset, length, flags); });
}

DIR* opendir(const char* path) {
    return Through(
        Call::OpenDir, {.path = path}, static_cast<DIR*>(nullptr),
        [](DIR* result) { return result == nullptr; },
        [&](std::size_t) { return ::opendir(path); });
}

dirent* readdir(DIR* dir) {
    FaultScope::State* state = active.load(std::memory_order_relaxed);
    // On this path errno is left alone at the end of the folder, so a caller must clear it
    // beforehand to tell the end from a failure.
    if (state == nullptr) [[likely]] {
        return ::readdir(dir);
    }
    // The end of the folder gives nullptr without an error: not a failure.
    dirent* entry = nullptr;
    // The entry leaves through the capture and Through sees only 0 or -1, because a null entry
    // alone does not say which of the two it was. An injected failure skips the lambda, and
    // `entry` stays null.
    Through(Call::ReadDir, {}, -1, Negative, [&](std::size_t) {
        errno = 0;
        entry = ::readdir(dir);
        return entry == nullptr && errno != 0 ? -1 : 0;
    });
    return entry;
}

// Made directly: it has no value in Call, so it is neither recorded nor open to faults.
int closedir(DIR* dir) {
    return ::closedir(dir);
}

// `argument` is passed for every command; those that take none ignore it.
int fcntl(int fd, int command, int argument) {
    return Through(Call::Fcntl, {.fd = fd}, -1, Negative,
                   [&](std::size_t) { return ::fcntl(fd, command, argument); });
}

mode_t CurrentUmask() {
    // umask() gives the old mask only in exchange for a new one, hence the two calls.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FaultScope::FaultScope() : state_(std::make_unique<State>()) {
    // The state is complete before this makes it visible to other threads. The exchange also gives
    // the scope to go back to, null for the outermost.
    previous_ = active.exchange(state_.get());
}

// The scope is already installed when the faults are added, so calls of other threads may be
// recorded before the last fault is in. As the delegated constructor has finished, an exception
// from Add still runs the destructor, which uninstalls the scope.
FaultScope::FaultScope(std::initializer_list<Fault> faults) : FaultScope() {
    for (const Fault& fault : faults) {
        Add(fault);
    }
}

FaultScope::~FaultScope() {
    // Runs before the members are destroyed, so the pointer is off the state by the time it is
    // freed.
    active.store(previous_);
}

void FaultScope::Add(Fault fault) {
    std::lock_guard lock(state_->mutex);
    // Goes to the end of the list, so a fault added earlier wins when both hit the same use. The
    // lock keeps the list from being reallocated while Decide walks it.
    state_->faults.push_back({std::move(fault)});
}

std::vector<Event> FaultScope::Events() const {
    std::lock_guard lock(state_->mutex);
    // A copy made under the lock, so the caller can go through it while calls are still being
    // recorded.
    return state_->events;
}

std::vector<Event> FaultScope::Events(Call call) const {
    std::vector<Event> found;
    // Takes no lock itself, since Events() does and the mutex is not recursive. The events are
    // moved out of the copy it returned, which leaves the record whole.
    for (Event& event : Events()) {
        if (event.call == call) {
            found.push_back(std::move(event));
        }
    }
    return found;
}

int FaultScope::Hits() const {
    std::lock_guard lock(state_->mutex);
    return state_->hits;
}

}  // namespace txt::platform::sys
