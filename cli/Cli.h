#pragma once

// The frame every subcommand of txtsplitter-cli runs in: its arguments, its two output
// streams, the exit statuses, and the option parser that reads a command's declaration.

#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "core/common/Progress.h"

namespace txt::cli {

enum Status : int {
    StatusSuccess = 0,
    StatusRefused = 1,    ///< an input refused by a check
    StatusFailed = 2,     ///< the operation failed
    StatusUsage = 64,     ///< wrong usage
    StatusStopped = 130,  ///< stopped by an interrupt (as a shell reports Ctrl+C)
};

class ProgressLine;

/// Thrown for wrong usage; Run prints the message and the command's usage line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Options and operands of one subcommand, as its declaration reads them.
struct Arguments {
    std::map<std::string, std::string> options;  ///< "--size" -> "500"
    std::vector<std::string> flags;              ///< "--pad", in the order given
    std::vector<std::string> operands;

    bool Has(const std::string& name) const;
    std::optional<std::string> Get(const std::string& name) const;
};

/// Reads `args` by the options `command` accepts. Flags may stand anywhere before "--",
/// even where a value is due; then options taking a value (as "--name VALUE" or
/// "--name=VALUE") and operands. Unknown options, a flag given a value, a missing value and
/// a value given twice throw UsageError; "--" ends the options.
Arguments ParseArguments(const std::vector<std::string>& args, const Command& command);

/// `text` (UTF-8) as a terminal may show it: a control character (C0 but line feed and tab,
/// DEL, C1) and a bidirectional control (U+061C, U+200E/F, U+202A-202E, U+2066-2069), which
/// a name may hold and which would move the cursor, recolour or retitle the terminal or turn
/// the line around, is written as its code ("\x1B", "\u202E"); everything else as it is.
std::string ShownText(std::string_view text);

/// How standard error is connected, for the progress line's default.
struct ErrorStream {
    bool terminal = false;
    int columns = 0;  ///< the terminal's width, 0 when not known
};

/// One run of a subcommand.
class Invocation {
public:
    Invocation(Arguments args, std::ostream& out, std::ostream& err, ErrorStream errStream = {});
    ~Invocation();

    const Arguments& Args() const { return args_; }
    std::ostream& Out() { return out_; }

    /// The progress of the long operation about to start (never null): drawn on standard
    /// error by default when it is a terminal and --quiet is not given, always with
    /// --progress, never with --no-progress (the last of the two given wins). From this
    /// call on an interrupt (Ctrl+C, SIGTERM) stops the operation at its next safe point.
    Progress* Meter();
    /// Prints the tool's message after a stop (CancelledMessage of `text`) on standard
    /// error; gives StatusStopped.
    int Stopped(const char* text);
    /// Ends the progress line (before anything else is printed) and the interrupt's stop.
    void EndProgress();

    /// Prints the completion message (unless --quiet); gives StatusSuccess.
    int Done(const std::string& message);
    /// Prints a listing line on standard output (listings ignore --quiet).
    void List(const std::string& line);
    /// Prints a check's message on standard error; gives StatusRefused.
    int Refuse(const std::string& message);
    /// Prints a warning on standard error (the run goes on).
    void Warn(const std::string& message);
    /// Prints a failure on standard error; gives StatusFailed.
    int Fail(const std::string& message);

private:
    Arguments args_;
    bool quiet_ = false;
    std::optional<bool> progress_;  ///< --progress / --no-progress
    std::ostream& out_;
    std::ostream& err_;
    ErrorStream errStream_;
    std::unique_ptr<ProgressLine> meter_;
};

/// The whole program: `args` without the program name. Errors of the core (TxtError and
/// any std::exception) become StatusFailed with the default error report's text.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        ErrorStream errStream = {});

}  // namespace txt::cli
