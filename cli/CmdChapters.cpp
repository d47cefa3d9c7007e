#include <string>

#include "cli/ChapterOptions.h"
#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "platform/CodePage.h"

namespace txt::cli {

namespace {

const char* NumberingWord(ChapterNumbering numbering) {
    switch (numbering) {
        case ChapterNumbering::Backwards:
            return "backwards";
        case ChapterNumbering::Jump:
            return "jump";
        case ChapterNumbering::InOrder:
            break;
    }
    return "ok";
}

}  // namespace

int RunChapters(Invocation& call) {
    ChapterOptions options = ParseChapterOptions(call.Args(), {"--details"}, false);
    if (options.args.operands.size() != 1) {
        throw UsageError("expected NOVEL");
    }
    int status = StatusSuccess;
    std::optional<ChapterRule> rule = ChosenRule(options, call, status);
    if (!rule) {
        return status;
    }
    const std::string& novel = options.args.operands[0];
    const platform::CodePage& codePage = platform::CodePage::Ansi();
    std::string line;
    if (options.flags.count("--details") == 0) {
        std::vector<ChapterHeading> headings = TChapterCut::FindChapterHeadings(novel, *rule);
        if (headings.empty()) {
            return call.Refuse(ChapterMessages::NotSplittable);
        }
        for (const ChapterHeading& heading : headings) {
            line = std::to_string(heading.Number);
            line += '\t';
            line += codePage.ToUtf8(heading.Heading);
            call.List(line);
        }
        return StatusSuccess;
    }
    // N, the chapter's bytes, how its number follows the last, the heading; the preface
    // as row 0 when text comes before the first heading.
    ChapterList list = TChapterCut::ListChapters(novel, *rule);
    if (list.Entries.empty()) {
        return call.Refuse(ChapterMessages::NotSplittable);
    }
    if (list.PrefaceSize != 0) {
        call.List("0\t" + std::to_string(list.PrefaceSize) + "\tok\t" +
                  codePage.ToUtf8(PrefaceHeading));
    }
    for (const ChapterEntry& entry : list.Entries) {
        line = std::to_string(entry.Number);
        line += '\t';
        line += std::to_string(entry.Size);
        line += '\t';
        line += NumberingWord(entry.Numbering);
        line += '\t';
        line += codePage.ToUtf8(entry.Heading);
        call.List(line);
    }
    return StatusSuccess;
}

}  // namespace txt::cli
