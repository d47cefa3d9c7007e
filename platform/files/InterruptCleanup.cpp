#include "platform/files/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace txt::platform {

namespace {

// More than a program has rewrites running at once.
constexpr int SlotCount = 32;

enum SlotState : int { Free, Claimed, Registered };

struct Slot {
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};

Slot slots[SlotCount];

constexpr int Signals[] = {SIGINT, SIGTERM};
// The action each signal had before ours; read by the handler, written before ours is
// installed.
struct sigaction previous[2]{};

static_assert(std::atomic<int>::is_always_lock_free);

bool IsHandler(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0
               ? action.sa_sigaction != nullptr
               : action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Async-signal-safe: atomics, unlink, sigaction and raise.
void OnInterrupt(int signal, siginfo_t* info, void* context) {
    const struct sigaction& before = previous[signal == SIGINT ? 0 : 1];
    if (IsHandler(before)) {
        // The program handles the signal itself and cleans up on its way out.
        if ((before.sa_flags & SA_SIGINFO) != 0) {
            before.sa_sigaction(signal, info, context);
        } else {
            before.sa_handler(signal);
        }
        return;
    }
    const int savedErrno = errno;
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Registered) {
            unlink(slot.path);
        }
    }
    errno = savedErrno;
    // The default action: the signal, blocked while this handler runs, is raised again and
    // ends the program as soon as the handler returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

// Puts our handler in front of whatever each signal has now, unless it is ours already or
// the signal is ignored: a program may have changed the action since the last time.
void InstallHandlers() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (int i = 0; i < 2; ++i) {
        struct sigaction current {};
        if (sigaction(Signals[i], nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnInterrupt) ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
            continue;  // ours already, or ignored (a program started with nohup)
        }
        previous[i] = current;
        struct sigaction action {};
        action.sa_sigaction = OnInterrupt;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaction(Signals[i], &action, nullptr);
    }
}

}  // namespace

int RemoveOnInterrupt(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) {
        return -1;
    }
    InstallHandlers();
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Claimed, std::memory_order_acq_rel)) {
            std::memcpy(slots[i].path, path, length + 1);
            slots[i].state.store(Registered, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void KeepOnInterrupt(int slot) {
    if (slot >= 0 && slot < SlotCount) {
        slots[slot].state.store(Free, std::memory_order_release);
    }
}

}  // namespace txt::platform
