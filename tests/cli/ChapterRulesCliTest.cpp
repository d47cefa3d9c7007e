// txtsplitter-cli chapters and chapter-split with a heading rule, padded names and skipped
// rows, run as the built program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ProgramOutcome;
using test::ReadFile;
using test::RunCli;

// Holds the novel most tests share. 第一回 and 第二回 are headings for the smart rule alone, the second
// although it is indented; 第3章 is one for both rules. 序, ahead of the first heading, ends up in
// the preface.
class CliChapterRulesTest : public test::TempDirTest {
protected:
    // Headings only the smart rule reads, then one both rules read.
    const std::string text =
        Gbk("序\r\n第一回 风雪\r\n正文一\r\n　　第二回 惊变\r\n正文二\r\n第3章 归来\r\n完");
};

TEST_F(CliChapterRulesTest, ListsTheHeadingsOfTheChosenRule) {
    std::string novel = dir.Write("novel.txt", text);
    // The columns of --details are row, bytes, state, level and title. Row 0 is the text before
    // the first heading: 序 and its line end make 4 bytes. Row 1 has 13 bytes of heading and 8 of
    // text, 21 together. The pattern finds one heading, since ^ stands at the start of the line
    // and 第二回 follows two wide spaces; the title is what the pattern matched, without 风雪.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"default", {}, "1\t第3章 归来\n"},
        {"standard", {"--rule", "standard"}, "1\t第3章 归来\n"},
        {"smart", {"--rule=smart"}, "1\t第一回 风雪\n2\t第二回 惊变\n3\t第3章 归来\n"},
        {"pattern", {"--pattern", "^第.{1,4}回"}, "1\t第一回\n"},
        {"details",
         {"--rule", "smart", "--details"},
         "0\t4\tok\t-\t前言\n1\t21\tok\tchapter\t第一回 风雪\n2\t25\tok\tchapter\t第二回 惊变\n"
         "3\t14\tok\tchapter\t第3章 归来\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"chapters"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(novel);
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// A pattern reads the same wherever it stands among the arguments: typed (UTF-8) it is
// found, in the novel's GBK bytes it is refused, before the novel as after it.
TEST_F(CliChapterRulesTest, ReadsAPatternAlikeBeforeAndAfterTheNovel) {
    std::string novel = dir.Write("novel.txt", text);
    struct Case {
        const char* name;
        std::string pattern;
        int status;
        std::string out;
    } cases[] = {
        {"typed", "^第.{1,4}回", 0, "1\t第一回\n"},
        {"GBK bytes", Gbk("^第.{1,4}回"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The option first or last, its value as a separate argument or after =.
        const std::vector<std::vector<std::string>> orders = {
            {"chapters", "--pattern", c.pattern, novel},
            {"chapters", novel, "--pattern", c.pattern},
            {"chapters", "--pattern=" + c.pattern, novel},
            {"chapters", novel, "--pattern=" + c.pattern},
        };
        // The first order sets the reference. Standard error is compared as well, so a refusal
        // must read the same in all four.
        const ProgramOutcome first = RunCli(orders[0]);
        EXPECT_EQ(first.status, c.status);
        EXPECT_EQ(first.out, c.out);
        for (const std::vector<std::string>& order : orders) {
            const ProgramOutcome run = RunCli(order);
            EXPECT_EQ(run.status, first.status);
            EXPECT_EQ(run.out, first.out);
            EXPECT_EQ(run.err, first.err);
        }
    }
}

TEST_F(CliChapterRulesTest, RefusesPatternsAndWrongOptionsWithTheirStatus) {
    std::string novel = dir.Write("novel.txt", text);
    // No b follows the 3000 a's, so (a|aa)+ tries one way after another to divide them and passes
    // the limit of 100 the pattern sets itself. The heading on the first line would match, yet the
    // answer is a failure and not a list that stops short.
    std::string longNovel = dir.Write("long.txt", Gbk("第一回 风雪\n") + std::string(3000, 'a'));
    std::string out = dir.MakeFolder("out");
    // The position in a pattern error counts characters: 第, (, . and 章 are four, though GBK holds
    // them in six bytes. In the case without a novel the pattern is broken too, and the message
    // shows that the novel is asked for first.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;  ///< standard error, or (status 64) a part of it
    } cases[] = {
        {"pattern that does not compile",
         {"chapters", "--pattern", "第(.章", novel},
         1,
         "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）\n"},
        {"split with that pattern",
         {"chapter-split", "--pattern", "第(.章", novel, out},
         1,
         "自定义章节规则有误（在第 4 个字符后）：缺少右括号“)”（missing closing parenthesis）\n"},
        {"a match that meets PCRE2's limit fails, as grep -P does",
         {"chapters", "--pattern", "(*LIMIT_MATCH=100)^(a|aa)+b|^第.回", longNovel},
         2,
         "自定义章节规则匹配失败：超出了回溯次数上限，章节列表不完整（match limit exceeded）.\n"},
        {"and so the split",
         {"chapter-split", "--pattern", "(*LIMIT_MATCH=100)^(a|aa)+b|^第.回", longNovel, out},
         2,
         "自定义章节规则匹配失败：超出了回溯次数上限，章节列表不完整（match limit exceeded）.\n"},
        {"empty pattern", {"chapters", "--pattern=", novel}, 1, "请输入自定义的章节规则！\n"},
        {"pattern outside GBK",
         {"chapters", "--pattern", "第😀章", novel},
         1,
         "自定义章节规则含有GBK编码不能表示的字符，请重新输入！\n"},
        {"no novel before the pattern",
         {"chapter-split", "--pattern", "(", "", out},
         1,
         "请先选择要分割的小说文件！\n"},
        {"no match",
         {"chapters", "--pattern", "^Chapter", novel},
         1,
         "此小说文件不能按章节分割!\n"},
        {"unknown rule",
         {"chapters", "--rule", "clever", novel},
         64,
         "--rule takes standard or smart"},
        {"rule and pattern",
         {"chapters", "--rule", "smart", "--pattern", "x", novel},
         64,
         "exclude each other"},
        {"pad is for the split", {"chapters", "--pad", novel}, 64, "unknown option --pad"},
        {"bad row", {"chapter-split", "--skip", "0", novel, out}, 64, "--skip takes row numbers"},
        {"row beyond the list",
         {"chapter-split", "--rule", "smart", "--skip", "4", novel, out},
         64,
         "the novel has 3 headings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status == 64) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // Covers all the split cases at once: even the one that fails while matching has left no
    // chapter behind.
    EXPECT_TRUE(ListFolder(out).empty());
}

TEST_F(CliChapterRulesTest, SplitsByTheRuleWithPaddedNamesAndSkippedRows) {
    std::string novel = dir.Write("novel.txt", text);
    // A skipped row is no cut any more: its heading and text stay with the chapter before, and the
    // rows after it move up, 第3章 from 3 to 2. Skipping the one heading there is leaves the whole
    // novel in 0前言.txt. --pad adds no zeros here, since 0 and 1 have one digit.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> files;
    } cases[] = {
        {"smart",
         {"--rule", "smart"},
         {"0前言.txt", "1第一回 风雪.txt", "2第二回 惊变.txt", "3第3章 归来.txt"}},
        {"smart, second row skipped",
         {"--rule", "smart", "--skip", "2"},
         {"0前言.txt", "1第一回 风雪.txt", "2第3章 归来.txt"}},
        {"standard, padded", {"--pad"}, {"0前言.txt", "1第3章 归来.txt"}},
        {"standard, its row skipped", {"--skip", "1"}, {"0前言.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir out;
        std::vector<std::string> args = {"chapter-split"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(novel);
        args.push_back(out.Path());
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "恭喜，小说文件分割完成！\n");
        ASSERT_EQ(ListFolder(out.Path()), c.files);
        // Joined in number order the chapters must give the novel back byte for byte, so a lost
        // line or one written twice would show. `files` has to be in reading order for this.
        std::string joined;
        for (const std::string& name : c.files) {
            joined += ReadFile(out / name);
        }
        EXPECT_EQ(joined, text);
    }

    // The novel opens with a heading, so there is no preface and the numbers run from 0 to 10:
    // each is padded to two digits and 第1章 gets 00. Unpadded, 10 would sort before 2.
    std::string eleven;
    for (int i = 1; i <= 11; ++i) {
        eleven += Gbk("第" + std::to_string(i) + "章 x\r\n正文\r\n");
    }
    std::string many = dir.Write("eleven.txt", eleven);
    test::TempDir padded;
    ASSERT_EQ(RunCli({"chapter-split", "--pad", "--quiet", many, padded.Path()}).status, 0);
    std::vector<std::string> names = ListFolder(padded.Path());
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "00第1章 x.txt");
    EXPECT_EQ(names[1], "01第2章 x.txt");
    EXPECT_EQ(names.back(), "10第11章 x.txt");
}

TEST_F(CliChapterRulesTest, ReadsTheNovelInItsEncodingUnderEveryRule) {
    const std::string utf8 =
        "序\r\n第一回 风雪\r\n正文一\r\n　　第二回 惊变\r\n正文二\r\n第3章 归来\r\n完";
    std::string novel = dir.Write("novel.txt", utf8);
    std::string utf16 = dir.Write(
        "utf16.txt", std::string("\xFF\xFE") + [&] {
            std::string units;
            // Low byte first, to suit the mark FF FE: 第, U+7B2C, becomes 2C 7B.
            for (char16_t c : std::u16string(u"第一回 风雪\r\n正文\r\n第二回 惊变\r\n")) {
                units += static_cast<char>(c & 0xFF);
                units += static_cast<char>(c >> 8);
            }
            return units;
        }());
    // Read as GBK, the UTF-8 bytes turn into other characters and no heading is found, hence
    // status 1. In the UTF-16 case the first row counts the mark: 2 bytes, then 8 units of heading
    // line and 4 of text at 2 bytes each, make 26. The mark by itself brings up no row 0.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"detected, smart",
         {"chapters", "--rule", "smart", novel},
         0,
         "1\t第一回 风雪\n2\t第二回 惊变\n3\t第3章 归来\n",
         ""},
        {"detected, standard", {"chapters", novel}, 0, "1\t第3章 归来\n", ""},
        {"chosen, pattern on characters",
         {"chapters", "--encoding", "utf-8", "--pattern", "^第.回", novel},
         0,
         "1\t第一回\n",
         ""},
        {"read as GBK, smart",
         {"chapters", "--encoding", "gbk", "--rule", "smart", novel},
         1,
         "",
         "此小说文件不能按章节分割!\n"},
        {"pattern Big5 cannot hold",
         {"chapters", "--encoding", "big5", "--pattern", "第一回 风雪", novel},
         1,
         "",
         "自定义章节规则含有Big5编码不能表示的字符，请重新输入！\n"},
        {"UTF-16 with a mark, details",
         {"chapters", "--rule", "smart", "--details", utf16},
         0,
         "1\t26\tok\tchapter\t第一回 风雪\n2\t16\tok\tchapter\t第二回 惊变\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    // The split keeps the novel's bytes: UTF-8 chapters, named as the GBK copy's.
    std::string out = dir.MakeFolder("out");
    ProgramOutcome split = RunCli({"chapter-split", "--rule", "smart", "--pad", novel, out});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"0前言.txt", "1第一回 风雪.txt",
                                                         "2第二回 惊变.txt", "3第3章 归来.txt"}));
    // The file's name leaves off the two wide spaces before the heading, its content keeps them.
    EXPECT_EQ(ReadFile(out + "/2第二回 惊变.txt"), "　　第二回 惊变\r\n正文二\r\n");
}

// A book in two volumes, with a 楔子 before them and a section: every level the smart
// rule reads.
const std::string VolumesBook =
    "书名\r\n楔子\r\n　　故事在这里开始。\r\n第一卷 风起\r\n第一章 开端\r\n　　故事在这里继续。\r\n"
    "第一节 初见\r\n　　故事在这里继续。\r\n第二章 风云\r\n　　故事在这里继续。\r\n第二卷 云涌\r\n"
    "第三章 归来\r\n　　故事在这里继续。\r\n";

TEST_F(CliChapterRulesTest, DetailsNameEachHeadingsLevel) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"smart, GBK",
         Gbk(VolumesBook),
         {"--rule", "smart"},
         "0\t6\tok\t-\t前言\n1\t28\tok\tnamed\t楔子\n2\t13\tok\tvolume\t第一卷 风起\n"
         "3\t35\tok\tchapter\t第一章 开端\n4\t35\tok\tsection\t第一节 初见\n"
         "5\t35\tok\tchapter\t第二章 风云\n6\t13\tok\tvolume\t第二卷 云涌\n"
         "7\t35\tok\tchapter\t第三章 归来\n"},
        {"smart, UTF-8",
         VolumesBook,
         {"--rule", "smart"},
         "0\t8\tok\t-\t前言\n1\t40\tok\tnamed\t楔子\n2\t18\tok\tvolume\t第一卷 风起\n"
         "3\t50\tok\tchapter\t第一章 开端\n4\t50\tok\tsection\t第一节 初见\n"
         "5\t50\tok\tchapter\t第二章 风云\n6\t18\tok\tvolume\t第二卷 云涌\n"
         "7\t50\tok\tchapter\t第三章 归来\n"},
        {"standard: no levels",
         Gbk(VolumesBook),
         {},
         "0\t47\tok\t-\t前言\n1\t70\tok\tchapter\t第一章 开端\n2\t48\tok\tchapter\t第二章 风云\n"
         "3\t35\tok\tchapter\t第三章 归来\n"},
        {"a pattern: no levels",
         Gbk(VolumesBook),
         {"--pattern", "^第.{1,4}卷"},
         "0\t34\tok\t-\t前言\n1\t118\tok\tchapter\t第一卷\n2\t48\tok\tchapter\t第二卷\n"},
        {"a tab in the heading stays last",
         Gbk("第1章 谁\t\r\n完"),
         {},
         "1\t13\tok\tchapter\t第1章 谁\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string novel = dir.Write("novel.txt", c.text);
        std::vector<std::string> args = {"chapters", "--details"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(novel);
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        // The title is the last column, so a tab inside it cannot shift the others; whoever splits
        // a row must stop after four tabs.
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
}

// Every file under `root`, as paths relative to it, in reading order when each folder's
// names sort as their numbers do: the top folder's files, then each volume's folder.
std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    // Kept apart so that the top folder's files come before those in folders, however the names
    // sort. The walk goes one folder deep: a folder nested further would be listed by its name,
    // and an empty one gives no entry.
    std::vector<std::string> folders;
    for (const std::string& name : ListFolder(root)) {
        (std::filesystem::is_directory(root + "/" + name) ? folders : files).push_back(name);
    }
    for (const std::string& folder : folders) {
        for (const std::string& name : ListFolder(root + "/" + folder)) {
            files.push_back(folder + "/" + name);
        }
    }
    return files;
}

TEST_F(CliChapterRulesTest, SplitsByVolumeIntoAFolderEach) {
    // A volume's folder has a two-digit number even without --pad, and the files in it count from
    // 0 again, beginning with the volume's own heading. Skipping row 4 joins the section to 第一章
    // and closes the gap in the numbers. Skipping row 6 does away with a volume: its heading line
    // becomes the end of 第二章, and 第三章 goes on as number 4 in the first folder.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        std::vector<std::string> files;  ///< in reading order
    } cases[] = {
        {"GBK",
         Gbk(VolumesBook),
         {"--rule", "smart"},
         {"0前言.txt", "1楔子.txt", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第一章 开端.txt", "01 第一卷 风起/2第一节 初见.txt",
          "01 第一卷 风起/3第二章 风云.txt", "02 第二卷 云涌/0第二卷 云涌.txt",
          "02 第二卷 云涌/1第三章 归来.txt"}},
        {"UTF-8, padded, the section skipped",
         VolumesBook,
         {"--rule", "smart", "--pad", "--skip", "4"},
         {"0前言.txt", "1楔子.txt", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第一章 开端.txt", "01 第一卷 风起/2第二章 风云.txt",
          "02 第二卷 云涌/0第二卷 云涌.txt", "02 第二卷 云涌/1第三章 归来.txt"}},
        {"the second volume skipped: its chapter stays in the first",
         Gbk(VolumesBook),
         {"--rule", "smart", "--skip", "6"},
         {"0前言.txt", "1楔子.txt", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第一章 开端.txt", "01 第一卷 风起/2第一节 初见.txt",
          "01 第一卷 风起/3第二章 风云.txt", "01 第一卷 风起/4第三章 归来.txt"}},
        {"standard: as without folders",
         Gbk(VolumesBook),
         {},
         {"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt", "3第三章 归来.txt"}},
        {"no volumes",
         Gbk("第一章 开端\r\n正文\r\n第二章 风云\r\n正文\r\n"),
         {"--rule", "smart"},
         {"0第一章 开端.txt", "1第二章 风云.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string novel = dir.Write("novel.txt", c.text);
        // A new folder for each case, as files of the case before would turn up in the listing.
        test::TempDir out;
        std::vector<std::string> args = {"chapter-split", "--by-volume"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(novel);
        args.push_back(out.Path());
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "恭喜，小说文件分割完成！\n");
        ASSERT_EQ(FilesUnder(out.Path()), c.files);
        std::string joined;
        for (const std::string& name : c.files) {
            joined += ReadFile(out / name);
        }
        EXPECT_EQ(joined, c.text);
        // Without the option the same files, but all in one folder.
        if (c.files.front().find('/') == std::string::npos &&
            c.files.back().find('/') == std::string::npos) {
            // FilesUnder puts folders last, so a last path without a slash means that no file lies
            // in one.
            test::TempDir flat;
            // Takes out --by-volume, which sits right after the command, then swaps the last
            // argument, the output folder. Both steps depend on the order in which `args` was
            // filled above.
            args.erase(args.begin() + 1);
            args.back() = flat.Path();
            ASSERT_EQ(RunCli(args).status, 0);
            EXPECT_EQ(ListFolder(flat.Path()), ListFolder(out.Path()));
        }
    }
    // The files keep the novel's bytes: a volume's own file in UTF-8.
    std::string novel = dir.Write("utf8.txt", VolumesBook);
    test::TempDir out;
    ASSERT_EQ(RunCli({"chapter-split", "--by-volume", "--rule", "smart", novel, out.Path()}).status,
              0);
    // A chapter follows the volume's heading at once, so the volume's own file is that one line.
    EXPECT_EQ(ReadFile(out / "02 第二卷 云涌/0第二卷 云涌.txt"), "第二卷 云涌\r\n");
    EXPECT_EQ(ReadFile(out / "02 第二卷 云涌/1第三章 归来.txt"),
              "第三章 归来\r\n　　故事在这里继续。\r\n");
}

}  // namespace
}  // namespace txt
