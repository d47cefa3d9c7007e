#pragma once

// Every text the split shows, for the dialog (TFrmCut) and the command line
// (txtsplitter-cli split): the refusals of its checks in their order, then what the split
// ends with.

namespace txt {

/// The texts the split dialog and the command line show (UTF-8).
namespace CutMessages {
inline constexpr const char* NoSource = "请先选择需要分割的文件!";
inline constexpr const char* NoFolder = "输出的文件夹不存在!";
inline constexpr const char* SizeInvalid = "分割大小无效，请重新输入!";
inline constexpr const char* SizeOutOfRange = "分割大小应大于1KB，且小于10240KB，请重新输入!";
inline constexpr const char* CountInvalid = "分割份数无效，请全新输入!";
inline constexpr const char* CountOutOfRange = "分割份数应大于1，且小于500，请重新输入!";
inline constexpr const char* SourceUnreadable =
    "无法打开需要分割的文件，可能正被其他程序使用或没有读取权限!";
inline constexpr const char* PartNotSmaller = "分割大小大于文件大小,不能分割!";
/// After the split: information icon, and no icon.
inline constexpr const char* Succeeded = "分割文件成功!";
inline constexpr const char* Failed = "分割文件失败!";
/// After a stop (see CancelledMessage).
inline constexpr const char* Cancelled = "已取消：已完成 %done 个分割文件，源文件其余部分未分割。";
}  // namespace CutMessages

}  // namespace txt
