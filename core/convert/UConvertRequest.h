#pragma once

// The conversion dialog's check, for the dialog (TFrmConvert::BtnConvertClick) and the
// command line (txtsplitter-cli convert), and the texts both show.

#include "core/common/Refusal.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// The texts the conversion dialog and the command line show (UTF-8).
namespace ConvertMessages {
inline constexpr const char* SourceMissing = "要转换的文件不存在，请重新选择!";
inline constexpr const char* DecodeFailed = "无法读取或解码此文件，未写入任何内容!";
inline constexpr const char* Succeeded = "转换成功!";
/// After a stop.
inline constexpr const char* Cancelled = "已取消：文件未转换，目标文件未改动。";
}  // namespace ConvertMessages

/// Where the focus goes after a refusal.
enum class ConvertFocus { Unchanged, BtnAdd };

struct ConvertRequest {
    FsPath source;  ///< TxtFile as it stands (the check trims it)
};

/// A source that is no existing file is refused (warning, focus to BtnAdd); accepted is
/// the trimmed source.
Verdict<ConvertFocus, FsPath> CheckConvertRequest(const ConvertRequest& request);

}  // namespace txt
