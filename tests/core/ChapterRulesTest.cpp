/*
 * Checks how chapter headings are found in a novel and how the novel is then cut into one file per
 * chapter. Small texts go straight to the search through `Found`, while the `ChapterListTest`
 * cases write a novel into a temporary folder, list its chapters, untick some rows, split it and
 * read the files back. The rule that ties these together is that the chapter files, joined in
 * number order, give the novel's bytes again. Texts stand here in UTF-8 and are converted by `Gbk`
 * or `In` before use, so byte places and sizes count the converted bytes.
 */
#include "core/chapters/UChapterRules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using detail::FindRuleHeadings;
using detail::RuleHeading;
using test::Gbk;
using test::ListFolder;
using test::ReadFile;
using test::TempDirTest;

// A paragraph of body text long enough that headings around it are no table of contents.
const std::string Body =
    Gbk("　　他抬起头来，看着远处的山，山上的雪还没有化，风从北边吹过来，冷得人直发抖。"
        "他想了想，还是往前走去。\r\n");

// The headings the rule finds in `text`, as their bytes.
std::vector<std::string> Found(const std::string& text, const ChapterRule& rule) {
    std::vector<std::string> headings;
    for (const RuleHeading& h : FindRuleHeadings(text, rule)) {
        // Start and End bound the heading alone. The chapter may begin earlier, at the line's
        // indentation, so a text cut here carries no leading blanks.
        headings.push_back(text.substr(h.Start, h.End - h.Start));
    }
    return headings;
}

struct LineCase {
    const char* line;     ///< UTF-8, as it stands in the novel (indentation included)
    const char* heading;  ///< what the smart rule lists, or nullptr when it is no heading
};

TEST(SmartRuleTest, ReadsHeadingLinesAsNovelsWriteThem) {
    // Indentation and trailing blanks, half-width or full-width, are gone from the expected
    // heading, but brackets and a 正文 in front stay. Many refused lines are near misses of accepted
    // ones: 后记 is a heading and 后记得他 is not, 第一回 counts and 第一天 does not.
    const LineCase cases[] = {
        {"第一章 开端", "第一章 开端"},
        {"第十章标题", "第十章标题"},
        {"第一回 风雪惊变", "第一回 风雪惊变"},
        {"第3节 夜行", "第3节 夜行"},
        {"第１２章 全角数字", "第１２章 全角数字"},
        {"第两百零三章 两", "第两百零三章 两"},
        {"第〇〇七章 零", "第〇〇七章 零"},
        {"第壹佰贰拾章 大写", "第壹佰贰拾章 大写"},
        {"第 12 章 空格", "第 12 章 空格"},
        {"第一章：冒号", "第一章：冒号"},
        {"第五集", "第五集"},
        {"第二卷 风起", "第二卷 风起"},
        {"第一部 春", "第一部 春"},
        {"第三篇 秋", "第三篇 秋"},
        {"卷一 少年", "卷一 少年"},
        {"　　第一章 全角缩进", "第一章 全角缩进"},
        {"  \t第一章 半角缩进  ", "第一章 半角缩进"},
        {"第一章 尾随全角　　", "第一章 尾随全角"},
        {"【第一章】", "【第一章】"},
        {"【第一章 括号】", "【第一章 括号】"},
        {"〖第九章〗 标题", "〖第九章〗 标题"},
        {"正文 第一章 前缀", "正文 第一章 前缀"},
        {"序章", "序章"},
        {"楔子", "楔子"},
        {"引子 开篇", "引子 开篇"},
        {"番外一 风月", "番外一 风月"},
        {"番外：后来", "番外：后来"},
        {"后记", "后记"},
        {"尾声", "尾声"},
        {"终章 再见", "终章 再见"},
        {"完本感言", "完本感言"},
        {"上架感言", "上架感言"},
        {"Chapter 12", "Chapter 12"},
        {"CHAPTER TWELVE", "CHAPTER TWELVE"},
        {"Chapter Twenty-One: The End", "Chapter Twenty-One: The End"},
        {"Part Two", "Part Two"},
        // Lines that are no heading of their own.
        {"第一章开端的故事他已经讲了三遍，大家都听腻了。", nullptr},
        {"他翻到第三章 看了看", nullptr},
        {"（第一章完）", nullptr},
        {"第一章完", nullptr},
        {"第二章（完）", nullptr},
        {"求收藏！第二章马上更新", nullptr},
        {"“第一章 开端”", nullptr},
        {"第一天 晴", nullptr},
        {"第几章 不知", nullptr},
        {"序言不搭后语", nullptr},
        {"后记得他", nullptr},
        {"Chapters of the book", nullptr},
        {"Chapter one was long.", nullptr},
        {"一个人走在路上", nullptr},
        {"正文", nullptr},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Prose on both sides makes the line stand alone, so it is judged by its own form and not
        // as an entry in a run of headings.
        std::string text = Body + Gbk(c.line) + "\r\n" + Body;
        std::vector<std::string> expected;
        if (c.heading) {
            expected.push_back(Gbk(c.heading));
        }
        EXPECT_EQ(Found(text, ChapterRule::Smart()), expected);
    }
    // A hundred characters make a numbered heading line, a hundred and one a paragraph.
    std::string title(96 * 3, '\0');
    // Each 长 takes three bytes in UTF-8, so the buffer is filled three bytes at a time. 第一章 and
    // the space are 4 characters, which with these 96 make exactly 100; the second check puts one
    // more 长 in front for 101.
    for (std::size_t i = 0; i < 96; ++i) {
        title.replace(i * 3, 3, "长");
    }
    EXPECT_EQ(Found(Body + Gbk("第一章 " + title) + "\r\n" + Body, ChapterRule::Smart()).size(),
              1u);
    EXPECT_TRUE(
        Found(Body + Gbk("第一章 长" + title) + "\r\n" + Body, ChapterRule::Smart()).empty());
}

