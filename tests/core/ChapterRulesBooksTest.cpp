// The smart rule on whole books laid out as real books are: web novels with their tables
// of contents, repeated headings and volumes, technical books, classical books.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/chapters/ChapterList.h"
#include "core/chapters/HeadingSearch.h"
#include "core/chapters/UChapterRules.h"
#include "platform/text/TextCodec.h"

namespace txt {
namespace {

using platform::Encoding;

// Lines of a book: "#..." a heading the rule must find, "." a few paragraphs of prose,
// "," a few paragraphs of classical prose, any other line as it stands.
struct BookCase {
    const char* name;
    std::vector<const char*> lines;
};

const std::string Prose =
    "　　他抬起头来，看着远处的山，山上的雪还没有化，风从北边吹过来，冷得人直发抖。\n"
    "　　他想了想，还是往前走去。路边的小店已经开了门，店主正在扫地。\n"
    "　　“你来得正好。”店主放下扫帚，笑着说，“今天的茶是新的。”\n"
    "　　他点点头，在门口坐下，看着街上来来往往的人，心里却想着昨天的事情。\n";
const std::string Classical =
    "　　夫子曰：“山高而水长，君子守其心，小人逐其利。”弟子问之，夫子不答。\n"
    "　　或问治国之道。曰：“先安其民，后正其身，民安则国治矣。”\n";

struct Book {
    std::string text;
    std::vector<std::string> headings;
};

Book MakeBook(const std::vector<const char*>& lines) {
    Book book;
    for (std::string_view line : lines) {
        if (line == ".") {
            book.text += Prose;
        } else if (line == ",") {
            book.text += Classical;
        } else if (line.starts_with('#')) {
            line.remove_prefix(1);
            book.headings.emplace_back(line);
            book.text += std::string(line) + "\n";
        } else {
            book.text += std::string(line) + "\n";
        }
    }
    return book;
}

// The headings the smart rule finds in a UTF-8 `text`, indentation left out.
std::vector<std::string> SmartHeadings(const std::string& text) {
    std::vector<std::string> found;
    for (const detail::RuleHeading& h : detail::FindSmartHeadings(text, Encoding::Utf8)) {
        std::string heading = text.substr(h.Start, h.End - h.Start);
        found.push_back(heading);
    }
    return found;
}

// The places of the smart rule's headings in a `text` (UTF-8 unless told), its candidates
// judged together when they are no more than `held`, else in passes over the text.
std::vector<detail::RuleHeading> SmartPlaces(const std::string& text, std::size_t held,
                                             Encoding encoding = Encoding::Utf8) {
    std::vector<detail::RuleHeading> found;
    detail::ForEachSmartHeading(
        text, encoding,
        [&](const detail::RuleHeading& h) {
            found.push_back(h);
            return true;
        },
        held);
    return found;
}

constexpr std::size_t HoldAll = SIZE_MAX - 1;

std::string Utf16(const std::string& utf8) {
    return *platform::TextCodec::Of(Encoding::Utf16LE).FromUtf8Exact(utf8);
}

// The headings at `places` of `text` in `encoding`, as UTF-8.
std::vector<std::string> HeadingTexts(const std::string& text,
                                      const std::vector<detail::RuleHeading>& places,
                                      Encoding encoding) {
    std::vector<std::string> texts;
    for (const detail::RuleHeading& h : places) {
        texts.push_back(platform::TextCodec::Of(encoding).ToUtf8(
            std::string_view(text).substr(h.Start, h.End - h.Start)));
    }
    return texts;
}

// The UTF-16 form of a UTF-8 book judged in passes (held `held`) and in one piece: the same
// places, and the headings the UTF-8 book gives.
void ExpectUtf16Alike(const std::string& text, std::size_t held) {
    const std::string utf16 = Utf16(text);
    const std::vector<detail::RuleHeading> whole = SmartPlaces(utf16, HoldAll, Encoding::Utf16LE);
    EXPECT_EQ(SmartPlaces(utf16, held, Encoding::Utf16LE), whole) << "UTF-16, held " << held;
    EXPECT_EQ(HeadingTexts(utf16, whole, Encoding::Utf16LE),
              HeadingTexts(text, SmartPlaces(text, HoldAll), Encoding::Utf8));
}

void ExpectBooks(const std::vector<BookCase>& cases) {
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Book book = MakeBook(c.lines);
        EXPECT_EQ(SmartHeadings(book.text), book.headings);
        // Judged in passes, as a book with too many candidates to hold is: the same.
        EXPECT_EQ(SmartPlaces(book.text, 1), SmartPlaces(book.text, HoldAll));
        ExpectUtf16Alike(book.text, 1);
    }
}

// Books of numbered lines, tables of contents and repeats judged in passes, short ones
// too (held 0): each heading as the judgement in one piece finds it, in the same order.
TEST(SmartRuleBooksTest, BooksJudgedInPassesKeepEveryJudgement) {
    const std::vector<BookCase> cases = {
        {"numbered, a table of contents first",
         {"目录", "001 出山", "002 下水", "003 见人", "004 回家", "#001 出山", ".", ".",
          "#002 下水", ".", ".", "#003 见人", ".", ".", "#004 回家", ".", "."}},
        {"numbered, lists in the text, a volume that counts again",
         {"#一、出山",   ".", ".",         "二、先说山",  "三、再说水", "四、最后说人",
          ".",           ".", "#二、下水", ".",           ".",          "#三、见人",
          ".",           ".", "#上卷",     "#一、再出山", ".",          ".",
          "#二、再下水", ".", ".",         "#四、远行",   ".",          ".",
          "#七、跳过",   ".", "."}},
        // A named heading close after a numbered line waits with it for the next numbered
        // line, and comes after it.
        {"numbered, named headings close after them",
         {"#001 出山", "#楔子", ".", ".", "#002 下水", ".", ".", "#003 见人", "#后记", ".", ".",
          "#004 回家", ".", "."}},
        {"numbered, a list that a named heading stands in",
         {"#001 出山", ".", ".", "一、甲", "#楔子", "二、乙", ".", ".", "#002 下水", ".", ".",
          "#003 见人", ".", "."}},
        // ... and the numbered line after them is close to the one before: both a list.
        {"numbered, a named heading in a list",
         {"#001 出山", ".", ".", "002 下水", ".", "#楔子", "003 见人", ".", ".", "#002 下水", ".",
          ".", "#003 见人", ".", "."}},
        // The chapter headings of the table are not counted against the numbered lines.
        {"numbered, a table of contents of chapters first",
         {"目录",      "第一章 甲",  "第二章 乙", "001 出山",  "",          "#第一章 甲", ".",
          ".",         "#第二章 乙", ".",         ".",         "#001 出山", ".",          ".",
          "#002 下水", ".",          ".",         "#003 见人", ".",         "."}},
        {"numbered lines too few to head a book", {"1 甲", ".", "2 乙", ".", "#第一章 甲", "."}},
        {"a table of contents at the end",
         {"#第一章 甲", ".", "#第二章 乙", ".", "#第三章 丙", ".", "#第四章 丁", ".", "目录",
          "第一章 甲", "第二章 乙", "第三章 丙", "第四章 丁"}},
        // The last chapters run into the table: it begins after the first text it holds twice.
        {"a table of contents run into by the last chapters",
         {"#第一章 甲", ".", "#第二章 乙", ".", "#第三章 丙", ".", "#第四章 丁", "#第五章 戊",
          "第一章 甲", "第二章 乙", "第三章 丙", "第四章 丁", "第五章 戊"}},
        {"a table at the end with too few entries the book gave",
         {"#第一章 甲", ".", "#第二章 乙", ".", "#第三章 丙", ".", "#第七章 庚", "#第八章 辛",
          "#第九章 壬", "#第一章 甲", "#第十章 癸"}},
        {"repeated headings and a table in the middle",
         {"#第一章 风起", "第一章 风起", ".", "#第二章 云涌", "第二章", ".", "第一章 风起",
          "第二章 云涌", "第三章 雷动", "第三章 雷动", ".", "#第四章 风停", "."}},
    };
    for (const BookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Book book = MakeBook(c.lines);
        EXPECT_EQ(SmartHeadings(book.text), book.headings);
        const std::vector<detail::RuleHeading> whole = SmartPlaces(book.text, HoldAll);
        EXPECT_EQ(SmartPlaces(book.text, 0), whole);
        // The same book with its headings at the end of one window of the text and the
        // start of the next.
        std::string before;
        while (before.size() + Prose.size() < detail::HeadingWindowBytes - 60) {
            before += Prose;
        }
        const std::string longer = before + book.text;
        EXPECT_EQ(SmartPlaces(longer, 0), SmartPlaces(longer, HoldAll));
        ExpectUtf16Alike(book.text, 0);
        ExpectUtf16Alike(longer, 0);
        std::size_t handed = 0;
        detail::ForEachSmartHeading(
            book.text, Encoding::Utf8, [&](const detail::RuleHeading&) { return ++handed < 1; }, 0);
        EXPECT_EQ(handed, std::min<std::size_t>(1, whole.size()));
    }
}

// Books made at random of the lines the judgement weighs (numbered lines and lists, chapter
// headings and their repeats, volumes, tables of contents, prose near and far): judged in
// passes, each gives the headings of the judgement in one piece.
TEST(SmartRuleBooksTest, BooksMadeAtRandomJudgedInPassesKeepEveryJudgement) {
    const char* const titles[] = {"甲", "乙", "丙"};
    const char* const han[] = {"一", "二", "三", "四", "五", "六"};
    std::uint64_t state = 20270101;
    auto next = [&](std::uint64_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % below;
    };
    std::size_t headed = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string text;
        std::string last;
        const std::uint64_t lines = 4 + next(28);
        for (std::uint64_t i = 0; i < lines; ++i) {
            const std::size_t k = next(6) + 1;
            const std::string title = titles[next(3)];
            std::string line;
            switch (next(11)) {
                case 0:
                case 1:
                    text += Prose;
                    continue;
                case 2:
                    line = "他笑了。";
                    break;
                case 3:
                    line = "第" + std::string(han[k - 1]) + "章 " + title;
                    break;
                case 4:
                case 5:
                    line = "00" + std::to_string(k) + " " + title;
                    break;
                case 6:
                    line = std::string(han[k - 1]) + "、" + title;
                    break;
                case 7:
                    line = next(2) == 0 ? "上卷" : "第" + std::string(han[k - 1]) + "卷 春";
                    break;
                case 8:
                    line = next(2) == 0 ? "目录" : "楔子";
                    break;
                case 9:
                    line = last;
                    break;
                default:
                    line = "";
                    break;
            }
            text += line + "\n";
            if (!line.empty()) {
                last = line;
            }
        }
        SCOPED_TRACE(text);
        const std::vector<detail::RuleHeading> whole = SmartPlaces(text, HoldAll);
        ASSERT_EQ(SmartPlaces(text, 0), whole);
        const std::string utf16 = Utf16(text);
        ASSERT_EQ(SmartPlaces(utf16, 0, Encoding::Utf16LE),
                  SmartPlaces(utf16, HoldAll, Encoding::Utf16LE));
        headed += !whole.empty();
    }
    // Most books hold a heading.
    EXPECT_GT(headed, 2000u);
}

