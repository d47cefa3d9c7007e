// A chapter split reads its novel once, and hands its parts to a sink in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/chapters/ChapterSink.h"
#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "platform/files/Sys.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using platform::Encoding;
using test::Gbk;

// What a sink was given: each part, with its bytes, between one Begin and one Finish.
class RecordingSink : public ChapterSink {
public:
    // Begin runs the walk at once and keeps its parts apart from those Add brings later, so a test
    // can compare what was announced with what was sent. Counting calls, instead of setting a
    // flag, lets a second Begin show up as 2.
    void Begin(NovelSource&, const ChapterPartWalk& walk) override {
        ++begun;
        walk([&](const ChapterPart& part) { announced.push_back(part); });
    }
    // The bytes are copied into a string, so the record doesn't depend on how long the view stays
    // valid. Each call adds to both vectors, which keeps parts[i] and texts[i] together; Shown
    // relies on that.
    void Add(const ChapterPart& part, std::string_view bytes) override {
        parts.push_back(part);
        texts.emplace_back(bytes);
    }
    void Finish() override { ++finished; }

    int begun = 0;
    int finished = 0;
    std::vector<ChapterPart> announced;
    std::vector<ChapterPart> parts;
    std::vector<std::string> texts;
};

// Each part as "file:heading:ticked:preface|bytes".
std::vector<std::string> Shown(const RecordingSink& sink) {
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < sink.parts.size(); ++i) {
        const ChapterPart& part = sink.parts[i];
        // A ticked preface in file 0 that holds one line reads "0:前言:ticked:preface|序\n". The
        // heading and the text are joined as raw bytes, with no conversion, so an expected string
        // must hold them in the encoding the part carries.
        shown.push_back(std::to_string(part.File) + ":" + std::string(part.Heading) + ":" +
                        (part.Ticked ? "ticked" : "unticked") + (part.Preface ? ":preface" : "") +
                        "|" + sink.texts[i]);
    }
    return shown;
}

class ChapterPartsTest : public test::TempDirTest {};

// Every case lists a UTF-8 novel, unticks some rows, sends the list to a recording sink and
// compares the parts. A ticked heading starts a new file, while an unticked one keeps its own part
// but repeats the file number before it: with row 2 of three unticked the numbers run 0, 0, 1.
TEST_F(ChapterPartsTest, TicksThePrefaceAndUntickedRowsShapeTheParts) {
    const std::string one = "第一章 甲\n一\n";
    const std::string two = "第二章 乙\n二\n";
    const std::string three = "第三章 丙\n三\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> unticked;  ///< rows from 1
        // Written in the form Shown gives, with the preface's heading in UTF-8 until the loop
        // below converts it.
        std::vector<std::string> parts;
    } cases[] = {
        {"a preface, every row ticked",
         "序\n" + one + two,
         {},
         {"0:前言:ticked:preface|序\n", "1:第一章 甲:ticked|" + one, "2:第二章 乙:ticked|" + two}},
        {"no preface", one + two, {}, {"0:第一章 甲:ticked|" + one, "1:第二章 乙:ticked|" + two}},
        {"an unticked row stays in the file before it",
         one + two + three,
         {2},
         {"0:第一章 甲:ticked|" + one, "0:第二章 乙:unticked|" + two,
          "1:第三章 丙:ticked|" + three}},
        {"an unticked first row goes on an empty preface",
         one + two,
         {1},
         {"0:前言:ticked:preface|", "0:第一章 甲:unticked|" + one, "1:第二章 乙:ticked|" + two}},
        {"a byte-order mark opens the first heading's part",
         "\xEF\xBB\xBF" + one + two,
         {},
         {"0:第一章 甲:ticked|\xEF\xBB\xBF" + one, "1:第二章 乙:ticked|" + two}},
        {"a mark before text is the preface's",
         "\xEF\xBB\xBF序\n" + one,
         {},
         {"0:前言:ticked:preface|\xEF\xBB\xBF序\n", "1:第一章 甲:ticked|" + one}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NovelSource source = NovelSource::Open(FsPath(dir.Write("novel.txt", c.text)));
        // The encoding is named because these novels are UTF-8, while the tests that call
        // Standard() with no argument give it GBK text.
        ChapterList list = TChapterCut::ListChapters(source, ChapterRule::Standard(Encoding::Utf8));
        for (int row : c.unticked) {
            // Rows count from 1 and entries from 0, so row 2 is Entries[1]. The preface is not an
            // entry: row 1 is the first heading, even in a novel that opens with other text.
            list.Entries[static_cast<std::size_t>(row - 1)].Ticked = false;
        }
        RecordingSink sink;
        SendChapters(source, list, sink);
        std::vector<std::string> expected = c.parts;
        for (std::string& part : expected) {
            // The preface's heading is GBK's "前言" whatever the novel's encoding.
            if (part.find("前言") != std::string::npos) {
                // Just the first match is replaced, which is the heading, as it stands before the
                // bar. The six UTF-8 bytes become four GBK ones and the text after the bar stays
                // UTF-8, so one expected string can hold both encodings.
                part.replace(part.find("前言"), std::string("前言").size(), Gbk("前言"));
            }
        }
        EXPECT_EQ(Shown(sink), expected);
        EXPECT_EQ(sink.begun, 1);
        EXPECT_EQ(sink.finished, 1);
        EXPECT_EQ(sink.announced, sink.parts) << "Begin sees the parts Add is given";
        std::string joined;
        for (const std::string& text : sink.texts) {
            joined += text;
        }
        // Joining the texts in the order they came catches a gap, an overlap or a swapped part. A
        // byte-order mark counts too: its three bytes have to land in the first part, be that the
        // preface or a chapter.
        EXPECT_EQ(joined, c.text) << "the parts cover the novel";
    }
}

