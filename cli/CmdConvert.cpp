#include "cli/Commands.h"
#include "core/chinese/ChineseConvert.h"
#include "core/chinese/ChineseTransform.h"
#include "core/convert/ConvertMessages.h"
#include "core/convert/EncodedConvert.h"
#include "core/convert/UConvertRequest.h"
#include "core/convert/UnsureReading.h"

namespace txt::cli {

// convert [--encoding NAME] [--to NAME] [--eol crlf|lf|keep] [--lossy] SOURCE TARGET: the
// conversion dialog's check on the (trimmed) source, then the source read in its encoding and saved
// to the target. A source whose encoding detection is not sure of, with no --encoding, is
// refused (status 1) with nothing written, as is one with bytes that decode to no character
// (named with their count) unless --lossy writes them as "?". A source holding NUL, one
// changed meanwhile, or a target that cannot be written, is a failure (status 2) from Run,
// with nothing written.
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
            throw UsageError("unknown line end " + *eol + " (crlf, lf, keep)");
        }
        options.lineEnding = *ending;
    }
    options.lossy = args.Has("--lossy");
    std::optional<ChineseConfig> chinese;
    if (std::optional<std::string> name = args.Get("--chinese")) {
        chinese = ChineseConfigFromName(*name);
        if (!chinese) {
            throw UsageError("unknown configuration " + *name + " (" + ChineseConfigNames() + ")");
        }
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
    std::optional<ChineseTransform> transform;
    if (chinese) {
        transform.emplace(*chinese);
        options.transform = &*transform;
    }
    ConvertOutcome outcome;
    try {
        outcome =
            ConvertFileTo(verdict.accepted, PathOperand(args.operands[1]), options, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ConvertMessages::Cancelled);
    } catch (const UndecodableSource& undecodable) {
        return call.Refuse(ConvertMessages::UndecodableRefused(
            ShownPath(verdict.accepted), platform::EncodingLabel(undecodable.encoding),
            undecodable.count, undecodable.first));
    }
    return call.Done(ChineseConvertedMessage(outcome, options.to, chinese.has_value(),
                                             verdict.accepted, SuggestionFor::CommandLine));
}

const Command& ConvertCommand() {
    static const Command command = {
        "convert",
        "[--encoding NAME] [--to NAME] [--eol crlf|lf|keep] [--chinese NAME] [--lossy] SOURCE "
        "TARGET",
        "Decodes SOURCE and writes it to TARGET in the encoding and line ends asked for.",
        {EncodingChoiceOption(),
         {"--to",
          "NAME",
          "the target's encoding: gbk (the default), gb18030, utf-8, utf-8-bom,\n"
          "utf-16le, big5 or utf-16be",
          OptionKind::Choice,
          {{"gbk"}, {"gb18030"}, {"utf-8"}, {"utf-8-bom"}, {"utf-16le"}, {"big5"}, {"utf-16be"}}},
         ChineseConfigOption("--chinese",
                             "converts between Simplified and Traditional Chinese on the way by\n"
                             "OpenCC's configuration NAME (none by default): s2t, t2s, s2tw,\n"
                             "tw2s, s2twp, tw2sp, s2hk, hk2s, t2tw, tw2t, t2hk or hk2t"),
         {"--eol",
          "crlf|lf|keep",
          "the target's line ends (crlf the default; keep: as the source has them)",
          OptionKind::Choice,
          {{"crlf"}, {"lf"}, {"keep"}}},
         {"--lossy", "",
          "bytes of SOURCE that decode to no character are written as \"?\" (else\n"
          "refused)",
          OptionKind::Flag}},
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
