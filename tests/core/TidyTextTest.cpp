// The tidy steps on decoded text: joining hard-wrapped lines (learned width, headings, dialogue,
// short lines, Latin words), indents, blank lines, repeated headings, full-width/half-width, line
// rules and their file; every step idempotent, and a tidied book keeps its chapters.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/HeadingSearch.h"
#include "core/tidy/LineRules.h"
#include "core/tidy/TidyText.h"

namespace txt {
namespace {

using platform::Encoding;

// Paragraphs as a novel has them: narration, dialogue, a short line, Latin words.
const std::vector<std::string> Paragraphs = {
    "他抬起头来，看着远处的山，山上的雪还没有化，风从北边吹过来，冷得人直发抖。他想了想，还是往前走"
    "去。路边的小店已经开了门，店主正在扫地，见他过来，便放下扫帚迎了上来。",
    "“你来得正好。”店主笑着说，“今天的茶是新的，昨天才从山里送下来，你尝尝看。”",
    "好。",
    "他点点头，在门口坐下，看着街上来来往往的人，心里却想着昨天的事情：那封信到底是谁写的？信上的字"
    "迹他从来没有见过，可信里说的事，却只有他一个人知道。",
    "茶很快端了上来。他喝了一口，觉得有些苦，又有些甜，说不出是什么味道。店主站在一旁，等着他开口"
    "。",
    "“怎么样？”",
    "“不错。”他放下茶杯，从怀里取出那封信，摊在桌上，“你认得这个字吗？写信的人说，他十年前在这里住"
    "过，后来去了南边，再也没有回来过。”",
    "店主低头看了很久，脸色慢慢变了。他抬起头，看了看门外，又看了看他，压低了声音说道：“这个人，你"
    "最好不要去找。”",
};

// Text() knows a heading by comparing the whole line with these two, so they must be passed on
// exactly as they are, without an indent, or they would be wrapped like a paragraph.
const char* const Heading1 = "第一章 山下的小店";
const char* const Heading2 = "第二章 一封旧信";

// The book: its headings and paragraphs, `indent` before each paragraph, blank lines between
// paragraphs when `blank`.
std::vector<std::string> BookLines(const std::string& indent) {
    // Gives one string for each line still unwrapped. The second heading goes before paragraph
    // index 4 of the 8, so each chapter has four. Headings get no indent. Wrapping, blank lines
    // and line ends are added later by Text().
    std::vector<std::string> lines = {Heading1};
    for (std::size_t k = 0; k < Paragraphs.size(); ++k) {
        if (k == Paragraphs.size() / 2) {
            lines.push_back(Heading2);
        }
        lines.push_back(indent + Paragraphs[k]);
    }
    return lines;
}

// A paragraph hard-wrapped at `width` characters, a closing mark kept on the line before.
std::vector<std::string> Wrap(const std::string& paragraph, std::size_t width) {
    // Marks that may hang over the width. At width 20 a line whose 21st and 22nd characters are 。
    // and ” keeps both and is 22 long, so wrapped lines differ a little in length even when they
    // are full.
    static const std::string_view Closing = "，。！？”：；、";
    // Starts with one empty line, so that back() is valid for the first character and an empty
    // paragraph gives one empty line rather than none.
    std::vector<std::string> lines(1);
    std::size_t count = 0;
    for (std::size_t i = 0; i < paragraph.size();) {
        const auto lead = static_cast<unsigned char>(paragraph[i]);
        // The length of the character in bytes, read from its first byte. This needs valid UTF-8,
        // with i on the start of a character, which holds because i moves on by n.
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string c = paragraph.substr(i, n);
        // The count is of characters, and an indent passed in with the paragraph is counted too:
        // two full-width spaces leave 18 characters for the first line at width 20.
        if (count >= width && Closing.find(c) == std::string_view::npos) {
            lines.emplace_back();
            count = 0;
        }
        lines.back() += c;
        ++count;
        i += n;
    }
    return lines;
}

// Puts the lines together into one text, each ended by `end`, the last one too. Headings stay
// whole even when wrapping is on, and the width is not used when it is off. With `blank`, an empty
// line follows each line, headings included, but not the pieces of a wrapped paragraph, so it
// marks where paragraphs end.
std::string Text(const std::vector<std::string>& lines, bool wrapped, std::size_t width, bool blank,
                 const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) {
        const bool heading = line == Heading1 || line == Heading2;
        for (const std::string& piece :
             wrapped && !heading ? Wrap(line, width) : std::vector<std::string>{line}) {
            text += piece + end;
        }
        if (blank) {
            text += end;
        }
    }
    return text;
}

// The first line where two texts differ, or "" when they are the same.
std::string FirstDifference(const std::string& got, const std::string& wanted) {
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) {
        ++at;
    }
    // Both ends must be reached together. When one text is just the beginning of the other, the
    // loop stops at the shorter one's end and the rest counts as a difference.
    if (at == got.size() && at == wanted.size()) {
        return "";
    }
    // Looks back from the byte before the difference for the start of its line. The two texts are
    // equal up to there, so the position found in one is used for both.
    const std::size_t start = got.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return "got: " + got.substr(from, 200) + "\nwanted: " + wanted.substr(from, 200);
}

