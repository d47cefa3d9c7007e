// The commands' declarations and what is made from them: each command's help, the bash
// completion and the man page name every option of every command, and the usage lines
// name only what the commands declare.

#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "tests/cli/RunCli.h"
#include "tests/support/BashCompletion.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using cli::Command;
using cli::Option;
using cli::OptionKind;

// The set starts with --help, so that name counts as offered whatever OfferedOptions returns. The
// rest comes from OfferedOptions rather than command.options, so it can also hold options common
// to several commands, such as --quiet, which detect's help lists but its usage line leaves out.
std::set<std::string> OfferedNames(const Command& command) {
    std::set<std::string> names = {"--help"};
    for (const Option& option : cli::OfferedOptions(command)) {
        names.insert(option.name);
    }
    return names;
}

// A set, so comparing it with completion candidates ignores the order of declaration. An option
// without choices gives an empty set, and loops over it check nothing.
std::set<std::string> ChoiceValues(const Option& option) {
    std::set<std::string> values;
    for (const cli::OptionChoice& choice : option.choices) {
        values.insert(choice.value);
    }
    return values;
}

TEST(DeclarationsCliTest, EveryCommandsHelpNamesItsUsageOperandsAndEveryOption) {
    // Without this floor an empty command list would let the loop below pass with nothing checked.
    ASSERT_GE(cli::Commands().size(), 10u);
    for (const Command* command : cli::Commands()) {
        SCOPED_TRACE(command->name);
        const test::CliResult help = test::RunCli({command->name, "--help"});
        // A command whose help fails ends the whole test here, as the text checks below would only
        // repeat the failure.
        ASSERT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: txtsplitter-cli " + cli::UsageLine(*command) +
                                         "\n" + command->summary + "\n"))
            << help.out;
        for (const cli::Operand& operand : command->operands) {
            // The line break and two blanks tie the name to the start of an entry, so a mention in
            // the usage line or in running text does not count.
            EXPECT_NE(help.out.find(std::string("\n  ") + operand.name), std::string::npos)
                << operand.name;
        }
        for (const std::string& name : OfferedNames(*command)) {
            // The closing blank keeps a longer name from standing in for a shorter one: "--per "
            // is not found in "--per-volume ".
            EXPECT_NE(help.out.find("\n  " + name + " "), std::string::npos) << name;
        }
        // A choice's values are named where the option is.
        for (const Option& option : command->options) {
            for (const std::string& value : ChoiceValues(option)) {
                EXPECT_NE(help.out.find(value), std::string::npos) << option.name << " " << value;
            }
        }
    }
    // The layout, once: usage, summary, operands, then the options in their column.
    EXPECT_EQ(test::RunCli({"detect", "-h"}).out,
              "Usage: txtsplitter-cli detect [--verbose] FILE...\n"
              "Prints the encoding detected in each FILE, one line each.\n\n"
              "Arguments:\n"
              "  FILE...          a file whose encoding to detect\n\n"
              "Options:\n"
              "  --verbose        adds how sure the detection is, and the other readings\n"
              "                   as plausible as the first (unsure)\n"
              "  --quiet          no completion message on success (anywhere among the options)\n"
              "  --help           prints this help\n");
}

// The usage lines name no option a command does not take and every operand it has, so the
// declarations cannot drift apart within one command.
TEST(DeclarationsCliTest, UsageLinesNameOnlyDeclaredOptionsAndEveryOperand) {
    // Matches whole long option names: in "[--verbose] FILE..." it stops at the bracket and gives
    // "--verbose". A short form such as -h is not picked up.
    const std::regex optionName("--[a-z][a-z0-9-]*");
    for (const Command* command : cli::Commands()) {
        SCOPED_TRACE(command->name);
        const std::string usage = cli::UsageLine(*command);
        const std::set<std::string> offered = OfferedNames(*command);
        for (std::sregex_iterator it(usage.begin(), usage.end(), optionName), end; it != end;
             ++it) {
            EXPECT_TRUE(offered.count(it->str())) << it->str();
        }
        for (const cli::Operand& operand : command->operands) {
            EXPECT_NE(usage.find(operand.name), std::string::npos) << operand.name;
        }
        for (const Option& option : command->options) {
            // Compares two truths: a Choice must list values, and an option of another kind must
            // list none. The help test goes by the values and the completion test by the kind, so
            // both cover the same options only while this holds.
            EXPECT_EQ(option.kind == OptionKind::Choice, !option.choices.empty()) << option.name;
        }
    }
}

