#include "core/encodings/EncodingDetection.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/common/Errors.h"
#include "platform/text/CodePage.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::CodePage;
using platform::Encoding;

// Each text has to fit the code page it is later encoded in: 936 for this one, 950 for the
// Traditional one. It must also stay above WithFourByte, which copies it during static
// initialization, and that runs in order of definition.
const std::u16string Simplified =
    u"第一章 开端\r\n　　天色已晚，他独自走在回家的路上，心里想着明天要做的事情。"
    u"街上的行人越来越少，只有几盏路灯还亮着。\r\n";
const std::u16string Traditional =
    u"第一章 開端\r\n　　天色已晚，他獨自走在回家的路上，心裡想著明天要做的事情。"
    u"街上的行人越來越少，只有幾盞路燈還亮著。\r\n";
// U+00A0 and U+2027 have four bytes in GB18030 and none in GBK.
const std::u16string WithFourByte = u"　　他说：\u2027你好\u00A0朋友。" + Simplified;

// The result is dereferenced without a check, so the text must be one that the code page holds
// exactly. A new case with a character outside the page would fail here and not in an expectation.
std::string In(int codePage, const std::u16string& text) {
    return *CodePage::Get(codePage).FromUtf16Exact(text);
}

// Goes from UTF-16 to UTF-8 by way of code page 936, so it takes just the texts that GBK can hold.
// Text with U+00A0 cannot pass through here.
std::string Utf8(const std::u16string& text) {
    return CodePage::Get(936).ToUtf8(In(936, text));
}

// Writes each unit as two bytes and adds no mark: 正 (U+6B63) gives 63 6B in little-endian and 6B
// 63 in big-endian. Surrogates are not paired or checked, which is how the tests below get a lone
// one.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        // The braces make a string of exactly two bytes, so the zero high byte of an ASCII unit is
        // kept.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(EncodingDetectionTest, TellsEachEncoding) {
    const std::string gbk = In(936, Simplified);
    const std::string utf8 = Utf8(Simplified);
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
        std::size_t markLength;
    } cases[] = {
        {"empty", "", Encoding::Ascii, 0},
        {"ASCII", "Chapter 1\r\nIt was late.", Encoding::Ascii, 0},
        {"UTF-8 mark names the file", "\xEF\xBB\xBF" + gbk, Encoding::Utf8, 3},
        {"UTF-16LE mark",
         "\xFF\xFE"
         "a",
         Encoding::Utf16LE, 2},
        {"UTF-32LE mark reads as UTF-16LE", std::string("\xFF\xFE\0\0", 4), Encoding::Utf16LE, 2},
        {"UTF-16BE mark", "\xFE\xFF", Encoding::Utf16BE, 2},
        {"half a UTF-8 mark is no mark", "\xEF\xBB", Encoding::Gbk, 0},
        {"GBK", gbk, Encoding::Gbk, 0},
        {"GBK cut after a lead byte", gbk.substr(0, 9), Encoding::Gbk, 0},
        {"GBK of one character", In(936, u"的"), Encoding::Gbk, 0},
        {"GB18030 with four-byte characters", In(54936, WithFourByte), Encoding::Gb18030, 0},
        {"GB18030 without them is GBK", In(54936, Simplified), Encoding::Gbk, 0},
        {"Big5", In(950, Traditional), Encoding::Big5, 0},
        {"UTF-8", utf8, Encoding::Utf8, 0},
        {"UTF-8 cut inside a character", utf8.substr(0, 5), Encoding::Utf8, 0},
        {"UTF-8 and one bad byte is UTF-8", utf8 + "\xB5", Encoding::Utf8, 0},
        {"UTF-8 and as many bad bytes is not UTF-8", utf8 + std::string(60, '\xB5'), Encoding::Gbk,
         0},
        {"UTF-16LE", Utf16(Simplified, false), Encoding::Utf16LE, 0},
        {"UTF-16BE", Utf16(Simplified, true), Encoding::Utf16BE, 0},
        {"UTF-16LE of an odd length is no UTF-16", Utf16(Traditional, false).substr(0, 41),
         Encoding::Gbk, 0},
        {"UTF-16LE of ASCII", Utf16(u"Chapter 1\r\n", false), Encoding::Utf16LE, 0},
        {"UTF-16BE of ASCII", Utf16(u"Chapter 1\r\n", true), Encoding::Utf16BE, 0},
        {"NUL bytes only are no UTF-16", std::string(65536, '\0'), Encoding::Ascii, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detection found = DetectEncoding(c.bytes);
        EXPECT_EQ(platform::EncodingName(found.encoding), platform::EncodingName(c.encoding));
        EXPECT_EQ(found.markLength, c.markLength);
        EXPECT_GE(found.confidence, 0.5);
        EXPECT_LE(found.confidence, 1.0);
    }
}