TidyResult Tidied(const TidyOptions& options, std::string_view text) {
    return Tidier(options).Tidy(text);
}

// The join step by itself, so that a difference in the text can come from no other step, such as a
// changed indent or a dropped blank line.
TidyOptions JoinOnly() {
    TidyOptions options;
    options.join = true;
    return options;
}

// Wraps a known book and expects the unwrapped text back. Where indents or blank lines show the
// start of a paragraph, the result must be the original byte for byte, at each of the six widths.
// Without such marks a full line that ends a sentence may or may not end the paragraph, so that
// layout is held to a weaker rule.
TEST(TidyJoinTest, JoinsWrappedParagraphsBackExactlyAtEveryWidth) {
    struct Layout {
        const char* name;
        const char* indent;
        bool blank;
    };
    for (const Layout& layout :
         {Layout{"indented", "\u3000\u3000", false}, Layout{"ascii indent", "    ", false},
          Layout{"blank lines", "", true}, Layout{"no marks", "", false}}) {
        for (std::size_t width : {18u, 20u, 23u, 30u, 37u, 45u}) {
            SCOPED_TRACE(std::string(layout.name) + " at " + std::to_string(width));
            const std::vector<std::string> book = BookLines(layout.indent);
            const std::string original = Text(book, false, 0, layout.blank);
            const TidyResult joined = Tidied(JoinOnly(), Text(book, true, width, layout.blank));
            // Compared as a string_view, because == between two char pointers would compare
            // addresses instead of text.
            if (std::string_view(layout.name) == "no marks") {
                // Without marks a full line that ends a sentence ends its paragraph: every
                // line break left is one after a sentence's end.
                EXPECT_GT(joined.counts.join, 0u);
                // Looks at each line break still in the result and at the text before it. A break
                // is allowed after a heading or after a mark that can close a sentence; one left
                // after a comma or in the middle of a word would be a missed join.
                for (std::size_t at = joined.text.find('\n'); at != std::string::npos;
                     at = joined.text.find('\n', at + 1)) {
                    const std::string before = joined.text.substr(0, at);
                    const bool heading = before.ends_with(Heading1) || before.ends_with(Heading2);
                    EXPECT_TRUE(heading || before.ends_with("。") || before.ends_with("”") ||
                                before.ends_with("？") || before.ends_with("！"))
                        << before.substr(before.size() > 30 ? before.size() - 30 : 0);
                }
            } else {
                EXPECT_EQ(FirstDifference(joined.text, original), "");
            }
        }
    }
}

TEST(TidyJoinTest, LeavesWhatIsNoWrapAlone) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string wrapped = Text(BookLines("\u3000\u3000"), true, 20, false);
    // Texts the join step must give back unchanged. The verse is the hard one: its four lines are
    // all six characters long, and two end in a comma, much like full lines of a narrow wrap.
    // Equal length alone must not be enough to join them.
    const std::vector<Case> cases = {
        {"unwrapped book", Text(BookLines("\u3000\u3000"), false, 0, false)},
        {"verse", "床前明月光，\n疑是地上霜。\n举头望明月，\n低头思故乡。\n"},
        {"empty", ""},
        {"one line", "只有一行。"},
        {"short lines", "好。\n不好。\n走吧。\n他走了。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TidyResult result = Tidied(JoinOnly(), c.text);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.counts.join, 0u);
    }
    // Never a heading, neither joined to the line before nor to the next.
    const TidyResult result = Tidied(JoinOnly(), wrapped);
    // The search includes the line breaks on both sides, so it fails if the second heading was
    // joined to either neighbour. The first heading opens the text and can be checked only against
    // the line after it.
    EXPECT_NE(result.text.find(std::string("\n") + Heading2 + "\n"), std::string::npos);
    EXPECT_TRUE(result.text.starts_with(std::string(Heading1) + "\n"));
}

