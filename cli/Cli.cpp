#include "cli/Cli.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <ostream>

#include "cli/Help.h"
#include "cli/ProgressLine.h"
#include "core/common/Constants.h"
#include "core/common/Errors.h"

namespace txt::cli {

bool Arguments::Has(const std::string& name) const {
    return options.count(name) != 0 || std::find(flags.begin(), flags.end(), name) != flags.end();
}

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
        if (const Option* option = optionsEnded ? nullptr : find(arg);
            option && !option->TakesValue()) {
            parsed.flags.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        }
        rest.push_back(arg);
    }
    optionsEnded = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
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
struct sigaction PreviousInterrupt {};
struct sigaction PreviousTerminate {};

extern "C" void StopOnInterrupt(int) {
    if (Progress* progress = Interruptible.load()) {
        progress->Cancel();
    }
}

void CatchInterrupts(Progress* progress) {
    Interruptible.store(progress);
    struct sigaction action {};
    action.sa_handler = StopOnInterrupt;
    action.sa_flags = SA_RESTART;  // an open or read that the interrupt falls in goes on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &PreviousInterrupt);
    sigaction(SIGTERM, &action, &PreviousTerminate);
}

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

Invocation::~Invocation() {
    EndProgress();
}

Progress* Invocation::Meter() {
    if (!meter_) {
        const bool shown = progress_.value_or(errStream_.terminal && !quiet_);
        meter_ =
            std::make_unique<ProgressLine>(err_, shown, errStream_.terminal, errStream_.columns);
        CatchInterrupts(meter_.get());
    }
    return meter_.get();
}

void Invocation::EndProgress() {
    if (meter_) {
        if (Interruptible.load() == meter_.get()) {
            ReleaseInterrupts();
        }
        meter_->Finish();
    }
}

int Invocation::Stopped(const char* text) {
    EndProgress();
    err_ << CancelledMessage(text, meter_ ? meter_->State() : ProgressState{}) << '\n';
    return StatusStopped;
}

int Invocation::Done(const std::string& message) {
    EndProgress();
    if (!quiet_) {
        out_ << message << '\n';
    }
    return StatusSuccess;
}

void Invocation::List(const std::string& line) {
    out_ << line << '\n';
}

int Invocation::Refuse(const std::string& message) {
    EndProgress();
    err_ << message << '\n';
    return StatusRefused;
}

void Invocation::Warn(const std::string& message) {
    err_ << message << '\n';
}

int Invocation::Fail(const std::string& message) {
    EndProgress();
    err_ << message << '\n';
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
        err << "txtsplitter-cli: unknown command " << name << " (try --help)\n";
        return StatusUsage;
    }
    const Command& command = **found;
    // --help or -h among a subcommand's options prints its help and runs nothing.
    auto optionsEnd = std::find(args.begin() + 1, args.end(), std::string("--"));
    if (std::any_of(args.begin() + 1, optionsEnd,
                    [](const std::string& arg) { return arg == "--help" || arg == "-h"; })) {
        out << CommandHelpText(command);
        return StatusSuccess;
    }
    std::optional<Invocation> call;
    try {
        call.emplace(ParseArguments({args.begin() + 1, args.end()}, command), out, err, errStream);
        return command.run(*call);
    } catch (const UsageError& error) {
        if (call) {
            call->EndProgress();
        }
        err << "txtsplitter-cli " << command.name << ": " << error.what() << '\n'
            << "Usage: txtsplitter-cli " << UsageLine(command) << '\n';
        return StatusUsage;
    } catch (const std::exception& error) {
        if (call) {
            call->EndProgress();
        }
        err << ErrorReportText(error.what()) << '\n';
        return StatusFailed;
    }
}

}  // namespace txt::cli
