// GB18030 (54936) and Big5 (950) beside code page 936.

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include "platform/text/CodePage.h"
#include "platform/text/Encoding.h"

namespace txt::platform {
namespace {

const CodePage& Gb18030() {
    return CodePage::Get(54936);
}
const CodePage& Big5() {
    return CodePage::Get(950);
}

// The tables are made with a few calls to ICU for all the characters at once; each entry
// must be what ICU gives for that one character alone.
TEST(CjkCodePageTest, TablesAreIcusAnswerForEachCharacter) {
    // Each page of the code under test is paired with the ICU converter that judges it. The list
    // mixes page shapes: 936 and 950 in pairs, 54936 with four-byte codes, 1252 with single bytes
    // only, and 964, whose ICU converter also has longer codes.
    struct Page {
        int number;
        const char* icuName;
    } pages[] = {{936, "windows-936-2000"},
                 {54936, "gb18030"},
                 {950, "windows-950-2000"},
                 {1252, "windows-1252"},
                 {964, "ibm-964"}};
    for (const Page& page : pages) {
        SCOPED_TRACE(page.icuName);
        const CodePage& codePage = CodePage::Get(page.number);
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(page.icuName, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        // With the STOP callbacks ICU reports an error for what it can't map. Its default is to
        // put in a substitute character, which would look like a genuine mapping in the
        // comparisons below.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        // The answer is one UTF-16 unit, or U+FFFD when ICU fails or gives any other number of
        // units. A result longer than the four units of the buffer counts as a failure too, since
        // ICU then sets an overflow error.
        auto decodeAlone = [&](const std::string& bytes) -> std::u16string {
            UChar out[4];
            UErrorCode error = U_ZERO_ERROR;
            ucnv_reset(converter);
            int32_t n = ucnv_toUChars(converter, out, 4, bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &error);
            return U_SUCCESS(error) && n == 1 ? std::u16string(1, static_cast<char16_t>(out[0]))
                                              : u"\uFFFD";
        };
        // The count is shared by all the loops of one page and starts afresh for the next, so one
        // wrong table can't flood the log. Pairs check it only between first bytes, so a row that
        // has begun is finished.
        int mismatches = 0;
        for (int unit = 0; unit < 65536 && mismatches < 5; ++unit) {
            // Surrogates are halves of a character, so there is no answer for one alone to compare
            // with.
            if (unit >= 0xD800 && unit <= 0xDFFF) {
                continue;
            }
            UChar in = static_cast<UChar>(unit);
            char out[8];
            UErrorCode error = U_ZERO_ERROR;
            ucnv_reset(converter);
            int32_t n = ucnv_fromUChars(converter, out, sizeof out, &in, 1, &error);
            // Read as unsigned, bytes from 0x80 up stay positive; a negative char would spoil both
            // the single value and the shifted one.
            const auto* b = reinterpret_cast<const unsigned char*>(out);
            // EncodeUnit gives its code in 16 bits, the first byte on top: A2 E3 is expected as
            // 0xA2E3, a single byte 0x41 as 0x0041. A code of three or four bytes doesn't fit, so
            // it is expected as Unmappable although ICU has a mapping.
            std::uint16_t expected = U_FAILURE(error) ? CodePage::Unmappable
                                     : n == 1         ? b[0]
                                     : n == 2         ? static_cast<std::uint16_t>(b[0] << 8 | b[1])
                                                      : CodePage::Unmappable;
            if (codePage.EncodeUnit(static_cast<char16_t>(unit)) != expected) {
                ADD_FAILURE() << "unit " << std::hex << unit;
                ++mismatches;
            }
            // EncodeUnit can only say Unmappable for a four-byte code, so these characters are
            // compared once more through FromUtf16, which writes the bytes themselves.
            if (U_SUCCESS(error) && n == 4 && page.number == 54936 &&
                codePage.FromUtf16(std::u16string(1, static_cast<char16_t>(unit))) !=
                    std::string(out, 4)) {
                ADD_FAILURE() << "four bytes of unit " << std::hex << unit;
                ++mismatches;
            }
        }
        const bool big5 = page.number == 950;
        for (int first = 0x80; first < 256 && mismatches < 5; ++first) {
            const std::string single(1, static_cast<char>(first));
            // A byte that leads nothing is a whole character and is compared alone. A lead byte is
            // compared only together with its second bytes.
            if (!codePage.IsLeadByte(static_cast<unsigned char>(first))) {
                if (codePage.ToUtf16(single) != decodeAlone(single)) {
                    ADD_FAILURE() << "byte " << std::hex << first;
                    ++mismatches;
                }
                continue;
            }
            for (int second = 0x40; second <= 0xFE; ++second) {
                // Big5's second bytes are 40 to 7E and A1 to FE; the other pages are tried with 40
                // to FE except 7F. Second bytes outside these ranges, such as the digits of
                // GB18030's longer codes, are not compared in this loop.
                const bool trail = big5 ? second <= 0x7E || second >= 0xA1 : second != 0x7F;
                if (!trail) {
                    continue;
                }
                const std::string pair{static_cast<char>(first), static_cast<char>(second)};
                if (codePage.ToUtf16(pair) != decodeAlone(pair)) {
                    ADD_FAILURE() << "pair " << std::hex << first << " " << second;
                    ++mismatches;
                }
            }
        }
        if (page.number == 54936) {
            // The BMP's four-byte characters, 81 30 81 30 to 84 31 A4 39.
            for (int b0 = 0x81; b0 <= 0x84; ++b0) {
                for (int b1 = 0x30; b1 <= 0x39; ++b1) {
                    for (int b2 = 0x81; b2 <= 0xFE; ++b2) {
                        for (int b3 = 0x30; b3 <= 0x39 && mismatches < 5; ++b3) {
                            const std::string four{static_cast<char>(b0), static_cast<char>(b1),
                                                   static_cast<char>(b2), static_cast<char>(b3)};
                            if (codePage.ToUtf16(four) != decodeAlone(four)) {
                                ADD_FAILURE() << "four bytes " << std::hex << b0 << b1 << b2 << b3;
                                ++mismatches;
                            }
                        }
                    }
                }
            }
        }
        // Nothing after the check of ucnv_open leaves the loop body early: ADD_FAILURE records and
        // goes on. An ASSERT added above would skip this call and leak the converter.
        ucnv_close(converter);
    }
}

TEST(CjkCodePageTest, CharactersConvertBothWays) {
    // The codes beyond U+FFFF can be worked out. U+20000 is 65536 past U+10000, which is 5 * 12600
    // + 2 * 1260 + 1 * 10 + 6; added to 90 30 81 30 that gives 95 32 82 36. Literals are split
    // where a letter from a to f follows an escape, because the compiler would take it as a
    // further hex digit.
    struct Case {
        const char* name;
        const CodePage& page;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"GB18030 two bytes as GBK", Gb18030(), u"第", "\xB5\xDA"},
        {"GB18030 euro has two bytes", Gb18030(), u"\u20AC", "\xA2\xE3"},
        {"GB18030 first four-byte code", Gb18030(), u"\u0080", std::string("\x81\x30\x81\x30")},
        {"GB18030 no-break space", Gb18030(), u"a\u00A0b",
         std::string("a\x81\x30\x84\x32"
                     "b")},
        {"GB18030 last BMP code", Gb18030(), u"\uFFFF", "\x84\x31\xA4\x39"},
        {"GB18030 first beyond U+FFFF", Gb18030(), u"\U00010000", "\x90\x30\x81\x30"},
        {"GB18030 an ideograph of plane 2", Gb18030(), u"\U00020000", "\x95\x32\x82\x36"},
        {"GB18030 last code point", Gb18030(), u"\U0010FFFF", "\xE3\x32\x9A\x35"},
        {"Big5 ideographs", Big5(), u"第中文", "\xB2\xC4\xA4\xA4\xA4\xE5"},
        {"Big5 corner brackets", Big5(), u"「」", "\xA1\x75\xA1\x76"},
        {"Big5 euro", Big5(), u"\u20AC", "\xA3\xE1"},
        {"Big5 ASCII", Big5(), u"A\r\n", "A\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.page.FromUtf16(c.text), c.bytes);
        // The exact form returns an optional, and an empty one never equals a string, so this also
        // proves that nothing was replaced.
        EXPECT_EQ(c.page.FromUtf16Exact(c.text), c.bytes);
        EXPECT_EQ(c.page.ToUtf16(c.bytes), c.text);
    }
}

TEST(CjkCodePageTest, EveryBmpCharacterRoundTrips) {
    // GB18030 holds every character; Big5 what it holds comes back unchanged.
    for (std::uint32_t unit = 1; unit < 0x10000; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        std::u16string text(1, static_cast<char16_t>(unit));
        std::optional<std::string> gb = Gb18030().FromUtf16Exact(text);
        ASSERT_TRUE(gb.has_value()) << std::hex << unit;
        ASSERT_EQ(Gb18030().ToUtf16(*gb), text) << std::hex << unit;
        // The length scan and the encoder must agree on where a character ends, whether it has
        // one, two or four bytes.
        ASSERT_EQ(Gb18030().CharLength(*gb, 0), gb->size()) << std::hex << unit;
        // Big5 lacks many characters; those it can't write exactly are passed over without a
        // failure.
        if (std::optional<std::string> big5 = Big5().FromUtf16Exact(text)) {
            ASSERT_EQ(Big5().ToUtf16(*big5), text) << std::hex << unit;
            ASSERT_EQ(Big5().CharLength(*big5, 0), big5->size()) << std::hex << unit;
        }
    }
}

TEST(CjkCodePageTest, CharacterLengthAtAPosition) {
    // In GB18030 a lead byte with a digit behind it is four bytes long unless a later byte
    // contradicts it: 81 30 41 30 gives 1, because 41 is no lead. Bytes that are cut off
    // contradict nothing, so 81 30 gives 4 and a lone 81 gives 2. The length can therefore reach
    // past the end of the text, and a caller has to compare it with what is left. Big5 and 936
    // answer 2 for a lead byte whatever follows.
    struct Case {
        const char* name;
        const CodePage& page;
        std::string bytes;
        std::size_t position;
        std::size_t length;
    } cases[] = {
        {"ASCII", Gb18030(), "a\xB5\xDA", 0, 1},
        {"two bytes", Gb18030(), "a\xB5\xDA", 1, 2},
        {"four bytes", Gb18030(), "\x81\x30\x81\x30", 0, 4},
        {"four bytes cut after two", Gb18030(), "\x81\x30", 0, 4},
        {"four bytes cut after three", Gb18030(), "\x81\x30\x81", 0, 4},
        {"lead and digit then no lead", Gb18030(), "\x81\x30\x41\x30", 0, 1},
        {"lead, digit, lead, no digit", Gb18030(), "\x81\x30\x81\x41", 0, 1},
        {"lone lead at the end", Gb18030(), "a\x81", 1, 2},
        {"Big5 pair", Big5(), "\xA4\xA4", 0, 2},
        {"Big5 lead and digit is a pair", Big5(), "\xA4\x30", 0, 2},
        {"Big5 lead at the end", Big5(), "\xA4", 0, 2},
        {"936 lead and digit is a pair", CodePage::Get(936), "\x81\x30\x81\x30", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.page.CharLength(c.bytes, c.position), c.length);
    }
    EXPECT_EQ(Gb18030().MaxCharLength(), 4);
    EXPECT_EQ(Big5().MaxCharLength(), 2);
    EXPECT_EQ(CodePage::Get(936).MaxCharLength(), 2);
}

TEST(CjkCodePageTest, BytesThatFormNoCharacter) {
    // A lead byte without a proper continuation costs one U+FFFD for itself, and the next byte is
    // read afresh: 81 30 41 becomes U+FFFD, 0, A. A well-formed code without a character is
    // replaced as a whole: E3 32 9A 36 is one past the code of U+10FFFF and gives a single U+FFFD.
    // For cut codes this differs from CharLength, which still reports the full length.
    struct Case {
        const char* name;
        const CodePage& page;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"GB18030 has no single 80", Gb18030(),
         "\x80"
         "a",
         u"\uFFFDa"},
        {"GB18030 lead and digit alone", Gb18030(),
         "\x81\x30"
         "A",
         u"\uFFFD0A"},
        {"GB18030 four bytes past U+10FFFF", Gb18030(), "\xE3\x32\x9A\x36", u"\uFFFD"},
        {"GB18030 cut four bytes", Gb18030(), "a\x81\x30\x81", u"a\uFFFD0\uFFFD"},
        {"Big5 lead without a second byte", Big5(), "\xA4\x30", u"\uFFFD0"},
        {"Big5 cut pair", Big5(), "a\xA4", u"a\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.page.ToUtf16(c.bytes), c.text);
    }
}

TEST(CjkCodePageTest, UnmappableCharactersAreCounted) {
    struct Case {
        const char* name;
        const CodePage& page;
        std::u16string text;
        std::string bytes;
        std::size_t replaced;
    } cases[] = {
        {"Big5 lacks simplified and plane 2", Big5(), u"中简文\U00020000", "\xA4\xA4?\xA4\xE5?", 2},
        {"GB18030 lacks only lone surrogates", Gb18030(),
         std::u16string(u"\U00020000a") + char16_t(0xDC00),
         "\x95\x32\x82\x36"
         "a?",
         1},
        {"936 lacks plane 2 and the no-break space", CodePage::Get(936), u"\u00A0\U00020000", "??",
         2},
        {"nothing lacking", Big5(), u"中文", "\xA4\xA4\xA4\xE5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd start value shows that the call sets the count instead of adding to it, even
        // when nothing is replaced.
        std::size_t replaced = 99;
        EXPECT_EQ(c.page.FromUtf16(c.text, replaced), c.bytes);
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(c.page.FromUtf16Exact(c.text).has_value(), c.replaced == 0);
    }
}

TEST(CjkCodePageTest, UpperCaseKeepsEachCharactersLength) {
    // The texts must be ones the page can write. A character it lacked would become '?' in the
    // bytes and would not match the expected upper case.
    struct Case {
        const char* name;
        const CodePage& page;
        std::u16string text;
        std::u16string upper;
    } cases[] = {
        {"GB18030 full-width, Greek, Cyrillic", Gb18030(), u"aａαё", u"AＡΑЁ"},
        // à has two bytes, À four: it stays; four-byte characters stay as they are.
        {"GB18030 a longer upper case stays", Gb18030(), u"à\u00A0b", u"à\u00A0B"},
        {"GB18030 four bytes then a letter", Gb18030(), u"\U00020000z", u"\U00020000Z"},
        {"Big5 full-width and Greek", Big5(), u"ａα中z", u"ＡΑ中Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.page.FromUtf16(c.text);
        std::string upper = c.page.ToUpper(bytes);
        // Equal sizes matter to code that holds byte positions in the text: they stay valid after
        // the conversion.
        EXPECT_EQ(upper.size(), bytes.size());
        EXPECT_EQ(c.page.ToUtf16(upper), c.upper);
    }
}

TEST(EncodingTest, NamesAndChoices) {
    // Name and label both have to lead back to the same encoding, so two entries of the list can't
    // share either.
    for (Encoding encoding : AllEncodings) {
        SCOPED_TRACE(std::string(EncodingName(encoding)));
        EXPECT_EQ(EncodingFromName(EncodingName(encoding)), encoding);
        EXPECT_EQ(EncodingFromName(EncodingLabel(encoding)), encoding);
    }
    // A default EncodingChoice is the answer to "auto", while nullopt means the text was refused.
    // The two must not be mixed up: the empty string is refused and does not count as "auto".
    struct Case {
        const char* text;
        std::optional<EncodingChoice> choice;
    } cases[] = {
        {"auto", EncodingChoice{}},
        {"AUTO", EncodingChoice{}},
        {"gbk", EncodingChoice{Encoding::Gbk}},
        {"Big5", EncodingChoice{Encoding::Big5}},
        {"utf-16be", EncodingChoice{Encoding::Utf16BE}},
        {"ascii", std::nullopt},  // reading as ASCII is reading as GBK
        {"utf8", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseEncodingChoice(c.text), c.choice);
    }
    EXPECT_EQ(CodePageOf(Encoding::Gbk)->Number(), 936);
    EXPECT_EQ(CodePageOf(Encoding::Gb18030)->Number(), 54936);
    EXPECT_EQ(CodePageOf(Encoding::Big5)->Number(), 950);
    // UTF-8 has no code page, so the result has to be checked for null before it is used.
    EXPECT_EQ(CodePageOf(Encoding::Utf8), nullptr);
    ScopedAnsiCodePage latin(1252);
    // The ASCII encoding has no page of its own but follows the ANSI code page in force, here the
    // 1252 set one line above.
    EXPECT_EQ(CodePageOf(Encoding::Ascii)->Number(), 1252);
}

TEST(CjkCodePageTest, OnlyGb18030IsReadWithFourByteCharacters) {
    // EUC-TW's converter has characters of four bytes too (8E A2 ..), but they are not
    // GB18030's: lead, digit, lead, digit is no character of it.
    const CodePage& eucTw = CodePage::Get(964);
    EXPECT_TRUE(eucTw.IsLeadByte(0xA1));
    EXPECT_FALSE(eucTw.HasFourByteCharacters());
    EXPECT_EQ(eucTw.MaxCharLength(), 2);
    // The bytes have the shape of a GB18030 four-byte code, lead, digit, lead, digit. Here each A1
    // must end as a failed pair: U+FFFD for the lead, then the digit as itself.
    const std::string digits = "\xA1\x30\xA1\x30";
    EXPECT_EQ(eucTw.CharLength(digits, 0), 2u);
    EXPECT_EQ(eucTw.ToUtf16(digits), u"\uFFFD0\uFFFD0");
    // A character beyond U+FFFF is not written in GB18030's four bytes either.
    std::size_t replaced = 0;
    EXPECT_EQ(eucTw.FromUtf16(u"\U00020000", replaced), "?");
    EXPECT_EQ(replaced, 1u);

    // The same questions put to GB18030 get the opposite answers, and the two other double-byte
    // pages side with EUC-TW.
    EXPECT_TRUE(Gb18030().HasFourByteCharacters());
    EXPECT_EQ(Gb18030().MaxCharLength(), 4);
    EXPECT_EQ(Gb18030().CharLength("\x81\x30\x81\x30", 0), 4u);
    EXPECT_FALSE(Big5().HasFourByteCharacters());
    EXPECT_FALSE(CodePage::Get(936).HasFourByteCharacters());
}

}  // namespace
}  // namespace txt::platform
