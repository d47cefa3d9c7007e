#include "core/merge/UFileMerge.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "core/merge/MergeMessages.h"
#include "platform/files/CopyBytes.h"
#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/ReplacementFile.h"
#include "platform/files/Sys.h"

namespace txt {

namespace {

using platform::Access;
using platform::File;
using platform::Share;

// Where the copy cannot tell which file failed (the kernel's copy), these can only come
// from writing the target; anything else is taken as the source's (a read error, a file
// that shrank).
bool IsWriteSideError(int error, platform::CopySide side) {
    if (side != platform::CopySide::Either) {
        return side == platform::CopySide::Target;
    }
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// The sum of the sources' sizes as they are now (a source that cannot be sized counts 0;
// opening it reports it in its turn).
std::uint64_t TotalSize(const std::vector<FsPath>& sources) {
    std::uint64_t total = 0;
    for (const FsPath& source : sources) {
        struct stat status {};
        if (platform::sys::stat(source.CStr(), &status) == 0 && S_ISREG(status.st_mode)) {
            total += static_cast<std::uint64_t>(status.st_size);
        }
    }
    return total;
}

// Appends the whole of `path` to the end of `target` (the merge's `targetPath`).
void AppendFile(const FsPath& path, File& target, const FsPath& targetPath, Progress* progress) {
    // Others may go on reading the file while it is copied, but not write it.
    File source = File::Open(path, Access::Read, Share::Read);
    if (!source) {
        RaiseCannotOpen(path, source.Error());
    }
    std::int64_t size = source.Size();
    if (size < 0) {
        RaiseCannotOpen(path, source.Error());
    }
    int error = 0;
    platform::CopySide side = platform::CopySide::Either;
    if (!CopyBytesWithProgress(source, 0, size, target, progress, &error, &side)) {
        if (IsWriteSideError(error, side)) {
            RaiseIoError(targetPath, error);
        }
        RaiseCannotOpen(path, error != 0 ? error : EIO);
    }
}

}  // namespace

void TFileMerge::MergeFiles(const FsPath& target, const std::vector<FsPath>& sources,
                            Progress* progress) {
    // The target is written as a new file beside it, so that a target which is also one of
    // the sources is read whole before it is replaced.
    bool targetListed = std::any_of(sources.begin(), sources.end(), [&](const FsPath& source) {
        return platform::SameFile(source, target);
    });
    // While the merge runs, the old target is held as the tools hold a file they create:
    // exclusively, or shared with readers when it is itself one of the sources.
    platform::ReplacementFile merged =
        platform::ReplacementFile::Begin(target, targetListed ? Share::Read : Share::None);
    if (!merged.IsOpen()) {
        RaiseCannotCreate(target, merged.Error());
    }
    if (progress != nullptr) {
        progress->Begin(ProgressUnit::Bytes, TotalSize(sources), sources.size());
    }
    try {
        for (const FsPath& source : sources) {
            CheckCancel(progress);
            ProgressFile(progress, source);
            AppendFile(source, merged.Content(), target, progress);
            ProgressFileDone(progress);
        }
    } catch (const Cancelled&) {
        throw;  // the new content goes with `merged`; the target stays as it was
    } catch (const TxtError& error) {
        // A new target keeps what was appended before the failure. A target that existed
        // keeps its old content instead: the partial merge would lose it.
        const bool keepsFilesBefore = !merged.Expected() && merged.Commit(false);
        throw TxtError(std::string(error.what()) + "\n" +
                       (keepsFilesBefore ? MergeMessages::FailedTargetKeepsFilesBefore
                                         : MergeMessages::FailedTargetUnchanged));
    }
    // Only a target that carries its own old content must reach the disk before it takes
    // the old file's place; otherwise the merged file is as durable as any file written
    // with plain writes, and waiting for the disk would triple the time of a large merge.
    if (!merged.Commit(targetListed)) {
        if (merged.Error() == platform::ReplacementFile::ChangedMeanwhile) {
            RaiseChangedMeanwhile(target);
        }
        RaiseCannotCreate(target, merged.Error());
    }
}

}  // namespace txt
