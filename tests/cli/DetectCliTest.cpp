/*
 * Runs the detect command on files written to a temporary folder and checks what it prints, its
 * messages and its exit status. Each test writes its samples first, then passes their paths to
 * RunCli, whose result holds the status and both output streams. The listing must follow the order
 * of the arguments, and a file that cannot be read leaves standard output empty. Detection itself
 * is seen only through the names and percentages printed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/CodePage.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::RunCli;

class DetectCliTest : public test::TempDirTest {};

TEST_F(DetectCliTest, OneLinePerFileInOrder) {
    const std::u16string text =
        u"第一章 開端\r\n天色已晚，他獨自走在回家的路上，心裡想著明天的事。";
    // The dereference relies on every character of the text existing in code page 950, hence the
    // traditional wording.
    std::string big5 = dir.Write("big5.txt", *platform::CodePage::Get(950).FromUtf16Exact(text));
    std::string gbk =
        dir.Write("gbk.txt", test::Gbk("第一章 开端\r\n天色已晚，他独自走在回家的路上。"));
    std::string utf8 = dir.Write("utf8.txt", "第一章 开端\n天色已晚。");
    // The bytes after the mark are GBK, yet the file must be listed as utf-16le: the mark decides,
    // not the content.
    std::string marked = dir.Write("marked.txt", "\xFF\xFE" + test::Gbk("第一章"));
    std::string ascii = dir.Write("ascii.txt", "Chapter 1\r\n");
    std::string empty = dir.Write("empty.txt", "");

    test::CliResult listed = RunCli({"detect", big5, gbk, utf8, marked, ascii, empty});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "big5\ngbk\nutf-8\nutf-16le\nascii\nascii\n");
    EXPECT_EQ(listed.err, "");

    test::CliResult verbose = RunCli({"detect", "--verbose", marked, gbk});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out.substr(0, verbose.out.find('\n')), "utf-16le 100.0% (byte-order mark)");
    // Only the name at the start of the second line is fixed. Its percentage is left open, and the
    // next check asks just that a line from there on ends in "%".
    EXPECT_EQ(verbose.out.compare(verbose.out.find('\n') + 1, 4, "gbk "), 0) << verbose.out;
    EXPECT_NE(verbose.out.find("%\n", verbose.out.find('\n') + 1), std::string::npos);

    // 北京 in GBK reads as Chinese in Big5 too: the likeliest reading, named unsure.
    std::string beijing = dir.Write("beijing.txt", test::Gbk("北京 TODO"));
    EXPECT_EQ(RunCli({"detect", beijing}).out, "gbk\n");
    const std::string unsure = RunCli({"detect", "--verbose", beijing}).out;
    EXPECT_TRUE(unsure.starts_with("gbk ")) << unsure;
    EXPECT_TRUE(unsure.ends_with("% (unsure; also big5)\n")) << unsure;
}

// A long list is read on several threads: still one line per file in order, and the first
// file that cannot be read, in the list's order, fails the command before anything is listed.
TEST_F(DetectCliTest, ALongListKeepsItsOrderAndItsFirstFailure) {
    const std::string gbk = test::Gbk("第一章 开端\r\n天色已晚，他独自走在回家的路上。");
    std::vector<std::string> args = {"detect"};
    std::string expected;
    // Every third file is UTF-8 (0, 3, 6 and so on, 67 of 200), so results put in the wrong places
    // change the listing.
    for (int i = 0; i < 200; ++i) {
        const bool utf8 = i % 3 == 0;
        args.push_back(
            dir.Write(std::to_string(i) + ".txt", utf8 ? "第一章 开端\n天色已晚。" : gbk));
        expected += utf8 ? "utf-8\n" : "gbk\n";
    }
    test::CliResult listed = RunCli(args);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, expected);

    // Neither file exists. The later position is filled first, so the insertion at 60 still counts
    // from the original list; it then moves late.txt from 150 to 151.
    args.insert(args.begin() + 150, dir / "late.txt");
    args.insert(args.begin() + 60, dir / "early.txt");
    test::CliResult failed = RunCli(args);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(failed.err.starts_with("Cannot open file \"" + dir / "early.txt" + "\""))
        << failed.err;
}

TEST_F(DetectCliTest, Statuses) {
    std::string good = dir.Write("good.txt", "ok");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // An empty errStart matches any message, so that row asks only that there is one.
        std::string errStart;
    } cases[] = {
        {"missing file fails before anything is listed",
         {"detect", good, dir / "missing.txt"},
         2,
         "Cannot open file \"" + dir / "missing.txt" + "\""},
        {"a folder cannot be read", {"detect", dir.Path()}, 2, ""},
        {"no file", {"detect", "--verbose"}, 64, "txtsplitter-cli detect: needs at least one FILE"},
        {"unknown option",
         {"detect", "--fast", good},
         64,
         "txtsplitter-cli detect: unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CliResult run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.compare(0, c.errStart.size(), c.errStart), 0) << run.err;
    }
    // --verbose may stand after the files too.
    test::CliResult verbose = RunCli({"detect", good, "--verbose"});
    EXPECT_EQ(verbose.status, 0);
    // Two ASCII letters are enough for full certainty, and no note follows the percentage.
    EXPECT_EQ(verbose.out, "ascii 100.0%\n");
}

}  // namespace
}  // namespace txt