TEST(TidyJoinTest, InABookWithNoMarksOnlyALineEndingASentenceEndsItsParagraph) {
    // A book wrapped at 20 characters, nothing between its paragraphs; each case a paragraph
    // (or two) as the wrapper left it, after the book's own lines, and what it must become.
    std::string book;
    for (int round = 0; round < 3; ++round) {  // enough lines to show the width
        for (const std::string& paragraph : Paragraphs) {
            for (const std::string& line : Wrap(paragraph, 20)) {
                book += line + "\n";
            }
        }
    }
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> paragraphs;
    };
    // The first line of each case is 19 to 21 characters long, so its length alone does not tell
    // whether the paragraph goes on. What decides is how it ends. A closing quote after a plain
    // word or an ellipsis, or a semicolon, lets it continue. A full stop ends it, also when a
    // closing quote follows, as in 。”.
    const std::vector<Case> cases = {
        {"a quoted term closed at the width",
         {"请先使用命令行工具安装所需要的“软件包”", "然后再打开它的说明文档读一遍。"},
         {"请先使用命令行工具安装所需要的“软件包”然后再打开它的说明文档读一遍。"}},
        {"a semicolon parting clauses",
         {"白天他在城里那间铺子里做工挣钱养家糊口；", "夜里回到家中，还要点灯读书。"},
         {"白天他在城里那间铺子里做工挣钱养家糊口；夜里回到家中，还要点灯读书。"}},
        {"the ellipsis of a quoted command",
         {"管理员要小心使用工具“dpkg -i …”", "和“debi …”，它们不会自动处理依赖。"},
         {"管理员要小心使用工具“dpkg -i …”和“debi …”，它们不会自动处理依赖。"}},
        {"a sentence's end at the width",
         {"他想了想，还是决定明天一早就往前走去。", "雨下了一整夜也没有停。"},
         {"他想了想，还是决定明天一早就往前走去。", "雨下了一整夜也没有停。"}},
        {"a quotation ending a sentence",
         {"“你来得正好，今天的茶是新的，你尝尝看。”", "他接过茶杯喝了一口。"},
         {"“你来得正好，今天的茶是新的，你尝尝看。”", "他接过茶杯喝了一口。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = book;
        for (const std::string& line : c.lines) {
            text += line + "\n";
        }
        std::string expected;
        for (const std::string& paragraph : c.paragraphs) {
            expected += paragraph + "\n";
        }
        const TidyResult result = Tidied(JoinOnly(), text);
        // Checked at the end of the text, since the lines of the case come last. The book's own
        // last line ends a sentence, so the first line of the case begins a new paragraph and is
        // not drawn into the book.
        ASSERT_TRUE(result.text.ends_with(expected))
            << result.text.substr(result.text.size() > 300 ? result.text.size() - 300 : 0);
        // What the paragraphs before became is joined as it was without them.
        EXPECT_TRUE(result.text.starts_with(Tidied(JoinOnly(), book).text));
    }
}

TEST(TidyJoinTest, JoinsLatinWordsWithOneSpaceAndHanWithNone) {
    // Han text wrapped anywhere, Latin text wrapped between words (the space dropped).
    std::string text;
    for (int round = 0; round < 3; ++round) {  // enough lines to show the width
        for (const std::string& paragraph : Paragraphs) {
            for (const std::string& line : Wrap("\u3000\u3000" + paragraph, 22)) {
                text += line + "\n";
            }
        }
    }
    // A word wrapper's lines: each shorter than the width by less than the next word.
    text += "\u3000\u3000Use apt-get to\ninstall the package,\nthen read its manual\npage.\n";
    // A name cut at the width, inside the word; the space before a name kept at a line's end.
    text += "\u3000\u3000见/usr/share/doc/pkg/R\nEADME.gz。\n";
    // The line keeps its own space before the break, so the join has to end up with exactly one,
    // neither dropping it nor adding a second.
    text += "\u3000\u3000这一段文字是说明可以使用命令行的工具 \napt-get 安装。\n";
    const TidyResult result = Tidied(JoinOnly(), text);
    EXPECT_NE(result.text.find("\u3000\u3000Use apt-get to install the package, then read its "
                               "manual page.\n"),
              std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("\u3000\u3000见/usr/share/doc/pkg/README.gz。\n"), std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find("工具 apt-get 安装。"), std::string::npos) << result.text;
    // The Latin lines must not upset the Han text around them: a whole dialogue paragraph comes
    // back on one line, with its indent and without spaces at its seams.
    EXPECT_NE(result.text.find("\n\u3000\u3000" + Paragraphs[1] + "\n"), std::string::npos)
        << result.text;
}

// The width is learnt from the lines themselves. Wrapped at 30, most full lines have 30 characters
// and some one or two more through hanging marks, so a result from 29 to 31 is accepted. A width
// of 0 means that no wrap was found, as for paragraphs that were not wrapped.
TEST(TidyJoinTest, LearnsTheWidthInCharactersOrColumns) {
    std::vector<std::string> chars;
    for (const std::string& p : Paragraphs) {
        for (const std::string& line : Wrap(p, 30)) {
            chars.push_back(line);
        }
    }
    const WrapWidth learned = LearnWrapWidth(chars);
    // False means that the width is given in characters and not in columns, which fits Wrap(),
    // where a character counts as one whatever its size.
    EXPECT_FALSE(learned.columns);
    EXPECT_GE(learned.width, 29u);
    EXPECT_LE(learned.width, 31u);
    EXPECT_EQ(LearnWrapWidth(std::vector<std::string>(Paragraphs)).width, 0u);
}

TEST(TidyStepsTest, EachStepAsItsOptionSays) {
    struct Case {
        const char* name;
        TidyOptions options;
        std::string text;
        std::string expected;
    };
    // Starts from default options and lets the lambda change them, so each set below names just
    // what differs, and the options can be const.
    auto with = [](auto set) {
        TidyOptions options;
        set(options);
        return options;
    };
    const TidyOptions indent2 = with([](TidyOptions& o) { o.indent = true; });
    const TidyOptions indent0 = with([](TidyOptions& o) {
        o.indent = true;
        o.indentWidth = 0;
    });
    // Keeps the depth of an indent and changes only its form. In the table four ASCII spaces
    // become two full-width ones, three are rounded up to two, a tab becomes one, and a line
    // without an indent stays without.
    const TidyOptions indentKeep = with([](TidyOptions& o) {
        o.indent = true;
        o.indentKeep = true;
    });
    // Leaves blankLines at its default, under which the number of blank lines stays the same and
    // only spaces at line ends are removed.
    const TidyOptions blankKeep = with([](TidyOptions& o) { o.blank = true; });
    const TidyOptions blankOne = with([](TidyOptions& o) {
        o.blank = true;
        o.blankLines = BlankLines::One;
    });
    const TidyOptions blankNone = with([](TidyOptions& o) {
        o.blank = true;
        o.blankLines = BlankLines::None;
    });
    const TidyOptions headings = with([](TidyOptions& o) { o.headings = true; });
    const TidyOptions width = with([](TidyOptions& o) { o.width = true; });
    // Some expectations hold more than the name says. Where line ends are mixed, the output uses
    // the first one found. One blank line between paragraphs also means none at the start or end,
    // and a line of one space counts as blank. A repeated heading is recognised although its space
    // is full-width, and the blank line between the two goes with it.
    const std::vector<Case> cases = {
        {"indent from ascii and tabs", indent2, "  甲。\n\t乙。\n\u3000丙。\n",
         "\u3000\u3000甲。\n\u3000\u3000乙。\n\u3000\u3000丙。\n"},
        {"indent leaves headings and blank lines", indent2, "第一章 开端\n\n正文。\r\n",
         "第一章 开端\n\n\u3000\u3000正文。\n"},
        {"indent none", indent0, "\u3000\u3000甲。\r\n    乙。\r\n", "甲。\r\n乙。\r\n"},
        {"indent kept in full-width spaces", indentKeep,
         "    甲。\n\t乙。\n   丙。\n丁。\n\u3000戊。\n",
         "\u3000\u3000甲。\n\u3000乙。\n\u3000\u3000丙。\n丁。\n\u3000戊。\n"},
        {"trailing spaces", blankKeep, "甲。  \n\n\n乙。\u3000\t\n", "甲。\n\n\n乙。\n"},
        {"blank lines one", blankOne, "\n\n甲。\n\n\n \n乙。\n\n\n", "甲。\n\n乙。\n"},
        {"blank lines none", blankNone, "甲。\r\n\r\n  \r\n乙。\r\n", "甲。\r\n乙。\r\n"},
        {"repeated heading", headings, "第一章 开端\n\n第一章　开端\n正文。\n第二章 下山\n正文。\n",
         "第一章 开端\n正文。\n第二章 下山\n正文。\n"},
        {"a heading once stays", headings, "第一章 开端\n正文。\n第一章 开端很好。\n",
         "第一章 开端\n正文。\n第一章 开端很好。\n"},
        {"full-width letters and digits", width, "第１２章 ＡＢＣ，ｘｙｚ\n", "第12章 ABC，xyz\n"},
        {"chinese punctuation", width, "你好,世界!真的?是的:好;(注释)完.\n",
         "你好，世界！真的？是的：好；（注释）完。\n"},
        {"latin punctuation stays", width, "Hello, world. 3.14, a:b (x)\n",
         "Hello, world. 3.14, a:b (x)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TidyResult first = Tidied(c.options, c.text);
        EXPECT_EQ(first.text, c.expected);
        // Links the counts to the text in both directions: a case that changes nothing must count
        // nothing, and one that changes something must count it.
        EXPECT_EQ(first.counts.Total() == 0, c.text == c.expected);
        // Runs the same options over the result. A step whose output it would change again, such
        // as an indent added twice, shows up here.
        const TidyResult second = Tidied(c.options, first.text);
        EXPECT_EQ(second.text, first.text);
        EXPECT_EQ(second.counts.Total(), 0u);
    }
}

TEST(TidyStepsTest, CountsAndPreviewNameEachChange) {
    TidyOptions options;
    options.indent = true;
    options.blank = true;
    options.blankLines = BlankLines::One;
    // The text has four changes: two indents, one surplus blank line and one trailing space. The
    // limit of 2 shortens the list of changes and leaves the counts complete.
    const TidyResult result = Tidier(options).Tidy("甲。\n\n\n乙。 \n", 2);
    EXPECT_EQ(result.counts.indent, 2u);
    EXPECT_EQ(result.counts.blank, 2u);    // a blank line and a trailing space
    ASSERT_EQ(result.changes.size(), 2u);  // no more than asked for
    EXPECT_EQ(result.changes[0].line, 1u);
    EXPECT_EQ(result.changes[0].before, "甲。");
    EXPECT_EQ(result.changes[0].after, "\u3000\u3000甲。");
    EXPECT_EQ(result.changes[1].line, 4u);
}

TEST(TidyRulesTest, DeletesAndRewritesLines) {
    struct Case {
        const char* name;
        std::vector<LineRule> rules;
        std::string text;
        std::string expected;
    };
    using A = LineRule::Action;
    // A literal rule takes its text as it stands, so the bracket in the rewrite needs no escaping,
    // and each occurrence in the line is replaced. The last case shows the order: aa first becomes
    // bb, which the second rule then deletes, while ac becomes bc and stays. With the rules
    // swapped, bb would be left in the text.
    const std::vector<Case> cases = {
        {"literal delete",
         {{"求月票", "", false, A::Delete}},
         "甲。\n求月票！\n乙。\n",
         "甲。\n乙。\n"},
        {"literal rewrite", {{"（", "(", false, A::Rewrite}}, "（甲（\n", "(甲(\n"},
        {"pattern rewrite with backreferences",
         {{R"(第(\d+)章)", "第${1}回", true, A::Rewrite}},
         "第12章 开端\n第3章\n",
         "第12回 开端\n第3回\n"},
        {"pattern delete", {{R"(^\s*\d+$)", "", true, A::Delete}}, "甲\n  123\n乙\n", "甲\n乙\n"},
        {"rules in order",
         {{"a", "b", false, A::Rewrite}, {"^b+$", "", true, A::Delete}},
         "aa\nac\n",
         "bc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TidyOptions options;
        options.rules = true;
        options.ruleList = c.rules;
        EXPECT_EQ(Tidied(options, c.text).text, c.expected);
    }
}

TEST(TidyRulesTest, RulesAloneGiveWhatTheyGiveBesideOtherSteps) {
    // The rules alone take a shorter way over the lines they may touch: the same text, counts,
    // changes and lines as with a step beside them that changes nothing here.
    const std::vector<std::string> texts = {
        "求月票\r\n甲。\r\n本书首发某网\r\n乙。\r\n求月票",
        "甲。\n求月票\r\n乙。\n",
        "求月票\n求月票\n",
        "甲。\n\n乙。",
        "",
        "\n\n求月票\n",
    };
    TidyOptions alone;
    alone.rules = true;
    alone.ruleList = DefaultLineRules();
    alone.ruleList.push_back({"乙", "丙", false, LineRule::Action::Rewrite});
    // Matches empty lines, which hold no text to search for. A shortcut that looks only for lines
    // with certain words would miss them, and the two results would then differ.
    alone.ruleList.push_back({R"(^\s*$)", "", true, LineRule::Action::Delete});
    TidyOptions beside = alone;
    beside.blank = true;  // keep: trailing spaces only, and there are none
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const TidyResult a = Tidier(alone).Tidy(text);
        const TidyResult b = Tidier(beside).Tidy(text);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.counts, b.counts);
        ASSERT_EQ(a.changes.size(), b.changes.size());
        for (std::size_t k = 0; k < a.changes.size(); ++k) {
            EXPECT_EQ(a.changes[k].line, b.changes[k].line);
            EXPECT_EQ(a.changes[k].before, b.changes[k].before);
            EXPECT_EQ(a.changes[k].after, b.changes[k].after);
        }
        // The records kept for the output lines have to agree as well, since equal text alone
        // would not show a line traced back to the wrong place.
        ASSERT_EQ(a.lines.size(), b.lines.size());
        for (std::size_t k = 0; k < a.lines.size(); ++k) {
            EXPECT_EQ(a.lines[k].original, b.lines[k].original);
            EXPECT_EQ(a.lines[k].start, b.lines[k].start);
        }
    }
}

TEST(TidyRulesTest, DefaultListDeletesAdvertisingLinesOnly) {
    const std::vector<std::string> ads = {
        "本书首发于某某中文网，欢迎阅读",  "　　求月票！求推荐票！",
        "手机用户请到m.example.com阅读。", "最新章节请到某某网",
        "请记住本站域名：www.example.com", "https://www.example.com/book/123",
    };
    // Near misses: they hold words from the advertising lines, such as 本书首发, 求 or 手机 with 阅读, but
    // in ordinary sentences or a heading. They guard the default rules against patterns that are
    // too wide.
    const std::vector<std::string> prose = {
        "　　他说这本书首发的时候，他还在山里，后来才听人说起，书里写的正是他家乡的事情，他一口气读"
        "完，又从头读了一遍。",
        "　　“求你了。”她说。",
        "　　他用手机阅读了那封信。",
        "第一章 首发",
    };
    std::string text;
    std::string expected;
    // Alternates kept and deleted lines, so a deletion that took a neighbour with it would show.
    // The loop also indexes ads, which therefore needs at least as many entries as prose; the two
    // left over are added after it.
    for (std::size_t k = 0; k < prose.size(); ++k) {
        text += prose[k] + "\r\n" + ads[k] + "\r\n";
        expected += prose[k] + "\r\n";
    }
    for (std::size_t k = prose.size(); k < ads.size(); ++k) {
        text += ads[k] + "\r\n";
    }
    TidyOptions options;
    options.rules = true;
    options.ruleList = DefaultLineRules();
    const TidyResult result = Tidied(options, text);
    EXPECT_EQ(result.text, expected);
    // One count for each deleted line. A line that fits several default rules must still be
    // counted once.
    EXPECT_EQ(result.counts.rules, ads.size());
}

TEST(TidyRulesTest, RefusesARuleThatDoesNotCompileNamingWhere) {
    // The first rule is valid, so the number 2 in the message shows that rules are counted from
    // one. The place is given in characters: 第(一章 has four, though it takes ten bytes in UTF-8.
    const std::vector<LineRule> rules = {{"甲", "", false, LineRule::Action::Delete},
                                         {"第(一章", "", true, LineRule::Action::Delete}};
    try {
        CompiledRules compiled(rules);
        FAIL() << "compiled";
    } catch (const LineRuleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "第 2 条规则有误（在第 4 个字符后）：missing closing parenthesis");
    }
    // An empty search text is refused as well, although there is no pattern to compile. The
    // default rules are then compiled one at a time, so that a failure names the rule at fault.
    EXPECT_THROW(CompiledRules({{"", "", false, LineRule::Action::Delete}}), LineRuleError);
    for (const LineRule& rule : DefaultLineRules()) {
        EXPECT_NO_THROW(CompiledRules({rule})) << rule.find;
    }
}

