/*
 * Generates the bash completion script and the roff parts of the man page from the commands'
 * declarations. BashCompletion fits one case arm per command, made by CommandArm and ValueArms,
 * into a fixed script that reads the variables those arms set. ManSynopsis and ManOptions write
 * roff through SynopsisLine and HelpLine, which rely on Roff for escaping, and FillManPage puts
 * the results in place of the template's marker lines. The names set in the arms (options, valued,
 * kinds) and those read in the script have to change together.
 */
#include "cli/Manual.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "cli/Command.h"

namespace txt::cli {

namespace {

std::string Join(const std::vector<std::string>& words, std::string_view between) {
    std::string joined;
    for (const std::string& word : words) {
        // The separator is written once something stands before it, so an empty list gives an
        // empty text.
        joined += joined.empty() ? "" : between;
        joined += word;
    }
    return joined;
}

// --- bash ---------------------------------------------------------------------------------

std::vector<std::string> OfferedNames(const Command& command) {
    std::vector<std::string> names;
    for (const Option& option : OfferedOptions(command)) {
        names.emplace_back(option.name);
    }
    names.emplace_back("--help");
    return names;
}

// The `case $prev` arms of one command: the values of its valued options.
std::string ValueArms(const Command& command) {
    // These options share one arm such as "--a | --b) return ;;". Without it the script would run
    // on to the operands and offer file names where the user has to type a text or number.
    std::vector<std::string> own;  // texts and numbers of the user's own: nothing to offer
    std::string arms;
    for (const Option& option : command.options) {
        switch (option.kind) {
            case OptionKind::Flag:
                break;
            case OptionKind::Text:
                own.emplace_back(option.name);
                break;
            case OptionKind::File:
                arms += "                " + std::string(option.name) + ") _filedir; return ;;\n";
                break;
            case OptionKind::Choice: {
                std::vector<std::string> values;
                for (const OptionChoice& choice : option.choices) {
                    values.push_back(choice.value);
                }
                // compgen -W splits its list at white space, so a choice's value must hold no
                // spaces, and no quotes either as it stands inside a quoted string.
                arms += "                " + std::string(option.name) +
                        ") COMPREPLY=($(compgen -W \"" + Join(values, " ") +
                        "\" -- \"$cur\")); return ;;\n";
                break;
            }
        }
    }
    if (!own.empty()) {
        arms += "                " + Join(own, " | ") + ") return ;;\n";
    }
    return arms;
}

// One arm of the script's `case $command`: it sets the three variables that the rest of the script
// reads, then answers at once when the word before the cursor is an option that takes a value.
std::string CommandArm(const Command& command) {
    std::vector<std::string> valued, kinds;
    for (const Option& option : command.options) {
        if (option.TakesValue()) {
            valued.emplace_back(option.name);
        }
    }
    for (const Operand& operand : command.operands) {
        // One entry per operand, in order: the script indexes this array by the number of operands
        // already typed and falls back to the last entry.
        kinds.emplace_back(operand.kind == OperandKind::Folder ? "folder" : "file");
    }
    std::string arm = "        " + std::string(command.name) + ")\n";
    arm += "            options=\"" + Join(OfferedNames(command), " ") + "\"\n";
    // The spaces at both ends let the script look for " --to " as a whole word; without them the
    // first and last option would not be found, and without any spaces a longer name could match a
    // shorter one.
    arm += "            valued=\" " + Join(valued, " ") + " \"\n";
    arm += "            kinds=(" + Join(kinds, " ") + ")\n";
    if (const std::string arms = ValueArms(command); !arms.empty()) {
        arm += "            case $prev in\n" + arms + "            esac\n";
    }
    arm += "            ;;\n";
    return arm;
}

// --- roff ---------------------------------------------------------------------------------

// Text as roff shows it: a hyphen as a minus (options are typed with it), a backslash
// escaped.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-') {
            out += "\\-";
        } else if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

// Lines of text in roff, a line that would start with a control character guarded.
std::string RoffLines(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // With `<=` an empty text still gives one empty line, and a text that ends in "\n" gives an
    // empty line after it.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && (line.front() == '.' || line.front() == '\'')) {
            // Added to the output directly, as Roff would turn its backslash into "\e" and print
            // it. A line ".br" comes out as "\&.br" and is shown rather than obeyed.
            out += "\\&";
        }
        out += Roff(line);
        out += '\n';
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

// One help text (lines joined) as a sentence on one roff line: "The size of a part.".
std::string HelpLine(std::string_view help) {
    // Joined before RoffLines sees it, so the result is a single line: "the size of\na part"
    // becomes "The size of a part.". An empty help stays empty and gets no full stop.
    std::string joined(help);
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    if (!joined.empty()) {
        joined[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(joined[0])));
        if (joined.back() != '.') {
            joined += '.';
        }
    }
    return RoffLines(joined);
}

// The hyphen counts as part of a word so that "--pad" and "chapter-split" are set in one font. A
// dot does not, so in "FILE..." the dots stay roman.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// A usage line in roff: options and literal values bold, placeholders (NAME) italic, the
// brackets and bars roman.
std::string SynopsisLine(std::string_view usage) {
    // Copies what is between words as it is and wraps each word in a font change: "[--to NAME]"
    // becomes "[\fB\-\-to\fR \fINAME\fR]".
    std::string out;
    for (std::size_t i = 0; i < usage.size();) {
        if (!IsWordChar(usage[i])) {
            out += usage[i] == '\\' ? std::string("\\e") : std::string(1, usage[i]);
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < usage.size() && IsWordChar(usage[end])) {
            ++end;
        }
        const std::string_view word = usage.substr(i, end - i);
        // A word without a lower-case letter counts as a placeholder, so a literal value in
        // capitals or in digits alone would be set in italics as well.
        const bool placeholder = std::none_of(word.begin(), word.end(), [](char c) {
            return std::islower(static_cast<unsigned char>(c));
        });
        out += (placeholder ? "\\fI" : "\\fB") + Roff(word) + "\\fR";
        i = end;
    }
    return out;
}

