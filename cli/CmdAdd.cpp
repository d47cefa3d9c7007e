#include "cli/Commands.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "core/UBatchRequest.h"
#include "platform/CodePage.h"

namespace txt::cli {

namespace {

// The text's lines, split at LF, in the code page; nothing when it cannot hold them.
std::optional<std::vector<CodePageText>> LinesInCodePage(const std::string& typed) {
    std::optional<std::string> bytes = platform::CodePage::Ansi().FromUtf8Exact(typed);
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<CodePageText> lines;
    for (std::string& line : TBatchEdit::SplitGivenLines(*bytes)) {
        lines.emplace_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> Bytes(const std::vector<CodePageText>& lines) {
    std::vector<std::string> bytes;
    bytes.reserve(lines.size());
    for (const CodePageText& line : lines) {
        bytes.push_back(line.Bytes());
    }
    return bytes;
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
    const std::vector<std::string> leading = Bytes(verdict.accepted.leading);
    const std::vector<std::string> trailing = Bytes(verdict.accepted.trailing);
    WalkBatch(args.operands,
              [&](const std::string& path) { TBatchEdit::AddTextToFile(path, leading, trailing); });
    return call.Done(BatchMessages::AddDone);
}

}  // namespace txt::cli
