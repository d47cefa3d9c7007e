#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "core/UCutRequest.h"
#include "platform/FileServices.h"

namespace txt::cli {

// The chapter dialog's checks in its order (no novel, no heading in it), then the folder
// that the dialog's chooser would have given, then the split.
int RunChapterSplit(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 2) {
        throw UsageError("expected NOVEL and FOLDER");
    }
    const std::string& novel = args.operands[0];
    const std::string& folder = args.operands[1];
    if (novel.empty()) {
        return call.Refuse(ChapterMessages::NoNovel);
    }
    if (TChapterCut::FindChapterHeadings(novel).empty()) {
        return call.Refuse(ChapterMessages::NotSplittable);
    }
    if (!platform::DirectoryExists(folder)) {
        return call.Refuse(CutNoFolderMessage);
    }
    try {
        TChapterCut::SplitByChapters(novel, folder, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ChapterMessages::Cancelled);
    }
    return call.Done(ChapterMessages::Split);
}

}  // namespace txt::cli
