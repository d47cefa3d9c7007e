#include "cli/Commands.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "core/UBatchRequest.h"
#include "platform/CodePage.h"

namespace txt::cli {

namespace {

std::optional<CodePageText> InCodePage(const std::string& typed) {
    return platform::CodePage::Ansi().FromUtf8Exact(TextOperand(typed));
}

}  // namespace

// replace --find TEXT [--with TEXT] FILE...: the replace dialog's checks, then the batch
// walk over the files in the order given.
int RunReplace(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--find", "--with"});
    if (!args.Has("--find")) {
        throw UsageError("missing --find");
    }
    ReplaceRequest request;
    request.fileCount = args.operands.size();
    request.source = InCodePage(*args.Get("--find"));
    request.target = InCodePage(args.Get("--with").value_or(""));
    const Verdict<ReplaceFocus, ReplaceTexts> verdict = CheckReplaceRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const ReplaceTexts& texts = verdict.accepted;
    Progress* progress = call.Meter();
    try {
        WalkRewrites(
            PathOperands(args.operands),
            [&](const FsPath& path) {
                TBatchEdit::ReplaceInFile(path, texts.source, texts.target, progress);
            },
            progress);
    } catch (const Cancelled&) {
        return call.Stopped(BatchMessages::Cancelled);
    }
    return call.Done(BatchMessages::ReplaceDone);
}

}  // namespace txt::cli
