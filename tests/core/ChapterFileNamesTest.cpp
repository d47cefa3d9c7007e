// The names chapter files get from headings in the encodings other than GBK: a heading GBK
// can hold is named as its GBK copy would be, any other is cleaned as UTF-8. The names are
// those the chapter tool has always given; a change here renames users' files.

#include <gtest/gtest.h>

#include <string>

#include "core/chapters/UChapterCut.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using platform::Encoding;
using enum platform::Encoding;

// `text` (UTF-8) in `encoding`, followed by `raw` bytes as they are.
std::string HeadingIn(Encoding encoding, const std::string& text, const std::string& raw) {
    std::optional<std::string> bytes = platform::TextCodec::Of(encoding).FromUtf8Exact(text);
    EXPECT_TRUE(bytes) << text;
    return bytes.value_or("") + raw;
}

TEST(ChapterFileNameInTest, HeadingsOfEveryEncodingKeepTheirNames) {
    struct Case {
        Encoding encoding;
        const char* text;
        std::string raw;  ///< bytes after the text that need not decode
        const char* path;
    } cases[] = {
        {Utf8, "第一章 开端", "", "o/7第一章 开端.txt"},
        {Utf8, "第1章 a/b:c*?\"<>|\\d", "", "o/7第1章 abcd.txt"},
        {Utf8, " 第二章\x09标题\x1B[1m ", "", "o/7第二章标题[1m.txt"},
        {Utf8, "第三章 😀笑", "", "o/7第三章 😀笑.txt"},
        {Utf8, "第四章 한글", "", "o/7第四章 한글.txt"},
        {Utf8, "第五章 间", "", "o/7第五章 间.txt"},
        {Utf8, "第六章 \x7F 尾 ", "", "o/7第六章  尾.txt"},
        {Utf8, "第七章 ①Ⅻ€·", "", "o/7第七章 ①Ⅻ€·.txt"},
        {Utf8, "第八章\x09한\x01", "", "o/7第八章\x09한.txt"},
        {Utf8, "第九章 ｆｕｌｌ　全角　", "", "o/7第九章 ｆｕｌｌ　全角　.txt"},
        {Utf8, "第十章 ／斜＼", "", "o/7第十章 ／斜＼.txt"},
        {Utf8, "第十一章 䶮𠀀", "", "o/7第十一章 䶮𠀀.txt"},
        {Utf16LE, "第一章 开端", "", "o/7第一章 开端.txt"},
        {Utf16LE, "第1章 a/b:c*?\"<>|\\d", "", "o/7第1章 abcd.txt"},
        {Utf16LE, " 第二章\x09标题\x1B[1m ", "", "o/7第二章标题[1m.txt"},
        {Utf16LE, "第三章 😀笑", "", "o/7第三章 😀笑.txt"},
        {Utf16LE, "第四章 한글", "", "o/7第四章 한글.txt"},
        {Utf16LE, "第五章 间", "", "o/7第五章 间.txt"},
        {Utf16LE, "第六章 \x7F 尾 ", "", "o/7第六章  尾.txt"},
        {Utf16LE, "第七章 ①Ⅻ€·", "", "o/7第七章 ①Ⅻ€·.txt"},
        {Utf16LE, "第八章\x09한\x01", "", "o/7第八章\x09한.txt"},
        {Utf16LE, "第九章 ｆｕｌｌ　全角　", "", "o/7第九章 ｆｕｌｌ　全角　.txt"},
        {Utf16LE, "第十章 ／斜＼", "", "o/7第十章 ／斜＼.txt"},
        {Utf16LE, "第十一章 䶮𠀀", "", "o/7第十一章 䶮𠀀.txt"},
        {Utf16BE, "第一章 开端", "", "o/7第一章 开端.txt"},
        {Utf16BE, "第1章 a/b:c*?\"<>|\\d", "", "o/7第1章 abcd.txt"},
        {Utf16BE, " 第二章\x09标题\x1B[1m ", "", "o/7第二章标题[1m.txt"},
        {Utf16BE, "第三章 😀笑", "", "o/7第三章 😀笑.txt"},
        {Utf16BE, "第四章 한글", "", "o/7第四章 한글.txt"},
        {Utf16BE, "第五章 间", "", "o/7第五章 间.txt"},
        {Utf16BE, "第六章 \x7F 尾 ", "", "o/7第六章  尾.txt"},
        {Utf16BE, "第七章 ①Ⅻ€·", "", "o/7第七章 ①Ⅻ€·.txt"},
        {Utf16BE, "第八章\x09한\x01", "", "o/7第八章\x09한.txt"},
        {Utf16BE, "第九章 ｆｕｌｌ　全角　", "", "o/7第九章 ｆｕｌｌ　全角　.txt"},
        {Utf16BE, "第十章 ／斜＼", "", "o/7第十章 ／斜＼.txt"},
        {Utf16BE, "第十一章 䶮𠀀", "", "o/7第十一章 䶮𠀀.txt"},
        {Gb18030, "第一章 开端", "", "o/7第一章 开端.txt"},
        {Gb18030, "第1章 a/b:c*?\"<>|\\d", "", "o/7第1章 abcd.txt"},
        {Gb18030, " 第二章\x09标题\x1B[1m ", "", "o/7第二章标题[1m.txt"},
        {Gb18030, "第三章 😀笑", "", "o/7第三章 😀笑.txt"},
        {Gb18030, "第四章 한글", "", "o/7第四章 한글.txt"},
        {Gb18030, "第五章 间", "", "o/7第五章 间.txt"},
        {Gb18030, "第六章 \x7F 尾 ", "", "o/7第六章  尾.txt"},
        {Gb18030, "第七章 ①Ⅻ€·", "", "o/7第七章 ①Ⅻ€·.txt"},
        {Gb18030, "第八章\x09한\x01", "", "o/7第八章\x09한.txt"},
        {Gb18030, "第九章 ｆｕｌｌ　全角　", "", "o/7第九章 ｆｕｌｌ　全角　.txt"},
        {Gb18030, "第十章 ／斜＼", "", "o/7第十章 ／斜＼.txt"},
        {Gb18030, "第十一章 䶮𠀀", "", "o/7第十一章 䶮𠀀.txt"},
        {Big5, "第1章 a/b:c*?\"<>|\\d", "", "o/7第1章 abcd.txt"},
        {Big5, "第六章 \x7F 尾 ", "", "o/7第六章  尾.txt"},
        {Big5, "第九章 ｆｕｌｌ　全角　", "", "o/7第九章 ｆｕｌｌ　全角　.txt"},
        {Big5, "第十章 ／斜＼", "", "o/7第十章 ／斜＼.txt"},
        // Bytes that decode to no character.
        {Utf8, "第二章 ", "\xE4\xB8", "o/7第二章 \xEF\xBF\xBD.txt"},
        {Utf8, "第二章 a", std::string("\0b", 2), "o/7第二章 ab.txt"},
        {Utf8, "第二章 a", std::string("\0b\xED\x95\x9C", 5), "o/7第二章 ab한.txt"},
        {Utf16LE, "第二章 x", "\x41", "o/7第二章 x\xEF\xBF\xBD.txt"},
        {Utf16LE, "第二章 x", std::string("\x00\xD8", 2), "o/7第二章 x\xEF\xBF\xBD.txt"},
        {Gb18030, "第二章 x", "\x81\x30",
         "o/7第二章 x\xEF\xBF\xBD"
         "0.txt"},
        {Big5, "第二章 x", "\xA4", "o/7第二章 x\xEF\xBF\xBD.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingLabel(c.encoding)) + " " + c.text);
        EXPECT_EQ(
            TChapterCut::MakeChapterFileNameIn(
                FsPath("o"), 7, CodePageText(HeadingIn(c.encoding, c.text, c.raw)), c.encoding),
            c.path);
    }
}

TEST(ChapterFileNameInTest, PaddedNumbersLongNamesAndThePreface) {
    std::string korean = "第三章 ";
    std::string gbk = "第三章 ";
    for (int i = 0; i < 100; ++i) {
        korean += "한";
        gbk += "开";
    }
    // "012" + 10 bytes + 80 characters of 3 bytes + ".txt" = 257: one character goes.
    auto expected = [](const char* character) {
        std::string name = "o/012第三章 ";
        for (int i = 0; i < 79; ++i) {
            name += character;
        }
        return name + ".txt";
    };
    EXPECT_EQ(TChapterCut::MakeChapterFileNameIn(FsPath("o"), 12, CodePageText(korean), Utf8, 3),
              expected("한"));
    EXPECT_EQ(TChapterCut::MakeChapterFileNameIn(FsPath("o"), 12, CodePageText(gbk), Utf8, 3),
              expected("开"));
    EXPECT_EQ(TChapterCut::MakeChapterFileNameIn(FsPath("o"), 0, PrefaceHeading, Utf16LE, 2),
              "o/00前言.txt");
}

}  // namespace
}  // namespace txt
