#include "cli/Commands.h"
#include "core/convert/ConvertMessages.h"
#include "core/convert/EncodedConvert.h"
#include "core/convert/UConvertRequest.h"
#include "core/convert/UnsureReading.h"

namespace txt::cli {

// convert [--encoding NAME] [--to NAME] [--eol crlf|lf] SOURCE TARGET: the conversion
// dialog's check on the (trimmed) source, then the source read in its encoding and saved
// to the target. A source whose encoding detection is not sure of, with no --encoding, is
// refused (status 1) with nothing written. A source that does not decode, or a target that cannot
// be written, is a failure (status 2) from Run, with nothing written.
int RunConvert(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.operands.size() != 2) {
        throw UsageError("needs SOURCE and TARGET");
    }
    ConvertOptions options;
    options.from = EncodingOption(args);
    if (std::optional<std::string> to = args.Get("--to")) {
        std::optional<ConvertTarget> target = ConvertTargetFromName(*to);
        if (!target) {
            throw UsageError("unknown target encoding " + *to + " (" + ConvertTargetNames() + ")");
        }
        options.to = *target;
    }
    if (std::optional<std::string> eol = args.Get("--eol")) {
        std::optional<LineEnding> ending = LineEndingFromName(*eol);
        if (!ending) {
            throw UsageError("unknown line end " + *eol + " (crlf, lf)");
        }
        options.lineEnding = *ending;
    }
    const Verdict<ConvertFocus, FsPath> verdict =
        CheckConvertRequest({PathOperand(args.operands[0])});
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    // Nothing is written with a guess of the source's encoding: --encoding decides it.
    if (std::optional<UnsureReading> unsure = UnsureReadingOf(verdict.accepted, options.from)) {
        return call.Refuse(
            ConvertMessages::UnsureEncoding(unsure->file.Bytes(), CandidateLabels(*unsure)));
    }
    ConvertOutcome outcome;
    try {
        outcome =
            ConvertFileTo(verdict.accepted, PathOperand(args.operands[1]), options, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ConvertMessages::Cancelled);
    }
    return call.Done(ConvertedMessage(outcome, options.to));
}

const Command& ConvertCommand() {
    static const Command command = {
        "convert",
        "[--encoding NAME] [--to NAME] [--eol crlf|lf] SOURCE TARGET",
        "Decodes SOURCE and writes it to TARGET in the encoding and line ends asked for.",
        {EncodingChoiceOption(),
         {"--to",
          "NAME",
          "the target's encoding: gbk (the default), gb18030, utf-8, utf-8-bom or\n"
          "utf-16le",
          OptionKind::Choice,
          {{"gbk"}, {"gb18030"}, {"utf-8"}, {"utf-8-bom"}, {"utf-16le"}}},
         {"--eol",
          "crlf|lf",
          "the target's line ends (crlf the default)",
          OptionKind::Choice,
          {{"crlf"}, {"lf"}}}},
        {{"SOURCE", OperandKind::File,
          "the file to convert; nothing is written when its encoding is unsure\n"
          "and no --encoding is given"},
         {"TARGET", OperandKind::File, "the file written"}},
        true,
        RunConvert,
    };
    return command;
}

}  // namespace txt::cli
