#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/ArchiveOperands.h"
#include "cli/ChapterOptions.h"
#include "cli/Commands.h"
#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "core/encodings/TextEncodings.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

namespace txt::cli {

namespace {

// Whether the listing goes to a terminal, which would act on control characters.
bool ListsToTerminal(std::ostream& out) {
    return &out == &std::cout && isatty(STDOUT_FILENO) == 1;
}

// A heading (UTF-8) as a terminal may show it: a control byte (below 0x20, and DEL), which
// could move the cursor, recolour or retitle the terminal or ring its bell, is written as
// its code, "\x1B"; everything else as it is. (No character of the code page decodes to a
// C1 control; a heading of a UTF-8 novel may hold one, U+0080 to U+009F, written as
// "\u0085".)
std::string EscapeControls(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            escaped += code;
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[++i]));
            escaped += code;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

const char* NumberingWord(ChapterNumbering numbering) {
    switch (numbering) {
        case ChapterNumbering::Backwards:
            return "backwards";
        case ChapterNumbering::Jump:
            return "jump";
        case ChapterNumbering::InOrder:
            break;
    }
    return "ok";
}

const char* LevelWord(ChapterLevel level) {
    switch (level) {
        case ChapterLevel::Volume:
            return "volume";
        case ChapterLevel::Section:
            return "section";
        case ChapterLevel::Named:
            return "named";
        case ChapterLevel::Chapter:
            break;
    }
    return "chapter";
}

}  // namespace

int RunChapters(Invocation& call) {
    ChapterOptions options = ReadChapterOptions(call.Args());
    if (options.args.operands.size() != 1) {
        throw UsageError("expected NOVEL");
    }
    // A zip archive stands for its one .txt member.
    ArchiveOperands members;
    const std::vector<std::string> novels = members.Expand({options.args.operands[0]});
    if (novels.size() != 1) {
        throw UsageError("the archive holds " + std::to_string(novels.size()) +
                         " .txt files; give one novel");
    }
    const FsPath novel = PathOperand(novels[0]);
    ChapterRuleRequest request = RuleRequest(options);
    const Detection reading = ResolveDetection(novel, EncodingOption(options.args));
    request.encoding = reading.encoding;
    const Verdict<ChapterFocus, ChapterRule> rule = CheckChapterRule(request);
    if (!rule.Passed()) {
        return call.Refuse(rule.refusal->message);
    }
    if (!reading.sure) {
        call.Warn(UnsureReadingMessage(novel.Bytes(), reading));
    }
    const platform::Encoding encoding = request.encoding;
    const platform::TextCodec codec =
        ReadsAsGbk(encoding) ? platform::TextCodec(encoding, &platform::CodePage::Ansi())
                             : platform::TextCodec::Of(encoding);
    const bool terminal = ListsToTerminal(call.Out());
    auto shown = [&](const CodePageText& heading) {
        std::string text = heading == PrefaceHeading
                               ? platform::CodePage::Ansi().ToUtf8(heading.View())
                               : codec.ToUtf8(heading.View());
        return terminal ? EscapeControls(text) : text;
    };
    // Lines that hold bytes of no character of the encoding are read around, and counted.
    NovelSource source = NovelSource::Open(novel, {encoding});
    auto warnKept = [&] {
        if (std::size_t lines = source.Undecodable(encoding).lines.size()) {
            call.Warn(ChapterMessages::KeptUndecodable(novel.Bytes(), encoding, lines));
        }
    };
    std::string line;
    if (options.flags.count("--details") == 0) {
        // Each heading listed as it is found, none kept: the warning comes before the first.
        std::size_t count = 0;
        TChapterCut::ForEachChapterHeading(source, rule.accepted,
                                           [&](const ChapterHeading& heading) {
                                               if (count++ == 0) {
                                                   warnKept();
                                               }
                                               line = std::to_string(heading.Number);
                                               line += '\t';
                                               line += shown(heading.Heading);
                                               call.List(line);
                                           });
        if (count == 0) {
            warnKept();
        }
        const Verdict<ChapterFocus> verdict = CheckChapterScan(count);
        if (!verdict.Passed()) {
            return call.Refuse(verdict.refusal->message);
        }
        return StatusSuccess;
    }
    // N, the chapter's bytes, how its number follows the last, what the heading heads, the
    // heading (last: it may hold a tab); the preface as row 0, of no level ("-"), when text
    // comes before the first heading.
    // Each row listed as its chapter's end is found, none kept: the warning comes first.
    std::size_t count = 0;
    TChapterCut::ForEachChapterEntry(source, rule.accepted, [&](const ChapterEntry& entry) {
        if (count++ == 0) {
            warnKept();
        }
        if (entry.Number == 0) {
            call.List("0\t" + std::to_string(entry.Size) + "\tok\t-\t" + shown(PrefaceHeading));
            return;
        }
        line = std::to_string(entry.Number);
        line += '\t';
        line += std::to_string(entry.Size);
        line += '\t';
        line += NumberingWord(entry.Numbering);
        line += '\t';
        line += LevelWord(entry.Level);
        line += '\t';
        line += shown(entry.Heading);
        call.List(line);
    });
    if (count == 0) {
        warnKept();
    }
    const Verdict<ChapterFocus> verdict = CheckChapterScan(count);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    return StatusSuccess;
}

const Command& ChaptersCommand() {
    static const Command command = {
        "chapters",
        "NOVEL [--rule standard|smart | --pattern REGEX] [--encoding NAME] [--details]",
        "Prints one line per chapter heading of NOVEL: its number from 1, a tab, the heading.",
        {RuleOption(),
         PatternOption(),
         {"--details", "",
          "N, chapter bytes, numbering (ok, backwards, jump),\n"
          "level (volume, chapter, section, named: the smart\n"
          "rule's reading; chapter under the other rules),\n"
          "heading; the preface as row 0, level -",
          OptionKind::Flag},
         EncodingChoiceOption()},
        {{"NOVEL", OperandKind::File, "the novel whose headings to list"}},
        false,
        RunChapters,
    };
    return command;
}

}  // namespace txt::cli
