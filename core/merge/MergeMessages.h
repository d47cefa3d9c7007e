#pragma once

// Every text the merge shows, for the dialog (TFrmMerge) and the command line
// (txtsplitter-cli merge): the refusals of its checks, the warning of mixed encodings and
// its question, then what the merge ends with.

#include <string>

namespace txt {

/// The texts the merge dialog and the command line show (UTF-8).
namespace MergeMessages {
inline constexpr const char* NoFiles = "没有需要合并的文件，请先选择！";
inline constexpr const char* OneFile = "需要合并的文件数量应大于1，请继续选择文件！";
inline constexpr const char* Merged = "恭喜，文件合并成功！";
/// The question after the warning of files in different encodings (Yes goes on).
inline constexpr const char* MixedQuestion = "是否继续合并？";
/// The warning before merging files that are not all in one encoding, naming the
/// encodings found ("GBK、UTF-8", see EncodingSeparator) in list order.
inline std::string MixedEncodings(const std::string& encodings) {
    return "所选文件的编码不一致(" + encodings + ")，合并后的文件将混有不同的编码。";
}
/// Between two encodings that MixedEncodings names.
inline constexpr const char* EncodingSeparator = "、";
/// After a failure, on the line after the error: what became of the target (the error
/// report's full stop ends it).
inline constexpr const char* FailedTargetUnchanged = "目标文件未改动";
inline constexpr const char* FailedTargetKeepsFilesBefore = "目标文件中保存了出错之前的文件";
/// After a stop.
inline constexpr const char* Cancelled = "已取消：文件未合并，目标文件未改动。";
}  // namespace MergeMessages

}  // namespace txt
