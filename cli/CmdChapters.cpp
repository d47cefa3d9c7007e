#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "core/TextEncodings.h"
#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"
#include "platform/CodePage.h"
#include "platform/TextCodec.h"

namespace txt::cli {

namespace {

// Whether the listing goes to a terminal, which would act on control characters.
bool ListsToTerminal(std::ostream& out) {
    return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
}

// A heading (UTF-8) as a terminal may show it: a control byte (below 0x20, and DEL), which
// could move the cursor, recolour or retitle the terminal or ring its bell, is written as
// its code, "\x1B"; everything else as it is. (No character of the code page decodes to a
// C1 control; a heading of a UTF-8 novel may hold one, U+0080 to U+009F, written as
// "\u0085".)
std::string EscapeControls(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            escaped += code;
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[++i]));
            escaped += code;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

}  // namespace

int RunChapters(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--encoding"});
    if (args.operands.size() != 1) {
        throw UsageError("expected NOVEL");
    }
    const FsPath novel = PathOperand(args.operands[0]);
    const platform::Encoding encoding = ResolveEncoding(novel, EncodingOption(args));
    std::vector<ChapterHeading> headings = TChapterCut::FindChapterHeadings(novel, encoding);
    const Verdict<ChapterFocus> verdict = CheckChapterScan(headings.size());
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const platform::TextCodec codec =
        ReadsAsGbk(encoding) ? platform::TextCodec(encoding, &platform::CodePage::Ansi())
                             : platform::TextCodec::Of(encoding);
    const bool terminal = ListsToTerminal(call.Out());
    std::string line;
    for (const ChapterHeading& heading : headings) {
        line = std::to_string(heading.Number);
        line += '\t';
        std::string text = codec.ToUtf8(heading.Heading.View());
        line += terminal ? EscapeControls(text) : text;
        call.List(line);
    }
    return StatusSuccess;
}

}  // namespace txt::cli
