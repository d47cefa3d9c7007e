#pragma once

// Every text the chapter tools show, for the chapter dialog, the command line and the
// errors of the chapter engine (UTF-8).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/Encoding.h"

namespace txt::ChapterMessages {

inline constexpr const char* NoNovel = "请先选择要分割的小说文件！";
inline constexpr const char* NotSplittable = "此小说文件不能按章节分割!";
/// The command line's output folder is missing (the text of the split's check).
inline constexpr const char* NoFolder = "输出的文件夹不存在!";
inline constexpr const char* Split = "恭喜，小说文件分割完成！";
/// The dialog's closing question: Split followed by the question itself.
inline constexpr const char* SplitQuestion = "恭喜，小说文件分割完成！是否要加开目录";
/// After a stop (see CancelledMessage).
inline constexpr const char* Cancelled = "已取消：已完成 %done/%total 个章节文件，其余章节未写入。";
/// The error of a split in which a chapter file would be the novel itself.
inline constexpr const char* ChapterIsNovel = "章节文件与小说文件同名，不能覆盖小说文件!";

/// A novel read around lines that hold bytes of no character of its encoding (no heading
/// among them, their bytes kept in their chapter as they are):
/// "文件 "x.txt" 有 3 行含有无法按UTF-8解码的字节，已原样保留".
std::string KeptUndecodable(std::string_view path, platform::Encoding encoding, std::size_t lines);

/// The custom rule chosen with no pattern typed.
inline constexpr const char* EmptyPattern = "请输入自定义的章节规则！";
inline constexpr const char* PatternNotAnsi =
    "自定义章节规则含有GBK编码不能表示的字符，请重新输入！";
/// PatternNotAnsi for a novel in `encoding`: "...含有Big5编码不能表示的字符...".
std::string PatternNotIn(platform::Encoding encoding);
/// A custom pattern that PCRE2 does not compile, `characters` into it, what is wrong said
/// in Chinese where the library's text is a common one, the library's text after it:
/// "自定义章节规则有误（在第 3 个字符后）：缺少右括号“)”（missing closing parenthesis）".
std::string PatternError(std::string_view libraryMessage, std::size_t characters);
/// What stopped PCRE2 in the middle of a search.
enum class PatternMatchCause {
    MatchLimit,  ///< too much backtracking
    DepthLimit,  ///< nested too deep
    HeapLimit,   ///< the memory allowed for the search
    JitStack,    ///< the JIT compiler's stack
    NoMemory,    ///< memory could not be had
    Other,
};
/// A custom pattern that PCRE2 gave up on in the middle of a search: the headings found
/// are not all there are.
/// "自定义章节规则匹配失败：超出了回溯次数上限，章节列表不完整（match limit exceeded）".
std::string PatternMatchFailed(PatternMatchCause cause, std::string_view libraryMessage);
/// A search for the standard heading that the engine gave up on twice.
std::string HeadingSearchFailed(std::string_view libraryMessage);

}  // namespace txt::ChapterMessages
