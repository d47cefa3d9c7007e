#pragma once

// How far a long operation has come, and the way to stop it. The operation reports on its
// own thread; any thread may read the state or ask it to stop. A stop takes effect at the
// operation's next safe point, where it throws Cancelled: every file completely written
// stays, the one being written is removed, a file rewritten in place keeps its old content.
// Every long operation takes a Progress* that may be null: it then reports nothing and
// cannot be stopped.

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/text/TextTypes.h"

namespace txt {

namespace platform {
class File;
enum class CopySide;
}  // namespace platform

/// What the amounts of a Progress count.
enum class ProgressUnit : std::uint8_t {
    Bytes,  ///< bytes of the source(s) read or copied
    Files,  ///< files handled
};

/// A consistent copy of a Progress at one moment.
struct ProgressState {
    bool begun = false;  ///< Begin was called: the amounts below are the operation's
    ProgressUnit unit = ProgressUnit::Bytes;
    std::uint64_t done = 0;   ///< of `unit`
    std::uint64_t total = 0;  ///< of `unit`; 0 before the operation knows it
    /// Files completely written (or rewritten in place) so far.
    std::uint64_t filesDone = 0;
    /// The number of files the operation writes, when it is known beforehand; else 0.
    std::uint64_t filesTotal = 0;
    FsPath currentFile;  ///< the file being read or written
    /// Of an operation that counts files: the bytes of the current file written so far,
    /// of `fileTotal` (0 while it reports none), so that one large file shows its way.
    std::uint64_t fileDone = 0;
    std::uint64_t fileTotal = 0;
    bool cancelRequested = false;
};

/// Thrown by an operation that stopped at a safe point because Cancel() was called.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled"; }
};

class Progress {
public:
    Progress() = default;
    virtual ~Progress() = default;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // --- the operation's side ---

    /// Starts counting `total` of `unit` from 0; `filesTotal` when the operation knows it.
    /// The current file stays.
    void Begin(ProgressUnit unit, std::uint64_t total, std::uint64_t filesTotal = 0);
    /// The file now being read or written.
    void SetCurrentFile(const FsPath& path);
    /// `amount` more of the unit done.
    void Advance(std::uint64_t amount);
    /// One more file completely written; with ProgressUnit::Files also one more unit done.
    void FileDone();
    /// `amount` more bytes of the current file's `fileTotal` done. It changes only the share
    /// of the current file, which SetCurrentFile and FileDone set back to none: so it may
    /// be called through a const Progress, as a safe point is.
    void AdvanceWithinFile(std::uint64_t amount, std::uint64_t fileTotal) const;
    /// A safe point: throws Cancelled when a stop was asked for.
    void CheckCancel() const {
        if (cancel_.load(std::memory_order_relaxed)) {
            throw Cancelled();
        }
    }

    // --- any thread ---

    /// Asks the operation to stop at its next safe point.
    void Cancel();
    /// The number of files the operation writes, found out after Begin (by a count made
    /// beside the work). Shows with the next change the operation reports.
    void SetFilesTotal(std::uint64_t filesTotal);
    bool CancelRequested() const { return cancel_.load(std::memory_order_relaxed); }
    ProgressState State() const;

protected:
    /// Called on the operation's thread after every change the operation reports (a
    /// front end that draws from it limits its own rate).
    virtual void Changed() {}

private:
    mutable std::mutex mutex_;
    mutable ProgressState state_;  ///< mutable for the current file's share alone
    std::atomic<bool> cancel_{false};
};

/// The helpers the operations call: they do nothing when `progress` is null.
inline void ProgressBegin(Progress* progress, ProgressUnit unit, std::uint64_t total,
                          std::uint64_t filesTotal = 0) {
    if (progress != nullptr) {
        progress->Begin(unit, total, filesTotal);
    }
}
inline void ProgressFile(Progress* progress, const FsPath& path) {
    if (progress != nullptr) {
        progress->SetCurrentFile(path);
    }
}
inline void ProgressAdvance(Progress* progress, std::uint64_t amount) {
    if (progress != nullptr) {
        progress->Advance(amount);
    }
}
inline void ProgressFileDone(Progress* progress) {
    if (progress != nullptr) {
        progress->FileDone();
    }
}
inline void CheckCancel(const Progress* progress) {
    if (progress != nullptr) {
        progress->CheckCancel();
    }
}

/// How much of how much, as the progress line and window show it (UTF-8):
/// "83.2 MB / 184.0 MB", with "，3/10 个文件" (or "，3 个文件" when the number is not known
/// beforehand) for an operation that writes several files; "3/10 个文件" for one that counts
/// files, with "，83.2 MB / 1.00 GB" when the current file reports its bytes.
std::string ProgressAmountText(const ProgressState& state);
/// A tool's message after a stop with its counts filled in: "%done" becomes the files done,
/// "%total" the files to do ("已完成 %done/%total 个文件" -> "已完成 3/10 个文件").
std::string CancelledMessage(std::string_view text, const ProgressState& state);
/// The share done, 0 to 100 (0 while the total is not known); of an operation that counts
/// files, the current file's share counts as its part of one file.
int ProgressPercent(const ProgressState& state);
/// A number of bytes as "512 B", "1.5 KB", "83.2 MB", "1.25 GB" (units of 1024).
std::string ByteAmountText(std::uint64_t bytes);

/// The amount copied between two safe points of a long copy: small enough that a stop
/// and a progress line answer within a fraction of a second even from a slow disk.
inline constexpr std::int64_t ProgressSlice = 16 * 1024 * 1024;

/// platform::CopyBytes with progress: in slices of ProgressSlice bytes, each advancing
/// `progress` and, but for the last, followed by a safe point (one copy when `progress` is
/// null). False on failure, as CopyBytes; throws Cancelled.
bool CopyBytesWithProgress(platform::File& source, std::int64_t offset, std::int64_t count,
                           platform::File& target, Progress* progress, int* error = nullptr,
                           platform::CopySide* side = nullptr);

}  // namespace txt
