/*
 * Keeps the counts of a running operation under one mutex, and turns copies of them into the texts
 * and the percentage shown to the user. The operation's calls change the state under the lock and
 * then report through Changed once it is released. A stop request travels apart from this, in an
 * atomic flag that the operation polls at its safe points. The copy loop at the end ties both
 * together: it advances the counts and polls the flag slice by slice.
 */
#include "core/common/Progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/CopyBytes.h"

namespace txt {

void Progress::Begin(ProgressUnit unit, std::uint64_t total, std::uint64_t filesTotal) {
    {
        // The inner block frees the mutex before Changed runs: an override may call State, which
        // locks the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard lock(mutex_);
        state_.begun = true;
        state_.unit = unit;
        state_.done = 0;
        state_.total = total;
        state_.filesDone = 0;
        state_.filesTotal = filesTotal;
    }
    Changed();
}

void Progress::SetFilesTotal(std::uint64_t filesTotal) {
    // Changed is not called here, because this may run on another thread and Changed belongs to
    // the operation's own.
    std::lock_guard lock(mutex_);
    state_.filesTotal = filesTotal;
}

void Progress::SetCurrentFile(const FsPath& path) {
    {
        std::lock_guard lock(mutex_);
        state_.currentFile = path;
        state_.fileDone = 0;
        state_.fileTotal = 0;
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
        state_.fileDone = 0;
        state_.fileTotal = 0;
        // When files are the unit, this is what moves the total; a caller that also called Advance
        // for the file would count it twice.
        if (state_.unit == ProgressUnit::Files) {
            ++state_.done;
        }
    }
    Changed();
}

void Progress::AdvanceWithinFile(std::uint64_t amount, std::uint64_t fileTotal) const {
    {
        std::lock_guard lock(mutex_);
        state_.fileTotal = fileTotal;
        // Capped, so that a file that yields more bytes than announced never shows more than its
        // whole.
        state_.fileDone = std::min(state_.fileDone + amount, fileTotal);
    }
    // Every Progress is made to be changed: only the operation's view of it is const.
    const_cast<Progress*>(this)->Changed();
}

void Progress::Cancel() {
    // Relaxed order is enough: the flag carries no other data, and the operation only has to see
    // it eventually.
    cancel_.store(true, std::memory_order_relaxed);
}

ProgressState Progress::State() const {
    std::lock_guard lock(mutex_);
    ProgressState state = state_;
    // The flag lives outside the locked state, so it is filled into the copy here;
    // state_.cancelRequested itself is never set.
    state.cancelRequested = CancelRequested();
    return state;
}

std::string ByteAmountText(std::uint64_t bytes) {
    constexpr double KiB = 1024.0;
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / KiB);
    } else if (bytes < 1024ull * 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (KiB * KiB));
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (KiB * KiB * KiB));
    }
    return text;
}

std::string ProgressAmountText(const ProgressState& state) {
    auto files = [&] {
        std::string text = std::to_string(state.filesDone);
        if (state.filesTotal != 0) {
            text += "/" + std::to_string(state.filesTotal);
        }
        return text + " 个文件";
    };
    if (state.unit == ProgressUnit::Files) {
        // A zero fileTotal means that the current file reports no bytes, so only the file count is
        // shown.
        if (state.fileTotal != 0) {
            return files() + "，" + ByteAmountText(state.fileDone) + " / " +
                   ByteAmountText(state.fileTotal);
        }
        return files();
    }
    std::string text = ByteAmountText(state.done) + " / " + ByteAmountText(state.total);
    // The count is left out only for a single file. Zero, an unknown number, still shows the files
    // done, without a "/total".
    if (state.filesTotal != 1) {
        text += "，" + files();
    }
    return text;
}

std::string CancelledMessage(std::string_view text, const ProgressState& state) {
    std::string message;
    // Reads the template once from left to right, so inserted numbers are not scanned again. A "%"
    // that starts neither mark is copied like any other byte, and UTF-8 text passes through
    // unbroken.
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with("%done")) {
            message += std::to_string(state.filesDone);
            i += 5;
        } else if (text.substr(i).starts_with("%total")) {
            message += std::to_string(state.filesTotal);
            i += 6;
        } else {
            message += text[i++];
        }
    }
    return message;
}

int ProgressPercent(const ProgressState& state) {
    if (state.total == 0) {
        return 0;
    }
    double done = static_cast<double>(std::min(state.done, state.total));
    // The current file adds its fraction of one unit: with 3 of 10 files done and the fourth half
    // written, 3.5 of 10 gives 35. Once done has reached total nothing is added, which keeps the
    // result at 100 at most.
    if (state.unit == ProgressUnit::Files && state.fileTotal != 0 && state.done < state.total) {
        done += static_cast<double>(state.fileDone) / static_cast<double>(state.fileTotal);
    }
    return static_cast<int>(done * 100.0 / static_cast<double>(state.total));
}

bool CopyBytesWithProgress(platform::File& source, std::int64_t offset, std::int64_t count,
                           platform::File& target, Progress* progress, int* error,
                           platform::CopySide* side) {
    if (progress == nullptr) {
        return platform::CopyBytes(source, offset, count, target, error, side);
    }
    while (count > 0) {
        // The last slice is whatever remains: 40 MB goes as 16, 16 and 8 MB, with a stop possible
        // after the first two. A count of zero copies nothing and succeeds.
        std::int64_t slice = std::min(count, ProgressSlice);
        if (!platform::CopyBytes(source, offset, slice, target, error, side)) {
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
