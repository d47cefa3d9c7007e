#include <cstdio>
#include <string>
#include <vector>

#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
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
    std::vector<std::string> lines;
    ArchiveOperands members;
    for (const std::string& path : members.Expand(parsed.operands)) {
        lines.push_back(Line(DetectFileEncodingOf(PathOperand(path)), verbose));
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