TEST(TidyRulesTest, RulesFileRoundTripsAndNamesItsFaults) {
    // Quotes, a backslash, a tab and a list in the last member, one entry of it with quotes
    // inside, are what the writer has to escape and the reader has to restore.
    const std::vector<LineRule> rules = {
        {"引号\"与\\反斜杠\t", "替换$1", true, LineRule::Action::Rewrite},
        {"本书首发", "", false, LineRule::Action::Delete},
        {"^求.{0,9}$", "", true, LineRule::Action::Delete, {"求", "\"引号\""}},
    };
    EXPECT_EQ(ReadLineRules(WriteLineRules(rules)), rules);
    EXPECT_EQ(ReadLineRules(WriteLineRules({})), std::vector<LineRule>{});
    EXPECT_EQ(
        ReadLineRules(
            R"({"name": "x", "rules": [{"find": "\u6c42\ud83d\ude00"}], "v": [1, 2.5e3, null]})"),
        (std::vector<LineRule>{{"求😀", "", false, LineRule::Action::Delete}}));
    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad& bad : {
             Bad{"{\"rules\": [\n  {\"find\": \"a\",}\n]}",
                 "规则文件有误（第 2 行第 16 列）：应为字符串"},
             Bad{"{\"rules\": [{\"with\": \"a\"}]}", "第 1 条规则有误：要查找的内容为空"},
             Bad{"{\"rules\": [{\"find\": \"a\", \"action\": \"drop\"}]}",
                 "第 1 条规则有误：未知的动作 \"drop\""},
             Bad{"{}", "规则文件有误（第 1 行第 3 列）：没有 \"rules\" 列表"},
             Bad{"{\"rules\": []} x",
                 "规则文件有误（第 1 行第 15 列）：文件在规则列表之后还有内容"},
             Bad{"{\"rules\": [{\"find\": \"\\ud800\"}]}",
                 "规则文件有误（第 1 行第 28 列）：孤立的代理项"},
             Bad{"{\"x\": "
                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
                 "规则文件有误（第 1 行第 72 列）：嵌套过深"},
         }) {
        SCOPED_TRACE(bad.text);
        try {
            ReadLineRules(bad.text);
            FAIL() << "read";
        } catch (const LineRuleError& error) {
            EXPECT_EQ(std::string(error.what()), bad.message);
        }
    }
}

