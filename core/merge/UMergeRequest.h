#pragma once

// The merge dialog's checks, for the dialog (TFrmMerge::BtnMergeClick) and the command
// line (txtsplitter-cli merge).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Refusal.h"
#include "core/merge/MergeMessages.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal.
enum class MergeFocus { Unchanged, BtnAdd };

struct MergeRequest {
    std::size_t fileCount = 0;  ///< rows of LvFiles, or files named
};

/// No files, then a single file: both warn and send the focus to BtnAdd.
Verdict<MergeFocus> CheckMergeRequest(const MergeRequest& request);

/// The warning to give before merging files that are not all in one encoding, each file's
/// encoding detected from its first bytes: "所选文件的编码不一致(GBK、UTF-8)，合并后的文件
/// 将混有不同的编码。" naming the encodings found in list order. ASCII text reads the same
/// in every one of them and GBK text in GB18030, so neither makes a list mixed. Nothing
/// when the files agree; files that cannot be read are left to the merge to report.
std::optional<std::string> CheckMergeEncodings(const std::vector<FsPath>& files);

}  // namespace txt
