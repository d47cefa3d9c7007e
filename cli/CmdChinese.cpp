#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/batch/BatchMessages.h"
#include "core/chinese/ChineseMessages.h"
#include "core/chinese/UChineseRequest.h"

namespace txt::cli {

// chinese [--encoding NAME] --config NAME FILE...: each file converted between Simplified
// and Traditional Chinese in place, in its own encoding, as replace rewrites it. A file
// whose encoding cannot hold the converted text, or whose encoding detection is not sure
// of when no --encoding is given, is left unchanged and named on standard error; the
// others go on, and the run then ends refused (status 1) without the completion message.
int RunChinese(Invocation& call) {
    const Arguments& args = call.Args();
    std::optional<std::string> name = args.Get("--config");
    if (!name) {
        throw UsageError("missing --config");
    }
    std::optional<ChineseConfig> config = ChineseConfigFromName(*name);
    if (!config) {
        throw UsageError("unknown configuration " + *name + " (" + ChineseConfigNames() + ")");
    }
    ChineseRequest request;
    if (std::optional<std::string> refusal = ArchiveRefusal(args.operands)) {
        return call.Refuse(*refusal);
    }
    request.files = PathOperands(args.operands);
    request.encoding = EncodingOption(args);
    const Verdict<ChineseFocus, ChineseFiles> verdict = CheckChineseRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    WarnPassedOver(call, request.files);
    const ChineseTransform transform(*config);
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const BatchFiles batch = FilesToRewrite(request.files, verdict.accepted.encodings, unsure);
    std::vector<EditWarning> warnings;
    return RunBatchWalk(
        call, unsure, warnings,
        [&] {
            return ConvertChineseInFiles(batch.files, batch.encodings, transform, call.Meter(),
                                         &warnings);
        },
        ChineseMessages::Done);
}

const Command& ChineseCommand() {
    static const Command command = {
        "chinese",
        "--config NAME [--encoding NAME] FILE...",
        "Converts each FILE between Simplified and Traditional Chinese in place, in its encoding.",
        {ChineseConfigOption("--config",
                             "OpenCC's configuration: s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk,\n"
                             "hk2s, t2tw, tw2t, t2hk or hk2t"),
         EncodingChoiceOption()},
        {RewrittenFiles},
        true,
        RunChinese,
    };
    return command;
}

}  // namespace txt::cli