// The headings the chapter rules find in a UTF-8 text, trimmed.
std::vector<std::string> Headings(const std::string& text) {
    // Drops the spaces and CR at the end of a heading, so that headings of a CR LF text can be
    // compared whatever the tidying did to the line's end. Spaces in front are kept.
    auto trimmed = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) {
            s.pop_back();
        }
        return s;
    };
    // Collects what both finders return, each entry with a word for its finder. Two lists are
    // therefore equal only if the same finder found the same headings in the same order.
    std::vector<std::string> found;
    for (const detail::RuleHeading& h : detail::FindSmartHeadings(text, Encoding::Utf8)) {
        found.push_back("smart " + trimmed(text.substr(h.Start, h.End - h.Start)));
    }
    for (const detail::HeadingMatch& m : detail::FindEncodedHeadingMatches(text, Encoding::Utf8)) {
        found.push_back("standard " + trimmed(text.substr(m.Start, m.End - m.Start)));
    }
    return found;
}

// Texts that put each step's neighbours across the seams between stretches: wrapped paragraphs
// marked by indents or blank lines, a heading repeated after blank lines, runs of blank lines
// and one at the end, a long unwrapped paragraph, lines the rules delete; in LF and CR LF,
// with and without a last line end.
std::vector<std::string> SeamTexts() {
    std::vector<std::string> texts;
    for (const char* end : {"\n", "\r\n"}) {
        texts.push_back(Text(BookLines("  "), true, 20, false, end));
        texts.push_back(Text(BookLines(""), true, 24, true, end));
        texts.push_back(Text(BookLines("\u3000\u3000"), false, 0, false, end));
        const std::string e = end;
        texts.push_back("第一章 开端" + e + e + e + "第一章　开端" + e + "第一章 开端" + e + e +
                        "  正文。  " + e + e + e + e + "本书首发某某网" + e + "第二章 下山" + e +
                        " " + e + "第二章 下山" + e + "正文,好!" + e + e + e);
        texts.push_back(e + e + "甲。" + e + e + "第三章 尾声" + e + e);
    }
    // The size is taken before the loop, which appends to the same vector; testing texts.size()
    // instead would never end. It is 10 here, five texts for each line end.
    const std::size_t count = texts.size();
    for (std::size_t k = 0; k < count; ++k) {
        // A copy, since push_back may move the strings. The line ends at the close are cut off and
        // the new words are added to the last line itself, so the text ends in a comma without a
        // break.
        std::string unended = texts[k];
        while (!unended.empty() && (unended.back() == '\n' || unended.back() == '\r')) {
            unended.pop_back();
        }
        texts.push_back(unended + "最后一行没有行尾，");
    }
    texts.push_back("甲\r\n乙\n丙\r\n");  // mixed line ends follow the first
    return texts;
}

