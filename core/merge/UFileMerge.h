#pragma once

// Joins files, in the order given, into one file: their bytes one after the other, each
// exactly as stored (byte-order marks included, nothing put between two files).
// Class-level only.

#include <vector>

#include "core/common/Errors.h"
#include "core/common/Progress.h"

namespace txt {

class TFileMerge {
public:
    TFileMerge() = delete;

    /// Writes the bytes of every file of `sources`, in order, into `target`, which is
    /// replaced. The same file may be listed more than once, and `target` may itself be one
    /// of the sources (its old content is what is merged).
    ///
    /// The new content is written beside the target and put in its place at the end. When
    /// a source fails, the target holds what was appended before it; a target that is one
    /// of the sources keeps its old content instead, since the partial merge would lose
    /// it. No temporary file is left behind. Throws TxtError: "Cannot create file ..." when the
    /// target cannot be created or put in place, "Cannot open file ..." for a source that cannot be
    /// opened or read, an I/O error when writing fails, and the error of a target that another
    /// program changed while the merge ran (it is then left as that program made it).
    ///
    /// `progress` counts the sources' bytes and files; a stop throws Cancelled, the new
    /// content is then dropped and the target stays as it was (or absent).
    static void MergeFiles(const FsPath& target, const std::vector<FsPath>& sources,
                           Progress* progress = nullptr);
};

}  // namespace txt