TEST(SmartRuleTest, ChaptersBeginAtTheHeadingsLineAndLineEndsOfEveryKind) {
    // One text holds CR LF, a lone LF and a lone CR, and its last heading ends with the text, with
    // no line end after it.
    std::string text = Gbk("序\r\n　　第一章 甲\r\n正文\n第二章 乙\r第三章 丙");
    // Each triple is where the chapter begins, where the heading begins and where it ends. 序 and
    // CR LF fill bytes 0 to 3, so the first chapter begins at 4; two full-width spaces put its
    // heading at 8, and 9 bytes of heading end it at 17. The other two lines have no indentation,
    // so their first two numbers are equal.
    std::vector<RuleHeading> expected = {{4, 8, 17}, {24, 24, 33}, {34, 34, 43}};
    EXPECT_EQ(FindRuleHeadings(text, ChapterRule::Smart()), expected);
    // Code-page-936 trail bytes 0x85 and 0x0B..0x0C end no line for the smart rule.
    std::string trail = Gbk("第一章 甲") + "\x81\x85" + Gbk("乙\r\n") + Body;
    // The heading has to run on through 乙 to the CR. Taking 0x85 for a line end would cut it in
    // the middle of the two-byte character.
    EXPECT_EQ(Found(trail, ChapterRule::Smart()),
              std::vector<std::string>{Gbk("第一章 甲") + "\x81\x85" + Gbk("乙")});
}

TEST(SmartRuleTest, ALongNovelReadInPartsGivesEveryHeadingOnce) {
    // Headings every 256 KB and on both sides of every place where the scan may cut the
    // text into two, three or four parts, with line ends of every kind.
    const std::size_t size = 18u << 20;
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < size; at += 256 << 10) {
        places.push_back(at);
    }
    for (std::size_t parts = 2; parts <= 4; ++parts) {
        for (std::size_t k = 1; k < parts; ++k) {
            // At 18 MiB each of these cuts is also a multiple of 256 KiB, so the loop above
            // already gives a place at the cut itself. These two add one 40 bytes before it and
            // one 10 bytes after. The cut in two and the second cut in four are both at 9 MiB, so
            // some places are in the list twice.
            for (std::size_t offset : {size / parts * k - 40, size / parts * k + 10}) {
                places.push_back(offset);
            }
        }
    }
    // The loop below walks the places once from front to back, so they must be in ascending order.
    std::sort(places.begin(), places.end());
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    std::vector<std::string> expected;
    std::size_t next = 0;
    while (text.size() < size) {
        // The line end changes with each thousand bytes of text, so all three kinds turn up in
        // turn throughout the novel, and the same way on every run.
        std::string end = ends[text.size() / 1000 % 3];
        // Text grows by whole lines, so a heading goes in at the first line start at or after its
        // place, not exactly on it.
        if (next < places.size() && text.size() >= places[next]) {
            // The number in each heading differs, so a heading lost or found twice where two parts
            // meet changes the list and cannot go unnoticed.
            std::string heading = Gbk("第" + std::to_string(expected.size() + 1) + "章 标题");
            text += heading + end;
            expected.push_back(heading);
            // One heading serves every place the text has now passed. Without this, doubled places
            // and places only a few bytes apart would put several headings in a row, which could
            // be judged a table of contents.
            while (next < places.size() && places[next] <= text.size()) {
                ++next;
            }
        } else {
            // `Body` ends in CR LF; those two bytes are dropped so that the line gets the end
            // chosen above.
            text += Body.substr(0, Body.size() - 2) + end;
        }
    }
    EXPECT_EQ(Found(text, ChapterRule::Smart()), expected);
}

TEST(SmartRuleTest, NumeralValues) {
    // Numerals with units are summed, as 三万零一 is 3 × 10000 + 1, while a row of bare digits is read
    // by place, as 一〇一 is 101. A unit with no digit before it counts once, so 十 and 拾 are 10.
    // Leading zeros, full-width digits and the formal characters change nothing in the value.
    const std::pair<const char16_t*, std::int64_t> cases[] = {
        {u"一", 1},
        {u"十", 10},
        {u"十二", 12},
        {u"二十", 20},
        {u"一百零五", 105},
        {u"两千", 2000},
        {u"一〇一", 101},
        {u"壹佰贰拾", 120},
        {u"三万零一", 30001},
        {u"12", 12},
        {u"０１２", 12},
        {u"两", 2},
        {u"一千二百三十四", 1234},
        {u"拾", 10},
    };
    for (const auto& [numeral, value] : cases) {
        // A UTF-16 string does not print on a narrow stream, so a failure shows only the numeral's
        // length.
        EXPECT_EQ(detail::NumeralValue(numeral), value) << std::u16string_view(numeral).size();
    }
    // An empty numeral and one with a foreign character both give no value, not 0 and not the
    // value of the part that could be read.
    EXPECT_EQ(detail::NumeralValue(u""), std::nullopt);
    EXPECT_EQ(detail::NumeralValue(u"一x"), std::nullopt);
}

TEST(SmartRuleTest, ATableOfContentsIsNoRunOfEmptyChapters) {
    // The second entry has a full-width space here and a half-width one in the book. The expected
    // list has the half-width form, so it also shows that the heading kept is the one in the book
    // and not the one in the table.
    std::string toc = Gbk("目录\r\n第一章 风起\r\n第二章　云涌\r\n第三章 雷动\r\n\r\n");
    std::string book = Gbk("第一章 风起\r\n") + Body + Gbk("第二章 云涌\r\n") + Body +
                       Gbk("第三章 雷动\r\n") + Body;
    EXPECT_EQ(
        Found(toc + book, ChapterRule::Smart()),
        (std::vector<std::string>{Gbk("第一章 风起"), Gbk("第二章 云涌"), Gbk("第三章 雷动")}));

    // A book that begins with a volume heading keeps it after its table of contents.
    std::string volumeToc =
        Gbk("第一卷 春\r\n第一章 风起\r\n第二章 云涌\r\n第二卷 夏\r\n第三章 雷动\r\n\r\n");
    // The table's five headings are followed, over a blank line, by the book's own volume and
    // first chapter, seven headings with no text between them. The table must end after the fifth;
    // dropping the whole run would lose the start of the book.
    std::string volumeBook = Gbk("第一卷 春\r\n第一章 风起\r\n") + Body + Gbk("第二章 云涌\r\n") +
                             Body + Gbk("第二卷 夏\r\n第三章 雷动\r\n") + Body;
    EXPECT_EQ(Found(volumeToc + volumeBook, ChapterRule::Smart()),
              (std::vector<std::string>{Gbk("第一卷 春"), Gbk("第一章 风起"), Gbk("第二章 云涌"),
                                        Gbk("第二卷 夏"), Gbk("第三章 雷动")}));

    // Headings with text between them, or only two in a row (a volume and its first
    // chapter), are all headings.
    std::string volumes = Gbk("第一卷 春\r\n第一章 甲\r\n") + Body + Gbk("第二章 乙\r\n") + Body +
                          Gbk("第二卷 夏\r\n\r\n第三章 丙\r\n") + Body;
    // The five are two volumes and three chapters. The blank line between the second volume and
    // its chapter does not count as text and does not part them either.
    EXPECT_EQ(Found(volumes, ChapterRule::Smart()).size(), 5u);
}

