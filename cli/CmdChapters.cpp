#include <string>

#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"
#include "platform/CodePage.h"

namespace txt::cli {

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
    std::string line;
    for (const ChapterHeading& heading : headings) {
        line = std::to_string(heading.Number);
        line += '\t';
        line += codePage.ToUtf8(heading.Heading).View();
        call.List(line);
    }
    return StatusSuccess;
}

}  // namespace txt::cli
