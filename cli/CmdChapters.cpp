#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"
#include "platform/CodePage.h"

namespace txt::cli {

namespace {

// Whether the listing goes to a terminal, which would act on control characters.
bool ListsToTerminal(std::ostream& out) {
    return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
}

// A heading (UTF-8) as a terminal may show it: a control byte (below 0x20, and DEL), which
// could move the cursor, recolour or retitle the terminal or ring its bell, is written as
// its code, "\x1B"; everything else as it is. (No character of the code page decodes to a
// C1 control.)
std::string EscapeControls(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

int RunChapters(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 1) {
        throw UsageError("expected NOVEL");
    }
    std::vector<ChapterHeading> headings =
        TChapterCut::FindChapterHeadings(PathOperand(args.operands[0]));
    const Verdict<ChapterFocus> verdict = CheckChapterScan(headings.size());
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const platform::CodePage& codePage = platform::CodePage::Ansi();
    const bool terminal = ListsToTerminal(call.Out());
    std::string line;
    for (const ChapterHeading& heading : headings) {
        line = std::to_string(heading.Number);
        line += '\t';
        std::string text = codePage.ToUtf8(heading.Heading).Bytes();
        line += terminal ? EscapeControls(text) : text;
        call.List(line);
    }
    return StatusSuccess;
}

}  // namespace txt::cli