TEST(SmartRuleTest, NumberedLinesAreHeadingsOnlyWhereTheWholeBookIsHeadedSo) {
    // The list has the same form as the headings built below, so form alone cannot tell them
    // apart. Its lines follow one another at once, while each heading has four paragraphs after
    // it, 4 × 104 = 416 bytes in GBK.
    std::string list = Gbk("一、先说山\r\n二、再说水\r\n三、最后说人\r\n");
    std::string headed;
    for (const char* heading : {"一、出山", "二、下水", "三、见人", "四、回家"}) {
        headed += Gbk(heading) + "\r\n" + Body + Body + Body + Body;
    }
    EXPECT_EQ(Found(headed + list + Body, ChapterRule::Smart()),
              (std::vector<std::string>{Gbk("一、出山"), Gbk("二、下水"), Gbk("三、见人"),
                                        Gbk("四、回家")}));
    std::string numbered;
    // Three numbered lines with enough text after each are sufficient, and digits do as well as
    // Chinese numerals.
    for (const char* heading : {"001 出山", "002 下水", "003 见人"}) {
        numbered += Gbk(heading) + "\r\n" + Body + Body + Body + Body;
    }
    EXPECT_EQ(Found(numbered, ChapterRule::Smart()).size(), 3u);

    // A book with chapter headings keeps its lists in the text.
    std::string chapters = Gbk("第一章 甲\r\n") + Body + list + Body + Gbk("第二章 乙\r\n") + Body +
                           list + Gbk("第三章 丙\r\n") + Body;
    // The list occurs twice, once with prose around it and once right before 第三章; neither time may
    // its lines join the headings or make the chapter after it look like part of a list.
    EXPECT_EQ(Found(chapters, ChapterRule::Smart()),
              (std::vector<std::string>{Gbk("第一章 甲"), Gbk("第二章 乙"), Gbk("第三章 丙")}));
}

class ChapterListTest : public TempDirTest {
protected:
    // The folder for the chapter files lies inside the temporary folder of the base class, which
    // is built first, so `dir` can be used in this initializer.
    std::string out = dir / "out";
    void SetUp() override { ASSERT_EQ(mkdir(out.c_str(), 0777), 0); }
};

TEST_F(ChapterListTest, FlagsNumbersThatGoBackwardsOrJump) {
    struct Case {
        const char* name;
        std::vector<const char*> headings;
        // Holds only the flags that are not InOrder, in list order, so an empty list means that
        // every heading follows on. For the chapters 1, 3, 2 the 3 is a Jump from 1, and the 2 is
        // Backwards because it comes after 3; a repeated number is Backwards too.
        std::vector<ChapterNumbering> numbering;
    } cases[] = {
        {"in order", {"第一章 甲", "第二章 乙", "第三章 丙"}, {}},
        {"jump", {"第一章 甲", "第二章 乙", "第五章 丙"}, {ChapterNumbering::Jump}},
        {"backwards",
         {"第一章 甲", "第三章 乙", "第二章 丙"},
         {ChapterNumbering::Jump, ChapterNumbering::Backwards}},
        {"repeated", {"第一章 甲", "第二章 乙", "第二章 丙"}, {ChapterNumbering::Backwards}},
        {"restart after a volume",
         {"第一卷 春", "第一章 甲", "第二章 乙", "第二卷 夏", "第一章 丙"},
         {}},
        {"restart without a volume",
         {"第一章 甲", "第二章 乙", "第一章 丙"},
         {ChapterNumbering::Backwards}},
        {"units counted apart", {"第一章 甲", "第一回 乙", "第二章 丙"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const char* heading : c.headings) {
            // Prose after each heading keeps three or more of them in a row from being taken for a
            // table of contents.
            text += Gbk(heading) + "\r\n" + Body;
        }
        const FsPath novel(dir.Write("novel.txt", text));
        ChapterList list = TChapterCut::ListChapters(novel, ChapterRule::Smart());
        ASSERT_EQ(list.Entries.size(), c.headings.size());
        std::vector<ChapterNumbering> flagged;
        for (const ChapterEntry& entry : list.Entries) {
            if (entry.Numbering != ChapterNumbering::InOrder) {
                flagged.push_back(entry.Numbering);
            }
        }
        EXPECT_EQ(flagged, c.numbering);
    }
}

TEST_F(ChapterListTest, GivesEachHeadingsBytesAndItsChaptersSize) {
    // In GBK this is 40 bytes: a preface of 4, a first chapter of 21 with its indentation, and a
    // second of 15. The sizes checked below add up to the whole text.
    std::string text = Gbk("序\r\n　第一章 开端\r\n正文\r\n第二章 风云\r\n完");
    const FsPath novel(dir.Write("novel.txt", text));
    ChapterList list = TChapterCut::ListChapters(novel, ChapterRule::Smart());
    EXPECT_EQ(list.Length, text.size());
    EXPECT_EQ(list.PrefaceSize, 4u);
    ASSERT_EQ(list.Entries.size(), 2u);
    const ChapterEntry& first = list.Entries[0];
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.Heading, CodePageText(Gbk("第一章 开端")));
    // The chapter begins at the full-width space, byte 4, while its heading begins at byte 6.
    EXPECT_EQ(first.ChapterStart, 4u);
    EXPECT_EQ(text.substr(first.HeadingStart, first.HeadingEnd - first.HeadingStart),
              Gbk("第一章 开端"));
    EXPECT_EQ(first.Size, Gbk("　第一章 开端\r\n正文\r\n").size());
    EXPECT_EQ(list.Entries[1].Size, Gbk("第二章 风云\r\n完").size());

    // The standard rule's list is its headings, each chapter beginning at 第.
    ChapterList standard = TChapterCut::ListChapters(novel, ChapterRule::Standard());
    std::vector<ChapterHeading> headings = TChapterCut::FindChapterHeadings(novel);
    ASSERT_EQ(standard.Entries.size(), headings.size());
    for (std::size_t i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(standard.Entries[i].Heading, headings[i].Heading);
        EXPECT_EQ(standard.Entries[i].ChapterStart, standard.Entries[i].HeadingStart);
    }
    // The standard rule begins the chapter at 第, byte 6, so the two bytes of indentation go to the
    // preface: 4 + 2 = 6.
    EXPECT_EQ(standard.PrefaceSize, 6u);
}

