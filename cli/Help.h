#pragma once

// The help texts of txtsplitter-cli, made from the commands' declarations.

#include <string>

#include "cli/Command.h"

namespace txt::cli {

/// What `txtsplitter-cli --help` prints: the usage of every command and what the
/// commands share.
std::string HelpText();

/// What `txtsplitter-cli COMMAND --help` prints: its usage, what it does, its operands and
/// every option it takes.
std::string CommandHelpText(const Command& command);

/// The lines that list `option` in a help text ("  --pad            numbers padded ..."),
/// one per choice that has a help of its own; `lead` goes before the first line's text.
std::string OptionRows(const Option& option, const std::string& lead = "");

}  // namespace txt::cli
