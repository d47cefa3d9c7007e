#pragma once

// Many replacements made durable with one flush per group (a batch rewrite of files).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/ReplacementFile.h"

namespace txt::platform {

/// Replacements put in place in groups, each kept durable (its content on the disk before
/// it takes its target's place) with one flush per group instead of one per file: each
/// content starts its way to the disk as soon as it is added; when the group is full,
/// every content's data is waited for, one flush makes them durable together, and then
/// they are renamed in the order they were added (the technique of git's batch mode). A group is
/// put in place when it holds `maxFiles` replacements or `maxBytes` of new content, which bounds
/// the open files (two a replacement) and the data not yet on the disk.
class ReplacementBatch {
public:
    /// The default count stays within the temporary files that can be removed on SIGINT or
    /// SIGTERM (InterruptCleanup.h), with room for the program's other rewrites; any count
    /// shrinks to what the process's limit of open files leaves room for (at least one).
    explicit ReplacementBatch(std::size_t maxFiles = 24, std::int64_t maxBytes = 64 << 20);
    /// Replacements still pending are discarded: their targets stay as they were.
    ~ReplacementBatch() = default;
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    /// Takes a replacement whose content is written, and starts its flush; puts the group
    /// in place when it is full. False when that failed (as PutInPlace()).
    bool Add(ReplacementFile&& replacement);
    /// Puts every pending replacement in place, in order, and stops at the first failure:
    /// the ones before it are in place, it and the ones after are discarded (their
    /// targets unchanged); false then, with Error() and FailedTarget() set.
    bool PutInPlace();
    /// True when a pending replacement is for the file that `path` names (a file that is
    /// to be read again must first get its new content).
    bool Holds(const std::string& path) const;
    /// How many replacements have been put in place so far, all groups together.
    std::size_t Done() const { return done_; }
    int Error() const { return error_; }
    const std::string& FailedTarget() const { return failedTarget_; }

private:
    std::size_t maxFiles_;
    std::int64_t maxBytes_;
    std::int64_t pendingBytes_ = 0;
    std::vector<ReplacementFile> pending_;
    std::size_t done_ = 0;
    int error_ = 0;
    std::string failedTarget_;
};

}  // namespace txt::platform
