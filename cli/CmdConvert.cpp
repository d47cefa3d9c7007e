#include "cli/Commands.h"
#include "core/LineList.h"
#include "core/UCutRequest.h"
#include "core/UFileConvert.h"
#include "platform/FileServices.h"

namespace txt::cli {

// convert SOURCE TARGET: the conversion dialog's check on the (trimmed) source, then the
// source decoded and saved to the target. A target that cannot be written is the line
// list's error, status 2, from Run.
int RunConvert(Invocation& call) {
    Arguments args = ParseArguments(call.Args(), {});
    if (args.operands.size() != 2) {
        throw UsageError("needs SOURCE and TARGET");
    }
    const AnsiText source = TrimText(args.operands[0]);
    const AnsiText& target = args.operands[1];
    if (!platform::FileExists(source)) {
        return call.Refuse(ConvertSourceMissingMessage);
    }
    LineList lines;
    EncodingKind kind = ekAnsi;
    bool loaded = false;
    try {
        loaded = TFileConvert::LoadDecodedText(source, lines, kind, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ConvertCancelledMessage);
    }
    if (!loaded) {
        return call.Fail(ConvertDecodeFailedMessage);
    }
    lines.SaveToFile(target);
    return call.Done(ConvertSucceededMessage);
}

}  // namespace txt::cli
