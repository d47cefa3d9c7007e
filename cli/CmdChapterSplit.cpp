#include "cli/ChapterOptions.h"
#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "core/UCutRequest.h"
#include "platform/FileServices.h"

namespace txt::cli {

// The chapter dialog's checks in its order (no novel, no heading in it), then the folder
// that the dialog's chooser would have given, then the split.
int RunChapterSplit(Invocation& call) {
    ChapterOptions options = ParseChapterOptions(call.Args(), {"--pad"}, true);
    if (options.args.operands.size() != 2) {
        throw UsageError("expected NOVEL and FOLDER");
    }
    const std::string& novel = options.args.operands[0];
    const std::string& folder = options.args.operands[1];
    if (novel.empty()) {
        return call.Refuse(ChapterMessages::NoNovel);
    }
    int status = StatusSuccess;
    std::optional<ChapterRule> rule = ChosenRule(options, call, status);
    if (!rule) {
        return status;
    }
    const bool pad = options.flags.count("--pad") != 0;
    if (rule->Kind() == ChapterRuleKind::Standard && !pad && options.skip.empty()) {
        if (TChapterCut::FindChapterHeadings(novel).empty()) {
            return call.Refuse(ChapterMessages::NotSplittable);
        }
        if (!platform::DirectoryExists(folder)) {
            return call.Refuse(CutNoFolderMessage);
        }
        TChapterCut::SplitByChapters(novel, folder);
        return call.Done(ChapterMessages::Split);
    }
    ChapterList list = TChapterCut::ListChapters(novel, *rule);
    if (list.Entries.empty()) {
        return call.Refuse(ChapterMessages::NotSplittable);
    }
    if (!platform::DirectoryExists(folder)) {
        return call.Refuse(CutNoFolderMessage);
    }
    for (int row : options.skip) {
        if (static_cast<std::size_t>(row) > list.Entries.size()) {
            throw UsageError("--skip " + std::to_string(row) + ": the novel has " +
                             std::to_string(list.Entries.size()) + " headings");
        }
        list.Entries[row - 1].Ticked = false;
    }
    TChapterCut::SplitByChapters(novel, folder, list, {.PadNumbers = pad});
    return call.Done(ChapterMessages::Split);
}

}  // namespace txt::cli
