#include "cli/Commands.h"
#include "core/LineList.h"
#include "core/UConvertRequest.h"
#include "core/UFileConvert.h"

namespace txt::cli {

// convert SOURCE TARGET: the conversion dialog's check on the (trimmed) source, then the
// source decoded and saved to the target. A target that cannot be written is the line
// list's error, status 2, from Run.
int RunConvert(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 2) {
        throw UsageError("needs SOURCE and TARGET");
    }
    const Verdict<ConvertFocus, FsPath> verdict =
        CheckConvertRequest({PathOperand(args.operands[0])});
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const FsPath& source = verdict.accepted;
    const FsPath target = PathOperand(args.operands[1]);
    LineList lines;
    EncodingKind kind = ekAnsi;
    bool loaded = false;
    try {
        loaded = TFileConvert::LoadDecodedText(source, lines, kind, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ConvertMessages::Cancelled);
    }
    if (!loaded) {
        return call.Fail(ConvertMessages::DecodeFailed);
    }
    lines.SaveToFile(target);
    return call.Done(ConvertMessages::Succeeded);
}

}  // namespace txt::cli
