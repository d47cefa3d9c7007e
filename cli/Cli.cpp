/*
 * Runs one subcommand from its words to its exit status. Run finds the command, ParseArguments
 * sorts the words into flags, options and operands by the command's declaration, and an Invocation
 * carries them with the output streams into the command's function. Its first Meter call creates
 * the progress object and points the process-wide signal handlers at it; EndProgress must give the
 * signals back before that object dies. Messages pass through ShownText, so that names in them
 * cannot steer the terminal.
 */
#include "cli/Cli.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <ostream>

#include "cli/Help.h"
#include "cli/ProgressLine.h"
#include "core/common/Constants.h"
#include "core/common/Errors.h"

namespace txt::cli {

std::string ShownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    // Past the end this reads as 0, which matches no second or third byte below, so a sequence cut
    // off at the end of the text is copied as it stands. The cast keeps bytes from 0x80 up
    // positive where char is signed.
    const auto byte = [&](std::size_t at) {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned c = byte(i);
        char code[8];
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", c);
            shown += code;
        } else if (c == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04X", byte(++i));
            shown += code;
        } else if (c == 0xD8 && byte(i + 1) == 0x9C) {
            shown += "\\u061C";
            ++i;
        } else if (c == 0xE2 &&
                   ((byte(i + 1) == 0x80 && (byte(i + 2) == 0x8E || byte(i + 2) == 0x8F ||
                                             (byte(i + 2) >= 0xAA && byte(i + 2) <= 0xAE))) ||
                    (byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9))) {
            // Puts the code point together from the low six bits of the last two bytes: E2 80 AE
            // gives 0x2000 | 0 | 0x2E = 0x202E, and E2 81 A6 gives 0x2000 | 0x40 | 0x26 = 0x2066.
            const unsigned point = 0x2000 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
            std::snprintf(code, sizeof code, "\\u%04X", point);
            shown += code;
            i += 2;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

bool Arguments::Has(const std::string& name) const {
    return options.count(name) != 0 || std::find(flags.begin(), flags.end(), name) != flags.end();
}

// Looks only at options that take a value; a flag such as "--pad" gives nothing here and is asked
// for with Has.
std::optional<std::string> Arguments::Get(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end()) {
        return std::nullopt;
    }
    return found->second;
}

Arguments ParseArguments(const std::vector<std::string>& args, const Command& command) {
    const std::vector<Option> accepted = AcceptedOptions(command);
    auto find = [&](const std::string& name) {
        auto option = std::find_if(accepted.begin(), accepted.end(),
                                   [&](const Option& o) { return name == o.name; });
        return option == accepted.end() ? nullptr : &*option;
    };
    Arguments parsed;
    // The flags first, wherever they stand before "--": "--find --quiet x" finds "x".
    std::vector<std::string> rest;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the bare word counts as a flag. "--pad=1" does not match a name, stays in rest, and
        // is refused by the second pass because --pad takes no value.
        if (const Option* option = optionsEnded ? nullptr : find(arg);
            option && !option->TakesValue()) {
            parsed.flags.push_back(arg);
            continue;
        }
        // The marker itself is kept in rest, since the second pass needs it to stop reading
        // options too.
        if (arg == "--") {
            optionsEnded = true;
        }
        rest.push_back(arg);
    }
    optionsEnded = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        // Whatever does not begin with two hyphens is an operand, "-" and "-x" included.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Split at the first equals sign: "--head=a=b" has the value "a=b", and "--head=" has an
        // empty value, which counts as given.
        if (auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const Option* option = find(name);
        if (!option || !option->TakesValue()) {
            throw UsageError("unknown option " + name);
        }
        if (!value) {
            if (i + 1 >= rest.size()) {
                throw UsageError("option " + name + " needs a value");
            }
            // The next word is taken whatever it looks like, so "--head --tail" gives --head the
            // value "--tail"; the increment keeps it from being read again as an option.
            value = rest[++i];
        }
        if (parsed.options.count(name) != 0) {
            throw UsageError("option " + name + " given twice");
        }
        parsed.options[name] = *value;
    }
    return parsed;
}

namespace {

// The operation an interrupt stops; its stop flag is a lock-free atomic, which a signal
// handler may set.
std::atomic<Progress*> Interruptible{nullptr};
// The signal actions found before the run, put back by ReleaseInterrupts.
struct sigaction PreviousInterrupt {};
struct sigaction PreviousTerminate {};

extern "C" void StopOnInterrupt(int) {
    if (Progress* progress = Interruptible.load()) {
        progress->Cancel();
    }
}

// The pointer is stored before the handlers are installed, so a signal that arrives at once
// already finds the operation to cancel.
void CatchInterrupts(Progress* progress) {
    Interruptible.store(progress);
    struct sigaction action {};
    action.sa_handler = StopOnInterrupt;
    action.sa_flags = SA_RESTART;  // an open or read that the interrupt falls in goes on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &PreviousInterrupt);
    sigaction(SIGTERM, &action, &PreviousTerminate);
}

// The reverse order of CatchInterrupts: were the pointer cleared first, a signal in between would
// reach StopOnInterrupt with nothing to cancel and be lost.
void ReleaseInterrupts() {
    sigaction(SIGINT, &PreviousInterrupt, nullptr);
    sigaction(SIGTERM, &PreviousTerminate, nullptr);
    Interruptible.store(nullptr);
}

}  // namespace

