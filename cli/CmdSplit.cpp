/*
 * Cuts one file into numbered parts in a folder, by part size or by number of parts. RunSplit
 * fills a CutRequest from the arguments, CheckCutRequest turns it into a CutVerdict, and
 * TCommonCut::SplitFile works from the verdict's values, not the request's. A refused check, a
 * cancelled split, a failed split and a finished one each end through their own call on the
 * Invocation.
 */
#include "cli/Commands.h"
#include "core/encodings/TextEncodings.h"
#include "core/split/UCommonCut.h"
#include "core/split/UCutRequest.h"

namespace txt::cli {

// split (--size KB | --count N) SOURCE FOLDER: the split dialog's checks, then the split.
int RunSplit(Invocation& call) {
    const Arguments& args = call.Args();
    // Equal answers mean both options or neither, so past this point exactly one of them is given
    // and the else branch below can count on --count.
    if (args.Has("--size") == args.Has("--count")) {
        throw UsageError("give exactly one of --size and --count");
    }
    if (args.operands.size() != 2) {
        throw UsageError("needs SOURCE and FOLDER");
    }
    CutRequest request;
    request.encoding = EncodingOption(args);
    request.filePath = PathOperand(args.operands[0]);
    request.folderPath = PathOperand(args.operands[1]);
    if (args.Has("--size")) {
        request.mode = CutMode::BySize;
        request.sizeText = CodePageText(*args.Get("--size"));
    } else {
        request.mode = CutMode::ByCount;
        request.countText = CodePageText(*args.Get("--count"));
    }
    CutVerdict verdict = CheckCutRequest(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.message);
    }
    // An unsure encoding only warns here and the split goes on with verdict.encoding; the tidy
    // command, which rewrites its files in place, leaves such a file alone.
    if (!verdict.reading.sure) {
        call.Warn(UnsureReadingMessage(verdict.source.Bytes(), verdict.reading));
    }
    bool split = false;
    try {
        // Both modes arrive here as one partSize from the verdict, so the count itself is not
        // passed on.
        split = TCommonCut::SplitFile(
            verdict.source, static_cast<std::uint64_t>(verdict.partSize), verdict.folder,
            call.Meter(), verdict.encoding,
            {.PadNumbers = args.Has("--pad"), .AtLineEnd = args.Has("--at-line-end")});
    } catch (const Cancelled&) {
        return call.Stopped(CutMessages::Cancelled);
    }
    if (!split) {
        return call.Fail(CutMessages::Failed);
    }
    return call.Done(CutMessages::Succeeded);
}

// Nothing in this declaration ties --size to --count; RunSplit keeps the rule.
const Command& SplitCommand() {
    static const Command command = {
        "split",
        "(--size KB | --count N) SOURCE FOLDER [--encoding NAME] [--pad] [--at-line-end]",
        "Splits SOURCE into numbered parts in FOLDER, never cutting a character in two.",
        {{"--size", "KB",
          "the size of a part in KB, as the size box reads it (\" 12\" is 12,\n"
          "\"$10\" is 16)",
          OptionKind::Text},
         {"--count", "N", "the number of parts, as the count box reads it", OptionKind::Text},
         EncodingChoiceOption(),
         {"--pad", "", "part numbers padded with zeros to the width of the last (001 ... 120)",
          OptionKind::Flag},
         {"--at-line-end", "",
          "each part ends after the last line end within its size (one with no\n"
          "line end in it, at the last character boundary)",
          OptionKind::Flag}},
        {{"SOURCE", OperandKind::File, "the file to split"},
         {"FOLDER", OperandKind::Folder, "the folder the parts are written in"}},
        true,
        RunSplit,
    };
    return command;
}

}  // namespace txt::cli
