// What the command line does with files that are not what they seem: a pipe that nobody
// writes given as a file to read, a pipe or a symbolic link planted in the output folder
// under the name of a part or a chapter. Nothing waits for ever, and nothing is written
// anywhere but the output folder.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt::test {
namespace {

class HostileFilesCliTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directory(out);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    }

    const std::string novel = dir.Write("novel.txt", Gbk("序\r\n第一章 开端\r\n正文\r\n"));
    const std::string out = dir / "out";
    const std::string pipe = dir / "pipe.txt";
};

TEST_F(HostileFilesCliTest, APipeNobodyWritesIsRefusedAsNoRegularFile) {
    const std::string refused = "Cannot open file \"" + pipe + "\". Not a regular file.\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"chapters", {"chapters", pipe}},
        {"chapter split", {"chapter-split", pipe, out}},
        {"merge", {"merge", "--output", dir / "merged.txt", novel, pipe}},
        {"size", {"size", novel, pipe}},
        {"encoding", {"encoding", pipe}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The merge's new target keeps the file before the pipe, and says so.
        EXPECT_EQ(result.err, std::string(c.name) == "merge"
                                  ? "Cannot open file \"" + pipe +
                                        "\". Not a regular file\n目标文件中保存了出错之前的文件.\n"
                                  : refused);
        EXPECT_TRUE(ListFolder(out).empty());
    }
}

TEST_F(HostileFilesCliTest, APipeNamedLikeAChapterIsRefusedWithoutWaiting) {
    const std::string chapter = out + "/1第一章 开端.txt";
    ASSERT_EQ(mkfifo(chapter.c_str(), 0666), 0);
    CliResult result = RunCli({"chapter-split", novel, out});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "Cannot create file \"" + chapter + "\". Not a regular file.\n");
    struct stat info {};
    ASSERT_EQ(lstat(chapter.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(HostileFilesCliTest, APipeNamedLikeAPartStopsTheSplitWithoutWaiting) {
    const std::string part = out + "/novel02.txt";
    ASSERT_EQ(mkfifo(part.c_str(), 0666), 0);
    CliResult result = RunCli({"split", "--count", "2", novel, out});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "分割文件失败!\n");
    // The part before it is written whole.
    const std::string first = ReadFile(out + "/novel01.txt");
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(ReadFile(novel).starts_with(first));
    struct stat info {};
    ASSERT_EQ(lstat(part.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(HostileFilesCliTest, ALinkPlantedUnderAPartsOrAChaptersNameIsReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string linked;    // the name that links to the victim
        std::string dangling;  // the name that links to a file that does not exist
    } cases[] = {
        {"split", {"split", "--count", "2", novel, out}, "novel02.txt", "novel01.txt"},
        {"chapter split", {"chapter-split", novel, out}, "1第一章 开端.txt", "0前言.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::filesystem::remove(dir / "victim.txt");
        const std::string victim = dir.Write("victim.txt", "precious");
        const std::string nowhere = dir / "nowhere.txt";
        ASSERT_EQ(symlink(victim.c_str(), (out + "/" + c.linked).c_str()), 0);
        ASSERT_EQ(symlink(nowhere.c_str(), (out + "/" + c.dangling).c_str()), 0);

        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
        std::string joined;
        for (const std::string& name : ListFolder(out)) {
            struct stat info {};
            ASSERT_EQ(lstat((out + "/" + name).c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name << " is still a link";
            joined += ReadFile(out + "/" + name);
        }
        EXPECT_EQ(joined, ReadFile(novel));
    }
}

TEST(ShownTextTest, ControlsAndBidirectionalControlsAreWrittenAsTheirCodes) {
    struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a\x1B]0;title\x07"
         "b",
         "a\\x1B]0;title\\x07b"},
        {"cr\rdel\x7F", "cr\\x0Ddel\\x7F"},
        {"line\nand\ttab", "line\nand\ttab"},
        {"c1 \u0085\u009B", "c1 \\u0085\\u009B"},
        {"\u202Etxt.exe \u200E\u200F\u202A\u2066\u2069\u061C",
         "\\u202Etxt.exe \\u200E\\u200F\\u202A\\u2066\\u2069\\u061C"},
        {"第一章 \u2010\u00A0é", "第一章 \u2010\u00A0é"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::ShownText(c.text), c.shown);
    }
}

TEST_F(HostileFilesCliTest, NamesAreShownWithTheirControlsEscaped) {
    // A folder named so as to retitle the terminal and turn the line around, given where
    // a file is due: the message names it.
    const std::string name = dir.MakeFolder("a\x1B]0;owned\x07\u202Etxt.x");
    const std::vector<std::vector<std::string>> runs = {
        {"chapters", name},
        {"detect", name},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        CliResult run = RunCli(args);
        EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("\u202E"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("a\\x1B]0;owned\\x07\\u202Etxt.x"), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace txt::test
