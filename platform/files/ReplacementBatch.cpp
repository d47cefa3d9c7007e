#include "platform/files/ReplacementBatch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/files/Paths.h"
#include "platform/files/RewriteStore.h"
#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// The descriptors a batch leaves to the rest of the program: the standard streams, the file
// being read and its mapping, the journal's two files, a folder being flushed, and room.
constexpr std::size_t OtherDescriptors = 12;
// The most descriptors one pending replacement holds (in place: the target, its old content
// and the new one).
constexpr std::size_t MostDescriptors = 3;
// Named temporary files pending at once: within the slots of InterruptCleanup, with room for
// the program's other rewrites.
constexpr std::size_t MostNamed = 24;

// Notes that `target` was renamed into its folder; a folder is kept once, with its last target.
void NoteRename(std::vector<std::pair<std::string, std::string>>& folders,
                const std::string& target) {
    const FsPath path = ExtractFilePath(FsPath(target));
    std::string folder = path.Bytes().empty() ? std::string(".") : path.Bytes();
    for (auto& [known, last] : folders) {
        if (known == folder) {
            last = target;
            return;
        }
    }
    folders.emplace_back(std::move(folder), target);
}

}  // namespace

ReplacementBatch::ReplacementBatch(std::size_t maxFiles, std::int64_t maxBytes)
    : maxBytes_(maxBytes) {
    const std::size_t allowed = OpenFilesAllowed();
    descriptorRoom_ =
        allowed > OtherDescriptors + MostDescriptors ? allowed - OtherDescriptors : MostDescriptors;
    maxFiles_ = std::max<std::size_t>(std::min(maxFiles, descriptorRoom_ / 2), 1);
}

bool ReplacementBatch::Add(ReplacementFile&& replacement) {
    std::int64_t size = replacement.Content().Size();
    pendingBytes_ += size > 0 ? size : 0;
    pendingDescriptors_ += replacement.InPlace() ? 3 : 2;
    pendingNamed_ += replacement.Named() ? 1 : 0;
    replacement.StartFlush();
    pending_.push_back(std::move(replacement));
    if (pending_.size() >= maxFiles_ || pendingBytes_ >= maxBytes_ ||
        pendingDescriptors_ + MostDescriptors > descriptorRoom_ || pendingNamed_ >= MostNamed) {
        return PutGroupInPlace();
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
    const bool put = PutGroupInPlace();
    const int error = error_;
    const std::string failed = failedTarget_;
    const bool flushed = FlushNames();
    if (!put) {
        error_ = error;  // the first failure is the one reported
        failedTarget_ = failed;
    }
    return put && flushed;
}

bool ReplacementBatch::FlushNames() {
    error_ = 0;
    failedTarget_.clear();
    bool ok = true;
    for (const auto& [folder, last] : renamedIn_) {
        const int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || (sys::fsync(fd) != 0 && errno != EINVAL)) {
            // EINVAL: a file system that flushes no folder (its names are as durable as
            // it makes them).
            if (ok) {
                error_ = errno;
                failedTarget_ = last;
            }
            ok = false;
        }
        if (fd >= 0) {
            sys::close(fd);
        }
    }
    renamedIn_.clear();
    if (UndoRecording* undo = UndoRecording::Current()) {
        undo->Flush();
    }
    return ok;
}

bool ReplacementBatch::PutGroupInPlace() {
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
                pendingDescriptors_ = 0;
                pendingNamed_ = 0;
                return false;
            }
            break;
        }
    }
    std::size_t failed = pending_.size();
    for (std::size_t i = 0; i < flushed; ++i) {
        const bool renames = !pending_[i].InPlace();
        const std::string target = pending_[i].Target();
        if (!pending_[i].Publish()) {
            failed = i;
            break;
        }
        ++done_;
        if (renames) {
            NoteRename(renamedIn_, target);
        }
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
    pendingDescriptors_ = 0;
    pendingNamed_ = 0;
    return ok;
}

}  // namespace txt::platform