Invocation::Invocation(Arguments args, std::ostream& out, std::ostream& err, ErrorStream errStream)
    : args_(std::move(args)), out_(out), err_(err), errStream_(errStream) {
    quiet_ = args_.Has("--quiet");
    // Of --progress and --no-progress the last given wins.
    for (const std::string& flag : args_.flags) {
        if (flag == "--progress" || flag == "--no-progress") {
            progress_ = flag == "--progress";
        }
    }
}

// Covers the runs that leave without a closing message, as by an exception: the handlers must not
// keep a pointer to the meter that is destroyed next.
Invocation::~Invocation() {
    EndProgress();
}

// The meter is made once and shared by later calls. Installing the handlers again while they are
// active would save StopOnInterrupt itself as the previous action, and the original one would be
// lost.
Progress* Invocation::Meter() {
    if (!meter_) {
        // An explicit flag outranks both the terminal test and --quiet. The meter is made even
        // when nothing is drawn, because cancelling works through it.
        const bool shown = progress_.value_or(errStream_.terminal && !quiet_);
        meter_ =
            std::make_unique<ProgressLine>(err_, shown, errStream_.terminal, errStream_.columns);
        CatchInterrupts(meter_.get());
    }
    return meter_.get();
}

void Invocation::EndProgress() {
    if (meter_) {
        // Done and the destructor may both come here; the comparison lets only the first call
        // restore the signals.
        if (Interruptible.load() == meter_.get()) {
            ReleaseInterrupts();
        }
        meter_->Finish();
    }
}

// EndProgress leaves meter_ in place, so its state can still be read for the message; without a
// meter a default state stands in.
int Invocation::Stopped(const char* text) {
    EndProgress();
    err_ << ShownText(CancelledMessage(text, meter_ ? meter_->State() : ProgressState{})) << '\n';
    return StatusStopped;
}

int Invocation::Done(const std::string& message) {
    EndProgress();
    if (!quiet_) {
        out_ << ShownText(message) << '\n';
    }
    return StatusSuccess;
}

// The terminal test concerns the process's own standard output, so it counts only when out_ is
// std::cout; another stream gets the line unchanged.
void Invocation::List(const std::string& line) {
    // A listing that goes to a file or a pipe is the bytes a script reads; a terminal would
    // act on them.
    const bool terminal = &out_ == &std::cout && isatty(STDOUT_FILENO) == 1;
    out_ << (terminal ? ShownText(line) : line) << '\n';
}

int Invocation::Refuse(const std::string& message) {
    EndProgress();
    err_ << ShownText(message) << '\n';
    return StatusRefused;
}

// Unlike Refuse and Fail this leaves the progress line and the signal handlers alone, because the
// operation may still be going on.
void Invocation::Warn(const std::string& message) {
    err_ << ShownText(message) << '\n';
}

int Invocation::Fail(const std::string& message) {
    EndProgress();
    err_ << ShownText(message) << '\n';
    return StatusFailed;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        ErrorStream errStream) {
    if (args.empty()) {
        err << "txtsplitter-cli: missing command (try --help)\n";
        return StatusUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h") {
        out << HelpText();
        return StatusSuccess;
    }
    if (name == "--version") {
        out << "txtsplitter-cli " << ProgramVersion << '\n';
        return StatusSuccess;
    }
    const auto& commands = Commands();
    auto found = std::find_if(commands.begin(), commands.end(),
                              [&](const Command* c) { return name == c->name; });
    if (found == commands.end()) {
        err << "txtsplitter-cli: unknown command " << ShownText(name) << " (try --help)\n";
        return StatusUsage;
    }
    const Command& command = **found;
    // --help or -h among a subcommand's options prints its help and runs nothing.
    auto optionsEnd = std::find(args.begin() + 1, args.end(), std::string("--"));
    // The search ends at "--", so "add -- -h" treats "-h" as a file name instead of asking for
    // help.
    if (std::any_of(args.begin() + 1, optionsEnd,
                    [](const std::string& arg) { return arg == "--help" || arg == "-h"; })) {
        out << CommandHelpText(command);
        return StatusSuccess;
    }
    // Declared outside the try block so that the handlers below can still reach it. It is empty
    // when ParseArguments itself throws, hence their tests.
    std::optional<Invocation> call;
    try {
        call.emplace(ParseArguments({args.begin() + 1, args.end()}, command), out, err, errStream);
        return command.run(*call);
    } catch (const UsageError& error) {
        if (call) {
            call->EndProgress();
        }
        err << "txtsplitter-cli " << command.name << ": " << ShownText(error.what()) << '\n'
            << "Usage: txtsplitter-cli " << UsageLine(command) << '\n';
        return StatusUsage;
    } catch (const std::exception& error) {
        if (call) {
            call->EndProgress();
        }
        err << ShownText(ErrorReportText(error.what())) << '\n';
        return StatusFailed;
    }
}

}  // namespace txt::cli