TEST_F(ChapterListTest, UntickedRowsStayInTheChapterBeforeThem) {
    std::string text =
        Gbk("序\r\n第一章 甲\r\n一\r\n第二章 乙\r\n二\r\n第三章 丙\r\n三\r\n第四章 丁\r\n四");
    const FsPath novel(dir.Write("novel.txt", text));
    struct Case {
        const char* name;
        std::vector<int> unticked;                               ///< row numbers
        // Only ticked rows take a number, so with rows 2 and 3 unticked the fourth chapter becomes
        // file 2. Text of unticked rows before the first ticked one goes to the preface, and with
        // no row ticked the preface is the whole novel.
        std::vector<std::pair<std::string, std::string>> files;  ///< in number order
    } cases[] = {
        {"none",
         {},
         {{"0前言.txt", "序\r\n"},
          {"1第一章 甲.txt", "第一章 甲\r\n一\r\n"},
          {"2第二章 乙.txt", "第二章 乙\r\n二\r\n"},
          {"3第三章 丙.txt", "第三章 丙\r\n三\r\n"},
          {"4第四章 丁.txt", "第四章 丁\r\n四"}}},
        {"two in the middle",
         {2, 3},
         {{"0前言.txt", "序\r\n"},
          {"1第一章 甲.txt", "第一章 甲\r\n一\r\n第二章 乙\r\n二\r\n第三章 丙\r\n三\r\n"},
          {"2第四章 丁.txt", "第四章 丁\r\n四"}}},
        {"the first",
         {1},
         {{"0前言.txt", "序\r\n第一章 甲\r\n一\r\n"},
          {"1第二章 乙.txt", "第二章 乙\r\n二\r\n"},
          {"2第三章 丙.txt", "第三章 丙\r\n三\r\n"},
          {"3第四章 丁.txt", "第四章 丁\r\n四"}}},
        {"all",
         {1, 2, 3, 4},
         {{"0前言.txt",
           "序\r\n第一章 甲\r\n一\r\n第二章 乙\r\n二\r\n第三章 丙\r\n三\r\n第四章 丁\r\n四"}}},
    };
    // No heading in this novel is indented, so both rules begin the chapters at the same bytes and
    // one table of expected files serves both.
    for (const ChapterRule& rule : {ChapterRule::Standard(), ChapterRule::Smart()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ChapterList list = TChapterCut::ListChapters(novel, rule);
            ASSERT_EQ(list.Entries.size(), 4u);
            for (int row : c.unticked) {
                // Rows are counted from 1 and entries from 0.
                list.Entries[row - 1].Ticked = false;
            }
            test::TempDir folder;
            TChapterCut::SplitByChapters(novel, FsPath(folder.Path()), list);
            std::vector<std::string> names;
            std::vector<std::size_t> sizes;
            std::string joined;
            for (const auto& [name, content] : c.files) {
                names.push_back(name);
                std::string written = ReadFile(folder / name);
                EXPECT_EQ(written, Gbk(content)) << name;
                sizes.push_back(written.size());
                joined += written;
            }
            // The sizes told from the list must be those of the files really written, the preface
            // first, so they can be relied on before a split.
            EXPECT_EQ(list.TickedSizes(), sizes);
            EXPECT_EQ(joined, text);
            // The files were gathered in number order; the folder's listing is compared in name
            // order.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(ListFolder(folder.Path()), names);
        }
    }
}

TEST_F(ChapterListTest, PadsNumbersToTheWidthOfTheLast) {
    struct Case {
        const char* name;
        int headings;
        bool preface;
        // Without a preface the first chapter takes number 0. Ten headings from byte 0 are
        // therefore files 0 to 9 and need one digit, while eleven are files 0 to 10 and need two.
        std::vector<std::string> firstAndLast;
    } cases[] = {
        {"eleven headings and a preface", 11, true, {"00前言.txt", "11第11章 x.txt"}},
        {"ten headings from byte 0", 10, false, {"0第1章 x.txt", "9第10章 x.txt"}},
        {"eleven headings from byte 0", 11, false, {"00第1章 x.txt", "10第11章 x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.preface ? Gbk("序\r\n") : "";
        for (int i = 1; i <= c.headings; ++i) {
            text += Gbk("第" + std::to_string(i) + "章 x\r\n") + Body;
        }
        const FsPath novel(dir.Write("novel.txt", text));
        ChapterList list = TChapterCut::ListChapters(novel, ChapterRule::Smart());
        test::TempDir folder;
        TChapterCut::SplitByChapters(novel, FsPath(folder.Path()), list, {.PadNumbers = true});
        std::vector<std::string> names = ListFolder(folder.Path());
        // A heading at byte 0 leaves nothing before it, so no preface file is written and the
        // count is that of the headings.
        ASSERT_EQ(names.size(), static_cast<std::size_t>(c.headings + (c.preface ? 1 : 0)));
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));  // reading order by name
        EXPECT_EQ(names.front(), c.firstAndLast[0]);
        EXPECT_EQ(names.back(), c.firstAndLast[1]);
        std::string joined;
        for (const std::string& name : names) {
            joined += ReadFile(folder / name);
        }
        EXPECT_EQ(joined, text);
    }
    // The width is a minimum: 7 is filled up to 007, but 1234 keeps its four digits at width 3.
    EXPECT_EQ(TChapterCut::MakeChapterFileName(FsPath("out"), 7, PrefaceHeading, 3),
              FsPath("out/007前言.txt"));
    EXPECT_EQ(TChapterCut::MakeChapterFileName(FsPath("out"), 1234, PrefaceHeading, 3),
              FsPath("out/1234前言.txt"));
}

