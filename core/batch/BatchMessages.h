#pragma once

// Every text the two batch tools (replace, add text) show, in their dialogs (TFrmReplace,
// TFrmAdd) and on the command line (txtsplitter-cli replace and add), in one place (UTF-8).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/encodings/TextEncodings.h"

namespace txt::BatchMessages {

inline constexpr const char* NoFiles = "请先添加文件！";
inline constexpr const char* EmptySource = "原字符不能为空，请重新输入！";
inline constexpr const char* ReplaceDone = "替换字符成功！";
inline constexpr const char* AddDone = "添加字符成功！";
/// After a stop, for both tools (see CancelledMessage).
inline constexpr const char* Cancelled = "已取消：已完成 %done/%total 个文件，其余文件未改动。";
/// Typed text that code page 936 cannot hold is refused instead of turned into "?".
inline constexpr const char* SourceNotAnsi = "原字符含有GBK编码不能表示的字符，请重新输入！";
inline constexpr const char* TargetNotAnsi = "替换为的字符含有GBK编码不能表示的字符，请重新输入！";
inline constexpr const char* LeadingNotAnsi = "文件开头字符含有GBK编码不能表示的字符，请重新输入！";
inline constexpr const char* TrailingNotAnsi =
    "文件结尾字符含有GBK编码不能表示的字符，请重新输入！";
/// Errors of the rewrites: a target text holding a NUL (only a command line can give one),
/// and a file holding a NUL, named between the two halves.
inline constexpr const char* TargetHoldsNul = "替换为的字符含有空字符(NUL)，未作修改";
inline constexpr const char* HoldsNulBefore = "文件 \"";
inline constexpr const char* HoldsNulAfter = "\" 含有空字符(NUL)，为避免丢失内容未作修改";

/// What a file's encoding cannot hold, for CannotHold.
inline constexpr const char* WhatSource = "原字符";
inline constexpr const char* WhatTarget = "替换为的字符";
inline constexpr const char* WhatLeading = "文件开头字符";
inline constexpr const char* WhatTrailing = "文件结尾字符";
/// The text transformed: a character of it that the file's encoding has no place for.
inline constexpr const char* WhatTransformed = "转换后的字符";

/// A file left unchanged: "文件 "<path>" 的编码(GBK)不能表示原字符，未作修改" (`label` the
/// file's encoding's, `what` one of the What texts).
inline std::string CannotHold(std::string_view path, std::string_view label,
                              std::string_view what) {
    return "文件 \"" + std::string(path) + "\" 的编码(" + std::string(label) + ")不能表示" +
           std::string(what) + "，未作修改";
}

/// A file rewritten with the bytes of some lines kept as they were:
/// "文件 "<path>" 有 3 行含有无法按UTF-8解码的字节，已原样保留" (`label` the encoding's).
inline std::string KeptUndecodable(std::string_view path, std::string_view label,
                                   std::size_t lines) {
    return KeptUndecodableMessage(path, label, lines);
}

/// After the first few KeptUndecodable lines of a completion note: how many more files.
inline std::string MoreKept(std::size_t files) {
    return "……另有 " + std::to_string(files) + " 个文件同样保留了无法解码的字节";
}

/// A file left unchanged because detection is not sure of its encoding and none was chosen:
/// "文件 "<path>" 的编码无法确定（GBK、Big5），未作修改；请用 --encoding 指定" (`candidates`
/// the labels of the plausible readings, as CandidateLabels joins them).
inline std::string UnsureEncoding(std::string_view path, std::string_view candidates) {
    return "文件 \"" + std::string(path) + "\" 的编码无法确定（" + std::string(candidates) +
           "），未作修改；请用 --encoding 指定";
}

/// After a failed walk, on the line after the error: how many files were rewritten, the
/// last of them, and the first that was not (the paths as shown).
inline std::string DoneBeforeFailure(std::size_t done, std::string_view last,
                                     std::string_view failed) {
    return "\n已修改完成 " + std::to_string(done) + " 个文件（最后一个为 \"" + std::string(last) +
           "\"），\"" + std::string(failed) + "\" 及其后的文件未作修改";
}

}  // namespace txt::BatchMessages
