#pragma once

// Every text the conversion shows, in the dialog (TFrmConvert) and on the command line
// (txtsplitter-cli convert), in one place (UTF-8).

#include <cstddef>
#include <string>
#include <string_view>

namespace txt::ConvertMessages {

inline constexpr const char* SourceMissing = "要转换的文件不存在，请重新选择!";
inline constexpr const char* DecodeFailed = "无法读取或解码此文件，未写入任何内容!";
inline constexpr const char* Succeeded = "转换成功!";
/// After a stop.
inline constexpr const char* Cancelled = "已取消：文件未转换，目标文件未改动。";

/// A source whose encoding detection is not sure of, none chosen: nothing is written.
/// "文件 "<path>" 的编码无法确定（GBK、Big5），未写入任何内容；请用 --encoding 指定".
inline std::string UnsureEncoding(std::string_view path, std::string_view candidates) {
    return "文件 \"" + std::string(path) + "\" 的编码无法确定（" + std::string(candidates) +
           "），未写入任何内容；请用 --encoding 指定";
}

/// Succeeded, or when `replaced` characters became "?":
/// "转换成功!有 3 个字符在GBK中没有，已写成“?”。" (`label` the target encoding's).
inline std::string SucceededWithReplaced(std::size_t replaced, std::string_view label) {
    if (replaced == 0) {
        return Succeeded;
    }
    return std::string(Succeeded) + "有 " + std::to_string(replaced) + " 个字符在" +
           std::string(label) + "中没有，已写成“?”。";
}

}  // namespace txt::ConvertMessages
