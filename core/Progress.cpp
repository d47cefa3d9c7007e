/*
 * Keeps a progress state that one thread can update while another reads it. Changes to the
 * counters and the current file happen under one mutex and are followed by Changed(), State()
 * hands out a copy, and the wish to cancel travels in a separate atomic flag. The sliced copy
 * reports to it.
 */
#include "core/Progress.h"

#include <algorithm>

#include "platform/FileServices.h"

namespace txt {

void Progress::Begin(ProgressUnit unit, std::uint64_t total, std::uint64_t filesTotal) {
    {
        std::lock_guard lock(mutex_);
        state_.unit = unit;
        state_.done = 0;
        state_.total = total;
        state_.filesDone = 0;
        state_.filesTotal = filesTotal;
        state_.currentFile.clear();
    }
    Changed();
}

void Progress::SetCurrentFile(std::string_view path) {
    {
        std::lock_guard lock(mutex_);
        state_.currentFile.assign(path);
    }
    Changed();
}

void Progress::Advance(std::uint64_t amount) {
    {
        std::lock_guard lock(mutex_);
        state_.done += amount;
    }
    Changed();
}

void Progress::FileDone() {
    {
        std::lock_guard lock(mutex_);
        ++state_.filesDone;
        // When files are the unit, a finished file is also a step of `done`; for other units
        // `done` grows through Advance() instead.
        if (state_.unit == ProgressUnit::Files) {
            ++state_.done;
        }
    }
    Changed();
}

void Progress::Cancel() {
    cancel_.store(true, std::memory_order_relaxed);
}

ProgressState Progress::State() const {
    std::lock_guard lock(mutex_);
    ProgressState state = state_;
    state.cancelRequested = CancelRequested();
    return state;
}

bool CopyBytesWithProgress(platform::File& source, std::int64_t offset, std::int64_t count,
                           platform::File& target, Progress* progress, int* error) {
    if (progress == nullptr) {
        return platform::CopyBytes(source, offset, count, target, error);
    }
    while (count > 0) {
        // The last slice may be shorter: a count of 2.5 slices takes three rounds, with a cancel
        // check after the first two.
        std::int64_t slice = std::min(count, ProgressSlice);
        if (!platform::CopyBytes(source, offset, slice, target, error)) {
            return false;
        }
        offset += slice;
        count -= slice;
        progress->Advance(static_cast<std::uint64_t>(slice));
        if (count > 0) {
            progress->CheckCancel();  // after the last slice the copy is whole: it stays
        }
    }
    return true;
}

}  // namespace txt