TEST_F(ChapterListTest, RefusesToWriteOverTheNovelUnderItsListedName) {
    // The novel in the output folder under the name one chapter file of the list split
    // would take: with padded numbers, with an unticked row before it, under the smart rule.
    std::string text = Gbk("序\r\n");
    for (int i = 1; i <= 11; ++i) {
        text += Gbk("第" + std::to_string(i) + "章 x\r\n") + Body;
    }
    struct Case {
        const char* name;
        ChapterRule rule;
        bool pad;
        int unticked;  ///< row number, 0 for none
        // The name that exactly this split would give to one chapter. Files 0 to 11 need two
        // digits, hence 02 in the padded case; with row 2 unticked, chapter 3 takes number 2.
        const char* novelName;
    } cases[] = {
        {"padded", ChapterRule::Standard(), true, 0, "02第2章 x.txt"},
        {"padded, smart", ChapterRule::Smart(), true, 0, "11第11章 x.txt"},
        {"a row unticked before it", ChapterRule::Smart(), false, 2, "2第3章 x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one output folder, so the novel of the case before must go, or the
        // listing at the end would show it too.
        for (const std::string& name : ListFolder(out)) {
            unlink((out + "/" + name).c_str());
        }
        const FsPath novel(out + "/" + c.novelName);
        test::WriteFile(novel.Bytes(), text);
        ChapterList list = TChapterCut::ListChapters(novel, c.rule);
        ASSERT_EQ(list.Entries.size(), 11u);
        if (c.unticked != 0) {
            list.Entries[c.unticked - 1].Ticked = false;
        }
        try {
            TChapterCut::SplitByChapters(novel, FsPath(out), list, {.PadNumbers = c.pad});
            // Reached only when the split did not throw.
            ADD_FAILURE() << "the split went ahead";
        } catch (const TxtError& error) {
            EXPECT_STREQ(error.what(), "章节文件与小说文件同名，不能覆盖小说文件!");
        }
        EXPECT_EQ(ReadFile(novel.Bytes()), text);
        // The novel is still alone in the folder, so the refusal came before any chapter file was
        // left there.
        EXPECT_EQ(ListFolder(out), std::vector<std::string>{c.novelName});
    }
}

TEST_F(ChapterListTest, FollowsTheNovelAsItIsAtTheTimeOfTheSplit) {
    // The first heading is at byte 0 here, and the second at byte 11, after 9 bytes of heading and
    // CR LF.
    const FsPath novel(dir.Write("novel.txt", Gbk("第一章 甲\r\n第二章 乙\r\n第三章 丙\r\n")));
    ChapterList list = TChapterCut::ListChapters(novel, ChapterRule::Standard());
    list.Entries[1].Ticked = false;
    // The unticked heading moved: it begins a file again; the others are as written now.
    test::WriteFile(novel.Bytes(), Gbk("序\r\n第一章 甲\r\n第二章 乙\r\n第三章 丙\r\n"));
    TChapterCut::SplitByChapters(novel, FsPath(out), list);
    // The four bytes put in front move the second heading from byte 11 to 15, where the list has
    // no unticked row, so it gets its own file. They also make a preface, which takes number 0 and
    // leaves 1 to 3 for the chapters.
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"0前言.txt", "1第一章 甲.txt",
                                                         "2第二章 乙.txt", "3第三章 丙.txt"}));
}

TEST(CustomRuleTest, MatchesThePatternInMultiLineMode) {
    std::string text = Gbk("序\r\n第一章开端\r\n正文 第二章\r\n卷三 x\r\n");
    // The caret matches at each line start, so 第一章开端 and 卷三 x are found, while 第二章 is not, since
    // it stands after 正文 in its line.
    ChapterRule rule = ChapterRule::Custom(CodePageText(Gbk("^第.{1,8}章.*|^卷.*")));
    EXPECT_EQ(rule.Kind(), ChapterRuleKind::Custom);
    EXPECT_EQ(Found(text, rule), (std::vector<std::string>{Gbk("第一章开端"), Gbk("卷三 x")}));
    // Empty matches are no headings; "." is one byte and no line end, as in the standard rule.
    EXPECT_TRUE(Found(text, ChapterRule::Custom(CodePageText("^"))).empty());
    // The first dot takes the space and the second only the first byte of 第, so this match ends in
    // the middle of a character.
    EXPECT_EQ(Found(text, ChapterRule::Custom(CodePageText(Gbk("正文..")))),
              std::vector<std::string>{Gbk("正文 ") + Gbk("第").substr(0, 1)});
}

TEST(CustomRuleTest, RefusesAPatternThatDoesNotCompileSayingWhere) {
    struct Case {
        std::string pattern;
        std::string message;
        // Counts the characters before the fault, not bytes: 第(.章 is 4 characters but 6 bytes in
        // GBK.
        std::size_t characters;
    } cases[] = {
        {Gbk("第(.章"),
         "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）", 4},
        {"*x",
         "自定义章节规则有误（在开头）：量词前没有可以重复的内容（quantifier does not follow a "
         "repeatable item）",
         0},
        {Gbk("第[一-"),
         "自定义章节规则有误（在第 4 个字符后）：字符类缺少结尾的“]”（missing terminating ] for "
         "character class）",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ChapterRule::Custom(CodePageText(c.pattern));
            ADD_FAILURE() << "compiled";
        } catch (const ChapterPatternError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.Characters(), c.characters);
        }
    }
}

