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
        return call.Refuse("没有需要合并的文件，请先选择！");
    }
    if (args.operands.size() == 1) {
        return call.Refuse("需要合并的文件数量应大于1，请继续选择文件！");
    }
    TFileMerge::MergeFiles(*target, args.operands);
    return call.Done("恭喜，文件合并成功！");
}

}  // namespace txt::cli
