/*
 * Builds the program's help texts from the declarations of its commands. HelpText walks Commands()
 * for the usage lines and adds a section on chapter headings, while CommandHelpText lists the
 * operands and options of a single command. Both pass their options through OptionRows to Row,
 * which alone sets the text column. No state is kept between calls. The paragraphs on encodings
 * and exit statuses are plain literals that do not follow the declarations, so a changed choice or
 * default has to be changed there too.
 */
#include "cli/Help.h"

#include <algorithm>
#include <string_view>

namespace txt::cli {

namespace {

// Where an option's text starts in the lists: after "  --rule standard  ".
constexpr std::size_t TextColumn = 19;

// `head` and the lines of `text` (split at "\n"), the text in its column.
std::string Row(const std::string& head, std::string_view text) {
    std::string row = head;
    // A head of up to 17 characters is padded to column 19; a longer one gets two spaces and its
    // text starts further right. The test also keeps the unsigned subtraction from wrapping: a
    // head of 25 would otherwise ask for a huge run of spaces.
    row.append(row.size() + 2 > TextColumn ? 2 : TextColumn - row.size(), ' ');
    const std::string indent(TextColumn, ' ');
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line `end` is npos and substr clips the length to what is left, so a text
        // without "\n" gives one row.
        row += text.substr(start, end - start);
        row += '\n';
        if (end == std::string_view::npos) {
            break;
        }
        row += indent;
        start = end + 1;
    }
    return row;
}

// Compares the names as text, since two commands may hold separate Option objects for the same
// option.
bool Declares(const Command& command, std::string_view name) {
    return std::any_of(command.options.begin(), command.options.end(),
                       [&](const Option& option) { return name == option.name; });
}

// The options that only `section`'s commands take, each once, in the order they first
// appear, listed under `title`; one that not all of them take says whose it is.
std::string OptionSection(const char* title, const std::vector<std::string_view>& section) {
    std::vector<const Command*> members;
    std::string names;
    for (const Command* command : Commands()) {
        // Members follow the order of Commands(), not that of `section`; a name that no command
        // has is passed over without a word.
        if (std::find(section.begin(), section.end(), command->name) != section.end()) {
            members.push_back(command);
            names += names.empty() ? "" : ", ";
            names += command->name;
        }
    }
    std::string text = std::string(title) + " (" + names + "):\n";
    std::vector<std::string_view> listed;
    for (const Command* member : members) {
        for (const Option& option : member->options) {
            // An option that some command outside the section declares as well is left out, as it
            // is not particular to this section.
            const bool elsewhere =
                std::any_of(Commands().begin(), Commands().end(), [&](const Command* command) {
                    return std::find(members.begin(), members.end(), command) == members.end() &&
                           Declares(*command, option.name);
                });
            if (elsewhere || std::find(listed.begin(), listed.end(), option.name) != listed.end()) {
                continue;
            }
            listed.push_back(option.name);
            std::string whose;
            // With chapters and chapter-split as members, an option that chapters lacks is first
            // met at chapter-split, so its text starts with "chapter-split: ".
            for (const Command* other : members) {
                if (!Declares(*other, option.name)) {
                    whose = std::string(member->name) + ": ";
                }
            }
            text += OptionRows(option, whose);
        }
    }
    return text;
}

}  // namespace

std::string OptionRows(const Option& option, const std::string& lead) {
    // A single choice with a help of its own switches the whole option to one row per choice; the
    // option's own help is then not shown, and `lead` is repeated on each row.
    const bool rowPerChoice =
        std::any_of(option.choices.begin(), option.choices.end(),
                    [](const OptionChoice& choice) { return *choice.help != '\0'; });
    const std::string name = std::string("  ") + option.name;
    if (rowPerChoice) {
        std::string rows;
        for (const OptionChoice& choice : option.choices) {
            rows += Row(name + " " + choice.value, lead + choice.help);
        }
        return rows;
    }
    // An empty valueName means that the option takes no value to show; the pointer itself must not
    // be null.
    const std::string head = *option.valueName ? name + " " + option.valueName : name;
    return Row(head, lead + option.help);
}

std::string HelpText() {
    std::string text =
        "Usage: txtsplitter-cli COMMAND [--quiet] [--progress | --no-progress] [OPTIONS] "
        "ARGUMENTS\n"
        "Splits, merges and rewrites plain-text novels (GBK, GB18030, Big5, UTF-8, UTF-16).\n\n"
        "Commands:\n";
    for (const Command* command : Commands()) {
        text += "  txtsplitter-cli " + UsageLine(*command) + '\n';
    }
    text +=
        "  txtsplitter-cli --help | --version\n\n"
        "COMMAND --help prints the usage of that command.\n"
        "detect names each file's encoding: ascii, gbk, gb18030, big5, utf-8, utf-16le or\n"
        "utf-16be (a file with a byte-order mark by its mark); --verbose adds how sure.\n\n";
    text += OptionSection("Chapter headings", {"chapters", "chapter-split"});
    text +=
        "\n"
        "split, chapters, chapter-split, convert, replace and add take --encoding NAME: the\n"
        "text is read in NAME, one of auto (detected, the default), gbk, gb18030, big5,\n"
        "utf-8, utf-16le, utf-16be. convert also takes --to NAME, one of gbk (the default),\n"
        "gb18030, utf-8, utf-8-bom, utf-16le, and --eol crlf|lf (crlf the default).\n\n"
        "Exit status: 0 success, 1 an input refused, 2 the operation failed, 64 wrong usage,\n"
        "130 stopped by an interrupt (files completely written stay, the one being written\n"
        "is removed, a file rewritten in place keeps its old content).\n";
    return text;
}

std::string CommandHelpText(const Command& command) {
    std::string text = "Usage: txtsplitter-cli " + UsageLine(command) + '\n';
    text += std::string(command.summary) + "\n\nArguments:\n";
    for (const Operand& operand : command.operands) {
        text +=
            Row(std::string("  ") + operand.name + (operand.repeated ? "..." : ""), operand.help);
    }
    text += "\nOptions:\n";
    for (const Option& option : OfferedOptions(command)) {
        text += OptionRows(option);
    }
    // --help is added by hand here, not taken from OfferedOptions.
    text += Row("  --help", "prints this help");
    return text;
}

}  // namespace txt::cli
