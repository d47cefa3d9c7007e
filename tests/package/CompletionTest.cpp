// The installed bash completion, loaded on demand by bash-completion as a shell loads it,
// and the installed man page: both know every subcommand and option the program offers.

#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/package/Installed.h"
#include "tests/support/BashCompletion.h"

namespace txt::test {
namespace {

// The completion loaded on demand, as a shell loads it: the function it registers.
const std::string kCompleteScript = CompletionScript(
    "source \"$1\" || exit 3\n__load_completion txtsplitter-cli || exit 4", "$2",
    "function=$(complete -p txtsplitter-cli | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p')\n\"$function\"");

// Runs the installed completion in a small known folder and hands back its candidates. SetUp fills
// the folder before each test, and Complete() starts a new bash for each line, so no completion
// state carries over from one case to the next.
class CompletionTest : public InstalledTest {
protected:
    void SetUp() override {
        // Both bash and a readable bash-completion are needed. The skip leaves SetUp at once, and
        // GoogleTest then does not run the test body.
        if (FindTool("bash").empty() || ::access(kBashCompletion, R_OK) != 0) {
            GTEST_SKIP() << "bash-completion is not installed";
        }
        // Creates here_ and parts in one call, and comes first because the two files are written
        // into here_.
        std::filesystem::create_directories(here_ + "/parts");
        WriteFile(here_ + "/novel.txt", "");
        WriteFile(here_ + "/whole.txt", "");
    }

    // The sorted candidates for `line`, completed in the scratch folder.
    std::set<std::string> Complete(const std::string& line) {
        // The script goes into dir, the parent of here_, so that it can never turn up among the
        // file names being completed.
        const std::string script = dir.Write(".complete.sh", kCompleteScript);
        // env -C makes here_ the current folder, which is where file candidates come from.
        // XDG_DATA_DIRS leads bash-completion to the completion under the prefix, and the user
        // directory is pointed at a name not created here, so that a developer's own completions
        // are not picked up. The script receives kBashCompletion as $1 and the line as $2.
        const ProgramOutcome run = RunTool(
            dir, "env",
            {"-C", here_, "XDG_DATA_DIRS=" + Prefix() + "/share",
             "BASH_COMPLETION_USER_DIR=" + dir / "none", "bash", script, kBashCompletion, line});
        // Status 3 means bash-completion could not be sourced, 4 that it found no completion for
        // the program.
        EXPECT_EQ(run.status, 0) << run.err;
        return CandidatesOf(run.out);
    }

