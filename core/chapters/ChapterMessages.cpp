/*
 * Builds the chapter messages that carry a value: an encoding's label, a count, or the library's
 * own error text. Each function returns a new string and keeps no state. For a pattern that does
 * not compile, PatternError looks the library's text up in a table of Chinese equivalents and
 * still appends the original in brackets, so a text the table lacks is not lost. A search that
 * breaks off is described by its cause instead.
 */
#include "core/chapters/ChapterMessages.h"
#include <utility>

#include "core/encodings/TextEncodings.h"

namespace txt::ChapterMessages {

std::string PatternNotIn(platform::Encoding encoding) {
    // ASCII is reported as GBK, which makes the text the same as PatternNotAnsi.
    const std::string_view label = encoding == platform::Encoding::Ascii
                                       ? std::string_view("GBK")
                                       : platform::EncodingLabel(encoding);
    return "自定义章节规则含有" + std::string(label) + "编码不能表示的字符，请重新输入！";
}

std::string KeptUndecodable(std::string_view path, platform::Encoding encoding, std::size_t lines) {
    return KeptUndecodableMessage(path, platform::EncodingLabel(encoding), lines);
}

namespace {

// PCRE2's texts of the compile errors a typed pattern most often meets, in Chinese.
std::string_view CompileErrorInChinese(std::string_view libraryMessage) {
    static constexpr std::pair<std::string_view, std::string_view> Known[] = {
        {"missing closing parenthesis", "缺少右括号“)”"},
        {"unmatched closing parenthesis", "多余的右括号“)”"},
        {"missing terminating ] for character class", "字符类缺少结尾的“]”"},
        {"quantifier does not follow a repeatable item", "量词前没有可以重复的内容"},
        {"\\ at end of pattern", "规则以“\\”结尾"},
        {"numbers out of order in {} quantifier", "量词 {} 中的数字顺序颠倒"},
        {"number too big in {} quantifier", "量词 {} 中的数字过大"},
        {"range out of order in character class", "字符类中的范围顺序颠倒"},
        {"unrecognized character follows \\", "“\\”后是无法识别的字符"},
        {"reference to non-existent subpattern", "引用了不存在的分组"},
        {"missing ) after (?# comment", "注释缺少结尾的“)”"},
        {"lookbehind assertion is not fixed length", "后行断言的长度不固定"},
    };
    // The whole text must be equal, so a library message worded differently falls through to the
    // general answer below. The views returned point at literals and stay valid.
    for (const auto& [english, chinese] : Known) {
        if (libraryMessage == english) {
            return chinese;
        }
    }
    // Matched by its beginning only, so that whatever detail follows the prefix gets the same
    // answer.
    if (libraryMessage.starts_with("UTF-8 error")) {
        return "规则含有不成字符的UTF-8字节";
    }
    return "正则表达式不能编译";
}

}  // namespace

std::string PatternError(std::string_view libraryMessage, std::size_t characters) {
    // Zero characters is worded as "at the start" rather than "after character 0": an unlisted
    // error there reads 自定义章节规则有误（在开头）：正则表达式不能编译（...）, with the library's text in the last
    // brackets.
    return "自定义章节规则有误（" +
           (characters == 0 ? std::string("在开头")
                            : "在第 " + std::to_string(characters) + " 个字符后") +
           "）：" + std::string(CompileErrorInChinese(libraryMessage)) + "（" +
           std::string(libraryMessage) + "）";
}

std::string PatternMatchFailed(PatternMatchCause cause, std::string_view libraryMessage) {
    // Stays as it is for Other, whose case sets nothing.
    std::string_view what = "匹配出错";
    switch (cause) {
        case PatternMatchCause::MatchLimit:
            what = "超出了回溯次数上限";
            break;
        case PatternMatchCause::DepthLimit:
            what = "超出了嵌套深度上限";
            break;
        case PatternMatchCause::HeapLimit:
            what = "超出了匹配可用的内存上限";
            break;
        case PatternMatchCause::JitStack:
            what = "超出了JIT栈的上限";
            break;
        case PatternMatchCause::NoMemory:
            what = "内存不足";
            break;
        case PatternMatchCause::Other:
            break;
    }
    return "自定义章节规则匹配失败：" + std::string(what) + "，章节列表不完整（" +
           std::string(libraryMessage) + "）";
}

std::string HeadingSearchFailed(std::string_view libraryMessage) {
    return "Chapter heading search: " + std::string(libraryMessage);
}

}  // namespace txt::ChapterMessages