// A long text is told by all the bytes detection reads, however plainly its first pages
// read as GBK.
TEST(EncodingDetectionTest, LongTextsAreToldByAllTheirBytes) {
    std::u16string pages;
    while (pages.size() < 24 * 1024) {
        pages += Simplified;
    }
    const std::string gbk = In(936, pages);
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        {"GBK", gbk + gbk, Encoding::Gbk},
        {"GB18030 whose first four-byte character comes late", In(54936, pages + WithFourByte),
         Encoding::Gb18030},
        {"UTF-16LE of a long text", Utf16(pages, false), Encoding::Utf16LE},
        {"UTF-8 with a GBK page", gbk.substr(0, 6000) + Utf8(pages), Encoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 40u * 1024);
        Detection found = DetectEncoding(c.bytes.substr(0, DetectionPrefixSize));
        EXPECT_EQ(platform::EncodingName(found.encoding), platform::EncodingName(c.encoding));
        EXPECT_TRUE(found.sure);
    }
}

// Short texts as novels hold them: headings with digits, tabs, control bytes and line
// ends, in each code page, and UTF-16 without a mark that is mostly ASCII or mostly CJK.
TEST(EncodingDetectionTest, AnEmptyMappingIsAscii) {
    // The text of an empty file's mapping has no bytes and no address.
    const Detection empty = DetectEncoding(std::string_view{});
    EXPECT_EQ(empty.encoding, Encoding::Ascii);
    EXPECT_TRUE(empty.sure);
}

// Short texts as novels hold them: headings with digits, tabs, control bytes and line
// ends, in each code page, and UTF-16 without a mark that is mostly ASCII or mostly CJK.
TEST(EncodingDetectionTest, TellsShortTexts) {
    const std::u16string heading = u"第1章 a\tb\bc\x7F\r\n正文";
    const std::u16string dialogue = u"第12章 重逢\r\n\t“你来了？”她问。\x1B\r\n";
    const std::u16string traditional = u"第3章 歸來\r\n\t「你來了？」她問。\b\r\n";
    const std::u16string fourByte = u"第7章\u00A0序\t\x7F\r\n";
    // 上 is U+4E0A: an LF byte in the low half of a unit is part of a character.
    const std::u16string up = u"第一章 上山\r\n上去了";
    std::u16string longCjk, longAscii;
    for (int i = 0; i < 40; ++i) {
        // Eleven units a turn, so 880 bytes of UTF-16 after forty, each turn with 上 and its LF
        // byte as well as a real line end.
        longCjk += u"他说：“上山吧。”\r\n";
        longAscii += u"Chapter 12\tThe end.\r\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
    } cases[] = {
        {"GBK heading with control bytes", In(936, heading), Encoding::Gbk},
        {"GBK dialogue with an escape", In(936, dialogue), Encoding::Gbk},
        {"GBK CR LF alone after a character", In(936, u"章\r\n"), Encoding::Gbk},
        {"GBK of an even dozen bytes", In(936, u"第1章\t正文\r\n\b"), Encoding::Gbk},
        {"Big5 heading with control bytes", In(950, traditional), Encoding::Big5},
        {"Big5 heading", In(950, u"第3章 歸來\r\n"), Encoding::Big5},
        {"GB18030 heading with control bytes", In(54936, fourByte), Encoding::Gb18030},
        {"GB18030 text without four bytes", In(54936, heading), Encoding::Gbk},
        {"ASCII with control bytes", "Chapter 1\ta\bb\x7F\x1B\r\n", Encoding::Ascii},
        {"UTF-8 heading with control bytes", Utf8(heading), Encoding::Utf8},
        {"UTF-8 of one character", "\xE7\xAC\xAC", Encoding::Utf8},
        {"UTF-16LE heading", Utf16(heading, false), Encoding::Utf16LE},
        {"UTF-16BE heading", Utf16(heading, true), Encoding::Utf16BE},
        {"UTF-16LE with LF in a character", Utf16(up, false), Encoding::Utf16LE},
        {"UTF-16BE with LF in a character", Utf16(up, true), Encoding::Utf16BE},
        {"UTF-16LE of two CJK characters", Utf16(u"正文", false), Encoding::Utf16LE},
        {"UTF-16BE of two CJK characters", Utf16(u"正文", true), Encoding::Utf16BE},
        {"UTF-16LE mostly CJK", Utf16(longCjk, false), Encoding::Utf16LE},
        {"UTF-16BE mostly CJK", Utf16(longCjk, true), Encoding::Utf16BE},
        {"UTF-16LE mostly ASCII", Utf16(longAscii + heading, false), Encoding::Utf16LE},
        {"UTF-16BE mostly ASCII", Utf16(longAscii + heading, true), Encoding::Utf16BE},
        {"UTF-16BE of an odd length", Utf16(dialogue, true) + "\n", Encoding::Gbk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::EncodingName(DetectEncoding(c.bytes).encoding),
                  platform::EncodingName(c.encoding));
    }
    // Texts that cannot be the UTF-16 they otherwise look like: a code page's CR LF bytes,
    // whichever byte they start at, and a surrogate without its other half.
    const struct {
        const char* name;
        std::string bytes;
        // The one answer that is ruled out; what is detected instead is left open. Both code page
        // texts have an even length, so an odd length cannot be what rules UTF-16 out: "正文\r\n第二章"
        // is 12 bytes with its CR at offset 4, and the other is 14 with its CR at offset 5, the
        // trailing space making it even.
        Encoding never;
    } impossible[] = {
        {"CR LF bytes at an even place, LE", In(936, u"正文\r\n第二章"), Encoding::Utf16LE},
        {"CR LF bytes at an even place, BE", In(936, u"正文\r\n第二章"), Encoding::Utf16BE},
        {"CR LF bytes at an odd place, LE", In(936, u"a正文\r\n第二章 "), Encoding::Utf16LE},
        {"CR LF bytes at an odd place, BE", In(936, u"a正文\r\n第二章 "), Encoding::Utf16BE},
        {"a lone low surrogate", Utf16(u"第1章\xDC00正文", false), Encoding::Utf16LE},
        {"a lone high surrogate", Utf16(u"第1章\xD800正文", true), Encoding::Utf16BE},
    };
    for (const auto& c : impossible) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(DetectEncoding(c.bytes).encoding, c.never);
    }
}

