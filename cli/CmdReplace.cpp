#include "cli/Commands.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "platform/CodePage.h"

namespace txt::cli {

// replace --find TEXT [--with TEXT] FILE...: the replace dialog's checks, then the batch
// walk over the files in the order given.
int RunReplace(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {"--find", "--with"});
    if (!args.Has("--find")) {
        throw UsageError("missing --find");
    }
    if (args.operands.empty()) {
        return call.Refuse(BatchMessages::NoFiles);
    }
    const auto& codePage = platform::CodePage::Ansi();
    std::optional<AnsiText> source = codePage.FromUtf8Exact(*args.Get("--find"));
    if (!source) {
        return call.Refuse(BatchMessages::SourceNotAnsi);
    }
    AnsiText find = TBatchEdit::Trim(*source);
    if (find.empty()) {
        return call.Refuse(BatchMessages::EmptySource);
    }
    std::optional<AnsiText> target = codePage.FromUtf8Exact(args.Get("--with").value_or(""));
    if (!target) {
        return call.Refuse(BatchMessages::TargetNotAnsi);
    }
    AnsiText with = TBatchEdit::Trim(*target);
    WalkRewrites(args.operands,
                 [&](const std::string& path) { TBatchEdit::ReplaceInFile(path, find, with); });
    return call.Done(BatchMessages::ReplaceDone);
}

}  // namespace txt::cli