TEST(SmartRuleBooksTest, FindsTheHeadingsOfRealBookStyles) {
    ExpectBooks({
        {"traditional named parts",
         {"#楔子", ".", "#第一章 開端", ".", "#第二章 風波", ".", "#尾聲", ".", "#後記", ".",
          "#外傳一 舊事", ".", "#附錄", ".", "#終章 再見", ".", "#完結感言", "."}},
        {"traditional units and numerals",
         {"#第一節 開端", ".", "#第兩百零一章 兩", ".", "#第貳拾陸章 大寫", "."}},
        {"dotted separators",
         {"#卷一・周文", ".", "#第一章 甲", ".", "#卷二‧秦文", ".", "#第二章 乙", ".", "#卷三•漢文",
          ".", "#第三章 丙", ".", "#卷四·晉文", "."}},
        {"long heading lines",
         {"#第十章 标题 更新时间：2023-05-01 本章字数：3021 本章作者：某某某 来源：某某文学网 "
          "欢迎收藏本书",
          ".", "#第十一章 标题 更新时间：2023-05-02 本章字数：2980", ".",
          "后记 这本书写了很久很久很久很久很久很久很久很久很久很久很久很久很久很久很久很久很久很"
          "久很久很久很久很久很久",
          ".", "#第十二章 结局", "."}},
        {"numbered headings and a table of contents",
         {"目录", "001 出山", "002 下水", "003 见人", "004 回家", "#001 出山", ".", ".",
          "#002 下水", ".", ".", "#003 见人", ".", ".", "#004 回家", ".", "."}},
        {"a heading its chapter's first line repeats",
         {"#第一章 风起", "第一章 风起", ".", "#第二章 云涌", "", "　　第二章　云涌", ".",
          "#第三章", "第三章 雷动", ".", "#第四章 风停", "."}},
        {"a table of contents at the end",
         {"#第一章 甲", ".", "#第二章 乙", ".", "#第三章 丙", ".", "#第四章 丁", ".", "目录",
          "第一章 甲", "第二章 乙", "第三章 丙", "第四章 丁"}},
        {"numbers that restart after a volume",
         {"#上卷", "#001 出山", ".", ".", "#002 下水", ".", ".", "#003 见人", ".", ".",
          "#下卷", "#001 回家", ".", ".", "#002 再会", ".", ".", "#003 终了", ".", "."}},
        {"章 before the number, sections within",
         {"#章 1. 簡介", ".", "1.1. 背景", ".", "1.2. 目標", ".", "#章 2. 安裝", ".", "2.1. 下載",
          ".", "2.1.1. 校驗", ".", "#章 3. 設定", ".", "3.1. 檔案", "."}},
        {"volumes of every form",
         {"#第一卷 春", "#第一章 甲", ".", "#卷二 夏", "#第二章 乙", ".", "#第一部 秋",
          "#第三章 丙", ".", "#下卷", "#第四章 丁", ".", "第九部队", ".", "第一部分", "."}},
        {"classical sections numbered",
         {"#修身第一", ",", ",", "#齐家第二", ",", "#治国第三", ",", ",", "#平天下第四", ","}},
        {"classical sections named", {"#听雨篇", ",", "#观山篇", ",", ",", "#问水篇", ","}},
        {"classical sections in halves",
         {"#东郭子上", ",", ",", "#东郭子下", ",", "#南山翁上", ",", "#南山翁下", ","}},
        {"classical volumes and titles",
         {"#上卷", "#山居", ",", "#水行", ",", "#下卷", "#归田", ",", "#问樵", ","}},
        {"classical sections and a table of contents",
         {"目录", "修身第一", "齐家第二", "治国第三", "#修身第一", ",", "#齐家第二", ",",
          "#治国第三", ","}},
    });
}

