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

/// A source holding a NUL character, at byte `offset` (counted from 0, shown from 1).
inline std::string NulInSource(std::string_view path, std::size_t offset) {
    return "文件 \"" + std::string(path) + "\" 第 " + std::to_string(offset + 1) +
           " 字节是空字符（NUL），不是文本，未写入任何内容";
}

/// A source that another program changed while it was converted.
inline std::string SourceChanged(std::string_view path) {
    return "文件 \"" + std::string(path) + "\" 在转换期间被其他程序改动，未写入任何内容";
}

/// A source with `count` places that decode to no character in `label`, the first at
/// byte `first` (from 0): the command line's refusal.
inline std::string UndecodableRefused(std::string_view path, std::string_view label,
                                      std::size_t count, std::size_t first) {
    return "文件 \"" + std::string(path) + "\" 有 " + std::to_string(count) + " 处无法按" +
           std::string(label) + "解码的字节（第一处在第 " + std::to_string(first + 1) +
           " 字节），未写入任何内容；可用 --lossy 将其写成“?”";
}

/// The dialog's question before such places are written as "?".
inline std::string UndecodableQuestion(std::string_view path, std::string_view label,
                                       std::size_t count, std::size_t first) {
    return "文件 \"" + std::string(path) + "\" 有 " + std::to_string(count) + " 处无法按" +
           std::string(label) + "解码的字节（第一处在第 " + std::to_string(first + 1) +
           " 字节）。\n将其写成“?”并继续转换吗？";
}

/// Succeeded, or when `replaced` characters became "?":
/// "转换成功!有 3 个字符在GBK中没有，已写成“?”。" (`label` the target encoding's).
/// With `undecodable` places of the source written as "?", that is said after.
inline std::string SucceededWithReplaced(std::size_t replaced, std::string_view label,
                                         std::size_t undecodable = 0) {
    std::string text = Succeeded;
    if (replaced != 0) {
        text += "有 " + std::to_string(replaced) + " 个字符在" + std::string(label) +
                "中没有，已写成“?”。";
    }
    if (undecodable != 0) {
        text += "有 " + std::to_string(undecodable) + " 处无法解码的字节，已写成“?”。";
    }
    return text;
}

}  // namespace txt::ConvertMessages
