// txtsplitter-cli tidy and replace --regex: the steps named by options, the usage errors, a dry
// run that lists and writes nothing, a rules file and its faults, a pattern with backreferences
// in every encoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::Gbk;
using test::ReadFile;
using test::RunCli;

class TidyCliTest : public test::TempDirTest {};

// The sample has something for each step to act on: a heading given twice, three sentences broken
// across two lines, spaces at line starts and after one sentence, a line begging for votes that
// the default rules remove, and two blank lines in a row. The dry run test relies on its line
// numbers, so a line added or removed here changes what that test must expect.
const std::string Wrapped =
    "第一章 开端\r\n"
    "第一章 开端\r\n"
    "  天色已经暗了下来，他还站在门口，望\r\n"
    "着远处的山路，等那个人回来。  \r\n"
    "求月票！\r\n"
    "\r\n"
    "\r\n"
    "  山路上起了雾，什么也看不清楚，只有\r\n"
    "风吹过树林的声音，一阵一阵地传过来。\r\n"
    "  他叹了一口气，转身回到屋里，点上了\r\n"
    "灯，坐在桌前，把那封信又读了一遍。\r\n";

// Each case shows what its options change and also what they leave. Joining alone mends the three
// broken sentences but keeps the trailing spaces, the blank lines and the second heading. With
// every step on, paragraphs start with two ideographic spaces while the heading gets none. The
// last case reduces two blank lines to one and strips the spaces, but the sentences stay broken.
TEST_F(TidyCliTest, EachOptionNamesItsStep) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"join",
         {"--join"},
         "第一章 开端\r\n第一章 开端\r\n"
         "  天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。  "
         "\r\n求月票！\r\n\r\n\r\n"
         "  山路上起了雾，什么也看不清楚，只有风吹过树林的声音，一阵一阵地传过来。\r\n"
         "  他叹了一口气，转身回到屋里，点上了灯，坐在桌前，把那封信又读了一遍。\r\n"},
        {"every step",
         {"--join", "--indent", "2", "--blank-lines", "none", "--dedupe-headings",
          "--default-rules"},
         "第一章 开端\r\n"
         "\u3000\u3000天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。\r\n"
         "\u3000\u3000山路上起了雾，什么也看不清楚，只有风吹过树林的声音，一阵一阵地传过来。\r\n"
         "\u3000\u3000他叹了一口气，转身回到屋里，点上了灯，坐在桌前，把那封信又读了一遍。\r\n"},
        {"indent none, blank lines one",
         {"--indent", "none", "--blank-lines", "one"},
         "第一章 开端\r\n第一章 开端\r\n天色已经暗了下来，他还站在门口，望\r\n"
         "着远处的山路，等那个人回来。\r\n求月票！\r\n\r\n山路上起了雾，什么也看不清楚，只有\r\n"
         "风吹过树林的声音，一阵一阵地传过来。\r\n他叹了一口气，转身回到屋里，点上了\r\n"
         "灯，坐在桌前，把那封信又读了一遍。\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tidy rewrites the file in place, so each case starts from a fresh copy under the same
        // name.
        const std::string file = dir.Write("novel.txt", Gbk(Wrapped));
        std::vector<std::string> args = {"tidy", "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(file);
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        // The file is compared as GBK bytes: the tool must write back the encoding it read,
        // although no --encoding is given.
        EXPECT_EQ(ReadFile(file), Gbk(c.expected));
        // Once tidied, tidied: the same run again changes no byte.
        const CliResult again = RunCli(args);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(ReadFile(file), Gbk(c.expected));
    }
}

