#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/common/Parallel.h"
#include "core/encodings/EncodingDetection.h"

namespace txt::cli {

namespace {

std::string Line(const Detection& found, bool verbose) {
    std::string line(platform::EncodingName(found.encoding));
    if (verbose) {
        char sure[32];
        std::snprintf(sure, sizeof sure, " %.1f%%", found.confidence * 100);
        line += sure;
        if (found.markLength > 0) {
            line += " (byte-order mark)";
        }
        if (!found.sure) {
            line += " (unsure; also";
            for (platform::Encoding other : found.others) {
                line += ' ';
                line += platform::EncodingName(other);
            }
            line += ')';
        }
    }
    return line;
}

}  // namespace

// detect [--verbose] FILE...: the encoding each file's first bytes tell, one line each
// ("gbk"; with --verbose "gbk 99.9%", and for a reading as plausible as
// another "gbk 62.0% (unsure; also big5)"). A file that cannot be opened or read fails the whole
// command (status 2) before anything is listed.
int RunDetect(Invocation& call) {
    const Arguments& parsed = call.Args();
    const bool verbose = parsed.Has("--verbose");
    if (parsed.operands.empty()) {
        throw UsageError("needs at least one FILE");
    }
    ArchiveOperands members;
    const std::vector<std::string> paths = members.Expand(parsed.operands);
    // Each file on its own, a long list on several threads; then in order, the first
    // failure failing the command.
    std::vector<std::string> lines(paths.size());
    std::vector<std::exception_ptr> failures(paths.size());
    ForEachIndex(paths.size(), 32, [&](std::size_t i) {
        try {
            lines[i] = Line(DetectFileEncodingOf(PathOperand(paths[i])), verbose);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    for (const std::string& line : lines) {
        call.List(line);
    }
    return StatusSuccess;
}

const Command& DetectCommand() {
    static const Command command = {
        "detect",
        "[--verbose] FILE...",
        "Prints the encoding detected in each FILE, one line each.",
        {{"--verbose", "",
          "adds how sure the detection is, and the other readings\n"
          "as plausible as the first (unsure)",
          OptionKind::Flag}},
        {{"FILE", OperandKind::File, "a file whose encoding to detect", true}},
        false,
        RunDetect,
    };
    return command;
}

}  // namespace txt::cli
