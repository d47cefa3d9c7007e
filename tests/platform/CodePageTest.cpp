/*
 * Checks the code page conversions on 936, with 1252 as the single-byte contrast. Text goes from
 * bytes to UTF-8 or UTF-16 and back, through a lossy form that writes '?' for what the page lacks
 * and an exact form that returns nothing instead. The later tests cover upper case, for whole
 * texts and for single codes, under the rule that no character changes its length in bytes. Most
 * tests run a table of cases, each named in the trace so that a failure shows its row.
 */
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

namespace txt::platform {
namespace {

const CodePage& Gbk() {
    return CodePage::Get(936);
}

TEST(CodePageTest, LeadBytesOf936AreTheRange81ToFE) {
    // All 256 values are tried, so the edges are covered too: 80 and FF must not be lead bytes.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(Gbk().IsLeadByte(static_cast<unsigned char>(b)), b >= 0x81 && b <= 0xFE) << b;
    }
}

TEST(CodePageTest, SingleByteCodePageHasNoLeadBytes) {
    const CodePage& latin = CodePage::Get(1252);
    for (int b = 0; b < 256; ++b) {
        EXPECT_FALSE(latin.IsLeadByte(static_cast<unsigned char>(b))) << b;
    }
    // Ansi() has to follow the page that the guard sets.
    ScopedAnsiCodePage guard(1252);
    EXPECT_EQ(CodePage::Ansi().Number(), 1252);
}

TEST(CodePageTest, ConvertsBothWays) {
    // The space ends the escape \xC2. An A directly behind it would be read as one more hex digit.
    const std::string chapter = "\xB5\xDA\xD2\xBB\xD5\xC2 A";  // 第一章 A
    EXPECT_EQ(Gbk().ToUtf8(chapter), "第一章 A");
    EXPECT_EQ(Gbk().ToUtf16(chapter), u"第一章 A");
    EXPECT_EQ(Gbk().FromUtf16(u"第一章 A"), chapter);
    EXPECT_EQ(Gbk().FromUtf8Exact("第一章 A"), chapter);
    EXPECT_EQ(Gbk().ToUtf16("\x80"), u"\u20AC");  // the euro sign of the Windows table
    EXPECT_EQ(Gbk().FromUtf16(u"\u20AC"), "\x80");
}

TEST(CodePageTest, WhatTheCodePageLacksBecomesTheDefaultCharacter) {
    // The text with a NUL is built with its length, 3, since a plain literal would end at the NUL
    // and the case would test only "a".
    struct Case {
        const char* name;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"unmappable BMP", u"a\u0E01b", "a?b"},  // a Thai letter
        {"beyond U+FFFF is one character", u"a\U0001F600b", "a?b"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},
        {"lone low surrogate", std::u16string(u"a") + char16_t(0xDC00), "a?"},
        {"NUL stays", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gbk().FromUtf16(c.text), c.bytes);
        // The expectation is read off the bytes: a '?' there means something was replaced. This
        // holds only while no text in the table contains a '?' of its own; a real one is tried
        // after the loop.
        bool lossless = c.bytes.find('?') == std::string::npos;
        EXPECT_EQ(Gbk().FromUtf16Exact(c.text).has_value(), lossless);
    }
    EXPECT_EQ(Gbk().FromUtf16Exact(u"?"), "?");
    EXPECT_FALSE(Gbk().FromUtf8Exact("\xFF").has_value());  // not UTF-8 at all
}

TEST(CodePageTest, UpperCaseKeepsEveryCharactersLength) {
    struct Case {
        const char* name;
        const char* utf8;
        const char* upper;
    } cases[] = {
        {"ascii", "abc XYZ 09_", "ABC XYZ 09_"},
        {"full-width", "ａｂｃ", "ＡＢＣ"},
        {"greek", "αβγ", "ΑΒΓ"},
        {"cyrillic", "абв", "АБВ"},
        {"roman numerals", "ⅰⅱ", "ⅠⅡ"},
        {"pinyin without an upper form in 936", "āé", "āé"},
        {"ideographs stay", "第一章", "第一章"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional is taken without a check, so each text in the table must be writable in
        // 936.
        std::string bytes = *Gbk().FromUtf8Exact(c.utf8);
        std::string upper = Gbk().ToUpper(bytes);
        EXPECT_EQ(upper.size(), bytes.size());
        EXPECT_EQ(Gbk().ToUtf8(upper), c.upper);
    }
}

TEST(CodePageTest, OneCharactersUpperCaseAndWhetherItHasACase) {
    // Having a case is not the same as being changed by UpperOf: full-width Ａ is its own upper
    // case and still cased. ā counts as caseless here, because 936 has no Ā to turn it into.
    struct Case {
        const char* utf8;
        const char* upper;
        bool cased;
    } cases[] = {
        {"a", "A", true},   {"A", "A", true}, {"1", "1", false},   {"ａ", "Ａ", true},
        {"Ａ", "Ａ", true}, {"α", "Α", true}, {"中", "中", false}, {"ā", "ā", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string bytes = *Gbk().FromUtf8Exact(c.utf8);
        // A code is the single byte, or two bytes with the first on top: full-width ａ is A3 E1, so
        // 0xA3E1, and its upper case is 0xA3C1. The casts to unsigned char keep bytes from 0x80 up
        // from turning negative.
        auto code = static_cast<std::uint16_t>(bytes.size() == 1
                                                   ? static_cast<unsigned char>(bytes[0])
                                                   : static_cast<unsigned char>(bytes[0]) << 8 |
                                                         static_cast<unsigned char>(bytes[1]));
        std::uint16_t upper = Gbk().UpperOf(code);
        // The reverse of the packing above: a code below 256 is written as one byte, a larger one
        // as two.
        std::string upperBytes = upper < 256 ? std::string(1, static_cast<char>(upper))
                                             : std::string{static_cast<char>(upper >> 8),
                                                           static_cast<char>(upper & 0xFF)};
        EXPECT_EQ(Gbk().ToUtf8(upperBytes), c.upper);
        EXPECT_EQ(Gbk().HasCase(code), c.cased);
    }
    // The single-byte page: its letters beyond ASCII too.
    EXPECT_EQ(CodePage::Get(1252).UpperOf(0xE9), 0xC9);  // e acute
    EXPECT_TRUE(CodePage::Get(1252).HasCase(0xC9));
}

TEST(CodePageTest, UpperCaseLeavesTheSecondByteOfACharacterAlone) {
    // 0xB5 0x61 is no character of the table; as a pair it is still one unit of two bytes,
    // so its 'a' is not a letter of its own.
    EXPECT_EQ(Gbk().ToUpper("\xB5"
                            "a"),
              "\xB5"
              "a");
    EXPECT_EQ(Gbk().ToUpper("a\xB5"), "A\xB5");  // a lone lead byte at the end
}

}  // namespace
}  // namespace txt::platform