TEST_F(ChapterPartsTest, PartsCarryTheLevelTheSmartRuleReads) {
    // The text opens with a heading, so there is no preface and the four headings give four parts.
    // 第一卷 is read as a volume, the two 章 lines as chapters, and 尾声, which has no number, as a
    // named heading.
    const std::string text =
        Gbk("第一卷 起\r\n第一章 甲\r\n一\r\n第二章 乙\r\n二\r\n尾声\r\n完\r\n");
    NovelSource source = NovelSource::Open(FsPath(dir.Write("novel.txt", text)));
    const ChapterList list = TChapterCut::ListChapters(source, ChapterRule::Smart());
    RecordingSink sink;
    SendChapters(source, list, sink);
    std::vector<ChapterLevel> levels;
    for (const ChapterPart& part : sink.parts) {
        levels.push_back(part.Level);
    }
    EXPECT_EQ(levels, (std::vector<ChapterLevel>{ChapterLevel::Volume, ChapterLevel::Chapter,
                                                 ChapterLevel::Chapter, ChapterLevel::Named}));
}

TEST_F(ChapterPartsTest, ANovelChangedSinceItWasListedIsListedAgain) {
    const std::string path = dir.Write("novel.txt", "第一章 甲\n一\n第二章 乙\n二\n");
    // Listing by path leaves no source open, so the file can be rewritten before the split opens
    // it.
    ChapterList list =
        TChapterCut::ListChapters(FsPath(path), ChapterRule::Standard(Encoding::Utf8));
    list.Entries[1].Ticked = false;
    // The first two chapters stay byte for byte the same and a third follows, so the unticked row
    // still has a chapter to belong to.
    dir.Write("novel.txt", "第一章 甲\n一\n第二章 乙\n二\n第三章 丙\n");
    // Opened after the rewrite, so this source holds three chapters while the list knows of two.
    // Sending from the old list alone would lose the third as a part of its own.
    NovelSource source = NovelSource::Open(FsPath(path), {Encoding::Utf8});
    RecordingSink sink;
    SendChapters(source, list, sink);
    // The new listing keeps the user's choice: the second chapter is still unticked and stays in
    // file 0, and the chapter that was not listed before comes ticked, in file 1.
    EXPECT_EQ(Shown(sink), (std::vector<std::string>{"0:第一章 甲:ticked|第一章 甲\n一\n",
                                                     "0:第二章 乙:unticked|第二章 乙\n二\n",
                                                     "1:第三章 丙:ticked|第三章 丙\n"}));
}