// Short and sparse texts: a reading other than GBK needs text that is plausible in it, not
// bytes that merely decode; and where two readings are each plausible, the answer says so.
TEST(EncodingDetectionTest, ThinEvidenceGoesGbksWay) {
    // A UTF-8 novel with a line pasted from a GBK one, or a byte broken in it.
    std::string novel;
    for (int i = 0; i < 20; ++i) {
        novel += Utf8(Simplified);
    }
    const std::string advert = In(936, u"本书由小说网整理，更多精彩小说请访问 www.example.com\r\n");
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
        bool sure;
        std::vector<Encoding> others;
    } cases[] = {
        // GBK phrases that are valid UTF-8 of Latin, Greek, Cyrillic letters and marks.
        {"目录 in GBK", In(936, u"目录"), Encoding::Gbk, true, {}},
        {"图片 in GBK", In(936, u"图片"), Encoding::Gbk, true, {}},
        {"停止 in GBK", In(936, u"停止"), Encoding::Gbk, true, {}},
        {"小说 in GBK", In(936, u"小说"), Encoding::Gbk, true, {}},
        // 小写 is a word of two Cyrillic letters in UTF-8: GBK's, but not for sure.
        {"小写 in GBK", In(936, u"小写"), Encoding::Gbk, false, {Encoding::Utf8}},
        {"Hello 路 in GBK: a middle dot in UTF-8", In(936, u"Hello 路"), Encoding::Gbk, true, {}},
        // GBK phrases that read as common characters in Big5 too.
        {"北京 in GBK", In(936, u"北京"), Encoding::Gbk, false, {Encoding::Big5}},
        {"市场 in GBK", In(936, u"市场"), Encoding::Gbk, false, {Encoding::Big5}},
        {"商店 in GBK", In(936, u"商店"), Encoding::Gbk, false, {Encoding::Big5}},
        {"北京 TODO in GBK", In(936, u"北京 TODO"), Encoding::Gbk, false, {Encoding::Big5}},
        {"GBK in markup",
         In(936, u"<html><body><p>第一章 开端</p>\n<a href=\"next.html\">下一页</a>"),
         Encoding::Gbk,
         true,
         {}},
        // What the other encodings need to win: text of their own.
        {"UTF-8 heading", Utf8(u"第一章"), Encoding::Utf8, true, {}},
        {"UTF-8 of one character", Utf8(u"中"), Encoding::Utf8, true, {}},
        {"UTF-8 Cyrillic words", "Привет, мир", Encoding::Utf8, true, {}},
        {"UTF-8 Latin word", "café", Encoding::Utf8, true, {}},
        {"Big5 heading", In(950, u"第3章 歸來"), Encoding::Big5, true, {}},
        {"Big5 sentence", In(950, u"他獨自走在回家的路上"), Encoding::Big5, true, {}},
        // Mixed files are the encoding of their body.
        {"UTF-8 with a GBK line", advert + novel, Encoding::Utf8, true, {}},
        {"UTF-8 with a GBK line inside", novel + advert + novel, Encoding::Utf8, true, {}},
        {"UTF-8 with a broken byte",
         novel.substr(0, 101) + novel.substr(102),
         Encoding::Utf8,
         true,
         {}},
        {"GBK with a UTF-8 line",
         In(936, Simplified + Simplified) + Utf8(u"第二章\r\n"),
         Encoding::Gbk,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Detection found = DetectEncoding(c.bytes);
        EXPECT_EQ(platform::EncodingName(found.encoding), platform::EncodingName(c.encoding));
        EXPECT_EQ(found.sure, c.sure);
        EXPECT_EQ(found.others, c.others);
    }
}

