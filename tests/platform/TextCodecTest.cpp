/*
 * Pins down how text bytes are measured, decoded, encoded and upper-cased under the encodings the
 * program knows, and how the encoding table and its name parsing agree with the codecs. Tests get
 * a codec from TextCodec::Of and hand it plain byte strings; they share no state and can run in
 * any order. Expected results come from literal bytes or from a second, simpler computation such
 * as a forward walk, a unit-by-unit repair or code page 936. Three behaviours recur: exact
 * conversions give an empty optional when something cannot be held, lenient ones write '?' and
 * count it, and malformed input decodes to U+FFFD.
 */
#include "platform/text/TextCodec.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace txt::platform {
namespace {

std::string Name(Encoding encoding) {
    return std::string(EncodingName(encoding));
}

// Builds one string from the characters an encoding can hold, so conversion and boundary finding
// are checked on mixed lengths. In UTF-8 the lengths are 1, 3, 3, 2, 2 and 4, so the starts must
// be 0, 1, 4, 7, 9 and 11 in 15 bytes.
TEST(TextCodecTest, CharactersRoundTripAndTheirBoundariesAreFound) {
    // Each character with the byte length it has in each encoding.
    const std::u16string characters[] = {u"A", u"第", u"Ａ", u"ё", u"\u00A0", u"\U00020000"};
    for (Encoding encoding : AllEncodings) {
        SCOPED_TRACE(Name(encoding));
        TextCodec codec = TextCodec::Of(encoding);
        std::string bytes;
        std::vector<std::size_t> starts;
        std::u16string text;
        for (const std::u16string& character : characters) {
            // A character the encoding lacks is left out of bytes, starts and text alike, which
            // keeps the three in step.
            if (auto encoded = codec.FromUtf16Exact(character)) {
                // The start is recorded before the bytes are appended; afterwards the size would
                // be the character's end.
                starts.push_back(bytes.size());
                bytes += *encoded;
                text += character;
            }
        }
        EXPECT_EQ(codec.ToUtf16(bytes), text);
        // The right side is an optional, and an empty one equals no string, so a failed exact
        // conversion fails the test too.
        EXPECT_EQ(codec.ToUtf8(bytes), TextCodec::Of(Encoding::Utf8).FromUtf16Exact(text));
        std::vector<std::size_t> found;
        // The walk ends only if CharLength never returns 0 inside the text. A wrong length
        // anywhere shifts the later entries of found.
        for (std::size_t i = 0; i < bytes.size(); i += codec.CharLength(bytes, i)) {
            found.push_back(i);
        }
        EXPECT_EQ(found, starts);
    }
}

// CharLength reports the length a character's beginning calls for, which can run past the text: E7
// AC at the end gives 3 with two bytes present. Once a following byte contradicts the lead, only
// the well-formed beginning counts, so E7 AC 'A' gives 2 and the walk resumes at 'A'. Callers that
// slice by the result must clamp it.
TEST(TextCodecTest, CharacterLengthInUnicodeForms) {
    struct Case {
        const char* name;
        Encoding encoding;
        // Two spellings in the rows matter. A literal is split after a hex escape because "\xACA"
        // would read the A as another hex digit, and texts with a zero byte pass their length
        // because a plain literal would end at that byte.
        std::string bytes;
        std::size_t position;
        // For UTF-16 the high surrogate decides: 40 D8 at the end gives 4, since its partner may
        // still follow, but 40 D8 61 00 gives 2 because 0x0061 is no low surrogate.
        std::size_t length;
    } cases[] = {
        {"UTF-8 ASCII", Encoding::Utf8, "a", 0, 1},
        {"UTF-8 three bytes", Encoding::Utf8, "\xE7\xAC\xAC", 0, 3},
        {"UTF-8 cut three bytes", Encoding::Utf8, "\xE7\xAC", 0, 3},
        {"UTF-8 three bytes broken after two", Encoding::Utf8,
         "\xE7\xAC"
         "A",
         0, 2},
        {"UTF-8 lead without continuation", Encoding::Utf8,
         "\xE7"
         "A",
         0, 1},
        {"UTF-8 stray continuation", Encoding::Utf8, "\xAC", 0, 1},
        {"UTF-8 over-long form", Encoding::Utf8, "\xC0\x80", 0, 1},
        {"UTF-8 four bytes", Encoding::Utf8, "\xF0\xA0\x80\x80", 0, 4},
        {"UTF-16LE unit", Encoding::Utf16LE, "\x2C\x7B", 0, 2},
        {"UTF-16LE pair", Encoding::Utf16LE, std::string("\x40\xD8\x00\xDC", 4), 0, 4},
        {"UTF-16LE pair cut", Encoding::Utf16LE, "\x40\xD8", 0, 4},
        {"UTF-16LE lone high surrogate", Encoding::Utf16LE,
         std::string("\x40\xD8"
                     "a\0",
                     4),
         0, 2},
        {"UTF-16BE pair", Encoding::Utf16BE, std::string("\xD8\x40\xDC\x00", 4), 0, 4},
        {"UTF-16BE odd last byte", Encoding::Utf16BE, "\x7B", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::Of(c.encoding).CharLength(c.bytes, c.position), c.length);
    }
}

// The number of U+FFFD matters as much as their presence. E7 AC is a valid beginning and becomes
// one mark, while ED A0 80 becomes three: A0 may not follow ED, so ED stands alone and the two
// continuation bytes are each stray. F4 90 80 80 gives four in the same way.
TEST(TextCodecTest, BytesThatFormNoCharacter) {
    struct Case {
        const char* name;
        Encoding encoding;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"UTF-8 cut sequence", Encoding::Utf8,
         "\xE7\xAC"
         "A",
         u"\uFFFDA"},
        {"UTF-8 over-long NUL", Encoding::Utf8, "\xC0\x80", u"\uFFFD\uFFFD"},
        {"UTF-8 encoded surrogate", Encoding::Utf8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"UTF-8 beyond U+10FFFF", Encoding::Utf8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"UTF-16LE odd last byte", Encoding::Utf16LE, std::string("a\0b", 3), u"a\uFFFD"},
        {"UTF-16BE lone surrogate stays", Encoding::Utf16BE, "\xD8\x40",
         std::u16string(1, char16_t(0xD840))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::Of(c.encoding).ToUtf16(c.bytes), c.text);
    }
    // ToUtf8 repairs UTF-8 input as well instead of copying it: the two cut bytes become the three
    // bytes of one U+FFFD.
    EXPECT_EQ(TextCodec::Of(Encoding::Utf8).ToUtf8("a\xE7\xAC"), "a\xEF\xBF\xBD");
}