TEST(CustomRuleTest, APatternTheJitMayNotRunFindsItsHeadings) {
    using platform::Encoding;
    // Plain ASCII has the same bytes in both encodings, so one text and one expected list serve
    // both.
    const std::string text = "x\n12 a\nbody\n3 b\n";
    for (Encoding encoding : {Encoding::Gbk, Encoding::Utf8}) {
        const std::vector<std::string> expected{"12 a", "3 b"};
        EXPECT_EQ(Found(text, ChapterRule::Custom(CodePageText("^\\d+ .*"), encoding)), expected);
        // With (*NO_JIT) at its start PCRE2 runs the pattern in its interpreter instead of
        // compiled code; the headings found must not depend on which of the two ran.
        EXPECT_EQ(Found(text, ChapterRule::Custom(CodePageText("(*NO_JIT)^\\d+ .*"), encoding)),
                  expected);
    }
}

// A pattern that PCRE2 gives up on in the middle of the text (a limit it meets) fails the
// search saying why, wherever the search is made; the headings before it are not the list.
TEST_F(ChapterListTest, AMatchThatMeetsALimitFailsTheSearchSayingWhy) {
    using platform::Encoding;
    // The long run of a with no b after it makes (a|aa)+b try each way of dividing the run into
    // ones and twos before it can fail, far more than the limits allow. Headings stand on both
    // sides, so a search that merely stopped there would return a list that looks complete.
    const std::string text = Gbk("第一章 甲\n") + std::string(3000, 'a') + Gbk("\n第二章 乙\n");
    const FsPath novel(dir.Write("novel.txt", text));
    struct Case {
        // The limits are set at the start of the pattern itself. PCRE2's JIT code heeds the match
        // limit but not the depth and heap limits, so those two are tried with the interpreter
        // only.
        const char* pattern;
        const char* cause;
    } cases[] = {
        {"(*LIMIT_MATCH=1000)^(a|aa)+b|^\xB5\xDA.*", "超出了回溯次数上限"},
        {"(*NO_JIT)(*LIMIT_MATCH=1000)^(a|aa)+b|^\xB5\xDA.*", "超出了回溯次数上限"},
        {"(*NO_JIT)(*LIMIT_DEPTH=10)^(a|aa)+b|^\xB5\xDA.*", "超出了嵌套深度上限"},
        {"(*NO_JIT)(*LIMIT_HEAP=1)^(a|aa)+b|^\xB5\xDA.*", "超出了匹配可用的内存上限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const ChapterRule rule = ChapterRule::Custom(CodePageText(c.pattern));
        // Finding the headings, listing the chapters and splitting straight from an opened source
        // each make the search themselves, so each must pass the failure on.
        const std::function<void()> searches[] = {
            [&] { TChapterCut::FindChapterHeadings(novel, rule); },
            [&] { TChapterCut::ListChapters(novel, rule); },
            [&] {
                NovelSource source = NovelSource::Open(novel, {Encoding::Gbk});
                TChapterCut::SplitByChapters(source, FsPath(out), rule);
            },
        };
        for (const auto& search : searches) {
            try {
                search();
                ADD_FAILURE() << "the search ended as if it had found every heading";
            } catch (const TxtError& error) {
                const std::string message = error.what();
                EXPECT_TRUE(message.starts_with("自定义章节规则匹配失败："));
                EXPECT_NE(message.find(c.cause), std::string::npos) << message;
            }
        }
    }
}

TEST_F(ChapterListTest, StandardThroughTheRuleIsTheFixedPatternOnRandomTexts) {
    // The seed is fixed, so a failing round comes up again with the same text.
    std::mt19937 random(20261221);
    const std::string headings[] = {Gbk("第一章 开端"), Gbk("\r\n第12章  风云  "),
                                    Gbk("\r\n第三百二十一章 x\r\n"), Gbk("第一章开端"),
                                    Gbk("\r\n　第二回 乙\r\n")};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::string text = test::RandomGbk(random, random() % 200, round % 2 == 0);
        for (int i = 0, n = random() % 10; i < n; ++i) {
            text += headings[random() % std::size(headings)];
            text += test::RandomGbk(random, random() % 2000, round % 2 == 0);
        }
        const FsPath novel(dir.Write("novel.txt", text));
        // The overload without a rule is the measure here; naming the standard rule must change
        // nothing.
        EXPECT_EQ(TChapterCut::FindChapterHeadings(novel, ChapterRule::Standard()),
                  TChapterCut::FindChapterHeadings(novel));
        for (const ChapterRule& rule : {ChapterRule::Standard(), ChapterRule::Smart()}) {
            ChapterList list = TChapterCut::ListChapters(novel, rule);
            std::size_t total = list.PrefaceSize;
            for (ChapterEntry& entry : list.Entries) {
                total += entry.Size;
                // About two rows in three stay ticked, so unticked rows fall anywhere, at the
                // start and next to each other too.
                entry.Ticked = random() % 3 != 0;
            }
            // The preface and the chapters cover the novel with no gap and no overlap, whatever
            // the ticks say.
            EXPECT_EQ(total, text.size());
            test::TempDir folder;
            TChapterCut::SplitByChapters(novel, FsPath(folder.Path()), list);
            std::vector<std::string> names = ListFolder(folder.Path());
            // Numbers are not padded here, so by name 10 would come before 2; comparing the
            // leading numbers gives the reading order in which the files must be joined.
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return std::stoi(a) < std::stoi(b);
            });
            std::string joined;
            for (const std::string& name : names) {
                joined += ReadFile(folder / name);
            }
            EXPECT_EQ(joined, text);
            EXPECT_EQ(names.size(), list.TickedSizes().size());
        }
    }
}

