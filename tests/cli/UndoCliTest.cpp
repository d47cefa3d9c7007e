// undo [TOOL]: the last run of a batch tool taken back, file by file, only where the file
// is still as that run left it.

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::ReadFile;
using test::RunCli;
using test::TempDir;

class UndoCliTest : public testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_STATE_HOME");
        saved_ = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_STATE_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }

    TempDir state;
    TempDir dir;

private:
    std::optional<std::string> saved_;
};

// Both ways of rewriting (by rename, and in place for a file with a second name) keep the
// previous version; a file listed twice gets the version from before the run.
TEST_F(UndoCliTest, UndoGivesEveryFileOfTheLastRunItsPreviousVersion) {
    const std::string plain = dir.Write("plain.txt", "abc\r\n");
    const std::string linked = dir.Write("linked.txt", "xabcx\r\n");
    ASSERT_EQ(link(linked.c_str(), (dir / "second-name.txt").c_str()), 0);
    ASSERT_EQ(RunCli({"replace", "--find", "b", "--with", "bb", plain, linked, plain}).status, 0);
    ASSERT_EQ(ReadFile(plain), "abbbbc\r\n");  // rewritten twice
    ASSERT_EQ(ReadFile(linked), "xabbcx\r\n");

    const CliResult undo = RunCli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out,
              "The last run of replace is taken back: 2 files given the previous version.\n");
    EXPECT_EQ(ReadFile(plain), "abc\r\n");
    EXPECT_EQ(ReadFile(linked), "xabcx\r\n");
    EXPECT_EQ(ReadFile(dir / "second-name.txt"), "xabcx\r\n") << "the file lost its identity";
    EXPECT_EQ(test::ListFolder(dir.Path()),
              (std::vector<std::string>{"linked.txt", "plain.txt", "second-name.txt"}));
    // Taken back once: there is nothing more to take back.
    EXPECT_EQ(RunCli({"undo", "replace"}).status, 1);
}

// The tools beyond replace and add keep their runs under their own names, and `undo TOOL`
// takes back that tool's run only.
TEST_F(UndoCliTest, EveryBatchToolsRunIsTakenBackUnderItsName) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;  // the run, before the file
        std::string before;
    } cases[] = {
        {"chinese", {"chinese", "--config", "s2t", "--encoding", "utf-8"}, "头发\r\n"},
        {"tidy", {"tidy", "--blank-lines", "none", "--encoding", "utf-8"}, "甲\r\n\r\n\r\n乙\r\n"},
        {"replace", {"replace", "--regex", "--find", "(a)b", "--with", "$1c"}, "abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string file = dir.Write(std::string(c.tool) + ".txt", c.before);
        std::vector<std::string> run = c.args;
        run.push_back(file);
        const CliResult done = RunCli(run);
        ASSERT_EQ(done.status, 0) << done.err;
        ASSERT_NE(ReadFile(file), c.before);
        const CliResult undo = RunCli({"undo", c.tool});
        EXPECT_EQ(undo.status, 0) << undo.err;
        EXPECT_EQ(ReadFile(file), c.before);
    }
}

// The names tool renames rather than rewrites: `undo names` takes its renames back.
TEST_F(UndoCliTest, UndoNamesTakesBackTheRenames) {
    const std::string gbkName =
        dir / "\xB5\xDA\xD2\xBB\xD5\xC2 \xB7\xE7\xC6\xF0.txt";  // 第一章 风起
    test::WriteFile(gbkName, "abc\r\n");
    const CliResult apply = RunCli({"names", "--apply", dir.Path()});
    ASSERT_EQ(apply.status, 0) << apply.err;
    ASSERT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"第一章 风起.txt"});
    const CliResult undo = RunCli({"undo", "names"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(test::ListFolder(dir.Path()),
              std::vector<std::string>{"\xB5\xDA\xD2\xBB\xD5\xC2 \xB7\xE7\xC6\xF0.txt"});
}

// Each tool keeps its own last run; a file changed since is named and left alone.
TEST_F(UndoCliTest, AFileChangedSinceTheRunIsNamedAndLeft) {
    const std::string first = dir.Write("1.txt", "one\r\n");
    const std::string second = dir.Write("2.txt", "two\r\n");
    ASSERT_EQ(RunCli({"add", "--head", "H", first, second}).status, 0);
    ASSERT_EQ(RunCli({"replace", "--find", "o", "--with", "0", first}).status, 0);
    // The replace is the last run; the add's record stays for `undo add`.
    CliResult undo = RunCli({"undo", "add"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_NE(undo.err.find("\"" + first + "\" is left as it is: changed since."),
              std::string::npos)
        << undo.err;
    EXPECT_EQ(ReadFile(first), "H\r\n0ne\r\n");
    EXPECT_EQ(ReadFile(second), "two\r\n");
    undo = RunCli({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(ReadFile(first), "H\r\none\r\n");
}

TEST_F(UndoCliTest, NothingToTakeBackAndAnUnknownToolAreRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"undo"}, 1},
        {{"undo", "tidy"}, 1},
        {{"undo", "split"}, 64},
        {{"undo", "add", "replace"}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
}

}  // namespace
}  // namespace txt