// A long UTF-16 text is decoded in slices: a pair of surrogates over any slice's end stays
// one character, a lone half and an odd last byte are U+FFFD, as in one piece.
TEST(TextCodecTest, ALongUtf16TextDecodesAsInOnePiece) {
    for (Encoding encoding : {Encoding::Utf16LE, Encoding::Utf16BE}) {
        SCOPED_TRACE(std::string(platform::EncodingName(encoding)));
        const TextCodec codec = TextCodec::Of(encoding);
        std::u16string units;
        // The limit counts UTF-16 units, so the encoded text is at least 6 MiB.
        for (std::size_t i = 0; units.size() < 3 * 1024 * 1024; ++i) {
            // Pairs at every offset, lone halves of both kinds, every length of UTF-8.
            static const std::u16string pieces[] = {u"\xD840\xDC00",
                                                    u"a",
                                                    u"\u00E9",
                                                    u"第",
                                                    std::u16string(1, u'\xD800'),
                                                    std::u16string(1, u'\xDC00')};
            units += pieces[(i * 7 + i / 5) % std::size(pieces)];
        }
        std::string bytes;
        // Units are split by shifting, so the bytes do not depend on the machine's own byte order.
        // 第 is 0x7B2C and becomes 7B 2C in big-endian, 2C 7B in little-endian.
        for (char16_t unit : units) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes +=
                encoding == Encoding::Utf16BE ? std::string{high, low} : std::string{low, high};
        }
        // The added "x" makes the byte count odd, which leaves half a unit at the very end.
        for (const std::string& text : {bytes, bytes + "x"}) {
            // ToUtf16 keeps lone surrogates, whereas ToUtf8 must write U+FFFD for them. The loop
            // below makes that replacement by hand so both routes can be compared.
            std::u16string whole = codec.ToUtf16(text);
            for (std::size_t i = 0; i < whole.size(); ++i) {
                const bool high = whole[i] >= 0xD800 && whole[i] < 0xDC00;
                const bool low = whole[i] >= 0xDC00 && whole[i] < 0xE000;
                if (high && i + 1 < whole.size() && whole[i + 1] >= 0xDC00 &&
                    whole[i + 1] < 0xE000) {
                    // Steps over the low half of a valid pair; otherwise the next turn would take
                    // it for a lone one and replace it. In D800 D840 DC00 the first unit is
                    // replaced and the other two stay.
                    ++i;
                } else if (high || low) {
                    whole[i] = u'\uFFFD';
                }
            }
            std::size_t replaced = 0;
            const std::string expected = TextCodec::Of(Encoding::Utf8).FromUtf16(whole, replaced);
            // A count above zero would mean a lone surrogate survived the repair and was written
            // as '?', which would make expected useless as a reference.
            EXPECT_EQ(replaced, 0u);
            const std::string got = codec.ToUtf8(text);
            EXPECT_EQ(got.size(), expected.size());
            // EXPECT_TRUE does not print the two strings, so a mismatch does not dump megabytes
            // into the log; the size check before it gives a first hint.
            EXPECT_TRUE(got == expected);
        }
    }
}