// The headings handed over window by window are those of one search over the whole text,
// whatever the windows: a window ends at a line start, never inside a CR LF or a character.
TEST_F(ChapterPartsTest, HeadingsStreamedInWindowsAreTheHeadingsOfTheWholeText) {
    std::string lines;
    for (int i = 1; i <= 9; ++i) {
        // Chapter 1 ends its lines with LF, chapter 2 with CR, chapter 3 with CR LF, and so on in
        // turn, so small windows meet every kind of line end. The body line holds 第幾章 in its
        // middle, where a pattern anchored with ^ must not match.
        const char* end = i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        lines += "第" + std::to_string(i) + "章 標題" + end + "正文，第幾章都說了。" + end;
    }
    // The first line is no heading, so ^ has to match at later line starts, not just at the start
    // of the text. The last heading has no line end, so the search must also report one that runs
    // up to the end of the bytes.
    const std::string text = "序\n" + lines + "第十章 尾";
    // The pattern with CR LF in it spans two lines, and the text holds it at chapters 3, 6 and 9
    // only. A search that looked at one window at a time, with nothing of the next, would miss it
    // when a window ended between the two lines.
    const std::vector<ChapterRule> rules = {
        ChapterRule::Standard(),
        ChapterRule::Standard(Encoding::Gb18030),
        ChapterRule::Standard(Encoding::Big5),
        ChapterRule::Standard(Encoding::Utf8),
        ChapterRule::Custom(CodePageText(Gbk("^第.{1,2}章")), Encoding::Gbk),
        ChapterRule::Custom(CodePageText(Gbk("章 標題\r\n正文")), Encoding::Gbk),
        ChapterRule::Custom(CodePageText("^第.章"), Encoding::Utf8),
    };
    for (const ChapterRule& rule : rules) {
        SCOPED_TRACE(std::string(platform::EncodingLabel(rule.Encoding())) + " " +
                     std::string(rule.Pattern()));
        ASSERT_TRUE(detail::StreamsHeadings(rule));
        // UTF-8 gets a byte-order mark in front, so offsets must count its three bytes. The other
        // encodings are converted exactly, and the result is used without a test, so the text may
        // hold only characters that GBK, GB18030 and Big5 all have.
        const std::string bytes =
            rule.Encoding() == Encoding::Utf8
                ? "\xEF\xBB\xBF" + text
                : *platform::TextCodec::Of(rule.Encoding()).FromUtf8Exact(text);
        const std::vector<detail::RuleHeading> whole = detail::FindRuleHeadings(bytes, rule);
        // Two empty lists would compare equal and prove nothing, and whole.front() below needs an
        // element.
        ASSERT_FALSE(whole.empty());
        // One byte and seven are shorter than a heading line, forty cuts the text at many places,
        // and the full size leaves a single window.
        for (std::size_t window : {std::size_t{1}, std::size_t{7}, std::size_t{40}, bytes.size()}) {
            std::vector<detail::RuleHeading> streamed;
            detail::ForEachRuleHeading(
                bytes, rule,
                [&](const detail::RuleHeading& heading) {
                    streamed.push_back(heading);
                    return true;
                },
                window);
            EXPECT_EQ(streamed, whole) << "windows of " << window << " bytes";
        }
        std::vector<detail::RuleHeading> first;
        detail::ForEachRuleHeading(bytes, rule, [&](const detail::RuleHeading& heading) {
            first.push_back(heading);
            // Returning false ends the search, so exactly one heading may arrive, although the
            // text holds more. No window is given here, which tests the default size as well.
            return false;
        });
        EXPECT_EQ(first, std::vector<detail::RuleHeading>{whole.front()}) << "the search stops";
        EXPECT_TRUE(detail::AnyRuleHeading(bytes, rule));
        // Three bytes end before the first heading in every encoding here: they are the byte-order
        // mark in UTF-8, and the two bytes of 序 with its line feed in the others.
        EXPECT_FALSE(detail::AnyRuleHeading(bytes.substr(0, 3), rule));
    }
    // The smart rule and UTF-16 text do not stream; a split under them goes through a list
    // instead.
    EXPECT_FALSE(detail::StreamsHeadings(ChapterRule::Smart()));
    EXPECT_FALSE(detail::StreamsHeadings(ChapterRule::Standard(Encoding::Utf16LE)));
}

