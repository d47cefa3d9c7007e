/*
 * Tests how TFileConvert recognises a file's encoding by its byte order mark and decodes the
 * content into a LineList in code page 936. Small helpers build the UTF-8 and UTF-16 bytes, the
 * tests write them to a temporary file, load it, and compare the reported kind and the list's
 * text. Content without a full mark counts as ANSI. Failures are tested as well: detection throws
 * when a file cannot be opened, while loading returns false and must leave the caller's list as it
 * was.
 */
#include "core/convert/UFileConvert.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using test::Gbk;

const std::string Utf8Mark = "\xEF\xBB\xBF";

// UTF-16 bytes of `units`, little-endian unless `bigEndian`, the mark first.
std::string Utf16(std::u16string_view units, bool bigEndian = false) {
    std::string bytes;
    // Splits a unit into two bytes and appends them in the chosen order: U+7B2C becomes 2C 7B in
    // little-endian and 7B 2C in big-endian.
    auto put = [&](char16_t unit) {
        char low = static_cast<char>(unit & 0xFF);
        char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    // The mark goes through the same lambda as the text, so it comes out as FF FE or FE FF to
    // match the byte order.
    put(u'\uFEFF');
    for (char16_t unit : units) {
        put(unit);
    }
    return bytes;
}

// UTF-8 bytes of code units (surrogates encoded one by one, as three bytes each).
std::string Utf8OfUnits(std::u16string_view units) {
    std::string bytes;
    // The unit's size picks one, two or three bytes, with six bits in each continuation byte:
    // U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. Surrogates are not paired, so D83D alone
    // becomes ED A0 BD, a form that proper UTF-8 does not contain but the decoder tests need.
    for (char16_t u : units) {
        if (u < 0x80) {
            bytes += static_cast<char>(u);
        } else if (u < 0x800) {
            bytes += static_cast<char>(0xC0 | u >> 6);
            bytes += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | u >> 12);
            bytes += static_cast<char>(0x80 | (u >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return bytes;
}

TEST(TFileConvertTest, EncodingOfPrefix) {
    // A mark counts only when complete, and bytes after it do not change the result. The s suffix
    // keeps the NUL bytes, which a plain literal would cut off on conversion to std::string.
    struct Case {
        std::string prefix;
        EncodingKind kind;
    } cases[] = {
        {"", ekAnsi},
        {"\xEF", ekAnsi},
        {"\xEF\xBB", ekAnsi},  // two bytes of the UTF-8 mark are no mark
        {"\xEF\xBB\xBF", ekUtf8},
        {"\xEF\xBB\xBF\xE7\xAC\xAC", ekUtf8},
        {"\xEF\xBB\xBE", ekAnsi},
        {"\xFF\xFE", ekUtf16LE},
        {"\xFF\xFE\0\0"s, ekUtf16LE},  // the UTF-32 mark counts as UTF-16
        {"\xFE\xFF", ekUtf16BE},
        {"\xFE\xFE", ekAnsi},
        {"\xFF", ekAnsi},
        {"ab", ekAnsi},
    };
    for (const Case& c : cases) {
        // PrintToString escapes the raw bytes, so a failing prefix can be read in the trace.
        SCOPED_TRACE(testing::PrintToString(c.prefix));
        EXPECT_EQ(TFileConvert::EncodingOfPrefix(c.prefix), c.kind);
    }
}

TEST(TFileConvertTest, SwapBytes) {
    EXPECT_EQ(TFileConvert::SwapBytes(0x1234), 0x3412);
    EXPECT_EQ(TFileConvert::SwapBytes(0x00FF), 0xFF00);
    // This is the byte order mark as it appears when read in the wrong byte order.
    EXPECT_EQ(TFileConvert::SwapBytes(0xFEFF), 0xFFFE);
}

class TFileConvertFileTest : public test::TempDirTest {};

TEST_F(TFileConvertFileTest, DetectFileEncodingReadsTheFirstBytes) {
    // The detector has to cope with files shorter than a mark, down to an empty one, and report
    // ANSI for them instead of failing.
    struct Case {
        const char* name;
        std::string content;
        EncodingKind kind;
    } cases[] = {
        {"empty", "", ekAnsi},
        {"one byte", "\xFF", ekAnsi},
        {"half a UTF-8 mark", "\xEF\xBB", ekAnsi},
        {"UTF-8", Utf8Mark + "text", ekUtf8},
        {"UTF-16LE", "\xFF\xFE", ekUtf16LE},
        {"UTF-16BE", "\xFE\xFF\0a"s, ekUtf16BE},
        {"GBK", Gbk("第一章"), ekAnsi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFileConvert::DetectFileEncoding(FsPath(dir.Write("f.txt", c.content))), c.kind);
    }
}

TEST_F(TFileConvertFileTest, DetectFileEncodingRaisesWhenTheFileCannotBeOpened) {
    std::string busy = dir.Write("busy.txt", "\xFF\xFE");
    // Share::None keeps the file locked while writer is in scope, so the busy path below exists
    // but cannot be opened.
    platform::File writer =
        platform::File::Open(FsPath(busy), platform::Access::Write, platform::Share::None);
    ASSERT_TRUE(writer);
    // Three different reasons for a failed open: no such file, a file held by another handle, and
    // a directory.
    for (const std::string& path : {dir / "missing.txt", busy, dir.Path()}) {
        SCOPED_TRACE(path);
        try {
            TFileConvert::DetectFileEncoding(FsPath(path));
            ADD_FAILURE() << "no error";
        } catch (const TxtError& error) {
            // rfind with position 0 can match only at the start, so this tests the beginning of
            // the message and leaves the reason after it open.
            EXPECT_EQ(std::string(error.what()).rfind("Cannot open file \"" + path + "\". ", 0), 0u)
                << error.what();
        }
    }
}

TEST_F(TFileConvertFileTest, LoadDecodedTextDecodesByTheMark) {
    const std::string xs(40, 'x');  // long enough for the block-wise ASCII runs
    // Lines may end in CR LF, a lone CR or a lone LF, and the text comes back with CR LF after
    // each line, including the last; "\n\r" is therefore two breaks. A NUL ends the text.
    // Characters missing from code page 936 become '?', one for a surrogate pair and one for a
    // lone surrogate. Over-long UTF-8 is decoded by its bits: C1 81 is 1 * 64 + 1 = 0x41, 'A', and
    // C0 80 is a NUL that ends the text.
    struct Case {
        const char* name;
        std::string content;
        EncodingKind kind;
        std::string text;  // the list's text afterwards, in code page 936
    } cases[] = {
        {"empty file", "", ekAnsi, ""},
        {"one byte", "A", ekAnsi, "A\r\n"},
        {"ANSI passes unchanged", Gbk("第一章\n正文"), ekAnsi, Gbk("第一章\r\n正文\r\n")},
        {"ANSI with a NUL", "a\r\nb\0c"s, ekAnsi, "a\r\nb\r\n"},
        {"half a UTF-8 mark is ANSI", "\xEF\xBB", ekAnsi, "\xEF\xBB\r\n"},
        {"unmarked UTF-16 is ANSI", "A\0B\0"s, ekAnsi, "A\r\n"},
        {"UTF-8 mark only", Utf8Mark, ekUtf8, ""},
        {"UTF-8", Utf8Mark + "第一章 开端\r\n正文\n\r" + xs + "€" + xs, ekUtf8,
         Gbk("第一章 开端\r\n正文\r\n\r\n") + xs + "\x80" + xs + "\r\n"},
        {"UTF-8 unrepresentable", Utf8Mark + "a\u0E01b", ekUtf8, "a?b\r\n"},
        {"UTF-8 NUL ends the text", Utf8Mark + xs + '\0' + "after", ekUtf8, xs + "\r\n"},
        {"UTF-8 over-long forms as they come", Utf8Mark + "\xC1\x81|a\xC0\x80z", ekUtf8, "A|a\r\n"},
        {"UTF-8 beyond U+FFFF", Utf8Mark + "a\U0001F600b\U00020000" + xs, ekUtf8,
         "a?b?" + xs + "\r\n"},
        {"UTF-8 surrogates as three bytes each", Utf8Mark + Utf8OfUnits(u"a\xD83D\xDE00|\xDC00"),
         ekUtf8, "a?|?\r\n"},
        {"UTF-16LE mark only", "\xFF\xFE", ekUtf16LE, ""},
        {"UTF-16BE mark only", "\xFE\xFF", ekUtf16BE, ""},
        {"UTF-32LE mark", "\xFF\xFE\0\0"s, ekUtf16LE, ""},
        {"UTF-16LE", Utf16(u"第一章"), ekUtf16LE, Gbk("第一章\r\n")},
        {"UTF-16BE", Utf16(u"第一章", true), ekUtf16BE, Gbk("第一章\r\n")},
        {"UTF-16LE lines and ASCII runs", Utf16(u"xxxxxxxxxxxx第\nb\r\rc"), ekUtf16LE,
         Gbk("xxxxxxxxxxxx第\r\nb\r\n\r\nc\r\n")},
        {"UTF-16BE lines and ASCII runs", Utf16(u"xxxxxxxxxxxx第\nb\r\rc", true), ekUtf16BE,
         Gbk("xxxxxxxxxxxx第\r\nb\r\n\r\nc\r\n")},
        {"UTF-16 unrepresentable", Utf16(u"a\u0E01b"), ekUtf16LE, "a?b\r\n"},
        {"UTF-16 NUL ends the text", Utf16(u"ab\0cd"sv), ekUtf16LE, "ab\r\n"},
        {"UTF-16 pair is one '?'", Utf16(u"a\U0001F600b"), ekUtf16LE, "a?b\r\n"},
        {"UTF-16 lone surrogates",
         Utf16(u"a\xD800"
               u"b\xDC00"),
         ekUtf16LE, "a?b?\r\n"},
        {"UTF-16 odd last byte dropped", Utf16(u"AB") + "C", ekUtf16LE, "AB\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines;
        EncodingKind kind = EncodingKind(0);
        EXPECT_TRUE(
            TFileConvert::LoadDecodedText(FsPath(dir.Write("f.txt", c.content)), lines, kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(lines.Text(), c.text);
    }
}

TEST_F(TFileConvertFileTest, UndecodableUtf8IsAFailureThatLeavesTheListAlone) {
    // Broken sequences fail the whole load instead of turning into '?'. The last row shows that
    // bytes behind a NUL are still validated, although text there would not reach the list.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"last character cut short", "a\xE4\xB8"},
        {"lead byte last", "a\xC3"},
        {"stray continuation byte last", "a\x80"},
        {"second byte no continuation", "\xC3(a"},
        {"third byte no continuation", "\xE4\xB8("},
        {"four-byte sequence cut short", "\xF0\x9F\x98"},
        {"four-byte sequence broken", "\xF0\x9F\x98(a"},
        {"after a NUL too", "a\0b\xE4"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList lines;
        // Text() adds the final line break, hence "kept\r\n" in the comparison below.
        lines.SetText(std::string_view("kept"));
        // Starts as something other than UTF-8, so the check below proves that the kind is stored
        // even though decoding fails.
        EncodingKind kind = ekAnsi;
        EXPECT_FALSE(TFileConvert::LoadDecodedText(FsPath(dir.Write("f.txt", Utf8Mark + c.content)),
                                                   lines, kind));
        EXPECT_EQ(kind, ekUtf8);
        EXPECT_EQ(lines.Text(), "kept\r\n");
    }
}

TEST_F(TFileConvertFileTest, AFileThatCannotBeOpenedIsAFailure) {
    std::string busy = dir.Write("busy.txt", Utf8Mark + "text");
    platform::File writer =
        platform::File::Open(FsPath(busy), platform::Access::Write, platform::Share::None);
    ASSERT_TRUE(writer);
    for (const std::string& path : {dir / "missing.txt", busy, dir.Path()}) {
        SCOPED_TRACE(path);
        LineList lines;
        lines.SetText(std::string_view("kept"));
        // Differs from the UTF-8 kind that the busy file's mark would give, so an unwanted write
        // would show.
        EncodingKind kind = ekUtf16BE;
        EXPECT_FALSE(TFileConvert::LoadDecodedText(FsPath(path), lines, kind));
        EXPECT_EQ(kind, ekUtf16BE);  // not reached: the caller's value stays
        EXPECT_EQ(lines.Text(), "kept\r\n");
    }
}

// Random texts through every decoder against the code page's own conversion.
TEST_F(TFileConvertFileTest, RandomTextsDecodeAsTheCodePageConvertsThem) {
    // The fixed seed repeats the same sequence on every run, so a failing round can be reproduced.
    std::mt19937 random(6021);
    std::uniform_int_distribution<int> kindOf(0, 9);
    // This range holds no surrogates, and no other branch produces one or a NUL, so neither
    // pairing nor early termination affects the comparison.
    std::uniform_int_distribution<int> cjk(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> ascii(0x20, 0x7E);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    const platform::CodePage& page = platform::CodePage::Ansi();
    for (int round = 0; round < 60; ++round) {
        std::u16string units;
        std::size_t n = length(random);
        for (std::size_t i = 0; i < n; ++i) {
            // Out of ten values, four give ASCII, four give CJK, one a line break and one a
            // character from outside both ranges.
            int k = kindOf(random);
            if (k < 4) {
                units += static_cast<char16_t>(ascii(random));
            } else if (k < 8) {
                units += static_cast<char16_t>(cjk(random));
            } else if (k == 8) {
                // The position's parity picks the break, so two breaks in a row form one CR LF
                // when the first index is even, but LF CR, two separate breaks, when it is odd.
                units += i % 2 ? u'\n' : u'\r';
            } else {
                units += i % 3 ? u"\u0E01" : u"\u00E9";  // not in 936 / in 936
            }
        }
        SCOPED_TRACE(round);
        LineList expected;
        // The expected text passes through a LineList too, so line breaks are normalised alike on
        // both sides and a difference points to the decoding.
        expected.SetText(page.FromUtf16(units));
        // The same units in three encodings must give the same lines.
        for (const std::string& content :
             {Utf8Mark + Utf8OfUnits(units), Utf16(units), Utf16(units, true)}) {
            LineList lines;
            EncodingKind kind = ekAnsi;
            ASSERT_TRUE(
                TFileConvert::LoadDecodedText(FsPath(dir.Write("f.txt", content)), lines, kind));
            EXPECT_EQ(lines.Text(), expected.Text());
        }
    }
}

}  // namespace
}  // namespace txt