TEST(EncodingDetectionTest, HowSure) {
    EXPECT_EQ(DetectEncoding("\xFE\xFF").confidence, 1.0);
    EXPECT_EQ(DetectEncoding("plain").confidence, 1.0);
    // A paragraph leaves no doubt; one character might have been another encoding's.
    EXPECT_GT(DetectEncoding(In(936, Simplified)).confidence, 0.99);
    EXPECT_GT(DetectEncoding(In(950, Traditional)).confidence, 0.99);
    EXPECT_GT(DetectEncoding(Utf8(Simplified)).confidence, 0.99);
    // Only a mark and ASCII are sure: UTF-8 without a mark, however long, is not.
    for (std::size_t characters : {1, 30, 1000}) {
        // The bound is tried at 3, 90 and 3000 bytes: confidence may come close to 1.0 as the text
        // grows but must not be rounded up to it.
        SCOPED_TRACE(characters);
        std::string text;
        for (std::size_t i = 0; i < characters; ++i) {
            text += "\xE7\xAC\xAC";  // 第
        }
        EXPECT_LT(DetectEncoding(text).confidence, 1.0);
    }
    EXPECT_LT(DetectEncoding(In(936, u"的")).confidence,
              DetectEncoding(In(936, Simplified)).confidence);
}

TEST(EncodingDetectionTest, ReadsOnlyTheFirstBytesOfAFile) {
    test::TempDir dir;
    // Text for the whole prefix, GBK after it: the answer comes from the prefix alone.
    std::string bytes = Utf8(Simplified);
    while (bytes.size() < DetectionPrefixSize) {
        bytes += bytes;
    }
    bytes.resize(DetectionPrefixSize - 1);  // inside a character of the prefix's last line
    bytes += std::string(DetectionPrefixSize, 'a') + In(936, Simplified);
    std::string path = dir.Write("long.txt", bytes);
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Utf8);
    // ASCII tells nothing: detection reads on past it, but not beyond DetectionReadOnSize.
    bytes = std::string(DetectionPrefixSize, 'a');
    bytes[DetectionPrefixSize - 1] = '\xB5';  // a lead byte cut by the end of the prefix
    test::WriteFile(path, bytes + In(936, Simplified));
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Gbk);
    bytes = std::string(DetectionReadOnSize, 'a');
    test::WriteFile(path, bytes + Utf8(Simplified));
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Ascii);
    bytes.resize(DetectionReadOnSize - DetectionPrefixSize);
    test::WriteFile(path, bytes + Utf8(Simplified));
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Utf8);

    EXPECT_EQ(DetectFileEncodingOf(FsPath(dir.Write("big5.txt", In(950, Traditional)))).encoding,
              Encoding::Big5);
    // Even first bytes of an odd-length file: UTF-16 of itself, but for the last byte.
    std::string utf16(DetectionPrefixSize, '\0');
    for (std::size_t i = 0; i < utf16.size(); i += 2) {
        utf16[i] = 'a';
    }
    EXPECT_EQ(DetectFileEncodingOf(FsPath(dir.Write("even.txt", utf16))).encoding,
              Encoding::Utf16LE);
    EXPECT_NE(DetectFileEncodingOf(FsPath(dir.Write("odd.txt", utf16 + "a"))).encoding,
              Encoding::Utf16LE);
    EXPECT_THROW(DetectFileEncodingOf(FsPath(dir / "missing.txt")), TxtError);
    EXPECT_THROW(DetectFileEncodingOf(FsPath(dir.Path())), TxtError);
}

}  // namespace
}  // namespace txt