// FromUtf8Exact converts all of the typed text or nothing. The input must be valid UTF-8 even when
// the target is UTF-8, so the cut E7 AC is refused there rather than copied.
TEST(TextCodecTest, TypedTextGoesIntoTheFilesEncodingOrIsRefused) {
    struct Case {
        const char* name;
        Encoding encoding;
        std::string typed;
        // Empty means refused. The GB18030 bytes can be worked out: four-byte forms for U+10000
        // and up count from 90 30 81 30, and U+20000 lies 65536 further, which is 5 * 12600 + 2 *
        // 1260 + 1 * 10 + 6, hence 95 32 82 36.
        std::optional<std::string> bytes;
    } cases[] = {
        {"GBK", Encoding::Gbk, "第a",
         std::string("\xB5\xDA"
                     "a")},
        {"Big5", Encoding::Big5, "第a",
         std::string("\xB2\xC4"
                     "a")},
        {"Big5 lacks simplified", Encoding::Big5, "简", std::nullopt},
        {"GBK lacks plane 2", Encoding::Gbk, "\U00020000", std::nullopt},
        {"GB18030 holds plane 2", Encoding::Gb18030, "\U00020000", "\x95\x32\x82\x36"},
        {"UTF-8 as typed", Encoding::Utf8, "第\U00020000", "第\U00020000"},
        {"UTF-16LE", Encoding::Utf16LE, "第a",
         std::string("\x2C\x7B"
                     "a\0",
                     4)},
        {"UTF-16BE pair", Encoding::Utf16BE, "\U00020000", std::string("\xD8\x40\xDC\x00", 4)},
        {"not UTF-8", Encoding::Utf16LE, "\xB5\xDA", std::nullopt},
        {"cut UTF-8", Encoding::Utf8, "\xE7\xAC", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCodec::Of(c.encoding).FromUtf8Exact(c.typed), c.bytes);
    }
    std::size_t replaced = 0;
    // A low surrogate with no high one before it: UTF-8 has no form for it, but UTF-16 can store
    // the unit as it is.
    const std::u16string lone = u"a" + std::u16string(1, char16_t(0xDC00));
    EXPECT_EQ(TextCodec::Of(Encoding::Utf8).FromUtf16(lone, replaced), "a?");
    EXPECT_EQ(replaced, 1u);
    EXPECT_EQ(TextCodec::Of(Encoding::Utf16LE).FromUtf16(lone, replaced),
              std::string("a\0\0\xDC", 4));
    // The count was 1 before this call, so FromUtf16 sets it afresh instead of adding to it.
    EXPECT_EQ(replaced, 0u);
    EXPECT_EQ(TextCodec::Of(Encoding::Big5).FromUtf16(u"简体", replaced), "?\xCA\x5E");
    EXPECT_EQ(replaced, 1u);
}

