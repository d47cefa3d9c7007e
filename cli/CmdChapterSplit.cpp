#include "cli/ArchiveOperands.h"
#include "cli/ChapterOptions.h"
#include "cli/Commands.h"
#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "core/chapters/VolumeFolders.h"
#include "core/encodings/TextEncodings.h"

namespace txt::cli {

// The chapter dialog's checks (no novel, no heading in it), then the folder that the
// dialog's chooser would have given, then the split.
int RunChapterSplit(Invocation& call) {
    ChapterOptions options = ReadChapterOptions(call.Args());
    if (options.args.operands.size() != 2) {
        throw UsageError("expected NOVEL and FOLDER");
    }
    // A zip archive stands for its one .txt member.
    ArchiveOperands members;
    const std::vector<std::string> novels = members.Expand({options.args.operands[0]});
    if (novels.size() != 1) {
        throw UsageError("the archive holds " + std::to_string(novels.size()) +
                         " .txt files; give one novel");
    }
    const FsPath novel = PathOperand(novels[0]);
    const FsPath folder = PathOperand(options.args.operands[1]);
    ChapterSplitRequest request;
    request.novel = novel;
    request.folder = folder;
    request.rule = RuleRequest(options);
    request.encoding = EncodingOption(options.args);
    Verdict<ChapterFocus, ChapterSplitPlan> verdict = CheckChapterSplit(request);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    // The novel as the check opened it: read and searched once. Rows to skip need the list;
    // without them a rule that streams writes each chapter as it finds it.
    ChapterSplitPlan& plan = verdict.accepted;
    const bool pad = options.flags.count("--pad") != 0;
    const bool byVolume = options.flags.count("--by-volume") != 0;
    // Rows to skip and volume folders need the list; a split that makes it tells whether the
    // novel has a heading, which the smart rule's check left to the split.
    if ((!options.skip.empty() || byVolume) && !plan.list && plan.headingUnseen) {
        plan.list = detail::ListChaptersToSplit(*plan.source, plan.rule);
        if (plan.list->Entries.empty()) {
            return call.Refuse(ChapterMessages::NotSplittable);
        }
    }
    auto warnUnsure = [&] {
        if (!plan.source->Reading().sure) {
            call.Warn(UnsureReadingMessage(novel.Bytes(), plan.source->Reading()));
        }
    };
    if (!plan.headingUnseen || plan.list) {
        warnUnsure();
    }
    // Lines that hold bytes of no character of the encoding are no heading, and their bytes
    // stay in their chapter as they are: said once the writing ends.
    auto warnKept = [&] {
        const platform::Encoding encoding = plan.rule.Encoding();
        if (std::size_t lines = plan.source->Undecodable(encoding).lines.size()) {
            call.Warn(ChapterMessages::KeptUndecodable(novel.Bytes(), encoding, lines));
        }
    };
    try {
        if (!options.skip.empty() && !plan.list) {
            plan.list = detail::ListChaptersToSplit(*plan.source, plan.rule);
        }
        for (int row : options.skip) {
            if (static_cast<std::size_t>(row) > plan.list->Entries.size()) {
                throw UsageError("--skip " + std::to_string(row) + ": the novel has " +
                                 std::to_string(plan.list->Entries.size()) + " headings");
            }
            plan.list->Entries[row - 1].Ticked = false;
        }
        if (byVolume && plan.list) {
            SplitByVolumes(*plan.source, folder, *plan.list, {.PadNumbers = pad}, call.Meter());
        } else if (plan.list) {
            TChapterCut::SplitByChapters(*plan.source, folder, *plan.list, {.PadNumbers = pad},
                                         call.Meter());
        } else {
            // A rule that reads no levels: a folder per volume is the plain split. The smart
            // rule's split says whether the novel has a heading at the first it finds, before
            // it writes.
            const bool unseen = plan.headingUnseen;
            if (!TChapterCut::SplitByChapters(
                    *plan.source, folder, plan.rule,
                    {.PadNumbers = pad,
                     .HeadingRequired = unseen,
                     .Starting = unseen ? std::function<void()>(warnUnsure) : nullptr},
                    call.Meter())) {
                return call.Refuse(ChapterMessages::NotSplittable);
            }
        }
    } catch (const Cancelled&) {
        const int status = call.Stopped(ChapterMessages::Cancelled);
        warnKept();
        return status;
    }
    warnKept();
    return call.Done(ChapterMessages::Split);
}

const Command& ChapterSplitCommand() {
    static const Command command = {
        "chapter-split",
        "NOVEL FOLDER [--rule standard|smart | --pattern REGEX] [--encoding NAME] [--pad] "
        "[--skip N,...] "
        "[--by-volume]",
        "Splits NOVEL into one file per chapter in FOLDER, named after its number and heading.",
        {RuleOption(),
         PatternOption(),
         {"--pad", "", "numbers padded with zeros (01, 02, ... 10)", OptionKind::Flag},
         {"--skip", "N,...",
          "rows (as chapters lists them) that begin no file;\n"
          "their text stays in the chapter before",
          OptionKind::Text},
         {"--by-volume", "",
          "a folder per volume heading the smart rule reads\n"
          "(01 第一卷 风起): the volume's text as file 0, its\n"
          "chapters from 1; what comes before the first volume\n"
          "in FOLDER; the standard rule and --pattern read no\n"
          "volumes: the split is then as without it",
          OptionKind::Flag},
         EncodingChoiceOption()},
        {{"NOVEL", OperandKind::File, "the novel to split"},
         {"FOLDER", OperandKind::Folder, "the folder the chapters are written in; it must exist"}},
        true,
        RunChapterSplit,
    };
    return command;
}

}  // namespace txt::cli
