// txtsplitter-cli chapters and chapter-split, run as the built program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ProgramOutcome;
using test::ReadFile;
using test::RunCli;

class CliChaptersTest : public test::TempDirTest {
protected:
    std::string MakeFolder(const std::string& name) {
        std::string path = dir / name;
        EXPECT_EQ(mkdir(path.c_str(), 0777), 0);
        return path;
    }

    const std::string text = Gbk("序\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n完");
};

TEST_F(CliChaptersTest, ListsTheHeadingsInUtf8) {
    std::string novel = dir.Write("novel.txt", text + Gbk("\r\n第3章 谁? \t"));
    for (const char* quiet : {"", "--quiet"}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args = {"chapters", novel};
        if (*quiet) {
            args.insert(args.begin() + 1, quiet);
        }
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "1\t第一章 开端\n2\t第二章 风云\n3\t第3章 谁? \t\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliChaptersTest, RefusesOrFailsWithTheDialogsTexts) {
    std::string plain = dir.Write("plain.txt", Gbk("第一章开端\r\n"));
    std::string missing = dir / "missing.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no heading", {"chapters", plain}, 1, "此小说文件不能按章节分割!\n"},
        {"missing novel",
         {"chapters", missing},
         2,
         "Cannot open file \"" + missing + "\". No such file or directory.\n"},
        {"no operand", {"chapters"}, 64, ""},
        {"two operands", {"chapters", plain, plain}, 64, ""},
        {"unknown option", {"chapters", "--size", "1", plain}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status == 64) {
            EXPECT_NE(run.err.find("Usage: txtsplitter-cli chapters NOVEL"), std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

TEST_F(CliChaptersTest, SplitsIntoTheFolderAndSaysSo) {
    std::string novel = dir.Write("novel.txt", text);
    std::string out = MakeFolder("out");
    ProgramOutcome run = RunCli({"chapter-split", novel, out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "恭喜，小说文件分割完成！\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ListFolder(out),
              (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt"}));
    EXPECT_EQ(ReadFile(out + "/2第二章 风云.txt"), Gbk("第二章 风云\r\n完"));

    std::string again = MakeFolder("again");
    run = RunCli({"chapter-split", "--quiet", novel, again});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ListFolder(again).size(), 3u);
}

TEST_F(CliChaptersTest, SplitChecksInTheDialogsOrder) {
    std::string novel = dir.Write("novel.txt", text);
    std::string plain = dir.Write("plain.txt", Gbk("序\r\n"));
    std::string out = MakeFolder("out");
    std::string noFolder = dir / "no-such-folder";
    std::string missing = dir / "missing.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no novel chosen", {"chapter-split", "", noFolder}, 1, "请先选择要分割的小说文件！\n"},
        {"no heading", {"chapter-split", plain, noFolder}, 1, "此小说文件不能按章节分割!\n"},
        {"no folder", {"chapter-split", novel, noFolder}, 1, "输出的文件夹不存在!\n"},
        {"empty folder", {"chapter-split", novel, ""}, 1, "输出的文件夹不存在!\n"},
        {"a file for a folder", {"chapter-split", novel, plain}, 1, "输出的文件夹不存在!\n"},
        {"missing novel",
         {"chapter-split", missing, out},
         2,
         "Cannot open file \"" + missing + "\". No such file or directory.\n"},
        {"one operand", {"chapter-split", novel}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status != 64) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    EXPECT_TRUE(ListFolder(out).empty());
}

TEST_F(CliChaptersTest, RefusesToWriteOverTheNovel) {
    std::string out = MakeFolder("out");
    std::string novel = out + "/1第一章 开端.txt";
    test::WriteFile(novel, text);
    ProgramOutcome run = RunCli({"chapter-split", novel, out});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "章节文件与小说文件同名，不能覆盖小说文件!\n");
    EXPECT_EQ(ReadFile(novel), text);
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{"1第一章 开端.txt"});
}

}  // namespace
}  // namespace txt
