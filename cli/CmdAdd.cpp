#include "cli/Commands.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "platform/CodePage.h"

namespace txt::cli {

// add [--head TEXT] [--tail TEXT] FILE...: the add-text dialog's check, then the batch
// walk. The two texts stand for the two memos, their lines split at LF.
int RunAdd(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--head", "--tail"});
    if (args.operands.empty()) {
        return call.Refuse(BatchMessages::NoFiles);
    }
    const auto& codePage = platform::CodePage::Ansi();
    std::optional<AnsiText> head = codePage.FromUtf8Exact(args.Get("--head").value_or(""));
    if (!head) {
        return call.Refuse(BatchMessages::LeadingNotAnsi);
    }
    std::optional<AnsiText> tail = codePage.FromUtf8Exact(args.Get("--tail").value_or(""));
    if (!tail) {
        return call.Refuse(BatchMessages::TrailingNotAnsi);
    }
    const std::vector<AnsiText> leading = TBatchEdit::SplitGivenLines(*head);
    const std::vector<AnsiText> trailing = TBatchEdit::SplitGivenLines(*tail);
    WalkRewrites(args.operands, [&](const std::string& path) {
        TBatchEdit::AddTextToFile(path, leading, trailing);
    });
    return call.Done(BatchMessages::AddDone);
}

}  // namespace txt::cli
