#pragma once

// The frame every subcommand of txtsplitter-cli runs in: its arguments, its two output
// streams, the exit statuses, and the small option parser.

#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

/// Thrown for wrong usage; main prints the message and the command's usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Options and operands of one subcommand, after `--quiet` was taken out.
struct Arguments {
    std::map<std::string, std::string> options;  ///< "--size" -> "500"
    std::vector<std::string> operands;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> Get(const std::string& name) const;
};

/// Splits `args` into options taking a value (`valued`, as "--name VALUE" or
/// "--name=VALUE") and operands. Unknown options and missing values throw UsageError;
/// "--" ends the options.
Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<const char*> valued);

/// How standard error is connected, for the progress line's default.
struct ErrorStream {
    bool terminal = false;
    int columns = 0;  ///< the terminal's width, 0 when not known
};

/// One run of a subcommand.
class Invocation {
public:
    Invocation(std::vector<std::string> args, std::ostream& out, std::ostream& err,
               ErrorStream errStream = {});
    ~Invocation();

    const std::vector<std::string>& Args() const { return args_; }
    bool Quiet() const { return quiet_; }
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
    std::vector<std::string> args_;
    bool quiet_ = false;
    std::optional<bool> progress_;  ///< --progress / --no-progress
    std::ostream& out_;
    std::ostream& err_;
    ErrorStream errStream_;
    std::unique_ptr<ProgressLine> meter_;
};

/// A subcommand: its name, one usage line, and the function that runs it.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(Invocation&);
};

/// Every subcommand, in the order of the help text.
const std::vector<Command>& Commands();

/// The whole program: `args` without the program name. Errors of the core (TxtError and
/// any std::exception) become StatusFailed with the default error report's text.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        ErrorStream errStream = {});

}  // namespace txt::cli
