// txtsplitter-cli merge --output TARGET FILE...

#include "cli/Commands.h"
#include "core/UFileMerge.h"

namespace txt::cli {

int RunMerge(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--output"});
    std::optional<std::string> target = args.Get("--output");
    if (!target) {
        throw UsageError("missing --output TARGET");
    }
    // The merge dialog's two checks, in its order.
    if (args.operands.empty()) {
        return call.Refuse(MergeMessages::NoFiles);
    }
    if (args.operands.size() == 1) {
        return call.Refuse(MergeMessages::OneFile);
    }
    try {
        TFileMerge::MergeFiles(*target, args.operands, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(MergeMessages::Cancelled);
    }
    return call.Done(MergeMessages::Merged);
}

}  // namespace txt::cli