std::string Replace(std::string page, std::string_view marker, const std::string& with) {
    // The marker has to be followed directly by "\n"; with a CR before it the line is not found.
    // Just the first match is replaced, and a page without the marker comes back unchanged.
    const std::string line = std::string(".\\\" ") + std::string(marker) + "\n";
    const std::size_t at = page.find(line);
    if (at != std::string::npos) {
        page.replace(at, line.size(), with);
    }
    return page;
}

}  // namespace

std::string BashCompletion() {
    std::vector<std::string> names;
    for (const Command* command : Commands()) {
        names.emplace_back(command->name);
    }
    std::string arms;
    for (const Command* command : Commands()) {
        arms += CommandArm(*command);
    }
    // In the script, `i` stays at the subcommand after the first loop, and the operand count goes
    // on from there. For "convert --to gbk a.txt" and a new word, --to is in `valued`, so gbk is
    // skipped and one operand is counted. An option typed as --to=gb is answered by the value
    // arms, and `$split && return` stops there. The script text must not contain a closing
    // parenthesis followed by a double quote, which would end the raw string.
    return R"(# bash completion for txtsplitter-cli: its subcommands, their options and the values
# the options take; files and folders elsewhere. Made from the program's own declarations
# of its commands when it is built.

_txtsplitter_cli() {
    local cur prev words cword split
    _init_completion -s || return

    # The subcommand is the first word after the program's name.
    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        $split && return
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W ")" +
           Join(names, " ") + R"(" -- "$cur"))
        fi
        return
    fi

    # Its options, those of them that take a value, and what each operand is (the last
    # one for any further operand).
    local options valued kinds
    case $command in
)" + arms + R"(        *) return ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    # The operands before the word (a valued option's value is none of them).
    local operands=0
    for ((i = i + 1; i < cword; i++)); do
        if [[ $valued == *" ${words[i]} "* ]]; then
            ((i++))
        elif [[ ${words[i]} != -* ]]; then
            ((operands++))
        fi
    done
    local kind=${kinds[operands]:-${kinds[-1]}}
    if [[ $kind == folder ]]; then
        _filedir -d
    else
        _filedir
    fi
} && complete -F _txtsplitter_cli txtsplitter-cli
)";
}

std::string ManSynopsis() {
    std::string text;
    for (const Command* command : Commands()) {
        // Without .br, roff would fill the lines and run the commands together into one paragraph.
        text += "\\fBtxtsplitter\\-cli\\fR " + SynopsisLine(UsageLine(*command)) + "\n.br\n";
    }
    return text;
}

std::string ManOptions() {
    // Each option once, where it first appears, with the commands that take it.
    struct Entry {
        // Points into the command's own option list, so that list must not change while the
        // entries are in use. Help and choices are taken from this first declaration, even if a
        // later command words them differently.
        const Option* option;
        std::vector<std::string> commands;
    };
    std::vector<Entry> entries;
    for (const Command* command : Commands()) {
        for (const Option& option : command->options) {
            auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
                return std::string_view(e.option->name) == option.name;
            });
            if (entry == entries.end()) {
                entries.push_back({&option, {}});
                // push_back may move the entries, so the iterator is taken again before it is used
                // below.
                entry = entries.end() - 1;
            }
            entry->commands.emplace_back(command->name);
        }
    }
    std::string text;
    auto item = [&](const Option& option, const std::vector<std::string>& commands) {
        // .TP takes the next line as the item's tag and what follows as its body, so the name and
        // its value have to stay on one line.
        text += ".TP\n\\fB" + Roff(option.name) + "\\fR";
        if (*option.valueName) {
            text += " " + SynopsisLine(option.valueName);
        }
        text += "\n";
        if (!commands.empty()) {
            std::vector<std::string> bold;
            for (const std::string& name : commands) {
                bold.push_back("\\fB" + Roff(name) + "\\fR");
            }
            text += "(" + Join(bold, ", ") + ")\n";
        }
        if (*option.help) {
            text += HelpLine(option.help);
        }
        for (const OptionChoice& choice : option.choices) {
            // A choice without a help gets no line of its own.
            if (*choice.help) {
                text += ".br\n\\fB" + Roff(choice.value) + "\\fR: " + HelpLine(choice.help);
            }
        }
    };
    for (const Entry& entry : entries) {
        item(*entry.option, entry.commands);
    }
    for (const Option& option : CommonOptions()) {
        // Common options are passed without commands, which drops the line in parentheses.
        item(option, {});
    }
    // --help and --version are written out by hand, not taken from the option lists.
    text +=
        ".TP\n\\fB\\-\\-help\\fR\nPrints a short usage text; after a subcommand, that "
        "subcommand's usage, operands and options.\n"
        ".TP\n\\fB\\-\\-version\\fR\nPrints the program's version.\n";
    return text;
}

std::string FillManPage(const std::string& page) {
    // The second search runs over text that already holds the synopsis. That text cannot contain a
    // marker by accident, because SynopsisLine writes each backslash as "\e".
    return Replace(Replace(page, "synopsis", ManSynopsis()), "options", ManOptions());
}

}  // namespace txt::cli