// A split under a rule hands the sink the parts of the rule's list, streamed or listed.
TEST_F(ChapterPartsTest, ASplitByItsRuleGivesThePartsOfItsList) {
    const std::string chapters = "第一章 甲\n一\n第二章 乙\n二\n";
    const struct Case {
        const char* name;
        std::string text;
        ChapterRule rule;
    } cases[] = {
        {"a preface", Gbk("序\n" + chapters), ChapterRule::Standard()},
        {"no preface", Gbk(chapters), ChapterRule::Standard()},
        {"no heading", Gbk("序\n"), ChapterRule::Standard()},
        {"an empty novel", "", ChapterRule::Standard()},
        {"a mark before the first heading", "\xEF\xBB\xBF" + chapters,
         ChapterRule::Standard(Encoding::Utf8)},
        {"a mark before text", "\xEF\xBB\xBF序\n" + chapters,
         ChapterRule::Standard(Encoding::Utf8)},
        {"a typed pattern", Gbk("序\n" + chapters), ChapterRule::Custom(CodePageText(Gbk("^第")))},
        {"the smart rule lists", Gbk("序\n" + chapters), ChapterRule::Smart()},
        {"UTF-16 lists", *platform::TextCodec::Of(Encoding::Utf16LE).FromUtf8Exact(chapters),
         ChapterRule::Standard(Encoding::Utf16LE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is opened in the rule's own encoding, so both ways of splitting read the same
        // bytes in the same way.
        NovelSource source =
            NovelSource::Open(FsPath(dir.Write("novel.txt", c.text)), {c.rule.Encoding()});
        RecordingSink listed;
        // The list's parts serve as the expected result, so the cases need none written out. For a
        // novel that is empty or has no heading, the test asks only that both ways agree.
        SendChapters(source, TChapterCut::ListChapters(source, c.rule), listed);
        RecordingSink split;
        SendChapters(source, c.rule, split);
        EXPECT_EQ(split.parts, listed.parts);
        EXPECT_EQ(split.texts, listed.texts);
        // Begin runs its walk before the first Add, so a streamed split must be able to name all
        // its parts before it sends any.
        EXPECT_EQ(split.announced, split.parts) << "Begin's walk sees the parts Add is given";
        EXPECT_EQ(split.begun, 1);
        EXPECT_EQ(split.finished, 1);
    }
}

// The rows handed on as the headings are found are the list's: the preface as row 0 when
// text comes before the first heading, each chapter's bytes up to the next, the numbering
// against the headings before, the smart rule's levels, lines of undecodable bytes passed.
TEST_F(ChapterPartsTest, RowsHandedOnAsFoundAreTheRowsOfTheList) {
    // The numbers skip from 1 to 3, fall back to 2, then start again at 1 under the second volume,
    // so the numbering of a row depends on the headings before it.
    const std::string chapters =
        "第一卷 春\n第一章 甲\n一\n第三章 乙\n二\n第二章 丙\n三\n第二卷 秋\n第一章 丁\n四\n";
    const struct Case {
        const char* name;
        std::string text;
        ChapterRule rule;
    } cases[] = {
        {"a preface", Gbk("序\n" + chapters), ChapterRule::Standard()},
        {"no preface", Gbk(chapters), ChapterRule::Standard()},
        {"no heading", Gbk("序\n"), ChapterRule::Standard()},
        {"an empty novel", "", ChapterRule::Standard()},
        {"a mark before the first heading", "\xEF\xBB\xBF" + chapters,
         ChapterRule::Smart(Encoding::Utf8)},
        {"a mark before text", "\xEF\xBB\xBF序\n" + chapters, ChapterRule::Smart(Encoding::Utf8)},
        {"an undecodable heading line", "序\n第九章 \xFF\n" + chapters,
         ChapterRule::Standard(Encoding::Utf8)},
        {"a typed pattern", Gbk("序\n" + chapters), ChapterRule::Custom(CodePageText(Gbk("^第")))},
        {"the smart rule", Gbk("序\n" + chapters), ChapterRule::Smart()},
        {"UTF-16", *platform::TextCodec::Of(Encoding::Utf16LE).FromUtf8Exact("序\n" + chapters),
         ChapterRule::Smart(Encoding::Utf16LE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NovelSource source =
            NovelSource::Open(FsPath(dir.Write("novel.txt", c.text)), {c.rule.Encoding()});
        const ChapterList list = TChapterCut::ListChapters(source, c.rule);
        std::vector<ChapterEntry> rows;
        TChapterCut::ForEachChapterEntry(source, c.rule,
                                         [&](const ChapterEntry& row) { rows.push_back(row); });
        std::vector<ChapterEntry> expected;
        // Without a heading no row is expected at all, not even for the text that is there: "序\n"
        // alone must give nothing.
        if (!list.Entries.empty() && list.PrefaceSize != 0) {
            // The list keeps the preface as a size, not as an entry, so its row is built here by
            // hand. It goes in first, as the rows arrive in the order of the text.
            expected.push_back({0, PrefaceHeading, 0, 0, 0, list.PrefaceSize,
                                ChapterNumbering::InOrder, true, ChapterLevel::Chapter,
                                std::nullopt});
        }
        expected.insert(expected.end(), list.Entries.begin(), list.Entries.end());
        EXPECT_EQ(rows, expected);
    }
}

// One chapter split as the command line makes it: the check, then the split it accepted.
TEST_F(ChapterPartsTest, ASplitOpensMapsChecksAndScansTheNovelOnce) {
    // The preface and twelve chapters make thirteen files, the count checked at the end.
    std::string utf8 = "序\n";
    for (int i = 1; i <= 12; ++i) {
        utf8 += "第" + std::to_string(i) + "章 标题\n正文\n";
    }
    struct Case {
        const char* name;
        std::string text;
        ChapterRuleKind kind;
        bool pad;
        bool skip;
        std::uint64_t decodingChecks;
    } cases[] = {
        {"UTF-8", utf8, ChapterRuleKind::Standard, false, false, 1},
        {"UTF-8 --pad", utf8, ChapterRuleKind::Standard, true, false, 1},
        {"UTF-8 --skip", utf8, ChapterRuleKind::Standard, false, true, 1},
        {"UTF-8 --rule smart", utf8, ChapterRuleKind::Smart, false, false, 1},
        {"GBK", Gbk(utf8), ChapterRuleKind::Standard, false, false, 0},
        {"GBK --pad", Gbk(utf8), ChapterRuleKind::Standard, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string novel = dir.Write("novel.txt", c.text);
        // Each case has its own folder, so the count of files at the end can't include those of an
        // earlier case.
        const std::string out = dir / (std::string("out ") + c.name);
        std::filesystem::create_directory(out);
        // The counters run on across cases and tests, so each is read before the work and only the
        // difference is checked.
        const std::uint64_t scans = detail::HeadingScansMade();
        const std::uint64_t checks = detail::DecodingChecksMade();
        const std::uint64_t probes = detail::HeadingProbesMade();
        const std::uint64_t counts = detail::CountingPassesMade();
        // Recording starts after the novel is written, so that write isn't counted, and before the
        // check, so an open made there is.
        platform::sys::FaultScope calls;

        ChapterSplitRequest request;
        request.novel = FsPath(novel);
        request.folder = FsPath(out);
        request.rule.kind = c.kind;
        Verdict<ChapterFocus, ChapterSplitPlan> verdict = CheckChapterSplit(request);
        ASSERT_TRUE(verdict.Passed());
        ASSERT_TRUE(verdict.accepted.source);
        // The plan carries the source the check opened, and the split goes on with it. Opening the
        // path again here would make the count of opens 2. It is taken by reference because a list
        // may be added to it below.
        ChapterSplitPlan& plan = verdict.accepted;
        // As the command line goes on: rows to skip need the list, which a rule that
        // streams leaves to be made.
        if (c.skip) {
            if (!plan.list) {
                // Making this list is the one full scan of a --skip run, as the split then works
                // from the list and does not search again.
                plan.list = detail::ListChaptersToSplit(*plan.source, plan.rule);
            }
            // Entries[2] is the third chapter. Unticked, it goes into the second chapter's file,
            // which leaves twelve files instead of thirteen.
            plan.list->Entries[2].Ticked = false;
        }
        if (plan.list) {
            TChapterCut::SplitByChapters(*plan.source, FsPath(out), *plan.list,
                                         {.PadNumbers = c.pad});
        } else {
            TChapterCut::SplitByChapters(*plan.source, FsPath(out), plan.rule,
                                         {.PadNumbers = c.pad});
        }

        // The split opens its output files too, so only the events on the novel's own path are
        // counted.
        auto onNovel = [&](platform::sys::Call call) {
            std::size_t count = 0;
            for (const platform::sys::Event& event : calls.Events(call)) {
                count += event.path == novel;
            }
            return count;
        };
        EXPECT_EQ(onNovel(platform::sys::Call::Open), 1u);
        EXPECT_EQ(onNovel(platform::sys::Call::Mmap), 1u);
        EXPECT_EQ(detail::DecodingChecksMade() - checks, c.decodingChecks);
        EXPECT_EQ(detail::HeadingScansMade() - scans, 1u);
        // The check of a rule that streams looks for a first heading only; the split's own
        // scan finds them all, after a pass that counts the files for --pad's width.
        const bool streams = c.kind != ChapterRuleKind::Smart;
        EXPECT_EQ(detail::HeadingProbesMade() - probes, streams ? 1u : 0u);
        EXPECT_EQ(detail::CountingPassesMade() - counts, streams && c.pad && !c.skip ? 1u : 0u);
        EXPECT_EQ(test::ListFolder(out).size(), c.skip ? 12u : 13u);
    }
}

TEST_F(ChapterPartsTest, TheHeadingCheckStopsAtTheFirstHeading) {
    const std::string text = "第一章 甲\n一\n第二章 乙\n二\n第三章 丙\n";
    EXPECT_EQ(detail::FindEncodedHeadingMatches(text, Encoding::Utf8).size(), 3u);
    // The limit of 1 stops the search after one match. It covers 13 bytes from offset 0: four
    // characters of three bytes and a space, without the line feed.
    EXPECT_EQ(detail::FindEncodedHeadingMatches(text, Encoding::Utf8, 1),
              (std::vector<detail::HeadingMatch>{{0, 13}}));
    for (Encoding encoding : {Encoding::Gbk, Encoding::Utf8, Encoding::Utf16LE}) {
        SCOPED_TRACE(platform::EncodingLabel(encoding));
        const std::string bytes = *platform::TextCodec::Of(encoding).FromUtf8Exact(text);
        NovelSource source = NovelSource::Open(FsPath(dir.Write("novel.txt", bytes)), {encoding});
        EXPECT_TRUE(TChapterCut::HasChapterHeadings(source, encoding));
        // The text without a heading goes to a second file because the first source is still open
        // on novel.txt, and rewriting that would change the file under it.
        NovelSource none = NovelSource::Open(
            FsPath(dir.Write("none.txt", *platform::TextCodec::Of(encoding).FromUtf8Exact("甲\n"))),
            {encoding});
        EXPECT_FALSE(TChapterCut::HasChapterHeadings(none, encoding));
    }
}

}  // namespace
}  // namespace txt
