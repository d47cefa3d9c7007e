// txtsplitter-cli merge --output TARGET FILE...

#include "cli/Commands.h"
#include "core/merge/UFileMerge.h"
#include "core/merge/UMergeRequest.h"

namespace txt::cli {

int RunMerge(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--output"});
    std::optional<std::string> target = args.Get("--output");
    if (!target) {
        throw UsageError("missing --output TARGET");
    }
    const Verdict<MergeFocus> verdict = CheckMergeRequest({args.operands.size()});
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    // Files in different encodings are merged as they are, as the dialog does when the
    // user goes on; the warning goes to standard error.
    const std::vector<FsPath> files = PathOperands(args.operands);
    if (std::optional<std::string> warning = CheckMergeEncodings(files)) {
        call.Warn(*warning);
    }
    try {
        TFileMerge::MergeFiles(PathOperand(*target), files, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(MergeMessages::Cancelled);
    }
    return call.Done(MergeMessages::Merged);
}

}  // namespace txt::cli
