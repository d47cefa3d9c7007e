#include "core/chapters/ChapterMessages.h"

namespace txt::ChapterMessages {

std::string PatternNotIn(platform::Encoding encoding) {
    const std::string_view label = encoding == platform::Encoding::Ascii
                                       ? std::string_view("GBK")
                                       : platform::EncodingLabel(encoding);
    return "自定义章节规则含有" + std::string(label) + "编码不能表示的字符，请重新输入！";
}

std::string KeptUndecodable(std::string_view path, platform::Encoding encoding, std::size_t lines) {
    return "文件 \"" + std::string(path) + "\" 有 " + std::to_string(lines) + " 行含有无法按" +
           std::string(platform::EncodingLabel(encoding)) + "解码的字节，已原样保留";
}

std::string PatternError(std::string_view libraryMessage, std::size_t characters) {
    return "自定义章节规则有误（" +
           (characters == 0 ? std::string("在开头")
                            : "在第 " + std::to_string(characters) + " 个字符后") +
           "）：" + std::string(libraryMessage);
}

std::string HeadingSearchFailed(std::string_view libraryMessage) {
    return "Chapter heading search: " + std::string(libraryMessage);
}

}  // namespace txt::ChapterMessages
