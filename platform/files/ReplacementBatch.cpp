#include "platform/files/ReplacementBatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// The descriptors a batch leaves to the rest of the program: the standard streams, the file
// being read and its mapping, the journal's two files, a folder being flushed, and room.
constexpr std::size_t OtherDescriptors = 12;

}  // namespace

ReplacementBatch::ReplacementBatch(std::size_t maxFiles, std::int64_t maxBytes)
    : maxBytes_(maxBytes) {
    // Each pending replacement holds two descriptors: the group fits those allowed.
    const std::size_t allowed = OpenFilesAllowed();
    const std::size_t fits = allowed > OtherDescriptors ? (allowed - OtherDescriptors) / 2 : 1;
    maxFiles_ = std::max<std::size_t>(std::min(maxFiles, fits), 1);
}

bool ReplacementBatch::Add(ReplacementFile&& replacement) {
    std::int64_t size = replacement.Content().Size();
    pendingBytes_ += size > 0 ? size : 0;
    replacement.StartFlush();
    pending_.push_back(std::move(replacement));
    if (pending_.size() >= maxFiles_ || pendingBytes_ >= maxBytes_) {
        return PutInPlace();
    }
    return true;
}

bool ReplacementBatch::Holds(const std::string& path) const {
    if (pending_.empty()) {
        return false;
    }
    struct stat info {};
    bool exists = sys::stat(path.c_str(), &info) == 0;
    return std::any_of(pending_.begin(), pending_.end(), [&](const ReplacementFile& pending) {
        const std::optional<FileIdentity>& identity = pending.Expected();
        return identity ? exists && identity->device == static_cast<std::uint64_t>(info.st_dev) &&
                              identity->inode == static_cast<std::uint64_t>(info.st_ino)
                        : pending.Target() == path;
    });
}

bool ReplacementBatch::PutInPlace() {
    error_ = 0;
    failedTarget_.clear();
    // Every content was sent on its way when it was added; the waits now overlap. Then one
    // flush, of the last content put in place by a rename, covers the group: until it is
    // done, none of them is known to be on the disk.
    std::size_t flushed = 0;
    while (flushed < pending_.size() && pending_[flushed].WaitWriteBack()) {
        ++flushed;
    }
    for (std::size_t i = flushed; i-- > 0;) {
        if (!pending_[i].InPlace()) {
            if (!pending_[i].WaitFlush()) {
                error_ = pending_[i].Error();
                failedTarget_ = pending_.front().Target();
                pending_.clear();
                pendingBytes_ = 0;
                return false;
            }
            break;
        }
    }
    std::size_t failed = pending_.size();
    for (std::size_t i = 0; i < flushed; ++i) {
        if (!pending_[i].Publish()) {
            failed = i;
            break;
        }
        ++done_;
    }
    if (failed == pending_.size() && flushed < pending_.size()) {
        failed = flushed;
    }
    const bool ok = failed == pending_.size();
    if (!ok) {
        error_ = pending_[failed].Error();
        failedTarget_ = pending_[failed].Target();
    }
    pending_.clear();  // the ones not put in place are discarded
    pendingBytes_ = 0;
    return ok;
}

}  // namespace txt::platform
