#include <string>

#include "cli/Commands.h"
#include "core/TextEncodings.h"
#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"
#include "platform/CodePage.h"
#include "platform/TextCodec.h"

namespace txt::cli {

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
    std::string line;
    for (const ChapterHeading& heading : headings) {
        line = std::to_string(heading.Number);
        line += '\t';
        line += codec.ToUtf8(heading.Heading.View());
        call.List(line);
    }
    return StatusSuccess;
}

}  // namespace txt::cli
