// The checks of the merge, chapter, conversion, replace and add-text tools: which input
// each refuses, in which order, with which text, icon and focus.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/batch/UBatchRequest.h"
#include "core/chapters/UChapterRequest.h"
#include "core/convert/UConvertRequest.h"
#include "core/merge/UMergeRequest.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

// The refusal's text, icon and focus, or "" / None / Unchanged when the checks passed.
template <class Focus>
struct Seen {
    // An empty text stands for acceptance, so the tables below write "" for a case that has to
    // pass.
    std::string message;
    RefusalIcon icon = RefusalIcon::None;
    Focus focus = Focus::Unchanged;
};

// Passed() is asked first because the refusal is dereferenced afterwards. A passed verdict turns
// into the default values, which lets one EXPECT_EQ on the message serve accepted and refused
// cases alike.
template <class Focus, class Accepted>
Seen<Focus> See(const Verdict<Focus, Accepted>& verdict) {
    if (verdict.Passed()) {
        return {};
    }
    return {verdict.refusal->message, verdict.refusal->icon, verdict.refusal->focus};
}

// The border lies between one and two files: 0 and 1 are refused with different texts, 2 is the
// smallest count that passes, and 40 shows that a larger list passes too.
TEST(MergeChecksTest, RefuseTooFewFilesInOrder) {
    struct Case {
        std::size_t files;
        const char* message;
    } cases[] = {
        {0, "没有需要合并的文件，请先选择！"},
        {1, "需要合并的文件数量应大于1，请继续选择文件！"},
        {2, ""},
        {40, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        // The request is built from the count alone, so this check needs no files on disk.
        Seen<MergeFocus> seen = See(CheckMergeRequest({c.files}));
        EXPECT_EQ(seen.message, c.message);
        // A passed verdict leaves icon and focus at None and Unchanged, so comparing them with the
        // warning values makes sense for refused counts alone.
        if (*c.message != '\0') {
            EXPECT_EQ(seen.icon, RefusalIcon::Warning);
            EXPECT_EQ(seen.focus, MergeFocus::BtnAdd);
        }
    }
}

class ChapterChecksTest : public test::TempDirTest {};

// The order is novel, then headings, then folder. A row that breaks several conditions proves it
// by the message it gets: the first row breaks all three and must report the novel, and the plain
// text with a missing folder must report the headings.
TEST_F(ChapterChecksTest, RefuseInTheDialogsOrder) {
    const std::string novel = dir.Write("novel.txt", test::Gbk("第一章 开端\r\n正文\r\n"));
    const std::string plain = dir.Write("plain.txt", test::Gbk("没有章节的文字\r\n"));
    // Nothing creates this path inside the temporary folder, so it stands for a folder that does
    // not exist.
    const std::string missingFolder = dir / "gone";
    struct Case {
        const char* name;
        std::string novel;
        // With a number, the check believes the caller: 0 is refused even for the novel that does
        // hold a chapter heading. With nullopt, the check scans the file itself.
        std::optional<std::size_t> headings;
        // nullopt means that no folder has been chosen yet, which passes. A folder that is given
        // must exist and be a directory, so the path of a plain file is refused with the same text
        // as a missing one.
        std::optional<std::string> folder;
        const char* message;
        // The icon is part of each row because it differs between refusals: the folder message
        // comes without one, the others with a warning.
        RefusalIcon icon;
        ChapterFocus focus;
    } cases[] = {
        {"no novel, no headings, no folder", "", 0, missingFolder, "请先选择要分割的小说文件！",
         RefusalIcon::Warning, ChapterFocus::BtnAddFile},
        {"no headings listed", novel, 0, std::nullopt, "此小说文件不能按章节分割!",
         RefusalIcon::Warning, ChapterFocus::Unchanged},
        {"no headings found by the check's own scan, folder missing too", plain, std::nullopt,
         missingFolder, "此小说文件不能按章节分割!", RefusalIcon::Warning, ChapterFocus::Unchanged},
        {"typed folder missing", novel, std::nullopt, missingFolder, "输出的文件夹不存在!",
         RefusalIcon::None, ChapterFocus::Unchanged},
        {"typed folder is a file", novel, std::nullopt, plain, "输出的文件夹不存在!",
         RefusalIcon::None, ChapterFocus::Unchanged},
        {"headings found, folder exists", novel, std::nullopt, dir.Path(), "", RefusalIcon::None,
         ChapterFocus::Unchanged},
        {"headings listed, folder still to be chosen", novel, 3, std::nullopt, "",
         RefusalIcon::None, ChapterFocus::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterSplitRequest request;
        request.novel = FsPath(c.novel);
        request.headingCount = c.headings;
        // The field stays untouched for nullopt, because "not chosen" and "chosen but missing"
        // lead to different verdicts.
        if (c.folder) {
            request.folder = FsPath(*c.folder);
        }
        Seen<ChapterFocus> seen = See(CheckChapterSplit(request));
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.focus, c.focus);
    }
}

TEST_F(ChapterChecksTest, RuleIsCheckedAfterTheNovelAndBeforeTheHeadings) {
    // Only the smart rule reads 第一回 as a heading; the standard rule needs 章 and a space.
    const std::string novel = dir.Write("novel.txt", test::Gbk("序\r\n第一回\r\n正文\r\n"));
    // The position counts characters, not bytes: the pattern 第(.章 has four of them, and the open
    // parenthesis is noticed as missing after the last. In UTF-8 the same pattern takes eight
    // bytes.
    const char* unclosed =
        "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）";
    struct Case {
        const char* name;
        std::string novel;
        ChapterRuleKind kind;
        const char* pattern;  ///< UTF-8
        const char* message;
        ChapterFocus focus;
        // This is compared for accepted rows alone; in the refused rows Standard is a filler.
        ChapterRuleKind accepted;
    } cases[] = {
        {"no novel before a bad pattern", "", ChapterRuleKind::Custom, "第(.章",
         "请先选择要分割的小说文件！", ChapterFocus::BtnAddFile, ChapterRuleKind::Standard},
        {"empty pattern", novel, ChapterRuleKind::Custom, "", "请输入自定义的章节规则！",
         ChapterFocus::TxtPattern, ChapterRuleKind::Standard},
        {"pattern outside the code page", novel, ChapterRuleKind::Custom, "第.章\U0001F600",
         "自定义章节规则含有GBK编码不能表示的字符，请重新输入！", ChapterFocus::TxtPattern,
         ChapterRuleKind::Standard},
        {"pattern that does not compile", novel, ChapterRuleKind::Custom, "第(.章", unclosed,
         ChapterFocus::TxtPattern, ChapterRuleKind::Standard},
        {"standard rule finds nothing", novel, ChapterRuleKind::Standard, "",
         "此小说文件不能按章节分割!", ChapterFocus::Unchanged, ChapterRuleKind::Standard},
        {"smart rule scans with itself", novel, ChapterRuleKind::Smart, "", "",
         ChapterFocus::Unchanged, ChapterRuleKind::Smart},
        {"custom pattern scans with itself", novel, ChapterRuleKind::Custom, "^第..回", "",
         ChapterFocus::Unchanged, ChapterRuleKind::Custom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterSplitRequest request;
        request.novel = FsPath(c.novel);
        // No heading count is set here, so the check has to scan the novel with this very rule.
        // That is why the same file is refused under the standard rule and accepted under the
        // smart one.
        request.rule = {c.kind, Utf8Text(c.pattern)};
        // The verdict is kept in a variable because the accepted plan is inspected below, and Seen
        // carries the refusal alone.
        const Verdict<ChapterFocus, ChapterSplitPlan> verdict = CheckChapterSplit(request);
        Seen<ChapterFocus> seen = See(verdict);
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.focus, c.focus);
        if (*c.message != '\0') {
            EXPECT_EQ(seen.icon, RefusalIcon::Warning);
        } else {
            // The plan must carry the rule that was asked for; falling back to the standard rule
            // would show up here.
            EXPECT_EQ(verdict.accepted.rule.Kind(), c.accepted);
        }
    }
}

// The text equals the one CheckChapterSplit gives for a novel without headings, but the icon is
// Information instead of Warning. A single heading is already enough to pass.
TEST(ChapterScanChecksTest, ANovelWithoutHeadingsIsReportedWithTheInformationIcon) {
    Seen<ChapterFocus> none = See(CheckChapterScan(0));
    EXPECT_EQ(none.message, "此小说文件不能按章节分割!");
    EXPECT_EQ(none.icon, RefusalIcon::Information);
    EXPECT_EQ(none.focus, ChapterFocus::Unchanged);
    EXPECT_TRUE(CheckChapterScan(1).Passed());
}

class ConvertChecksTest : public test::TempDirTest {};

// Surrounding blanks are dropped before the path is looked up, and the accepted path is the
// trimmed one. A folder exists on disk but is still refused, with the same text as an empty or
// missing path.
TEST_F(ConvertChecksTest, RefuseWhatIsNoFileAndTrimTheRest) {
    const std::string file = dir.Write("a.txt", "x");
    struct Case {
        const char* name;
        std::string typed;
        // The field doubles as the switch between the two branches of the loop, so an accepted row
        // must name a path here.
        std::string accepted;  ///< "" when refused
    } cases[] = {
        {"empty", "", ""},
        {"missing", dir / "missing.txt", ""},
        {"a folder", dir.Path(), ""},
        {"a file", file, file},
        {"a file between spaces and a tab", "  " + file + "\t ", file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Verdict<ConvertFocus, FsPath> verdict = CheckConvertRequest({FsPath(c.typed)});
        Seen<ConvertFocus> seen = See(verdict);
        if (c.accepted.empty()) {
            EXPECT_EQ(seen.message, "要转换的文件不存在，请重新选择!");
            EXPECT_EQ(seen.icon, RefusalIcon::Warning);
            EXPECT_EQ(seen.focus, ConvertFocus::BtnAdd);
        } else {
            // A fatal assertion, so that the accepted path is not examined after a refusal.
            ASSERT_TRUE(verdict.Passed());
            EXPECT_EQ(verdict.accepted.Bytes(), c.accepted);
        }
    }
}

// The order is files, source outside the code page, empty source, target outside the code page. A
// NUL counts as text the code page cannot hold, a source of blanks and control bytes counts as
// empty, and an empty target passes, so text can be replaced by nothing.
TEST(ReplaceChecksTest, RefuseInTheDialogsOrder) {
    const char* const noFiles = "请先添加文件！";
    const char* const sourceNotAnsi = "原字符含有GBK编码不能表示的字符，请重新输入！";
    const char* const emptySource = "原字符不能为空，请重新输入！";
    const char* const targetNotAnsi = "替换为的字符含有GBK编码不能表示的字符，请重新输入！";
    // Typed text the code page cannot hold reaches the checks as nothing.
    const std::optional<CodePageText> outside;
    // The parameter is a std::string rather than a C string so that embedded NULs survive:
    // std::string("a\0b", 3) arrives with all three bytes.
    auto typed = [](std::string bytes) { return std::optional<CodePageText>(std::move(bytes)); };
    struct Case {
        const char* name;
        std::size_t files;
        std::optional<CodePageText> source;
        std::optional<CodePageText> target;
        const char* message;
        ReplaceFocus focus;
    } cases[] = {
        {"no files, nothing typed either", 0, outside, outside, noFiles, ReplaceFocus::BtnAddFiles},
        {"source outside the code page, target too", 1, outside, outside, sourceNotAnsi,
         ReplaceFocus::TxtSource},
        {"source holding a NUL", 1, typed(std::string("a\0b", 3)), typed("x"), sourceNotAnsi,
         ReplaceFocus::TxtSource},
        {"empty source, target outside the code page", 1, typed(""), outside, emptySource,
         ReplaceFocus::TxtSource},
        {"source of spaces and control bytes only", 2, typed(" \t\r\n "), typed("x"), emptySource,
         ReplaceFocus::TxtSource},
        {"target outside the code page", 1, typed("a"), outside, targetNotAnsi,
         ReplaceFocus::TxtTarget},
        {"target holding a NUL", 1, typed("a"), typed(std::string("\0", 1)), targetNotAnsi,
         ReplaceFocus::TxtTarget},
        {"empty target", 1, typed("a"), typed(""), "", ReplaceFocus::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen<ReplaceFocus> seen = See(CheckReplaceRequest({c.files, c.source, c.target}));
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.focus, c.focus);
        if (*c.message != '\0') {
            EXPECT_EQ(seen.icon, RefusalIcon::Warning);
        }
    }
}

// Trimming takes blanks from both ends and leaves those inside: "  b c\t" becomes "b c".
TEST(ReplaceChecksTest, AcceptBothTextsTrimmed) {
    ReplaceRequest request{1, CodePageText(" \t" + test::Gbk("第一") + " "),
                           CodePageText("  b c\t")};
    Verdict<ReplaceFocus, ReplaceTexts> verdict = CheckReplaceRequest(request);
    ASSERT_TRUE(verdict.Passed());
    EXPECT_EQ(verdict.accepted.source.Bytes(), test::Gbk("第一"));
    EXPECT_EQ(verdict.accepted.target.Bytes(), "b c");
}

// The files come first, then the leading memo, then the trailing one. With both memos unusable the
// leading one gets message and focus. Two empty memos pass, so this check does not demand any
// text.
TEST(AddChecksTest, RefuseInTheDialogsOrder) {
    using Lines = std::optional<std::vector<CodePageText>>;
    // The empty second line belongs to a valid memo and must not be the cause of the refusal in
    // the row that uses it.
    const Lines some = std::vector<CodePageText>{CodePageText("T"), CodePageText("")};
    struct Case {
        const char* name;
        std::size_t files;
        Lines leading;
        Lines trailing;
        const char* message;
        AddFocus focus;
    } cases[] = {
        {"no files, both memos outside the code page", 0, std::nullopt, std::nullopt,
         "请先添加文件！", AddFocus::BtnAddFiles},
        {"both memos outside the code page", 1, std::nullopt, std::nullopt,
         "文件开头字符含有GBK编码不能表示的字符，请重新输入！", AddFocus::Memo1},
        {"trailing memo outside the code page", 1, some, std::nullopt,
         "文件结尾字符含有GBK编码不能表示的字符，请重新输入！", AddFocus::Memo2},
        {"both memos empty", 3, std::vector<CodePageText>{}, std::vector<CodePageText>{}, "",
         AddFocus::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen<AddFocus> seen = See(CheckAddRequest({c.files, c.leading, c.trailing}));
        EXPECT_EQ(seen.message, c.message);
        EXPECT_EQ(seen.focus, c.focus);
        if (*c.message != '\0') {
            EXPECT_EQ(seen.icon, RefusalIcon::Warning);
        }
    }
}

// Unlike the replace texts, memo lines are taken over byte for byte: the blanks around T and the
// empty line have to survive, because they are content to be added.
TEST(AddChecksTest, AcceptTheLinesUnchanged) {
    const std::vector<CodePageText> leading{CodePageText(" T "), CodePageText("")};
    const std::vector<CodePageText> trailing{CodePageText(test::Gbk("尾"))};
    Verdict<AddFocus, AddLines> verdict = CheckAddRequest({1, leading, trailing});
    ASSERT_TRUE(verdict.Passed());
    EXPECT_EQ(verdict.accepted.leading, leading);
    EXPECT_EQ(verdict.accepted.trailing, trailing);
}

}  // namespace
}  // namespace txt
