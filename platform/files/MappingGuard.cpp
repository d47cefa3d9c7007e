/*
 * Keeps a fixed table of guarded address ranges that a SIGBUS handler can search without a lock.
 * GuardMapping installs the handler on first use and publishes a range in a free slot; a fault
 * inside it makes OnBusError lay zero pages over the lost part and mark the slot damaged, while
 * other faults go to PassOn. Callers ask for the damage after reading and before they give the
 * slot back, as a freed slot may be taken for another range.
 */
#include "platform/files/MappingGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace txt::platform {

namespace {

// More than a program has mappings at once: one per open novel or loaded line list.
constexpr int SlotCount = 256;

// Claimed keeps a slot from other claimers while its range is being written; the handler and the
// overlap scans look only at Guarded slots.
enum SlotState : int { Free, Claimed, Guarded };

struct Slot {
    std::atomic<int> state{Free};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
};

Slot slots[SlotCount];
std::uintptr_t pageSize = 4096;
struct sigaction previous {};

// The handler may interrupt a thread anywhere, so an atomic that hid a lock could deadlock there.
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Gives the handler that was there before our own the fault, as if we had not been there.
void PassOn(int signal, siginfo_t* info, void* context) {
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: returning makes the read again, which now ends the program.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
}

// Async-signal-safe: atomics and one mmap system call.
void OnBusError(int signal, siginfo_t* info, void* context) {
    // The interrupted code may be about to read errno, which a failing mmap would change.
    const int savedErrno = errno;
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) != Guarded) {
            continue;
        }
        const std::uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
        const std::uintptr_t end = slot.end.load(std::memory_order_relaxed);
        if (address < begin || address >= end) {
            continue;
        }
        // Zero pages from the lost page to the end of the range: the read goes on, and the
        // rest of the range raises no further fault.
        const std::uintptr_t from = address & ~(pageSize - 1);
        // Rounds up to whole pages. With 4096-byte pages, a fault at 0x5234 in a range ending at
        // 0x7100 gives 0x5000 to 0x8000: three pages are replaced, and those before the fault keep
        // the file's bytes.
        const std::uintptr_t to = (end + pageSize - 1) & ~(pageSize - 1);
        void* zeros = mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            slot.damaged.store(true, std::memory_order_release);
            errno = savedErrno;
            return;
        }
        // The zero pages could not be mapped, so the fault is passed on like one outside the
        // ranges.
        break;
    }
    errno = savedErrno;
    PassOn(signal, info, context);
}

void InstallHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Read before the handler is installed, so that the handler finds the size ready for its
        // rounding.
        long page = sysconf(_SC_PAGESIZE);
        if (page > 0) {
            pageSize = static_cast<std::uintptr_t>(page);
        }
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &previous);
    });
}

}  // namespace

int GuardMapping(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) {
        return -1;
    }
    InstallHandler();
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        // The exchange lets just one thread win a free slot, so the plain stores below have no
        // rival writer.
        if (slots[i].state.compare_exchange_strong(expected, Claimed, std::memory_order_acq_rel)) {
            const auto begin = reinterpret_cast<std::uintptr_t>(data);
            slots[i].begin.store(begin, std::memory_order_relaxed);
            slots[i].end.store(begin + size, std::memory_order_relaxed);
            slots[i].damaged.store(false, std::memory_order_relaxed);
            // The release store comes last: whoever then loads Guarded with acquire also sees this
            // range and the cleared damage mark.
            slots[i].state.store(Guarded, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void UnguardMapping(int slot) {
    if (slot >= 0 && slot < SlotCount) {
        slots[slot].state.store(Free, std::memory_order_release);
    }
}

// The mark outlives UnguardMapping until the slot is claimed again. For slot -1 the answer is
// false, which says nothing about the bytes.
bool MappingDamaged(int slot) {
    return slot >= 0 && slot < SlotCount && slots[slot].damaged.load(std::memory_order_acquire);
}

void MarkMappingDamaged(const void* data, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    for (Slot& slot : slots) {
        // Both ranges are half-open: against a guarded [100, 200), bytes [199, 201) overlap and
        // [200, 250) do not.
        if (slot.state.load(std::memory_order_acquire) == Guarded &&
            begin < slot.end.load(std::memory_order_relaxed) &&
            begin + size > slot.begin.load(std::memory_order_relaxed)) {
            slot.damaged.store(true, std::memory_order_release);
        }
    }
}

bool MappedBytesIntact(std::string_view bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t end = begin + bytes.size();
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == Guarded &&
            slot.damaged.load(std::memory_order_acquire) &&
            begin < slot.end.load(std::memory_order_relaxed) &&
            end > slot.begin.load(std::memory_order_relaxed)) {
            return false;
        }
    }
    return true;
}

}  // namespace txt::platform