// A novel in traditional characters, which GBK, GB18030, Big5 and Unicode all hold: a
// table of contents, headings of several forms, a sentence that mentions a chapter.
std::string TraditionalNovel() {
    const std::string body =
        "　　他抬起頭來，看著遠處的山，山上的雪還沒有化，風從北邊吹過來，冷得人直發抖。"
        "他想了想，還是往前走去。\r\n";
    // The table lists three chapters and 楔子. The chapters come again further on, but 楔子 does not:
    // prose follows it at once, so for the smart rule it is a heading of the book. The second
    // chapter is indented in the book and not in the table, which matters to patterns that begin
    // with a caret.
    return "序\r\n目錄\r\n第一章 開端\r\n第二章　風波\r\n第三章標題\r\n楔子\r\n" + body +
           "第一章 開端\r\n" + body + "　　第二章　風波\r\n" + body + "他翻到第三章 看了看\r\n" +
           body + "第三章標題\r\n" + body + "卷二 少年\r\n" + body + "第十回 相見\r\n" + body +
           "Chapter 12\r\n" + body + "番外\r\n" + body + "完";
}

// `utf8` in `encoding`, with the encoding's byte-order mark first when `mark`.
std::string In(platform::Encoding encoding, const std::string& utf8, bool mark = false) {
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    // The exact conversion gives nothing when the encoding lacks a character. The check then
    // reports the encoding, and the test goes on with an empty text instead of reading a missing
    // value.
    std::optional<std::string> bytes = codec.FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << platform::EncodingName(encoding);
    return (mark ? std::string(codec.ByteOrderMark()) : std::string()) + bytes.value_or("");
}

// The headings handed over one by one as they are found are those of the list, in every
// rule and encoding, a heading in a line of bytes of no character left out as the list
// leaves it out.
TEST_F(ChapterListTest, HeadingsHandedOverAsFoundAreTheListedHeadings) {
    using platform::Encoding;
    const std::string utf8 = TraditionalNovel();
    struct Case {
        Encoding encoding;
        // The UTF-16 bytes are a high surrogate with no low one after it. They start with a zero
        // byte, so their length has to be given, or the string would end before them.
        std::string bad;  // bytes of no character
    } cases[] = {{Encoding::Gbk, "\xFF"},
                 {Encoding::Utf8, "\xFF"},
                 {Encoding::Utf16LE, std::string("\x00\xD8", 2)}};
    for (const Case& c : cases) {
        // The text is converted in two pieces with the bad bytes put in between, since bytes of no
        // character cannot come out of a conversion from UTF-8.
        const std::string text =
            In(c.encoding, utf8 + "\r\n第九章 坏") + c.bad + In(c.encoding, "\r\n第十章 尾\r\n");
        const FsPath novel(dir.Write("novel.txt", text));
        // For the Unicode encodings the pattern is given as UTF-8, for the others in the novel's
        // own encoding.
        const std::string typed = "^第.{1,8}章.*";
        const ChapterRule rules[] = {
            ChapterRule::Standard(c.encoding), ChapterRule::Smart(c.encoding),
            ChapterRule::Custom(
                CodePageText(platform::IsUnicode(c.encoding) ? typed : In(c.encoding, typed)),
                c.encoding)};
        for (const ChapterRule& rule : rules) {
            SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)) + " rule " +
                         std::to_string(static_cast<int>(rule.Kind())));
            const std::vector<ChapterHeading> expected =
                TChapterCut::FindChapterHeadings(novel, rule);
            // Keeps the comparison from passing on two empty or nearly empty lists.
            ASSERT_GE(expected.size(), 4u);
            for (const ChapterHeading& heading : expected) {
                // GBK reads every byte as it is; the others read around such a line.
                EXPECT_TRUE(c.encoding == Encoding::Gbk ||
                            heading.Heading.View().find(c.bad) == std::string_view::npos);
            }
            std::vector<ChapterHeading> handed;
            {
                NovelSource source = NovelSource::Open(novel, {c.encoding});
                TChapterCut::ForEachChapterHeading(
                    source, rule,
                    [&](const ChapterHeading& heading) { handed.push_back(heading); });
            }
            ASSERT_EQ(handed.size(), expected.size());
            for (std::size_t i = 0; i < handed.size(); ++i) {
                EXPECT_EQ(handed[i].Number, expected[i].Number);
                EXPECT_EQ(handed[i].Heading, expected[i].Heading);
            }
        }
    }
}

