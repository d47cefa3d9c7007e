#include "core/EncodingDetection.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::CodePage;
using platform::Encoding;

const std::u16string Simplified =
    u"第一章 开端\r\n　　天色已晚，他独自走在回家的路上，心里想着明天要做的事情。"
    u"街上的行人越来越少，只有几盏路灯还亮着。\r\n";
const std::u16string Traditional =
    u"第一章 開端\r\n　　天色已晚，他獨自走在回家的路上，心裡想著明天要做的事情。"
    u"街上的行人越來越少，只有幾盞路燈還亮著。\r\n";
// U+00A0 and U+2027 have four bytes in GB18030 and none in GBK.
const std::u16string WithFourByte = u"　　他说：\u2027你好\u00A0朋友。" + Simplified;

std::string In(int codePage, const std::u16string& text) {
    return *CodePage::Get(codePage).FromUtf16Exact(text);
}

std::string Utf8(const std::u16string& text) {
    return CodePage::Get(936).ToUtf8(In(936, text));
}

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t unit : text) {
        char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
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
        {"UTF-8 and one bad byte is not UTF-8", utf8 + "\xB5", Encoding::Gbk, 0},
        {"UTF-16LE", Utf16(Simplified, false), Encoding::Utf16LE, 0},
        {"UTF-16BE", Utf16(Simplified, true), Encoding::Utf16BE, 0},
        {"UTF-16LE cut to an odd length", Utf16(Traditional, false).substr(0, 41),
         Encoding::Utf16LE, 0},
        {"UTF-16LE of ASCII", Utf16(u"Chapter 1\r\n", false), Encoding::Utf16LE, 0},
        {"UTF-16BE of ASCII", Utf16(u"Chapter 1\r\n", true), Encoding::Utf16BE, 0},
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

TEST(EncodingDetectionTest, HowSure) {
    EXPECT_EQ(DetectEncoding("\xFE\xFF").confidence, 1.0);
    EXPECT_EQ(DetectEncoding("plain").confidence, 1.0);
    // A paragraph leaves no doubt; one character might have been another encoding's.
    EXPECT_GT(DetectEncoding(In(936, Simplified)).confidence, 0.99);
    EXPECT_GT(DetectEncoding(In(950, Traditional)).confidence, 0.99);
    EXPECT_GT(DetectEncoding(Utf8(Simplified)).confidence, 0.99);
    // Only a mark and ASCII are sure: UTF-8 without a mark, however long, is not.
    for (std::size_t characters : {1, 30, 1000}) {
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
    // ASCII for the whole prefix, GBK after it: the answer comes from the prefix alone.
    std::string bytes(DetectionPrefixSize, 'a');
    bytes += In(936, Simplified);
    std::string path = dir.Write("long.txt", bytes);
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Ascii);
    bytes[DetectionPrefixSize - 1] = '\xB5';  // a lead byte cut by the end of the prefix
    test::WriteFile(path, bytes);
    EXPECT_EQ(DetectFileEncodingOf(FsPath(path)).encoding, Encoding::Gbk);

    EXPECT_EQ(DetectFileEncodingOf(FsPath(dir.Write("big5.txt", In(950, Traditional)))).encoding,
              Encoding::Big5);
    EXPECT_THROW(DetectFileEncodingOf(FsPath(dir / "missing.txt")), TxtError);
    EXPECT_THROW(DetectFileEncodingOf(FsPath(dir.Path())), TxtError);
}

}  // namespace
}  // namespace txt
