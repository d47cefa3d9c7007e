#include "cli/Cli.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "cli/Commands.h"
#include "core/Constants.h"
#include "core/Errors.h"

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

Invocation::Invocation(std::vector<std::string> args, std::ostream& out, std::ostream& err)
    : out_(out), err_(err) {
    // --quiet may stand anywhere among the options; once "--" ends them it is an operand.
    bool optionsEnded = false;
    for (auto& arg : args) {
        if (!optionsEnded && arg == "--quiet") {
            quiet_ = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        }
        args_.push_back(std::move(arg));
    }
}

int Invocation::Done(const std::string& message) {
    if (!quiet_) {
        out_ << message << '\n';
    }
    return StatusSuccess;
}

void Invocation::List(const std::string& line) {
    out_ << line << '\n';
}

int Invocation::Refuse(const std::string& message) {
    err_ << message << '\n';
    return StatusRefused;
}

int Invocation::Fail(const std::string& message) {
    err_ << message << '\n';
    return StatusFailed;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        // One row per subcommand: {"name", "usage line", RunName}.
        {"split", "split (--size KB | --count N) SOURCE FOLDER", RunSplit},
        {"chapters", "chapters NOVEL", RunChapters},
        {"chapter-split", "chapter-split NOVEL FOLDER", RunChapterSplit},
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
    out << "Usage: txtsplitter-cli COMMAND [--quiet] [OPTIONS] ARGUMENTS\n"
           "Splits, merges and rewrites plain-text novels in code page 936 (GBK).\n\n"
           "Commands:\n";
    for (const Command& command : Commands()) {
        out << "  txtsplitter-cli " << command.usage << '\n';
    }
    out << "  txtsplitter-cli --help | --version\n\n"
           "detect names each file's encoding: ascii, gbk, gb18030, big5, utf-8, utf-16le or\n"
           "utf-16be (a file with a byte-order mark by its mark); --verbose adds how sure.\n\n"
           "Exit status: 0 success, 1 an input refused, 2 the operation failed, 64 wrong usage.\n";
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
    Invocation call({args.begin() + 1, args.end()}, out, err);
    try {
        return command->run(call);
    } catch (const UsageError& error) {
        err << "txtsplitter-cli " << command->name << ": " << error.what() << '\n'
            << "Usage: txtsplitter-cli " << command->usage << '\n';
        return StatusUsage;
    } catch (const std::exception& error) {
        err << ErrorReportText(error.what()) << '\n';
        return StatusFailed;
    }
}

}  // namespace txt::cli