TEST_F(ChapterListTest, SmartAndCustomRulesListTheSameChaptersInEveryEncoding) {
    using platform::Encoding;
    const std::string utf8 = TraditionalNovel();
    const std::string gbkText = In(Encoding::Gbk, utf8);
    const FsPath gbkNovel(dir.Write("gbk.txt", gbkText));
    const CodePageText pattern(Gbk("^第.{1,8}章.*"));
    struct Case {
        Encoding encoding;
        bool mark;
    } cases[] = {
        {Encoding::Utf8, false},    {Encoding::Utf8, true},     {Encoding::Gb18030, false},
        {Encoding::Big5, false},    {Encoding::Utf16LE, false}, {Encoding::Utf16LE, true},
        {Encoding::Utf16BE, false}, {Encoding::Utf16BE, true},
    };
    for (const bool smart : {true, false}) {
        const ChapterRule gbkRule = smart ? ChapterRule::Smart() : ChapterRule::Custom(pattern);
        const ChapterList expected = TChapterCut::ListChapters(gbkNovel, gbkRule);
        // The smart rule finds 楔子 and the seven headings after it, leaving out the table's three
        // chapters and the sentence that mentions 第三章. The pattern takes the three table lines as
        // well, but in the book only the first and third chapters, as the second is indented: 3 +
        // 2 = 5.
        ASSERT_EQ(expected.Entries.size(), smart ? 8u : 5u);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(smart ? "smart " : "custom ") +
                         std::string(platform::EncodingName(c.encoding)) + (c.mark ? " mark" : ""));
            const platform::TextCodec codec = platform::TextCodec::Of(c.encoding);
            const std::string text = In(c.encoding, utf8, c.mark);
            const FsPath novel(dir.Write("novel.txt", text));
            const std::string typed = "^第.{1,8}章.*";
            const ChapterRule rule =
                smart ? ChapterRule::Smart(c.encoding)
                      : ChapterRule::Custom(
                            CodePageText(platform::IsUnicode(c.encoding) ? typed
                                                                         : In(c.encoding, typed)),
                            c.encoding);
            ChapterList list = TChapterCut::ListChapters(novel, rule);
            ASSERT_EQ(list.Entries.size(), expected.Entries.size());
            for (std::size_t i = 0; i < list.Entries.size(); ++i) {
                const ChapterEntry& got = list.Entries[i];
                const ChapterEntry& want = expected.Entries[i];
                // Headings in different encodings have different bytes, so both are turned into
                // UTF-8 to be compared.
                EXPECT_EQ(codec.ToUtf8(got.Heading.View()),
                          platform::CodePage::Ansi().ToUtf8(want.Heading.View()));
                EXPECT_EQ(text.substr(got.HeadingStart, got.HeadingEnd - got.HeadingStart),
                          got.Heading.Bytes());
                EXPECT_EQ(got.Numbering, want.Numbering);
            }
            // Unticked rows and padded names as in GBK; the chapters are the GBK
            // chapters in this encoding and join back to the novel.
            list.Entries[1].Ticked = false;
            // A copy, since the expected list is used again for the next encoding and must keep
            // its ticks.
            ChapterList gbkList = expected;
            gbkList.Entries[1].Ticked = false;
            test::TempDir folder;
            test::TempDir gbkFolder;
            TChapterCut::SplitByChapters(novel, FsPath(folder.Path()), list, {.PadNumbers = true});
            TChapterCut::SplitByChapters(gbkNovel, FsPath(gbkFolder.Path()), gbkList,
                                         {.PadNumbers = true});
            const std::vector<std::string> names = ListFolder(folder.Path());
            ASSERT_EQ(names, ListFolder(gbkFolder.Path()));
            std::string joined;
            for (const std::string& name : names) {
                const std::string chapter = ReadFile(folder / name);
                joined += chapter;
                std::string_view body = chapter;
                // Names come in reading order, so the first file holds the start of the novel and
                // with it the byte-order mark. The GBK file has none, so it is left out of the
                // comparison, though it still counts in the joined text.
                if (&name == &names.front()) {
                    body.remove_prefix(c.mark ? codec.ByteOrderMark().size() : 0);
                }
                EXPECT_EQ(codec.ToUtf8(body),
                          platform::CodePage::Ansi().ToUtf8(ReadFile(gbkFolder / name)))
                    << name;
            }
            EXPECT_EQ(joined, text);
        }
    }
}

TEST(CustomRuleTest, APatternTheNovelsEncodingCannotHoldIsRefusedNamingIt) {
    using platform::Encoding;
    struct Case {
        Encoding encoding;
        const char* pattern;  ///< UTF-8
        // Big5 has no simplified 开, and GBK has no emoji, while GB18030 and the Unicode encodings
        // hold both. A rule for ASCII is measured by GBK and its message names GBK. Places are
        // again counted in characters: the five of ^第(.章 give 5 even for UTF-16.
        const char* message;  ///< "" when accepted
    } cases[] = {
        {Encoding::Gbk, "^第.章", ""},
        {Encoding::Big5, "^第.{1,8}章", ""},
        {Encoding::Big5, "^第.开", "自定义章节规则含有Big5编码不能表示的字符，请重新输入！"},
        {Encoding::Gbk, "^第.\U0001F600", "自定义章节规则含有GBK编码不能表示的字符，请重新输入！"},
        {Encoding::Ascii, "^第.\U0001F600",
         "自定义章节规则含有GBK编码不能表示的字符，请重新输入！"},
        {Encoding::Gb18030, "^第.\U0001F600", ""},
        {Encoding::Utf8, "^第.\U0001F600", ""},
        {Encoding::Utf16BE, "^第(.章",
         "自定义章节规则有误（在第 5 个字符后）：缺少右括号“)”（missing closing parenthesis）"},
        {Encoding::Utf8, "第[一-",
         "自定义章节规则有误（在第 4 个字符后）：字符类缺少结尾的“]”（missing terminating ] for "
         "character class）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)) + " " + c.pattern);
        Verdict<ChapterFocus, ChapterRule> verdict =
            CheckChapterRule({ChapterRuleKind::Custom, Utf8Text(c.pattern), c.encoding});
        EXPECT_EQ(verdict.Passed() ? std::string() : verdict.refusal->message, c.message);
        // The accepted value is read only after a pass, and the rule must carry the encoding it
        // was asked for.
        if (verdict.Passed()) {
            EXPECT_EQ(verdict.accepted.Encoding(), c.encoding);
        }
    }
}

TEST(EncodedStandardRuleTest, AHeadingEndsAtTheLineEndThatCutsOffALeadByte) {
    using platform::Encoding;
    struct Case {
        const char* name;
        Encoding encoding;
        // A lead byte wants a second byte, but a CR or LF must not be swallowed as one, or the
        // heading would run on into the next line. The case with whole characters shows the same
        // heading with nothing cut off.
        std::string tail;  // the bytes after the heading's characters
    } cases[] = {
        {"GB18030, CR LF after a lead byte", Encoding::Gb18030, "\xD7\r\n正文"},
        {"GB18030, LF after a lead byte", Encoding::Gb18030, "\xD7\n正文"},
        {"GB18030, whole characters", Encoding::Gb18030, "\r\n正文"},
        {"Big5, CR LF after a lead byte", Encoding::Big5, "\xD7\r\n正文"},
        {"Big5, CR after a lead byte", Encoding::Big5, "\xA4\r正文"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TextCodec codec = platform::TextCodec::Of(c.encoding);
        const std::string heading = codec.FromUtf8Exact("第1章 開端").value();
        const std::string text = heading + c.tail;
        // The heading is 10 bytes in both encodings, so the line ends at byte 11 after a lone lead
        // byte and at byte 10 without one. The search starts behind the heading's own characters.
        const std::size_t lineEnd = text.find_first_of("\r\n", heading.size());
        const std::vector<detail::HeadingMatch> matches =
            detail::FindEncodedHeadingMatches(text, c.encoding);
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(matches[0].Start, 0u);
        // The lone lead byte belongs to the heading, which ends right before the CR or LF.
        EXPECT_EQ(matches[0].End, lineEnd);
    }
}

}  // namespace
}  // namespace txt
