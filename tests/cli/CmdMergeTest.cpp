// txtsplitter-cli merge, run as the built program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace txt {
namespace {

using test::ReadFile;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs txtsplitter-cli with `args`, its two output streams caught in files of `dir`.
Outcome RunCli(const test::TempDir& dir, const std::vector<std::string>& args) {
    std::string outPath = dir / ".stdout";
    std::string errPath = dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argv = {TXT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    Outcome outcome;
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, TXT_CLI_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << TXT_CLI_PATH << ": " << std::strerror(spawned);
        return outcome;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return outcome;
}

class CliMergeTest : public test::TempDirTest {};

TEST_F(CliMergeTest, MergesInTheOrderGiven) {
    std::string a = dir.Write("a.txt", "AB");
    std::string b = dir.Write("b.txt",
                              "\xEF\xBB\xBF"
                              "CD");
    std::string target = dir.Write("out.txt", "an old target, replaced");
    Outcome run = RunCli(dir, {"merge", "--output", target, b, a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "恭喜，文件合并成功！\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFile(target),
              "\xEF\xBB\xBF"
              "CDAB\xEF\xBB\xBF"
              "CD");

    // --quiet anywhere among the options; the target may be one of the files.
    run = RunCli(dir, {"merge", a, "--quiet", "--output=" + a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(a),
              "AB\xEF\xBB\xBF"
              "CD");
}

TEST_F(CliMergeTest, RefusesFewerThanTwoFiles) {
    std::string a = dir.Write("a.txt", "AB");
    std::string target = dir / "out.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no file", {"merge", "--output", target}, 1, "没有需要合并的文件，请先选择！\n"},
        {"one file",
         {"merge", "--output", target, a},
         1,
         "需要合并的文件数量应大于1，请继续选择文件！\n"},
        {"one file twice is two", {"merge", "--quiet", "--output", target, a, a}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = RunCli(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadFile(target), "ABAB");
}

TEST_F(CliMergeTest, WrongUsage) {
    std::string a = dir.Write("a.txt", "AB");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"merge", a, a}, {"merge", "--output"}, {"merge", "--into", "x", a, a}}) {
        Outcome run = RunCli(dir, args);
        EXPECT_EQ(run.status, 64);
        EXPECT_NE(run.err.find("Usage: txtsplitter-cli merge --output TARGET FILE..."),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliMergeTest, FailureNamesTheFileAndKeepsTheTarget) {
    std::string a = dir.Write("a.txt", "AB");
    std::string missing = dir / "missing.txt";
    std::string target = dir.Write("out.txt", "old");
    Outcome run = RunCli(dir, {"merge", "--output", target, a, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT) + ".\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(target), "old");

    std::string uncreatable = dir / "no-folder/out.txt";
    run = RunCli(dir, {"merge", "--output", uncreatable, a, a});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "Cannot create file \"" + uncreatable + "\". " + std::strerror(ENOENT) + ".\n");
}

}  // namespace
}  // namespace txt
