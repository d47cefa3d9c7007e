// txtsplitter-cli merge --output TARGET FILE...

#include "cli/Commands.h"
#include "core/merge/UFileMerge.h"
#include "core/merge/UMergeRequest.h"

namespace txt::cli {

int RunMerge(Invocation& call) {
    const Arguments& args = call.Args();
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

const Command& MergeCommand() {
    static const Command command = {
        "merge",
        "--output TARGET FILE...",
        "Writes the FILEs, at least two, one after the other into TARGET.",
        {{"--output", "TARGET", "the file the FILEs are merged into", OptionKind::File}},
        {{"FILE", OperandKind::File, "a file to merge, in the order given", true}},
        true,
        RunMerge,
    };
    return command;
}

}  // namespace txt::cli
