/*
 * Builds test input as code page 936 bytes, either converted from UTF-8 literals or drawn at
 * random. The long texts are put together from converted headings and plain ASCII lines, which
 * have the same bytes in both encodings. The random text depends on the caller's generator, so a
 * fixed seed repeats it within one standard library.
 */
#include "tests/support/GbkText.h"

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace txt::test {

std::string Gbk(std::string_view utf8) {
    auto bytes = platform::CodePage::Get(936).FromUtf8Exact(utf8);
    if (!bytes) {
        ADD_FAILURE() << "not representable in code page 936: " << utf8;
        // ADD_FAILURE does not stop the test, so the caller goes on with an empty string.
        return {};
    }
    return *bytes;
}

std::string RandomGbk(std::mt19937& random, std::size_t length, bool broken) {
    std::string text;
    // The one extra byte is for a pair begun at length - 1, which ends at length + 1.
    text.reserve(length + 1);
    // Out of ten draws on average one is a line end, three are ASCII and six fall to the default,
    // a double-byte character. Kinds 10 and 11 can come up only with `broken`.
    std::uniform_int_distribution<int> kind(0, broken ? 11 : 9);
    std::uniform_int_distribution<int> lead(0xB0, 0xF7);
    std::uniform_int_distribution<int> trail(0xA1, 0xFE);
    std::uniform_int_distribution<int> ascii(0x20, 0x7E);
    std::uniform_int_distribution<int> any(0x80, 0xFF);
    while (text.size() < length) {
        switch (kind(random)) {
            case 0:
                text += "\r\n";
                break;
            case 1:
            case 2:
            case 3:
                text += static_cast<char>(ascii(random));
                break;
            case 10:
                text += static_cast<char>(lead(random));
                break;  // a lone lead byte
            case 11:
                text += static_cast<char>(any(random));
                break;  // any high byte
            default:
                text += static_cast<char>(lead(random));
                text += static_cast<char>(trail(random));
        }
    }
    return text;
}

std::string LongChapter(std::string_view heading) {
    std::string text = Gbk(heading) + "\r\n";
    // The heading counts towards the 122880 bytes, and the last 30-byte line may run up to 29
    // bytes past them.
    while (text.size() < 120 * 1024) {
        text += "a line of the chapter's text\r\n";
    }
    return text;
}

std::string LongNovel() {
    return Gbk("序\r\n") + LongChapter("第一章 开端") + LongChapter("第二章 风云") +
           LongChapter("第三章 结局");
}

}  // namespace txt::test