TEST(SmartRuleBooksTest, KeepsItsGuards) {
    ExpectBooks({
        {"a table of contents at the start",
         {"目录", "第一章 甲", "第二章 乙", "第三章 丙", "", "#第一章 甲", ".", "#第二章 乙", ".",
          "#第三章 丙", "."}},
        {"tables of contents at both ends",
         {"目录", "第一章 甲", "第二章 乙", "第三章 丙", "", "#第一章 甲", ".", "#第二章 乙", ".",
          "#第三章 丙", ".", "目录", "第一章 甲", "第二章 乙", "第三章 丙"}},
        {"notes and mentions",
         {"#第一章 甲", ".", "（第一章完）", "#第二章 乙", ".", "他翻到第三章 看了看", ".",
          "第二章完", "#第三章 丙", "."}},
        {"lists in the text",
         {"#第一章 甲", ".", "一、先说山", "二、再说水", "三、最后说人", ".", "#第二章 乙", ".",
          "1、买米", "2、买面", "3、买油", ".", "#第三章 丙", "."}},
        {"a repeat of a number beyond 32 bits, then the next number",
         {"#第3000000000章 甲", "第3000000000章", "#第3000000001章 乙", ".", "#第4294967296章 丙",
          "第4294967296章", "#第0章 丁", "."}},
        {"two chapters with the same title, far apart",
         {"#第一章 重逢", ".", ".", "#第二章 离别", ".", "#第三章 重逢", "."}},
        {"classical names in sentences",
         {",", "修身第一，齐家第二，此古之道也。", ",", "听雨篇与观山篇，皆旧作。", ","}},
        {"too few bare lines for a book headed so", {",", "山居", ",", ",", "水行", ","}},
        {"short lines of a book that is no classical book",
         {"NAME", "ls - 列出目录内容", "山居", "SYNOPSIS", "ls [选项] [文件]", "水行",
          "DESCRIPTION", "列出文件的信息", "归田", ",", "问樵"}},
        {"verse whose lines carry no marks",
         {"静夜", "床前一片白", "疑是满地霜", "举头看明月", "低头想故乡", "秋思", "枯藤挂老树",
          "小桥接人家", ","}},
    });
}

