#pragma once

// The merge dialog's checks, for the dialog (TFrmMerge::BtnMergeClick) and the command
// line (txtsplitter-cli merge), and the texts both show.

#include <cstddef>

#include "core/Refusal.h"

namespace txt {

/// The texts the merge dialog and the command line show (UTF-8).
namespace MergeMessages {
inline constexpr const char* NoFiles = "没有需要合并的文件，请先选择！";
inline constexpr const char* OneFile = "需要合并的文件数量应大于1，请继续选择文件！";
inline constexpr const char* Merged = "恭喜，文件合并成功！";
/// After a stop.
inline constexpr const char* Cancelled = "已取消：文件未合并，目标文件未改动。";
}  // namespace MergeMessages

/// Where the focus goes after a refusal.
enum class MergeFocus { Unchanged, BtnAdd };

struct MergeRequest {
    std::size_t fileCount = 0;  ///< rows of LvFiles, or files named
};

/// No files, then a single file: both warn and send the focus to BtnAdd.
Verdict<MergeFocus> CheckMergeRequest(const MergeRequest& request);

}  // namespace txt
