#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/batch/BatchMessages.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchRequest.h"

namespace txt::cli {

namespace {

// The text's lines, split at LF (UTF-8).
std::vector<Utf8Text> GivenLines(const std::string& typed) {
    std::vector<Utf8Text> lines;
    for (const CodePageText& line : TBatchEdit::SplitGivenLines(typed)) {
        lines.emplace_back(line.View());
    }
    return lines;
}

}  // namespace

// add [--encoding NAME] [--head TEXT] [--tail TEXT] FILE...: the add-text dialog's checks,
// then the batch walk, each file in its own encoding. The two texts stand for the two
// memos, their lines split at LF. Files whose encoding cannot hold the lines, or is not
// sure, are left unchanged and named, as replace does; bytes of no character are kept
// and warned of, as replace keeps them.
int RunAdd(Invocation& call) {
    const Arguments& args = call.Args();
    EncodedAddRequest request;
    if (std::optional<std::string> refusal = ArchiveRefusal(args.operands)) {
        return call.Refuse(*refusal);
    }
    request.files = PathOperands(args.operands);
    request.leading = GivenLines(args.Get("--head").value_or(""));
    request.trailing = GivenLines(args.Get("--tail").value_or(""));
    request.encoding = EncodingOption(args);
    const Verdict<AddFocus, EncodedAddLines> verdict = CheckEncodedAddRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    WarnPassedOver(call, request.files);
    // A file whose encoding would be a guess is left as it is; the others are rewritten.
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const BatchFiles batch = FilesToRewrite(request.files, verdict.accepted.encodings, unsure);
    std::vector<EditWarning> warnings;
    return RunBatchWalk(
        call, unsure, warnings,
        [&] {
            return AddTextToFiles(batch.files, batch.encodings, verdict.accepted.leading,
                                  verdict.accepted.trailing, call.Meter(), nullptr, &warnings);
        },
        BatchMessages::AddDone);
}

const Command& AddCommand() {
    static const Command command = {
        "add",
        "[--head TEXT] [--tail TEXT] [--encoding NAME] FILE...",
        "Adds the lines of --head at the start and those of --tail at the end of each FILE.",
        {{"--head", "TEXT", "the lines put at the start (UTF-8, split at line feeds)",
          OptionKind::Text},
         {"--tail", "TEXT", "the lines put at the end (UTF-8, split at line feeds)",
          OptionKind::Text},
         EncodingChoiceOption()},
        {RewrittenFiles},
        true,
        RunAdd,
    };
    return command;
}

}  // namespace txt::cli