    // dir belongs to the base class and is therefore constructed before this initializer uses it.
    const std::string here_ = dir / "here";  ///< the folder completed in
};

TEST_F(CompletionTest, OffersTheSubcommandsOptionsAndValuesThatFit) {
    using Set = std::set<std::string>;
    // The cursor stands at the end of each line, so a trailing space asks for the next word. After
    // "split --size 10 " the 10 is taken as the option's value and the input file comes next,
    // hence files and folders; once novel.txt is given, only the folder parts fits. An empty set
    // means that nothing may be offered.
    struct Case {
        const char* line;
        Set expected;
    } cases[] = {
        {"txtsplitter-cli ",
         {"add", "chapter-split", "chapters", "chinese", "convert", "detect", "encoding", "epub",
          "extract", "merge", "names", "replace", "size", "split", "tidy", "undo"}},
        {"txtsplitter-cli chap", {"chapter-split", "chapters"}},
        {"txtsplitter-cli --", {"--help", "--version"}},
        {"txtsplitter-cli convert --",
         {"--chinese", "--encoding", "--eol", "--help", "--lossy", "--no-progress", "--progress",
          "--quiet", "--to"}},
        {"txtsplitter-cli chapter-split --p", {"--pad", "--pattern", "--progress"}},
        {"txtsplitter-cli detect --", {"--help", "--quiet", "--verbose"}},
        {"txtsplitter-cli convert --to ",
         {"big5", "gb18030", "gbk", "utf-16be", "utf-16le", "utf-8", "utf-8-bom"}},
        {"txtsplitter-cli chinese --config s2t", {"s2t", "s2tw", "s2twp"}},
        {"txtsplitter-cli convert --to=utf-8", {"utf-8", "utf-8-bom"}},
        {"txtsplitter-cli convert --eol ", {"crlf", "keep", "lf"}},
        {"txtsplitter-cli replace --encoding b", {"big5"}},
        {"txtsplitter-cli chapters --rule ", {"smart", "standard"}},
        // Texts and numbers are the user's own; files and folders come from the folder.
        {"txtsplitter-cli replace --find ", {}},
        {"txtsplitter-cli split --size ", {}},
        {"txtsplitter-cli split --size 10 ", {"novel.txt", "parts", "whole.txt"}},
        {"txtsplitter-cli split --size 10 novel.txt ", {"parts"}},
        {"txtsplitter-cli split --size=10 novel.txt p", {"parts"}},
        {"txtsplitter-cli chapter-split --rule smart novel.txt ", {"parts"}},
        {"txtsplitter-cli merge --output w", {"whole.txt"}},
        {"txtsplitter-cli add --head T n", {"novel.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Whole sets are compared, so a surplus candidate fails the case just as a missing one
        // does.
        EXPECT_EQ(Complete(c.line), c.expected);
    }
}

// The usage text's subcommands and the options each names.
std::map<std::string, std::set<std::string>> UsageOf(const std::string& help) {
    std::map<std::string, std::set<std::string>> usage;
    // Stops at the first character that cannot belong to an option name: "--to=X" yields "--to".
    const std::regex option("--[a-z][a-z0-9-]*");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::string lead = "  txtsplitter-cli ";
        // rfind with position 0 tests only for the prefix. Lines that do not start a usage entry
        // are passed over, along with any options on them.
        if (line.rfind(lead, 0) != 0) {
            continue;
        }
        // For "  txtsplitter-cli split --size N" the lead is 18 characters and the next space is
        // at 23, so 5 characters, "split", are taken. With no further space the count becomes huge
        // and substr stops at the end of the line.
        std::string command = line.substr(lead.size(), line.find(' ', lead.size()) - lead.size());
        if (command.rfind("--", 0) == 0) {
            command.clear();  // the program's own options
        }
        // operator[] makes the entry even when the line names no option, so such a subcommand is
        // still checked. Several lines for one subcommand add to the same set.
        auto& options = usage[command];
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) {
            options.insert(it->str());
        }
    }
    return usage;
}

TEST_F(CompletionTest, KnowsEverySubcommandAndOptionOfTheUsageText) {
    const ProgramOutcome help = RunProgram(dir, Installed("bin/txtsplitter-cli"), {"--help"});
    ASSERT_EQ(help.status, 0);
    const auto usage = UsageOf(help.out);
    // Guards the loop below: if the layout of the help changed and UsageOf() recognised nothing,
    // there would be nothing to compare and the test would pass.
    ASSERT_GE(usage.size(), 9u) << help.out;
    const std::set<std::string> commands = Complete("txtsplitter-cli ");
    for (const auto& [command, options] : usage) {
        SCOPED_TRACE(command);
        if (!command.empty()) {
            EXPECT_TRUE(commands.count(command));
        }
        // For the empty command this completes "--" directly after the program name, which gives
        // the program's own options.
        const std::set<std::string> offered = Complete("txtsplitter-cli " + command + " --");
        for (const std::string& option : options) {
            EXPECT_TRUE(offered.count(option)) << option;
        }
    }
}

using ManPageTest = InstalledTest;

TEST_F(ManPageTest, DescribesEverySubcommandAndOptionOfTheUsageText) {
    TXT_SKIP_WITHOUT("man", "man-db");
    const ProgramOutcome help = RunProgram(dir, Installed("bin/txtsplitter-cli"), {"--help"});
    ASSERT_EQ(help.status, 0);
    // The fixed locale and encoding make the output independent of the machine's settings, and the
    // wide page makes line breaks inside the text rarer.
    const ProgramOutcome page = RunTool(dir, "env",
                                        {"LC_ALL=C.UTF-8", "MANWIDTH=200", "man", "-E", "UTF-8",
                                         "-l", Installed("share/man/man1/txtsplitter-cli.1.gz")});
    ASSERT_EQ(page.status, 0) << page.err;
    for (const auto& [command, options] : UsageOf(help.out)) {
        SCOPED_TRACE(command);
        if (!command.empty()) {
            // Each subcommand has its entry under COMMANDS: the name alone at the start of a
            // line, its text beside it or below.
            const std::regex entry("\n {7}" + command + "( +|\n)");
            // The line break and seven spaces tie the name to the start of an entry: "split" is
            // not matched by the line for "chapter-split", nor by a mention within a sentence.
            EXPECT_TRUE(std::regex_search(page.out, entry));
        }
        for (const std::string& option : options) {
            EXPECT_NE(page.out.find(option), std::string::npos) << option;
        }
    }
}

}  // namespace
}  // namespace txt::test