TEST(SmartRuleBooksTest, VolumesAreALevelOfTheirOwn) {
    // Two volumes of 375 chapters each, the chapters counted from 1 again in the second.
    std::string text;
    for (const char* volume : {"第一卷 春", "第二卷 秋"}) {
        text += std::string(volume) + "\n";
        for (int i = 1; i <= 375; ++i) {
            text += "第" + std::to_string(i) + "章 标题" + std::to_string(i) + "\n" + Prose;
        }
    }
    const std::vector<std::string> found = SmartHeadings(text);
    ASSERT_EQ(found.size(), 752u);
    const std::vector<std::string_view> headings(found.begin(), found.end());
    const std::vector<ChapterLevel> levels = detail::LevelsOf(headings, Encoding::Utf8);
    EXPECT_EQ(std::count(levels.begin(), levels.end(), ChapterLevel::Volume), 2);
    EXPECT_EQ(levels[0], ChapterLevel::Volume);
    EXPECT_EQ(levels[376], ChapterLevel::Volume);
    EXPECT_EQ(std::count(levels.begin(), levels.end(), ChapterLevel::Chapter), 750);
    const std::vector<ChapterNumbering> numbering = detail::NumberingOf(headings, Encoding::Utf8);
    EXPECT_EQ(std::count(numbering.begin(), numbering.end(), ChapterNumbering::InOrder), 752);

    // 上卷 and 下卷 carry no number, yet the chapters after them count from 1 again.
    EXPECT_EQ(detail::NumberingOf(
                  {"上卷", "第一章 甲", "第二章 乙", "下卷", "第一章 丙", "第二章 丁", "第二章 戊"},
                  Encoding::Utf8),
              (std::vector<ChapterNumbering>{ChapterNumbering::InOrder, ChapterNumbering::InOrder,
                                             ChapterNumbering::InOrder, ChapterNumbering::InOrder,
                                             ChapterNumbering::InOrder, ChapterNumbering::InOrder,
                                             ChapterNumbering::Backwards}));

    struct LevelCase {
        const char* heading;
        ChapterLevel level;
    } cases[] = {
        {"第一卷 春", ChapterLevel::Volume},  {"卷一・周文", ChapterLevel::Volume},
        {"上卷", ChapterLevel::Volume},       {"下卷 秋", ChapterLevel::Volume},
        {"第一部 春", ChapterLevel::Volume},  {"第一章 甲", ChapterLevel::Chapter},
        {"第一節 甲", ChapterLevel::Section}, {"章 1. 簡介", ChapterLevel::Chapter},
        {"後記", ChapterLevel::Named},        {"第九部队", ChapterLevel::Chapter},
        {"第一部分", ChapterLevel::Chapter},
    };
    for (const LevelCase& c : cases) {
        EXPECT_EQ(detail::LevelsOf({c.heading}, Encoding::Utf8), std::vector{c.level}) << c.heading;
    }
}

}  // namespace
}  // namespace txt