TEST(TidyStretchTest, ATextTidiedInStretchesComesOutAsTheWholeDoes) {
    TidyOptions all;
    all.rules = true;
    all.ruleList = DefaultLineRules();
    all.width = true;
    all.join = true;
    all.headings = true;
    all.indent = true;
    all.blank = true;
    all.blankLines = BlankLines::One;
    TidyOptions joinHeadings = JoinOnly();
    joinHeadings.headings = true;
    TidyOptions blankNone;
    blankNone.blank = true;
    blankNone.blankLines = BlankLines::None;
    blankNone.headings = true;
    TidyOptions keepIndent;
    keepIndent.indent = true;
    keepIndent.indentKeep = true;
    keepIndent.join = true;
    keepIndent.blank = true;
    TidyOptions blankOne;
    blankOne.blank = true;
    blankOne.blankLines = BlankLines::One;
    blankOne.indent = true;
    // Different sets of steps, because steps can hide each other's faults: a wrong blank line may
    // vanish when another step runs as well. Between them they cover the three ways to treat blank
    // lines and both kinds of indent.
    const std::vector<TidyOptions> options = {all, joinHeadings, blankNone, keepIndent, blankOne};
    const std::vector<std::string> texts = SeamTexts();
    for (std::size_t o = 0; o < options.size(); ++o) {
        const Tidier tidier(options[o]);
        for (std::size_t t = 0; t < texts.size(); ++t) {
            // A stretch one longer than the text keeps it in one piece, and that result is the
            // reference for the small stretches. The limit of 100 changes is the same on both
            // sides, so the lists can be compared entry by entry.
            const TidyResult whole = tidier.Tidy(texts[t], 100, texts[t].size() + 1);
            for (const std::size_t stretch : {1, 2, 7, 40, 300}) {
                SCOPED_TRACE(testing::Message()
                             << "options " << o << ", text " << t << ", stretch " << stretch);
                const TidyResult part = tidier.Tidy(texts[t], 100, stretch);
                EXPECT_EQ(FirstDifference(part.text, whole.text), "");
                EXPECT_EQ(part.counts, whole.counts);
                ASSERT_EQ(part.changes.size(), whole.changes.size());
                for (std::size_t k = 0; k < part.changes.size(); ++k) {
                    EXPECT_STREQ(part.changes[k].step, whole.changes[k].step);
                    EXPECT_EQ(part.changes[k].line, whole.changes[k].line);
                    EXPECT_EQ(part.changes[k].before, whole.changes[k].before);
                    EXPECT_EQ(part.changes[k].after, whole.changes[k].after);
                }
                ASSERT_EQ(part.lines.size(), whole.lines.size());
                for (std::size_t k = 0; k < part.lines.size(); ++k) {
                    EXPECT_EQ(part.lines[k].original, whole.lines[k].original);
                    EXPECT_EQ(part.lines[k].start, whole.lines[k].start);
                }
                // Both are facts about the whole text that a single stretch need not show: which
                // line end the output uses, and whether the text ended with one.
                EXPECT_EQ(part.lineEnd, whole.lineEnd);
                EXPECT_EQ(part.endsWithBreak, whole.endsWithBreak);
            }
        }
    }
}