// Two kinds of refusal are told apart. Arguments that make no sense, including a dry run without a
// step to try, end with 64 and the usage text; a missing file or a faulty rules file ends with 1
// and one exact message.
TEST_F(TidyCliTest, RefusesWrongUsageAndBadRulesWritingNothing) {
    const std::string file = dir.Write("novel.txt", Gbk(Wrapped));
    const std::string badJson =
        dir.Write("bad.json", "{\"rules\": [{\"find\": \"(\", \"regex\": true}]}");
    // The text stops after 11 characters, so the fault is reported at column 12, where a rule
    // should begin.
    const std::string brokenJson = dir.Write("broken.json", "{\"rules\": [");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"no step", {"tidy", file}, 64, ""},
        {"only a dry run", {"tidy", "--dry-run", file}, 64, ""},
        {"indent not a number", {"tidy", "--indent", "x", file}, 64, ""},
        {"unknown blank mode", {"tidy", "--blank-lines", "two", file}, 64, ""},
        {"no file", {"tidy", "--join"}, 1, "请先添加要整理的小说文件!\n"},
        {"rule that does not compile",
         {"tidy", "--rules", badJson, file},
         1,
         badJson + ": 第 1 条规则有误（在第 1 个字符后）：missing closing parenthesis\n"},
        {"rules file cut short",
         {"tidy", "--rules", brokenJson, file},
         1,
         brokenJson + ": 规则文件有误（第 1 行第 12 列）：规则应为 {…}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        // The err of a case is compared only for status 1; the cases with 64 leave it empty and
        // are checked for the usage line instead.
        if (c.status == 1) {
            EXPECT_EQ(result.err, c.err);
        } else {
            EXPECT_NE(result.err.find("Usage: txtsplitter-cli tidy"), std::string::npos)
                << result.err;
        }
        EXPECT_EQ(ReadFile(file), Gbk(Wrapped));
    }
}

TEST_F(TidyCliTest, ADryRunListsCountsAndFirstChangesAndWritesNothing) {
    const std::string file = dir.Write("novel.txt", Gbk(Wrapped));
    const CliResult result = RunCli({"tidy", "--dry-run", "--join", "--default-rules", file});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadFile(file), Gbk(Wrapped));
    // The first line carries the totals: one line removed by the default rules and three breaks
    // joined. The doubled heading is not counted, as no option asks for it.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              file + ": 删除或改写的行 1，合并的断行 3");
    // Entries are numbered by the line in the file as it stands: the removed line is the fifth,
    // and the join below starts at the third. Old lines follow a minus sign and the new one a plus
    // sign, with their own leading and trailing spaces kept.
    EXPECT_NE(result.out.find("  5: 删除或改写的行\n    - 求月票！\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(
                  "  3: 合并的断行\n    -   天色已经暗了下来，他还站在门口，望\n"
                  "    - 着远处的山路，等那个人回来。  \n"
                  "    +   天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。  \n"),
              std::string::npos)
        << result.out;
}

TEST_F(TidyCliTest, ReplaceRegexRewritesMatchesWithBackreferencesInEveryEncoding) {
    struct Case {
        const char* name;
        std::vector<std::string> encoding;
        std::string bytes;
        std::string expected;
    };
    // The UTF-16 strings need their lengths, 10 and 14 bytes, because they contain zero bytes at
    // which a plain C string would end. Their literals are split so that an escape cannot take in
    // the digit after it: \x7B followed by 1 would read as one hex number, and \0 followed by 2 as
    // one octal number. The expected texts also show that a rewrite ends lines with CRLF and adds
    // a missing final line break.
    const std::vector<Case> cases = {
        {"gbk", {}, Gbk("第12章 甲\n第3章 乙"), Gbk("第12回 甲\r\n第3回 乙\r\n")},
        {"utf-8",
         {"--encoding", "utf-8"},
         "第12章 甲\r\n第3章 乙\r\n",
         "第12回 甲\r\n第3回 乙\r\n"},
        {"utf-16le",
         {},
         std::string("\xFF\xFE\x2C\x7B"
                     "1\0"
                     "2\0"
                     "\xE0\x7A",
                     10),
         std::string("\xFF\xFE\x2C\x7B"
                     "1\0"
                     "2\0"
                     "\xDE\x56"
                     "\r\0\n\0",
                     14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write(std::string(c.name) + ".txt", c.bytes);
        // The group in the pattern catches the number and $1 puts it back, so only the character
        // after it changes: 第12章 becomes 第12回.
        std::vector<std::string> args = {"replace",    "--quiet", "--regex", "--find",
                                         "第(\\d+)章", "--with",  "第$1回"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(file);
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(file), c.expected);
    }
    const std::string file = dir.Write("bad.txt", Gbk("甲"));
    // The position counts characters, not bytes: the open parenthesis is the second character,
    // though 第 alone takes three bytes in UTF-8. The pattern is refused before the file is
    // touched.
    const CliResult bad = RunCli({"replace", "--regex", "--find", "第(", file});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "正则表达式有误（在第 2 个字符后）：missing closing parenthesis\n");
    EXPECT_EQ(ReadFile(file), Gbk("甲"));
}

}  // namespace
}  // namespace txt
