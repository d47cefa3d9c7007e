#include "cli/Commands.h"
#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"

namespace txt::cli {

// The chapter dialog's checks (no novel, no heading in it), then the folder that the
// dialog's chooser would have given, then the split.
int RunChapterSplit(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 2) {
        throw UsageError("expected NOVEL and FOLDER");
    }
    const FsPath novel = PathOperand(args.operands[0]);
    const FsPath folder = PathOperand(args.operands[1]);
    ChapterSplitRequest request;
    request.novel = novel;
    request.folder = folder;
    const Verdict<ChapterFocus> verdict = CheckChapterSplit(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    try {
        TChapterCut::SplitByChapters(novel, folder, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ChapterMessages::Cancelled);
    }
    return call.Done(ChapterMessages::Split);
}

}  // namespace txt::cli