TEST(TidyStretchTest, TheFactsLearntInStretchesAreThoseOfTheWholeText) {
    // Wrapped books marked by indents, by blank lines and by nothing: the facts learnt with the
    // text handed over in tiny stretches (each line's neighbour in another) are the whole's.
    for (const std::size_t width : {18, 20, 33}) {
        for (int marks = 0; marks < 3; ++marks) {
            const std::string text =
                Text(BookLines(marks == 0 ? "  " : ""), true, width, marks == 1, "\n");
            // Hands over the text as one piece; the cutting is left to Learn() and its stretch
            // argument. It holds a reference to text and can be called again for each round of
            // learning.
            const TextPieces pieces = [&text](const std::function<void(std::string_view)>& each) {
                each(text);
            };
            const Tidier tidier(JoinOnly());
            const JoinFacts whole = tidier.Learn(pieces, text.size() + 1);
            SCOPED_TRACE(testing::Message() << "width " << width << ", marks " << marks);
            // Makes sure that the whole text gives a width at all. If it were 0, the stretches
            // could agree with it without having learnt anything.
            EXPECT_NE(whole.wrap.width, 0u);
            EXPECT_EQ(whole.indentMarks, marks == 0);
            EXPECT_EQ(whole.blankMarks, marks == 1);
            for (const std::size_t stretch : {1, 7, 300}) {
                const JoinFacts part = tidier.Learn(pieces, stretch);
                EXPECT_EQ(part.wrap.width, whole.wrap.width) << stretch;
                EXPECT_EQ(part.wrap.columns, whole.wrap.columns) << stretch;
                EXPECT_EQ(part.indentMarks, whole.indentMarks) << stretch;
                EXPECT_EQ(part.blankMarks, whole.blankMarks) << stretch;
            }
        }
    }
}