class GeneratedDocsTest : public test::TempDirTest {
protected:
    // The candidates the generated completion offers for `line` (the cursor at its end),
    // completed in `here_`. Words break at blanks and around "=", as bash breaks them.
    std::set<std::string> Complete(const std::string& line) {
        // Inside the script, $1 is the bash-completion library, $2 the generated completion and $3
        // the line to complete, in the order RunProgram passes them below. The exit codes 3 and 4
        // tell which of the two could not be sourced.
        const std::string script =
            dir.Write(".complete.sh",
                      test::CompletionScript("source \"$1\" || exit 3\nsource \"$2\" || exit 4",
                                             "$3", "_txtsplitter_cli"));
        // Nothing is ever put in this folder, so file name completion has no names to add to the
        // candidates. Creating it again on a later call is no error.
        std::filesystem::create_directories(here_);
        // env -C starts bash in the empty folder, and BASH_COMPLETION_USER_DIR names a folder this
        // fixture does not create, which keeps the user's own completions out of the result.
        const test::ProgramOutcome run =
            test::RunProgram(dir, "/usr/bin/env",
                             {"-C", here_, "BASH_COMPLETION_USER_DIR=" + dir / "none", "bash",
                              script, test::kBashCompletion, TXT_CLI_COMPLETION, line});
        // An EXPECT, since gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(run.status, 0) << run.err;
        return test::CandidatesOf(run.out);
    }

    // Built from the base class's dir, which is constructed before this member.
    const std::string here_ = dir / "here";
};

TEST_F(GeneratedDocsTest, TheCompletionOffersEveryOptionAndEveryChoice) {
    if (::access("/bin/bash", X_OK) != 0 || ::access(test::kBashCompletion, R_OK) != 0) {
        GTEST_SKIP() << "bash-completion is not installed";
    }
    std::set<std::string> names;
    for (const Command* command : cli::Commands()) {
        names.insert(command->name);
        SCOPED_TRACE(command->name);
        // The closing blank ends the command word, so what follows is completed as an argument of
        // that command.
        const std::string lead = std::string("txtsplitter-cli ") + command->name + " ";
        // Equality of sets: a missing name fails, and so does one the command does not offer.
        EXPECT_EQ(Complete(lead + "--"), OfferedNames(*command));
        for (const Option& option : command->options) {
            if (option.kind == OptionKind::Choice) {
                // The blank after the option puts the cursor on its value, where only the declared
                // values may be offered.
                EXPECT_EQ(Complete(lead + option.name + " "), ChoiceValues(option)) << option.name;
            }
        }
    }
    EXPECT_EQ(Complete("txtsplitter-cli "), names);
}

TEST_F(GeneratedDocsTest, TheManPageDescribesEveryOptionOfEveryCommand) {
    if (::access("/usr/bin/man", X_OK) != 0) {
        GTEST_SKIP() << "man is not installed (Debian: man-db)";
    }
    // The width of 400 keeps long usage lines unbroken, so the plain search below can find them
    // whole.
    const test::ProgramOutcome page = test::RunProgram(
        dir, "/usr/bin/env",
        {"LC_ALL=C.UTF-8", "MANWIDTH=400", "man", "-E", "UTF-8", "-l", TXT_CLI_MAN_PAGE});
    ASSERT_EQ(page.status, 0) << page.err;
    for (const Command* command : cli::Commands()) {
        SCOPED_TRACE(command->name);
        // Its usage line in the synopsis.
        EXPECT_NE(page.out.find("txtsplitter-cli " + cli::UsageLine(*command)), std::string::npos);
        // Each of its options has an entry that names the command (the common options
        // stand alone).
        for (const Option& option : command->options) {
            // An entry is the option at an indent of seven, perhaps its value, then the commands
            // in brackets, either on the same line or on the next at an indent of fourteen. Group
            // 3 is the text within the brackets: "       --verbose  (detect)" gives "detect".
            const std::regex entry(std::string("\n {7}") + option.name +
                                   "( [^\n]*?)?(\n {14}| +)\\(([^)]*)\\)");
            std::smatch found;
            ASSERT_TRUE(std::regex_search(page.out, found, entry)) << option.name;
            std::set<std::string> takers;
            std::istringstream list(found[3].str());
            // std::ws drops the blanks and line breaks before each name, so "split, chapters"
            // gives "split" and "chapters" without a leading blank.
            for (std::string name; std::getline(list >> std::ws, name, ',');) {
                takers.insert(name);
            }
            EXPECT_TRUE(takers.count(command->name)) << option.name << ": " << found[3];
        }
        for (const std::string& name : OfferedNames(*command)) {
            EXPECT_TRUE(std::regex_search(page.out, std::regex("\n {7}" + name + "( |\n)")))
                << name;
        }
    }
}

// The converse of UsageLinesNameOnlyDeclaredOptionsAndEveryOperand. It goes through
// command->options, not OfferedOptions, so a common option may be absent from the usage line.
TEST(DeclarationsCliTest, UsageLinesNameEveryOptionOfTheirCommand) {
    for (const Command* command : cli::Commands()) {
        SCOPED_TRACE(command->name);
        const std::string usage = cli::UsageLine(*command);
        for (const Option& option : command->options) {
            // The name must stand between blanks, brackets, bars or the ends of the line, so
            // "--to" would not be found within "--to-all".
            const std::regex named(std::string("(^|[[ |(])") + option.name + "([\\] |)]|$)");
            EXPECT_TRUE(std::regex_search(usage, named)) << option.name << " in: " << usage;
        }
    }
}

}  // namespace
}  // namespace txt
