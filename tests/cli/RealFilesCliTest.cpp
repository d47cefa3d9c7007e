// Short and sparse GBK files through every tool with the default 自动检测, as people really
// have them: the detector's reading and the tools' bytes, with no seam in between.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::Gbk;
using test::ReadFile;
using test::RunCli;

class RealFilesCliTest : public test::TempDirTest {};

// A rewritten file ends in CR LF although the text given has no line end, so comparing the exact
// bytes also tells a rewrite from a file left alone.
TEST_F(RealFilesCliTest, ShortGbkFilesAreRewrittenInGbkOrLeftAsTheyAre) {
    struct Case {
        const char* name;
        std::string before;  // GBK
        std::vector<std::string> args;
        int status;
        std::string after;  // the file's bytes afterwards
    } cases[] = {
        // Reads as Chinese in Big5 too: left as it is, never written with Big5 bytes.
        {"replace in 北京 TODO",
         Gbk("北京 TODO"),
         {"replace", "--find", "TODO", "--with", "上海"},
         1,
         Gbk("北京 TODO")},
        {"replace in 北京 TODO, GBK chosen",
         Gbk("北京 TODO"),
         {"replace", "--encoding", "gbk", "--find", "TODO", "--with", "上海"},
         0,
         Gbk("北京 上海\r\n")},
        {"add to 小说", Gbk("小说"), {"add", "--head", "头"}, 0, Gbk("头\r\n小说\r\n")},
        {"replace 路 in Hello 路",
         Gbk("Hello 路"),
         {"replace", "--find", "路", "--with", "街"},
         0,
         Gbk("Hello 街\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written afresh for each case, because the run before may have rewritten it
        // under the same name.
        const std::string file = dir.Write("f.txt", c.before);
        std::vector<std::string> args = c.args;
        args.push_back(file);
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(ReadFile(file), c.after);
    }
}

TEST_F(RealFilesCliTest, AShortGbkFileConvertsToItsOwnText) {
    // Nothing names the source's encoding, so its four bytes have to be enough for the detector.
    // The expected text gains a line end and has no byte order mark.
    const std::string source = dir.Write("小说.txt", Gbk("小说"));
    const std::string target = dir / "utf8.txt";
    const CliResult result = RunCli({"convert", "--to", "utf-8", source, target});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(target), "小说\r\n");
}

TEST_F(RealFilesCliTest, AGbkNovelWithALongAsciiStartIsReadAsGbk) {
    std::string ascii;
    // ASCII bytes are the same in GBK and UTF-8, so this start says nothing about which of them
    // the novel is in; the evidence comes only after it. Whole lines of 66 bytes are added until
    // 70 KiB is reached, which takes 1087 lines or 71742 bytes.
    while (ascii.size() < 70 * 1024) {
        ascii += "This is the licence of the text, line after line of plain ASCII.\r\n";
    }
    const std::string novel =
        dir.Write("novel.txt", ascii + Gbk("第一章 开端\r\n正文。\r\n第二章 风云\r\n正文。\r\n"));
    const CliResult result = RunCli({"chapters", novel});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1\t第一章 开端\n2\t第二章 风云\n");
    EXPECT_EQ(RunCli({"detect", novel}).out, "gbk\n");
}

TEST_F(RealFilesCliTest, ReadingToolsGoOnWithAnUnsureReadingAndSaySo) {
    // 北京 in GBK reads as Chinese in Big5 too; the rest is ASCII, evidence of neither.
    std::string text = Gbk("北京\r\n");
    // The headings are plain ASCII, so the smart rule has chapters to find while the encoding
    // stays as unsure as 北京 alone leaves it.
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += "Chapter " + std::to_string(chapter) + "\r\n";
        for (int line = 0; line < 30; ++line) {
            text += "It was a long day and the road was long too.\r\n";
        }
    }
    const std::string novel = dir.Write("b.txt", text);
    // This is the whole error text expected: it names both candidates and the one used, and the
    // exit status is still 0.
    const std::string said =
        "文件 \"" + novel + "\" 的编码无法确定（GBK、Big5），按GBK读取；可用 --encoding 指定\n";
    const std::string folder = dir / "out";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"chapters", {"chapters", "--rule", "smart", novel}},
        {"chapter-split", {"chapter-split", "--rule", "smart", novel, folder}},
        {"split", {"split", "--count", "2", novel, folder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, said);
        std::vector<std::string> chosen = c.args;
        // The option goes in straight after the command's name. For the two splits the folder
        // still holds files of earlier runs, and the second run must be silent even so.
        chosen.insert(chosen.begin() + 1, {"--encoding", "gbk"});
        EXPECT_EQ(RunCli(chosen).err, "") << "a chosen encoding is sure";
    }
}

// The smart rule's split learns whether there is a heading from its own scan: a novel without
// one is refused as the check refuses it, before any other word, and nothing is written.
TEST_F(RealFilesCliTest, ASmartSplitOfANovelWithoutHeadingsIsRefusedBeforeItsWarnings) {
    std::string text = Gbk("北京\r\n");
    // None of these lines is a heading, and 北京 keeps the encoding unsure, so a run that got past
    // the heading check would have an encoding warning to give.
    for (int line = 0; line < 90; ++line) {
        text += "It was a long day and the road was long too.\r\n";
    }
    const std::string novel = dir.Write("b.txt", text);
    const std::string folder = dir / "out";
    std::filesystem::create_directories(folder);
    const std::string refused = "此小说文件不能按章节分割!\n";
    // The options do not change the refusal. In the last case the output folder is missing as
    // well, and the lack of headings is still what gets reported.
    const struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"plain", {"chapter-split", "--rule", "smart", novel, folder}},
        {"--pad", {"chapter-split", "--rule", "smart", "--pad", novel, folder}},
        {"--skip", {"chapter-split", "--rule", "smart", "--skip", "1", novel, folder}},
        {"--by-volume", {"chapter-split", "--rule", "smart", "--by-volume", novel, folder}},
        {"a missing folder too", {"chapter-split", "--rule", "smart", novel, dir / "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // The comparison is exact, so neither the encoding warning nor a word about the folder may
        // stand beside the refusal.
        EXPECT_EQ(result.err, refused);
        EXPECT_TRUE(test::ListFolder(folder).empty());
    }
    // The counterpart: with a heading in front, the same text passes the heading check and the
    // missing folder is reported. So the last case above was refused for its headings and not for
    // its folder.
    const std::string headed = dir.Write("headed.txt", Gbk("第一章 始\r\n") + text);
    EXPECT_EQ(RunCli({"chapter-split", "--rule", "smart", headed, dir / "none"}).err,
              "输出的文件夹不存在!\n");
}

}  // namespace
}  // namespace txt
