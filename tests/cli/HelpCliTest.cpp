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

// --help (or -h) after a subcommand prints that subcommand's usage on standard output and
// does nothing else, whatever else is given; after "--" it is a file name like any other.
TEST_F(HelpCliTest, SubcommandHelpPrintsItsUsageAndRunsNothing) {
    const std::string novel = dir.Write("novel.txt", test::Gbk("第一章 开端\r\n正文\r\n"));
    const std::string out = dir / "out";
    std::filesystem::create_directory(out);
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    const std::vector<Case> cases = {
        {{"split", "--help"}, "split (--size KB | --count N) SOURCE FOLDER"},
        {{"split", "--size", "1", novel, out, "--help"},
         "split (--size KB | --count N) SOURCE FOLDER"},
        {{"chapters", "-h"}, "chapters NOVEL"},
        {{"chapter-split", novel, out, "--help"}, "chapter-split NOVEL FOLDER"},
        {{"merge", "--help", "--output", dir / "whole.txt", novel, novel},
         "merge --output TARGET FILE..."},
        {{"convert", "--help"}, "convert SOURCE TARGET"},
        {{"replace", "--find", "正文", "--with", "x", novel, "--help"},
         "replace --find TEXT [--with TEXT] FILE..."},
        {{"add", "--quiet", "--help", "--head", "x", novel},
         "add [--head TEXT] [--tail TEXT] FILE..."},
        {{"size", "--help"}, "size FILE..."},
        {{"encoding", "--help"}, "encoding FILE..."},
        {{"detect", "--help", "--verbose"}, "detect [--verbose] FILE..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        test::CliResult run = RunCli(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "Usage: txtsplitter-cli " + c.usage + "\n");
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