TEST(TidyStepsTest, EveryStepTogetherIsIdempotentAndKeepsTheChapters) {
    TidyOptions all;
    all.rules = true;
    all.ruleList = DefaultLineRules();
    all.join = true;
    all.headings = true;
    all.indent = true;
    all.blank = true;
    all.blankLines = BlankLines::One;
    all.width = true;
    for (std::size_t width : {20u, 26u, 35u}) {
        for (bool blank : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (blank ? " blank" : ""));
            std::string text = Text(BookLines("  "), true, width, blank, "\r\n");
            // The position found is the start of the heading's line, so the advertisement becomes
            // a line of its own between two chapters. Deleting it must leave the heading on its
            // own line.
            text.insert(text.find(Heading2), "求月票！\r\n");
            const TidyResult first = Tidier(all).Tidy(text);
            EXPECT_GT(first.counts.join, 0u);
            EXPECT_EQ(first.counts.rules, 1u);
            // Compares the chapters found before and after tidying, so that a heading joined to
            // its neighbour, indented out of recognition or dropped as a repeat is noticed, and so
            // is a paragraph that has come to look like a heading.
            EXPECT_EQ(Headings(first.text), Headings(text));
            const TidyResult second = Tidier(all).Tidy(first.text);
            // No step may leave work for another: with all six on, the second run must count
            // nothing, even though the blank lines and indents it sees are those the first run put
            // in.
            EXPECT_EQ(second.counts, TidyCounts{});
            EXPECT_EQ(second.text, first.text);
        }
    }
}

}  // namespace
}  // namespace txt
