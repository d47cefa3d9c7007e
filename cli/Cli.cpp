#include "cli/Cli.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <ostream>

#include "cli/Commands.h"
#include "cli/ProgressLine.h"
#include "core/common/Constants.h"
#include "core/common/Errors.h"

namespace txt::cli {

std::optional<std::string> Arguments::Get(const std::string& name) const {
    auto found = options.find(name);
    if (found == options.end()) {
        return std::nullopt;
    }
    return found->second;
}

Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<const char*> valued) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        bool known = std::any_of(valued.begin(), valued.end(),
                                 [&](const char* option) { return name == option; });
        if (!known) {
            throw UsageError("unknown option " + name);
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                throw UsageError("option " + name + " needs a value");
            }
            value = args[++i];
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

Invocation::Invocation(std::vector<std::string> args, std::ostream& out, std::ostream& err,
                       ErrorStream errStream)
    : out_(out), err_(err), errStream_(errStream) {
    // --quiet, --progress and --no-progress may stand anywhere among the options; once
    // "--" ends them they are operands.
    bool optionsEnded = false;
    for (auto& arg : args) {
        if (!optionsEnded && arg == "--quiet") {
            quiet_ = true;
            continue;
        }
        if (!optionsEnded && (arg == "--progress" || arg == "--no-progress")) {
            progress_ = arg == "--progress";
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        }
        args_.push_back(std::move(arg));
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

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        // One row per subcommand: {"name", "usage line", RunName}.
        {"split", "split (--size KB | --count N) SOURCE FOLDER", RunSplit},
        {"chapters", "chapters NOVEL [--rule standard|smart | --pattern REGEX] [--details]",
         RunChapters},
        {"chapter-split",
         "chapter-split NOVEL FOLDER [--rule standard|smart | --pattern REGEX] [--pad] "
         "[--skip N,...]",
         RunChapterSplit},
        {"merge", "merge --output TARGET FILE...", RunMerge},
        {"convert", "convert SOURCE TARGET", RunConvert},
        {"replace", "replace --find TEXT [--with TEXT] FILE...", RunReplace},
        {"add", "add [--head TEXT] [--tail TEXT] FILE...", RunAdd},
        {"size", "size FILE...", RunSize},
        {"encoding", "encoding FILE...", RunEncoding},
        {"detect", "detect [--verbose] FILE...", RunDetect},
    };
    return commands;
}

namespace {

void PrintHelp(std::ostream& out) {
    out << "Usage: txtsplitter-cli COMMAND [--quiet] [--progress | --no-progress] [OPTIONS] "
           "ARGUMENTS\n"
           "Splits, merges and rewrites plain-text novels in code page 936 (GBK).\n\n"
           "Commands:\n";
    for (const Command& command : Commands()) {
        out << "  txtsplitter-cli " << command.usage << '\n';
    }
    out << "  txtsplitter-cli --help | --version\n\n"
           "COMMAND --help prints the usage of that command.\n"
           "detect names each file's encoding: ascii, gbk, gb18030, big5, utf-8, utf-16le or\n"
           "utf-16be (a file with a byte-order mark by its mark); --verbose adds how sure.\n\n"
           "Chapter headings (chapters, chapter-split):\n"
           "  --rule standard  the fixed pattern 第(.){1,50}章( )+(.)* on the bytes (default)\n"
           "  --rule smart     heading lines as novels write them: 第十章 标题, 第一回, 第3节,\n"
           "                   卷一, 序章, 楔子, 番外, 尾声, Chapter 12, 【第一章】, ...; a table\n"
           "                   of contents and notes such as （第一章完） are no headings\n"
           "  --pattern REGEX  a PCRE2 pattern in the novel's encoding, \".\" one byte (one\n"
           "                   character in UTF-8 and UTF-16), ^ and $ at each line; one that\n"
           "                   does not compile is refused (status 1)\n"
           "  --details        chapters: N, chapter bytes, numbering (ok, backwards, jump),\n"
           "                   heading; the preface as row 0\n"
           "  --pad            chapter-split: numbers padded with zeros (01, 02, ... 10)\n"
           "  --skip N,...     chapter-split: rows (as chapters lists them) that begin no file;\n"
           "                   their text stays in the chapter before\n\n"
           "split, chapters, chapter-split, convert, replace and add take --encoding NAME: the\n"
           "text is read in NAME, one of auto (detected, the default), gbk, gb18030, big5,\n"
           "utf-8, utf-16le, utf-16be. convert also takes --to NAME, one of gbk (the default),\n"
           "gb18030, utf-8, utf-8-bom, utf-16le, and --eol crlf|lf (crlf the default).\n\n"
           "Exit status: 0 success, 1 an input refused, 2 the operation failed, 64 wrong usage,\n"
           "130 stopped by an interrupt (files completely written stay, the one being written\n"
           "is removed, a file rewritten in place keeps its old content).\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        ErrorStream errStream) {
    if (args.empty()) {
        err << "txtsplitter-cli: missing command (try --help)\n";
        return StatusUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h") {
        PrintHelp(out);
        return StatusSuccess;
    }
    if (name == "--version") {
        out << "txtsplitter-cli " << ProgramVersion << '\n';
        return StatusSuccess;
    }
    const auto& commands = Commands();
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const Command& c) { return name == c.name; });
    if (command == commands.end()) {
        err << "txtsplitter-cli: unknown command " << name << " (try --help)\n";
        return StatusUsage;
    }
    // --help or -h among a subcommand's options prints its usage and runs nothing.
    auto optionsEnd = std::find(args.begin() + 1, args.end(), std::string("--"));
    if (std::any_of(args.begin() + 1, optionsEnd,
                    [](const std::string& arg) { return arg == "--help" || arg == "-h"; })) {
        out << "Usage: txtsplitter-cli " << command->usage << '\n';
        return StatusSuccess;
    }
    Invocation call({args.begin() + 1, args.end()}, out, err, errStream);
    try {
        return command->run(call);
    } catch (const UsageError& error) {
        call.EndProgress();
        err << "txtsplitter-cli " << command->name << ": " << error.what() << '\n'
            << "Usage: txtsplitter-cli " << command->usage << '\n';
        return StatusUsage;
    } catch (const std::exception& error) {
        call.EndProgress();
        err << ErrorReportText(error.what()) << '\n';
        return StatusFailed;
    }
}

}  // namespace txt::cli