// Code page 936 is the reference for folding: the other encodings must change the same letters it
// does and leave the rest alone, ā included.
TEST(TextCodecTest, UpperCaseFoldsTheLettersOf936InEveryEncoding) {
    // Letters 936 folds (ASCII, full-width, Greek, Cyrillic, Roman numerals), a pinyin
    // letter it does not fold, and characters without case.
    const std::u16string text = u"abz ａｚ αω аяё ⅰ ā 第一章 \U00020000x";
    const CodePage& gbk = CodePage::Get(936);
    std::size_t replaced = 0;
    std::u16string expected = gbk.ToUtf16(gbk.ToUpper(gbk.FromUtf16(text, replaced)));
    // The text has no '?' of its own, so the first one found stands for U+20000. One unit is
    // replaced by two, the surrogate pair.
    expected.replace(expected.find(u'?'), 1, u"\U00020000");  // 936 lacks it; the others keep it
    // Checks the computed reference against a literal, so an error in the 936 folding cannot pass
    // by being repeated in the other codecs. ASSERT stops here, as the comparisons below would
    // mean nothing.
    ASSERT_EQ(expected, u"ABZ ＡＺ ΑΩ АЯЁ Ⅰ ā 第一章 \U00020000X");
    for (Encoding encoding :
         {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE, Encoding::Gb18030}) {
        SCOPED_TRACE(Name(encoding));
        TextCodec codec = TextCodec::Of(encoding);
        // Dereferenced without a check, so this list may name only encodings that hold the whole
        // text. GBK and Big5 lack U+20000 and would give an empty optional.
        std::string bytes = *codec.FromUtf16Exact(text);
        std::string upper = codec.ToUpper(bytes);
        // Folding keeps the byte count, so byte positions taken before it still fit the folded
        // text.
        EXPECT_EQ(upper.size(), bytes.size());
        EXPECT_EQ(codec.ToUtf16(upper), expected);
    }
}

TEST(TextCodecTest, CharStartAgreesWithAWalkFromTheStart) {
    // Random texts of characters of one to four bytes, line ends and digits (which are
    // parts of GB18030's four-byte characters); in UTF-8 and UTF-16 broken sequences too.
    const std::u16string pieces[] = {u"A", u"\r\n",   u"7",          u"第", u"Ａ",
                                     u"ё", u"\u00A0", u"\U00020000", u"体", u"體"};
    // The fixed seed, and plain % instead of a library distribution, give the same texts on every
    // run and platform, so a reported round can be reproduced.
    std::mt19937 random(12);
    for (Encoding encoding : AllEncodings) {
        SCOPED_TRACE(Name(encoding));
        TextCodec codec = TextCodec::Of(encoding);
        std::vector<std::string> encoded;
        for (const std::u16string& piece : pieces) {
            if (auto bytes = codec.FromUtf16Exact(piece)) {
                encoded.push_back(*bytes);
            }
        }
        if (IsUnicode(encoding)) {
            encoded.push_back(codec.FromUtf16Exact(u"第")->substr(0, 2));  // cut
            // In UTF-16 this single byte also shifts what follows by one, so bytes of neighbouring
            // characters join into other units.
            encoded.push_back(std::string(1, '\x80'));                     // stray
        }
        for (int round = 0; round < 50; ++round) {
            std::string bytes;
            for (int i = 0; i < 40; ++i) {
                bytes += encoded[random() % encoded.size()];
            }
            // One entry more than there are bytes: the end of the text is a valid position and its
            // own start. For "第A" in UTF-8 the table becomes 0, 0, 0, 3, 4.
            std::vector<std::size_t> startOf(bytes.size() + 1, bytes.size());
            for (std::size_t i = 0; i < bytes.size();) {
                // A cut character at the end can report more bytes than remain; without the clamp
                // the inner loop would write past the table.
                std::size_t length = std::min(codec.CharLength(bytes, i), bytes.size() - i);
                for (std::size_t k = 0; k < length; ++k) {
                    startOf[i + k] = i;
                }
                i += length;
            }
            for (std::size_t position = 0; position <= bytes.size(); ++position) {
                // ASSERT leaves the whole test at the first mismatch, since one wrong start would
                // tend to bring a flood of others.
                ASSERT_EQ(codec.CharStart(bytes, position), startOf[position])
                    << "at " << position << " of round " << round;
            }
        }
    }
}

