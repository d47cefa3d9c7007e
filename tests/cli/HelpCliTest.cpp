#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::RunCli;

class HelpCliTest : public test::TempDirTest {};

// --help (or -h) after a subcommand prints that subcommand's help, its usage first, on
// standard output and does nothing else, whatever else is given; after "--" it is a file
// name like any other. (That the help names every option: DeclarationsCliTest.)
TEST_F(HelpCliTest, SubcommandHelpPrintsItsUsageAndRunsNothing) {
    const std::string novel = dir.Write("novel.txt", test::Gbk("第一章 开端\r\n正文\r\n"));
    const std::string out = dir / "out";
    std::filesystem::create_directory(out);
    // Each subcommand's usage line as the program's --help lists it.
    const test::CliResult help = RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    auto usageOf = [&](const std::string& command) {
        const std::string lead = "\n  txtsplitter-cli " + command + " ";
        const std::size_t start = help.out.find(lead);
        if (start == std::string::npos) {
            return std::string("(not in --help)");
        }
        const std::size_t from = start + 3 + std::string("txtsplitter-cli ").size();
        return help.out.substr(from, help.out.find('\n', from) - from);
    };
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{"split", "--help"}},
        {{"split", "--size", "1", novel, out, "--help"}},
        {{"chapters", "-h"}},
        {{"chapter-split", novel, out, "--help"}},
        {{"merge", "--help", "--output", dir / "whole.txt", novel, novel}},
        {{"convert", "--help"}},
        {{"replace", "--find", "正文", "--with", "x", novel, "--help"}},
        {{"add", "--quiet", "--help", "--head", "x", novel}},
        {{"size", "--help"}},
        {{"encoding", "--help"}},
        {{"detect", "--help", "--verbose"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        test::CliResult run = RunCli(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("Usage: txtsplitter-cli " + usageOf(c.args.front()) + "\n"))
            << run.out;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a --help run wrote parts or chapters";
    EXPECT_FALSE(std::filesystem::exists(dir / "whole.txt"));
    EXPECT_EQ(test::ReadFile(novel), test::Gbk("第一章 开端\r\n正文\r\n"));

    test::CliResult named = RunCli({"size", "--", "--help"});
    EXPECT_EQ(named.status, 2);
    EXPECT_NE(named.err.find("\"--help\""), std::string::npos) << named.err;
}

}  // namespace
}  // namespace txt
