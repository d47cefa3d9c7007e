// txtsplitter-cli chinese and convert --chinese: the files converted in their encodings,
// a file whose encoding cannot hold the result named and left alone, the usage errors,
// and the conversion's new targets.

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/text/TextCodec.h"
#include "tests/cli/RunCli.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::CliResult;
using test::ReadFile;
using test::RunCli;

std::string In(Encoding encoding, std::string_view utf8) {
    std::optional<std::string> bytes = platform::TextCodec::Of(encoding).FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << utf8;
    return bytes.value_or("");
}

class ChineseCliTest : public test::TempDirTest {};

TEST_F(ChineseCliTest, ConvertsEachFileInItsEncodingAndNamesOneThatCannotHoldTheResult) {
    const std::string gbk = dir.Write("gbk.txt", In(Encoding::Gbk, "头发\r\n软件"));
    const std::string utf8 = dir.Write("utf8.txt", "\xEF\xBB\xBF头发\n软件\n");
    const std::string big5 = dir.Write("big5.txt", In(Encoding::Big5, "頭髮與軟體\r\n"));
    CliResult run = RunCli({"chinese", "--config", "s2twp", gbk, utf8});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("简繁转换成功！\n", run.out);
    EXPECT_EQ(In(Encoding::Gbk, "頭髮\r\n軟體\r\n"), ReadFile(gbk));
    EXPECT_EQ("\xEF\xBB\xBF頭髮\r\n軟體\r\n", ReadFile(utf8));

    // Back to Simplified: Big5 has no place for it, the file after it goes on.
    const std::string big5Before = ReadFile(big5);
    run = RunCli({"chinese", "--config", "tw2sp", "--encoding", "big5", big5});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.out);
    EXPECT_EQ("文件 \"" + big5 + "\" 的编码(Big5)不能表示转换后的字符，未作修改\n", run.err);
    EXPECT_EQ(big5Before, ReadFile(big5));
    run = RunCli({"chinese", "--config", "tw2sp", big5, gbk});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(big5Before, ReadFile(big5));
    EXPECT_EQ(In(Encoding::Gbk, "头发\r\n软件\r\n"), ReadFile(gbk));
}

TEST_F(ChineseCliTest, WrongUsageAndNoFiles) {
    const std::string file = dir.Write("a.txt", "头发\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // how standard error starts
    } cases[] = {
        {{"chinese", file}, 64, "txtsplitter-cli chinese: missing --config"},
        {{"chinese", "--config", "s2x", file},
         64,
         "txtsplitter-cli chinese: unknown configuration s2x (s2t, t2s, s2tw, tw2s, s2twp, tw2sp, "
         "s2hk, hk2s, t2tw, tw2t, t2hk, hk2t)"},
        {{"chinese", "--config", "s2t"}, 1, "请先添加文件！\n"},
        {{"convert", "--chinese", "zh", file, dir / "b.txt"},
         64,
         "txtsplitter-cli convert: unknown configuration zh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const CliResult run = RunCli(c.args);
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(0u, run.err.rfind(c.err, 0)) << run.err;
        EXPECT_EQ("", run.out);
    }
    EXPECT_EQ("头发\r\n", ReadFile(file));
    EXPECT_EQ(-1, access((dir / "b.txt").c_str(), F_OK));
}

TEST_F(ChineseCliTest, ConvertWritesOpenccsTextInTheTargetChosen) {
    const std::string source = dir.Write("novel.txt", In(Encoding::Gbk, "头发干燥\r\n鼠标\r\n"));
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--chinese", "s2t", "--to", "utf-8", "--eol", "lf"}, "頭髮乾燥\n鼠標\n"},
        {{"--chinese", "s2twp", "--to", "big5"}, In(Encoding::Big5, "頭髮乾燥\r\n滑鼠\r\n")},
        {{"--chinese", "s2t", "--to", "utf-16be", "--eol", "lf"},
         std::string("\xFE\xFF") + In(Encoding::Utf16BE, "頭髮乾燥\n鼠標\n")},
        {{"--to", "utf-16be"},
         std::string("\xFE\xFF") + In(Encoding::Utf16BE, "头发干燥\r\n鼠标\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(source);
        args.push_back(dir / "target.txt");
        const CliResult run = RunCli(args);
        EXPECT_EQ(0, run.status) << run.err;
        EXPECT_EQ("转换成功!\n", run.out);
        EXPECT_EQ(c.expected, ReadFile(dir / "target.txt"));
    }
    // Simplified text to Big5 as it is: the "?" counted and the conversion suggested.
    const CliResult plain = RunCli({"convert", "--to", "big5", source, dir / "plain.txt"});
    EXPECT_EQ(0, plain.status) << plain.err;
    EXPECT_EQ(
        "转换成功!有 3 个字符在Big5中没有，已写成“?”。\n"
        "原文是简体字，Big5中没有的多为简体字：可加 --chinese s2tw 后再转换。\n",
        plain.out);
}

}  // namespace
// A novel converted first is listed and split by its converted text: the headings, and so
// the chapter files' names (and a book's contents, made from the same list), are in the
// other script.
TEST_F(ChineseCliTest, HeadingsAndChapterNamesFollowTheConvertedText) {
    const std::string novel = dir.Write(
        "novel.txt", "第一章 头发\r\n　　他说软件。\r\n第二章 后来\r\n　　她说头发。\r\n");
    const std::string converted = dir / "converted.txt";
    CliResult run = RunCli(
        {"convert", "--chinese", "s2t", "--to", "utf-8", "--encoding", "utf-8", novel, converted});
    ASSERT_EQ(0, run.status) << run.err;
    run = RunCli({"chapters", converted});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("1\t第一章 頭髮\n2\t第二章 後來\n", run.out);
    const std::string folder = dir.MakeFolder("chapters");
    run = RunCli({"chapter-split", converted, folder});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ((std::vector<std::string>{"0第一章 頭髮.txt", "1第二章 後來.txt"}),
              test::ListFolder(folder));
}

}  // namespace txt
