// txtsplitter-cli merge, run as the built program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::ReadFile;
using test::RunCli;

class CliMergeTest : public test::TempDirTest {};

TEST_F(CliMergeTest, MergesInTheOrderGiven) {
    std::string a = dir.Write("a.txt", "AB");
    // The literal is split after the mark because C and D are hex digits, and written together
    // they would be taken into the \xBF escape.
    std::string b = dir.Write("b.txt",
                              "\xEF\xBB\xBF"
                              "CD");
    // The old target holds 23 bytes and the merged text 12, so a target written over but not
    // shortened would show its old tail.
    std::string target = dir.Write("out.txt", "an old target, replaced");
    test::CliResult run = RunCli({"merge", "--output", target, b, a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "恭喜，文件合并成功！\n");
    EXPECT_EQ(run.err, "");
    // The files are joined byte for byte: the mark of the second b stays in the middle, and naming
    // b twice copies it twice.
    EXPECT_EQ(ReadFile(target),
              "\xEF\xBB\xBF"
              "CDAB\xEF\xBB\xBF"
              "CD");

    // --quiet anywhere among the options; the target may be one of the files.
    run = RunCli({"merge", a, "--quiet", "--output=" + a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    // AB is still there, so the old content of a was read before the merged text took its place.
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
    // What counts is the number of operands, not of different files, so a given twice passes. That
    // case has --quiet because the loop expects empty standard output from all three.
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
        test::CliResult run = RunCli(c.args);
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
        test::CliResult run = RunCli(args);
        EXPECT_EQ(run.status, 64);
        // The usage line is searched for inside the message, as the words around it may differ
        // with the mistake.
        EXPECT_NE(run.err.find("Usage: txtsplitter-cli merge --output TARGET FILE..."),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A failure names the file; a new target keeps what was appended before it, an existing
// target stays as it was, and the message says which.
TEST_F(CliMergeTest, FailureNamesTheFileAndKeepsWhatWasAppended) {
    std::string a = dir.Write("a.txt", "AB");
    std::string missing = dir / "missing.txt";
    std::string target = dir.Write("out.txt", "old");
    // The readable a stands before the missing file, so the failure comes when there is already
    // something to append.
    test::CliResult run = RunCli({"merge", "--output", target, a, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT) +
                           "\n目标文件未改动.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(target), "old");
    const std::string made = dir / "new.txt";
    run = RunCli({"merge", "--output", made, a, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT) +
                           "\n目标文件中保存了出错之前的文件.\n");
    EXPECT_EQ(ReadFile(made), "AB");

    // Naming a twice meets the two-file minimum, which leaves the missing folder as the cause of
    // the failure.
    std::string uncreatable = dir / "no-folder/out.txt";
    run = RunCli({"merge", "--output", uncreatable, a, a});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "Cannot create file \"" + uncreatable + "\". " + std::strerror(ENOENT) + ".\n");
}

// The parts of a split, listed in number order, merge back into the source byte for byte.
TEST_F(CliMergeTest, SplitPartsMergeBackIntoTheSource) {
    // The fixed seed gives the same text in each run, so a failure can be repeated.
    std::mt19937 random(11);
    const std::string novel = test::RandomGbk(random, 300 * 1024 + 7);
    std::string source = dir.Write("novel.txt", novel);
    struct Case {
        const char* name;
        std::vector<std::string> how;
    };
    const Case cases[] = {
        {"by size", {"--size", "64"}},
        {"by count", {"--count", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case splits into a folder of its own, so the listing below holds its parts and no
        // others.
        std::string folder = dir / c.name;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::vector<std::string> split = {"split", "--quiet"};
        split.insert(split.end(), c.how.begin(), c.how.end());
        split.insert(split.end(), {source, folder});
        ASSERT_EQ(RunCli(split).status, 0);
        std::vector<std::string> merge = {"merge", "--quiet", "--output", dir / "merged.txt"};
        for (const auto& part : test::ListFolder(folder)) {  // novel01.txt, novel02.txt, ...
            merge.push_back(folder + "/" + part);
        }
        // Four arguments stand before the parts, so more than five means at least two parts, the
        // fewest merge accepts.
        ASSERT_GT(merge.size(), 5u);
        ASSERT_EQ(RunCli(merge).status, 0);
        // Compared with == so that a mismatch does not print some 300 KB of bytes.
        EXPECT_TRUE(ReadFile(dir / "merged.txt") == novel);
    }
}

}  // namespace
}  // namespace txt
