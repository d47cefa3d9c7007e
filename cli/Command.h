#pragma once

// A subcommand as data: its name, usage, options and operands, declared once in its
// CmdName.cpp. The parser, the help texts, the bash completion and the man page are all
// made from these declarations, so none of them can leave an option out.

#include <string>
#include <vector>

namespace txt::cli {

class Invocation;

enum class OptionKind {
    Flag,    ///< no value: --pad
    Text,    ///< a text or number of the user's own: --find TEXT
    Choice,  ///< one of the listed values: --rule standard|smart
    File,    ///< a file's name: --output TARGET
};

/// One value a Choice option takes; a value with a help text of its own gets a row of its
/// own in the option lists ("--rule smart  heading lines as ...").
struct OptionChoice {
    std::string value;
    const char* help = "";
};

struct Option {
    const char* name;       ///< "--rule"
    const char* valueName;  ///< after the name in the lists: "NAME", "N,..."; "" for a flag
    const char* help;       ///< its lines in the option lists, "\n" between two
    OptionKind kind;
    std::vector<OptionChoice> choices = {};  ///< Choice: the values, in order

    bool TakesValue() const { return kind != OptionKind::Flag; }
};

enum class OperandKind { File, Folder };

struct Operand {
    const char* name;  ///< as the usage names it: "SOURCE"
    OperandKind kind;
    const char* help;
    bool repeated = false;  ///< FILE...: one or more
};

struct Command {
    const char* name;      ///< "split"
    const char* synopsis;  ///< the usage after the name: "(--size KB | --count N) SOURCE FOLDER"
    const char* summary;   ///< one sentence: what it does
    std::vector<Option> options;
    std::vector<Operand> operands;
    bool reportsProgress;  ///< a long operation: --progress and --no-progress are offered
    int (*run)(Invocation&);
};

/// The options every subcommand takes (--quiet, --progress, --no-progress), in the order
/// of the option lists. The progress pair is accepted everywhere but offered only where
/// `reportsProgress`.
const std::vector<Option>& CommonOptions();
/// The options the parser accepts for `command`: its own, then the common ones.
std::vector<Option> AcceptedOptions(const Command& command);
/// The options `command` offers in its help, completion and man page: its own, --quiet,
/// the progress pair where it reports progress.
std::vector<Option> OfferedOptions(const Command& command);

/// Every subcommand, in the order of the help text.
const std::vector<const Command*>& Commands();

/// "split (--size KB | --count N) SOURCE FOLDER".
std::string UsageLine(const Command& command);

}  // namespace txt::cli
