/*
 * Gathers the subcommands into one table and works out which options each accepts and which it
 * shows. Both option lists start with the command's own options and add the common ones; they
 * differ only for a command that reports no progress, whose offered list leaves the progress pair
 * out.
 */
#include "cli/Command.h"

#include <string_view>

#include "cli/Commands.h"

namespace txt::cli {

const std::vector<Option>& CommonOptions() {
    static const std::vector<Option> options = {
        {"--quiet", "", "no completion message on success (anywhere among the options)",
         OptionKind::Flag},
        {"--progress", "", "a progress line on standard error, also when it is no terminal",
         OptionKind::Flag},
        {"--no-progress", "",
         "no progress line (the default unless standard error is a\n"
         "terminal and --quiet is not given)",
         OptionKind::Flag},
    };
    return options;
}

namespace {

// Any common option other than --quiet counts as one of progress, so a new one must be excluded
// here too or OfferedOptions hides it from some commands. The string_view makes this a comparison
// of text, not of pointers.
bool IsProgressOption(const Option& option) {
    return std::string_view(option.name) != "--quiet";
}

}  // namespace

std::vector<Option> AcceptedOptions(const Command& command) {
    std::vector<Option> options = command.options;
    options.insert(options.end(), CommonOptions().begin(), CommonOptions().end());
    return options;
}

// The size command, with reportsProgress false, gains only --quiet here, while split gains all
// three.
std::vector<Option> OfferedOptions(const Command& command) {
    std::vector<Option> options = command.options;
    for (const Option& option : CommonOptions()) {
        if (command.reportsProgress || !IsProgressOption(option)) {
            options.push_back(option);
        }
    }
    return options;
}

const std::vector<const Command*>& Commands() {
    // The table keeps addresses, so each function named must return an object that lives as long
    // as the table, as a static local does.
    static const std::vector<const Command*> commands = {
        &SplitCommand(),   &ChaptersCommand(), &ChapterSplitCommand(), &MergeCommand(),
        &ConvertCommand(), &ReplaceCommand(),  &AddCommand(),          &ChineseCommand(),
        &NamesCommand(),   &ExtractCommand(),  &SizeCommand(),         &EncodingCommand(),
        &DetectCommand(),  &EpubCommand(),     &TidyCommand(),         &UndoCommand(),
    };
    return commands;
}

std::string UsageLine(const Command& command) {
    return std::string(command.name) + " " + command.synopsis;
}

}  // namespace txt::cli
