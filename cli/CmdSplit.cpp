#include "cli/Commands.h"
#include "core/split/UCommonCut.h"
#include "core/split/UCutRequest.h"

namespace txt::cli {

// split (--size KB | --count N) SOURCE FOLDER: the split dialog's checks, then the split.
int RunSplit(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--size", "--count", "--encoding"});
    if (args.Has("--size") == args.Has("--count")) {
        throw UsageError("give exactly one of --size and --count");
    }
    if (args.operands.size() != 2) {
        throw UsageError("needs SOURCE and FOLDER");
    }
    CutRequest request;
    request.encoding = EncodingOption(args);
    request.filePath = PathOperand(args.operands[0]);
    request.folderPath = PathOperand(args.operands[1]);
    if (args.Has("--size")) {
        request.mode = CutMode::BySize;
        request.sizeText = CodePageText(*args.Get("--size"));
    } else {
        request.mode = CutMode::ByCount;
        request.countText = CodePageText(*args.Get("--count"));
    }
    CutVerdict verdict = CheckCutRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.message);
    }
    bool split = false;
    try {
        split = TCommonCut::SplitFile(verdict.source, static_cast<std::uint64_t>(verdict.partSize),
                                      verdict.folder, call.Meter(), verdict.encoding);
    } catch (const Cancelled&) {
        return call.Stopped(CutMessages::Cancelled);
    }
    if (!split) {
        return call.Fail(CutMessages::Failed);
    }
    return call.Done(CutMessages::Succeeded);
}

}  // namespace txt::cli
