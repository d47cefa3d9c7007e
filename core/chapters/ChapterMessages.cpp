#include "core/chapters/ChapterMessages.h"
#include "core/encodings/TextEncodings.h"

namespace txt::ChapterMessages {

std::string PatternNotIn(platform::Encoding encoding) {
    const std::string_view label = encoding == platform::Encoding::Ascii
                                       ? std::string_view("GBK")
                                       : platform::EncodingLabel(encoding);
    return "自定义章节规则含有" + std::string(label) + "编码不能表示的字符，请重新输入！";
}

std::string KeptUndecodable(std::string_view path, platform::Encoding encoding, std::size_t lines) {
    return KeptUndecodableMessage(path, platform::EncodingLabel(encoding), lines);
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
