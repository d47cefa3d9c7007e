#pragma once

// Many replacements made durable with one flush per group (a batch rewrite of files).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/ReplacementFile.h"

namespace txt::platform {

/// Replacements put in place in groups, each kept durable (its content on the disk before
/// it takes its target's place) with one flush per group instead of one per file: each
/// content starts its way to the disk as soon as it is added; when the group is full,
/// every content's data is waited for, one flush makes them durable together, and then
/// they are renamed in the order they were added (the technique of git's batch mode). A group is
/// put in place when it holds `maxFiles` replacements or `maxBytes` of new content, when the
/// next one might not find a descriptor free (each holds two, three in place), or when it
/// holds as many named temporary files as can be removed on SIGINT or SIGTERM
/// (InterruptCleanup.h; an unnamed content takes its name only as it is put in place). The
/// names the renames made are flushed, each folder once, when PutInPlace() is called: the
/// batch's last call makes every rewrite durable, name and all.
class ReplacementBatch {
public:
    /// Fewer, larger groups wait less: each flush waits for the file system's journal and
    /// the disk's cache. Whatever the count, a group stays within what the process's limit of
    /// open files leaves room for (at least one replacement).
    explicit ReplacementBatch(std::size_t maxFiles = 256, std::int64_t maxBytes = 64 << 20);
    /// Replacements still pending are discarded: their targets stay as they were.
    ~ReplacementBatch() = default;
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    /// Takes a replacement whose content is written, and starts its flush; puts the group
    /// in place when it is full. False when that failed (as PutInPlace()).
    bool Add(ReplacementFile&& replacement);
    /// Puts every pending replacement in place, in order, and stops at the first failure:
    /// the ones before it are in place, it and the ones after are discarded (their
    /// targets unchanged); false then, with Error() and FailedTarget() set. Then flushes
    /// the folders of every rename made since the last call (and the undo record of the
    /// run, if one is kept), so that the renames too survive a power cut; a folder that
    /// cannot be flushed fails the call as well, naming the last file renamed in it.
    bool PutInPlace();
    /// True when a pending replacement is for the file that `path` names (a file that is
    /// to be read again must first get its new content).
    bool Holds(const std::string& path) const;
    /// How many replacements have been put in place so far, all groups together.
    std::size_t Done() const { return done_; }
    int Error() const { return error_; }
    const std::string& FailedTarget() const { return failedTarget_; }

private:
    bool PutGroupInPlace();
    bool FlushNames();

    std::size_t maxFiles_;
    std::size_t descriptorRoom_;  // descriptors the pending replacements may hold
    std::size_t pendingDescriptors_ = 0;
    std::size_t pendingNamed_ = 0;  // pending named temporary files
    // The folders renamed in since the last flush of names, each with the last target.
    std::vector<std::pair<std::string, std::string>> renamedIn_;
    std::int64_t maxBytes_;
    std::int64_t pendingBytes_ = 0;
    std::vector<ReplacementFile> pending_;
    std::size_t done_ = 0;
    int error_ = 0;
    std::string failedTarget_;
};

}  // namespace txt::platform
