#include <functional>

#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/batch/BatchMessages.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchList.h"
#include "core/batch/UBatchRequest.h"
#include "core/tidy/RegexReplace.h"

namespace txt::cli {

void WarnKept(Invocation& call, const std::vector<EditWarning>& warnings) {
    if (!warnings.empty()) {
        call.EndProgress();  // the warnings come after the progress line, not in it
    }
    for (const EditWarning& warning : warnings) {
        call.Warn(warning.message);
    }
}

void WarnPassedOver(Invocation& call, const std::vector<FsPath>& files) {
    for (const FsPath& file : files) {
        const std::string why = PassedOverReason(file);
        if (!why.empty()) {
            call.Warn("txtsplitter-cli: passed over \"" + ShownPath(file) + "\": " + why);
        }
    }
}

int RunBatchWalk(Invocation& call, const std::vector<UnsureReading>& unsure,
                 std::vector<EditWarning>& warnings,
                 const std::function<std::vector<EditRefusal>()>& walk, const std::string& done) {
    std::vector<EditRefusal> refusals;
    try {
        refusals = walk();
    } catch (const Cancelled&) {
        WarnKept(call, warnings);  // of the files rewritten before the stop
        return call.Stopped(BatchMessages::Cancelled);
    }
    WarnKept(call, warnings);
    for (const UnsureReading& reading : unsure) {
        call.Refuse(UnsureMessage(reading));
    }
    for (const EditRefusal& refusal : refusals) {
        call.Refuse(refusal.message);
    }
    return refusals.empty() && unsure.empty() ? call.Done(done) : StatusRefused;
}

// replace [--encoding NAME] --find TEXT [--with TEXT] FILE...: the replace dialog's
// checks, then the batch walk over the files in the order given, each file in its own
// encoding. A file whose encoding cannot hold a text, or whose encoding detection is not
// sure of when no --encoding is given, is left unchanged and named on standard error; the
// run then ends refused (status 1) without the completion message.
// Bytes of a file that decode to no character of its encoding are kept as they are: the
// file is rewritten all the same, and a warning says how many of its lines held them.
int RunReplace(Invocation& call) {
    const Arguments& args = call.Args();
    if (!args.Has("--find")) {
        throw UsageError("missing --find");
    }
    EncodedReplaceRequest request;
    if (std::optional<std::string> refusal = ArchiveRefusal(args.operands)) {
        return call.Refuse(*refusal);
    }
    request.files = PathOperands(args.operands);
    request.source = TextOperand(*args.Get("--find"));
    request.target = TextOperand(args.Get("--with").value_or(""));
    request.encoding = EncodingOption(args);
    const Verdict<ReplaceFocus, EncodedReplaceTexts> verdict = CheckEncodedReplaceRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    WarnPassedOver(call, request.files);
    // A file whose encoding would be a guess is left as it is; the others are rewritten.
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const BatchFiles batch = FilesToRewrite(request.files, verdict.accepted.encodings, unsure);
    // With --regex the pattern and its replacement are taken as typed, untrimmed.
    const bool regex = args.Has("--regex");
    if (regex) {
        if (std::optional<std::string> fault = CheckReplacePattern(request.source)) {
            return call.Refuse(*fault);
        }
    }
    std::vector<EditWarning> warnings;
    return RunBatchWalk(
        call, unsure, warnings,
        [&] {
            return regex
                       ? RegexReplaceInFiles(batch.files, batch.encodings, request.source,
                                             request.target, call.Meter(), &warnings)
                       : ReplaceInFiles(batch.files, batch.encodings, verdict.accepted.source,
                                        verdict.accepted.target, call.Meter(), nullptr, &warnings);
        },
        BatchMessages::ReplaceDone);
}

const Command& ReplaceCommand() {
    static const Command command = {
        "replace",
        "--find TEXT [--with TEXT] [--regex] [--encoding NAME] FILE...",
        "Replaces the --find text by the --with text in each FILE, in the order given.",
        {{"--find", "TEXT", "the text to find (UTF-8); Latin letters match in either case",
          OptionKind::Text},
         {"--with", "TEXT", "the text put in its place (UTF-8; the default: the empty text)",
          OptionKind::Text},
         {"--regex", "",
          "--find is a PCRE2 pattern, matched in each line, and --with may name its\n"
          "groups ($1, ${name}); both as typed, untrimmed",
          OptionKind::Flag},
         EncodingChoiceOption()},
        {RewrittenFiles},
        true,
        RunReplace,
    };
    return command;
}

}  // namespace txt::cli