// A unit is the smallest step of the encoding, not a character: GB18030 has unit size 1 although
// its characters take up to four bytes. Pages are compared by address, so CodePage::Get must hand
// out the same object for a number each time.
TEST(TextCodecTest, MarksAndUnits) {
    EXPECT_EQ(TextCodec::Of(Encoding::Utf8).ByteOrderMark(), "\xEF\xBB\xBF");
    EXPECT_EQ(TextCodec::Of(Encoding::Utf16LE).ByteOrderMark(), "\xFF\xFE");
    EXPECT_EQ(TextCodec::Of(Encoding::Utf16BE).ByteOrderMark(), "\xFE\xFF");
    EXPECT_EQ(TextCodec::Of(Encoding::Gbk).ByteOrderMark(), "");
    EXPECT_EQ(TextCodec::Of(Encoding::Utf16BE).UnitSize(), 2u);
    EXPECT_EQ(TextCodec::Of(Encoding::Gb18030).UnitSize(), 1u);
    EXPECT_EQ(TextCodec::Of(Encoding::Big5).Page(), &CodePage::Get(950));
    EXPECT_EQ(TextCodec::Of(Encoding::Utf8).Page(), nullptr);
}

TEST(TextCodecTest, AValueThatIsNoEncodingIsRefusedNotReadAsUtf16) {
    // A number cast to Encoding (a UTF-32 form the table does not hold, say) has no codec:
    // reading its bytes two at a time would decode them silently as the wrong text.
    const auto unknown = static_cast<Encoding>(EncodingCount);
    EXPECT_THROW(TextCodec::Of(unknown), std::invalid_argument);
    EXPECT_THROW(TextCodec(unknown, nullptr), std::invalid_argument);
    EXPECT_THROW(EncodingName(unknown), std::invalid_argument);
    EXPECT_THROW(IsUnicode(unknown), std::invalid_argument);
    EXPECT_THROW(ByteOrderMarkOf(unknown), std::invalid_argument);
    // Nor is a codec put together from a page that does not fit the encoding's shape.
    EXPECT_THROW(TextCodec(Encoding::Utf16LE, &CodePage::Get(936)), std::invalid_argument);
    EXPECT_THROW(TextCodec(Encoding::Gbk, nullptr), std::invalid_argument);
}

TEST(TextCodecTest, EveryCodecAgreesWithItsRow) {
    for (const EncodingInfo& row : Encodings) {
        SCOPED_TRACE(Name(row.encoding));
        const TextCodec codec = TextCodec::Of(row.encoding);
        EXPECT_EQ(codec.GetEncoding(), row.encoding);
        EXPECT_EQ(codec.Shape(), row.shape);
        EXPECT_EQ(codec.UnitSize(), row.unitSize);
        EXPECT_EQ(codec.ByteOrderMark(), row.mark);
        // A codePage of 0 in the table means the row has no page, and the codec then holds a null
        // pointer.
        EXPECT_EQ(codec.Page() != nullptr, row.codePage != 0);
        if (row.shape == EncodingShape::CodePage) {
            EXPECT_EQ(codec.Page()->Number(), row.codePage);
        }
        EXPECT_EQ(IsUnicode(row.encoding), codec.Page() == nullptr);
        // The mark is the encoding's own form of U+FEFF, and it alone names the encoding.
        if (!row.mark.empty()) {
            EXPECT_EQ(codec.FromUtf16Exact(u"\uFEFF"), std::string(row.mark));
            // Text follows the mark here, so recognition must go by the beginning of the bytes and
            // not by equality with the whole.
            EXPECT_EQ(EncodingOfMark(std::string(row.mark) + "text"), row.encoding);
            EXPECT_EQ(MarkLengthOf(std::string(row.mark) + "text", row.encoding), row.mark.size());
        }
        EXPECT_EQ(MarkLengthOf("text", row.encoding), 0u);
    }
    EXPECT_EQ(EncodingOfMark("\xFF\xFE\0\0"), Encoding::Utf16LE);
    // Two of the three bytes of the UTF-8 mark are not enough to name an encoding.
    EXPECT_EQ(EncodingOfMark("\xEF\xBB"), std::nullopt);
    EXPECT_EQ(EncodingOfMark(""), std::nullopt);
}

