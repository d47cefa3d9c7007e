#include "platform/files/InterruptCleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The signals whose default action ends the program and that a handler may catch.
constexpr int Signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR};
constexpr int SignalCount = static_cast<int>(std::size(Signals));
// The action each signal had before ours; read by the handler, written before ours is
// installed.
struct sigaction previous[SignalCount] {};

// How many HoldFatalSignals live, and the signal that arrived meanwhile (0: none).
std::atomic<int> holds{0};
std::atomic<int> pending{0};

static_assert(std::atomic<int>::is_always_lock_free);

int IndexOf(int signal) {
    for (int i = 0; i < SignalCount; ++i) {
        if (Signals[i] == signal) {
            return i;
        }
    }
    return 0;
}

bool IsHandler(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0
               ? action.sa_sigaction != nullptr
               : action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Async-signal-safe: removes the registered files and ends the program by `signal`.
void EndBy(int signal) {
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Registered) {
            unlink(slot.path);
        }
    }
    // The default action: the signal, blocked while a handler runs, is raised again and
    // ends the program as soon as it is unblocked.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// Async-signal-safe: atomics, unlink, sigaction and raise.
void OnSignal(int signal, siginfo_t* info, void* context) {
    const struct sigaction& before = previous[IndexOf(signal)];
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
    if (holds.load(std::memory_order_acquire) > 0) {
        int none = 0;
        pending.compare_exchange_strong(none, signal, std::memory_order_acq_rel);
        // The last hold may have ended between the two loads: then no one else will act.
        if (holds.load(std::memory_order_acquire) > 0) {
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    EndBy(signal);
}

// Puts our handler in front of whatever each signal has now, unless it is ours already or
// the signal is ignored: a program may have changed the action since the last time.
void InstallHandlers() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (int i = 0; i < SignalCount; ++i) {
        struct sigaction current {};
        if (sigaction(Signals[i], nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnSignal) ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
            continue;  // ours already, or ignored (a program started with nohup)
        }
        previous[i] = current;
        struct sigaction action {};
        action.sa_sigaction = OnSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : Signals) {
            sigaddset(&action.sa_mask, signal);
        }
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

HoldFatalSignals::HoldFatalSignals() {
    InstallHandlers();
    holds.fetch_add(1, std::memory_order_acq_rel);
}

HoldFatalSignals::~HoldFatalSignals() {
    if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const int signal = pending.exchange(0, std::memory_order_acq_rel);
        if (signal != 0) {
            EndBy(signal);
        }
    }
}

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace txt::platform

namespace txt::platform {

void StopPoint(const char* point) {
    const char* wanted = std::getenv("TXTSPLITTER_STOP_AT");
    if (wanted != nullptr && std::strcmp(wanted, point) == 0) {
        raise(SIGSTOP);
    }
}

}  // namespace txt::platform
