#include "cli/Commands.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "core/UBatchRequest.h"
#include "platform/CodePage.h"

namespace txt::cli {

namespace {

// The text's lines, split at LF, in the code page; nothing when it cannot hold them.
std::optional<std::vector<CodePageText>> LinesInCodePage(const std::string& typed) {
    std::optional<CodePageText> text = platform::CodePage::Ansi().FromUtf8Exact(TextOperand(typed));
    if (!text) {
        return std::nullopt;
    }
    return TBatchEdit::SplitGivenLines(text->View());
}

}  // namespace

// add [--head TEXT] [--tail TEXT] FILE...: the add-text dialog's checks, then the batch
// walk. The two texts stand for the two memos, their lines split at LF.
int RunAdd(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--head", "--tail"});
    AddRequest request;
    request.fileCount = args.operands.size();
    request.leading = LinesInCodePage(args.Get("--head").value_or(""));
    request.trailing = LinesInCodePage(args.Get("--tail").value_or(""));
    const Verdict<AddFocus, AddLines> verdict = CheckAddRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const AddLines& lines = verdict.accepted;
    Progress* progress = call.Meter();
    try {
        WalkRewrites(
            PathOperands(args.operands),
            [&](const FsPath& path) {
                TBatchEdit::AddTextToFile(path, lines.leading, lines.trailing, progress);
            },
            progress);
    } catch (const Cancelled&) {
        return call.Stopped(BatchMessages::Cancelled);
    }
    return call.Done(BatchMessages::AddDone);
}

}  // namespace txt::cli