// Unlike CharLength, CharAt counts only bytes that are there: E7 AC at the end gives length 2, not
// 3, and an odd last UTF-16 byte gives 1. A caller can advance by the length without clamping.
TEST(TextCodecTest, CharAtReadsEachShapesCharacters) {
    struct Case {
        const char* name;
        Encoding encoding;
        std::string bytes;
        std::size_t position;
        // A GBK lead before a line end takes one byte only, so the line end is still read as its
        // own character. A lone surrogate is returned as its own value, 0xD840, not as U+FFFD.
        TextChar expected;
    } cases[] = {
        {"GBK pair", Encoding::Gbk, "\xB5\xDA", 0, {2, U'第'}},
        {"GBK lead cut by a line end", Encoding::Gbk, "\xB5\n", 0, {1, U'\uFFFD'}},
        {"GBK lead cut by the end", Encoding::Gbk, "a\xB5", 1, {1, U'\uFFFD'}},
        {"GB18030 four bytes", Encoding::Gb18030, "\x95\x32\x82\x36", 0, {4, U'\U00020000'}},
        {"Big5 pair", Encoding::Big5, "\xB2\xC4", 0, {2, U'第'}},
        {"UTF-8 three bytes", Encoding::Utf8, "\xE7\xAC\xAC", 0, {3, U'第'}},
        {"UTF-8 cut by the end", Encoding::Utf8, "\xE7\xAC", 0, {2, U'\uFFFD'}},
        {"UTF-8 broken after two",
         Encoding::Utf8,
         "\xE7\xAC"
         "A",
         0,
         {2, U'\uFFFD'}},
        {"UTF-16LE unit", Encoding::Utf16LE, "\x2C\x7B", 0, {2, U'第'}},
        {"UTF-16BE pair",
         Encoding::Utf16BE,
         std::string("\xD8\x40\xDC\x00", 4),
         0,
         {4, U'\U00020000'}},
        {"UTF-16LE lone high",
         Encoding::Utf16LE,
         std::string("\x40\xD8"
                     "A\0",
                     4),
         0,
         {2, 0xD840}},
        {"UTF-16LE odd last byte", Encoding::Utf16LE, std::string("A\0B", 3), 2, {1, U'\uFFFD'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextChar got = TextCodec::Of(c.encoding).CharAt(c.bytes, c.position);
        EXPECT_EQ(got.length, c.expected.length);
        EXPECT_EQ(got.code, c.expected.code);
    }
}

TEST(EncodingTableTest, ChoiceNamesAreTheChoosableRowsAfterAuto) {
    // The exact text is compared, so adding, renaming or reordering a choosable row means updating
    // this line.
    EXPECT_EQ(EncodingChoiceList(), "auto, gbk, gb18030, big5, utf-8, utf-16le, utf-16be");
    for (std::string_view name : EncodingChoiceNames()) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(ParseEncodingChoice(name));
    }
    for (const EncodingInfo& row : Encodings) {
        const std::vector<std::string_view> names = EncodingChoiceNames();
        // Compares two truth values, so it fails both when a choosable row is missing from the
        // names and when an unchoosable one is listed. The parser is held to the same rule below.
        EXPECT_EQ(std::find(names.begin(), names.end(), row.name) != names.end(), row.choosable);
        EXPECT_EQ(ParseEncodingChoice(row.name).has_value(), row.choosable);
    }
}

}  // namespace
}  // namespace txt::platform
