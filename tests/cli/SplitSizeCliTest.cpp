/*
 * Runs the command line's help, version, split and size commands and checks exit status, both
 * output streams and the files left on disk. Tests pass arguments to RunCli, which runs them in
 * process; one test repeats its calls through the built program to show that both routes agree.
 * The fixture gives a test its own source files and an empty output folder, which the refusal
 * tests expect to find still empty at the end. Expected statuses are 0 for success, 1 for a split
 * refused before it writes, 2 for work that failed and 64 for wrong usage.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/common/Constants.h"
#include "platform/files/FileServices.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::ListFolder;
using test::ReadFile;
using test::RunCli;

class CliTest : public test::TempDirTest {
protected:
    // The folder must exist before a split, which refuses a missing one. The member out is already
    // set when this body runs, and dir comes from the base class, so it is ready before both.
    CliTest() { std::filesystem::create_directory(out); }

    // Makes a file of the given length without writing its content: truncate extends the empty
    // file with zero bytes. That keeps even a 5 GiB source quick to make, but it suits only tests
    // that look at lengths, since there is no text in it.
    std::string Sized(const std::string& name, std::int64_t bytes) {
        std::string path = dir.Write(name, "");
        EXPECT_EQ(truncate(path.c_str(), bytes), 0);
        return path;
    }

    std::string out = dir / "out";
};

TEST_F(CliTest, HelpAndVersion) {
    CliResult help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("txtsplitter-cli split (--size KB | --count N) SOURCE FOLDER"),
              std::string::npos);
    EXPECT_NE(help.out.find("txtsplitter-cli size FILE..."), std::string::npos);
    EXPECT_EQ(help.err, "");

    // The version line is built from the same constant the program uses, so a new version number
    // needs no change here.
    CliResult version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("txtsplitter-cli ") + ProgramVersion + "\n");
}

// The built program is the same commands: its status and both streams are those of the
// run in process, for a success, a listing, a refusal and wrong usage.
TEST_F(CliTest, TheProgramRunsTheCommands) {
    std::string source = Sized("novel.txt", 3000);
    const std::vector<std::vector<std::string>> calls = {
        {"--version"},
        {"split", "--count", "3", source, out},
        {"size", source},
        {"split", "--size", "x", source, out},
        {"split", "--open", source, out},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.front() + " " + call.back());
        // The folder is emptied before each of the two runs. Otherwise the parts of the program's
        // run would still lie there when the in-process run is listed, and the two listings would
        // agree even if the second run wrote nothing.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        CliResult program = test::RunCliProgram(call);
        const auto written = test::ListFolder(out);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        CliResult inProcess = RunCli(call);
        EXPECT_EQ(program.status, inProcess.status);
        EXPECT_EQ(program.out, inProcess.out);
        EXPECT_EQ(program.err, inProcess.err);
        EXPECT_EQ(written, test::ListFolder(out));
        // Equal listings alone would also hold if both runs wrote nothing, so the one call that
        // splits has its names checked outright.
        if (call.size() > 1 && call[1] == "--count") {
            EXPECT_EQ(written,
                      (std::vector<std::string>{"novel01.txt", "novel02.txt", "novel03.txt"}));
        }
    }
}

TEST_F(CliTest, WrongUsageIs64) {
    // At 10,000 bytes the source is large enough for a split at 2 KB, so a refusal comes from the
    // arguments and not from the file's size.
    std::string source = Sized("novel.txt", 10000);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"no command", {}},
        {"unknown command", {"cut", source, out}},
        {"neither size nor count", {"split", source, out}},
        {"both size and count", {"split", "--size", "2", "--count", "2", source, out}},
        {"size given twice", {"split", "--size", "2", "--size", "3", source, out}},
        {"no folder", {"split", "--size", "2", source}},
        {"three operands", {"split", "--size", "2", source, out, out}},
        {"unknown option", {"split", "--size", "2", "--open", source, out}},
        {"size without its value", {"split", source, out, "--size"}},
        {"size of nothing", {"size"}},
        {"size with an option", {"size", "--human", source}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    // Checked once after the loop: a part written by one of the cases above would still be here.
    EXPECT_TRUE(ListFolder(out).empty());
}

// Covers which check speaks first and where the limits lie. With source and folder both missing,
// the source is reported. A size of 10240 is already too large and a count of 500 too many, and a
// part size equal to the file's own 500 KB is refused as well. A number with a trailing space is
// invalid, whereas paths are trimmed: the padded ones get as far as the size check instead of
// being reported missing.
TEST_F(CliTest, SplitRefusesWithTheDialogsMessages) {
    std::string source = Sized("novel.txt", 500 * 1024);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"empty source", {"split", "--size", "2", "", out}, "请先选择需要分割的文件!"},
        {"missing source, missing folder",
         {"split", "--size", "2", dir / "none.txt", dir / "none"},
         "请先选择需要分割的文件!"},
        {"missing folder", {"split", "--size", "2", source, dir / "none"}, "输出的文件夹不存在!"},
        {"size abc", {"split", "--size", "abc", source, out}, "分割大小无效，请重新输入!"},
        {"size with a trailing space",
         {"split", "--size", "12 ", source, out},
         "分割大小无效，请重新输入!"},
        {"size 10240",
         {"split", "--size=10240", source, out},
         "分割大小应大于1KB，且小于10240KB，请重新输入!"},
        {"count empty", {"split", "--count", "", source, out}, "分割份数无效，请全新输入!"},
        {"count 500",
         {"split", "--count", "500", source, out},
         "分割份数应大于1，且小于500，请重新输入!"},
        {"500 KB of 500 KB",
         {"split", "--size", "500", source, out},
         "分割大小大于文件大小,不能分割!"},
        {"padded paths are trimmed first",
         {"split", "--size", "500", " " + source, out + "\t"},
         "分割大小大于文件大小,不能分割!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string(c.message) + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(ListFolder(out).empty());
}

TEST_F(CliTest, ASourceHeldOpenElsewhereIsSaidSo) {
    std::string source = Sized("novel.txt", 100 * 1024);
    // The holder has to stay open through both runs, as its hold on the file is what makes the
    // split's own opening fail. This counts as a refusal, status 1, with a message of its own
    // instead of the one for a missing source.
    platform::File holder =
        platform::File::Open(FsPath(source), platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    for (const char* mode : {"--size", "--count"}) {
        CliResult result = RunCli({"split", mode, "2", source, out});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "无法打开需要分割的文件，可能正被其他程序使用或没有读取权限!\n");
    }
    EXPECT_TRUE(ListFolder(out).empty());
}

TEST_F(CliTest, SplitsBySizeAndByCount) {
    // The fixed seed gives the same text on each run, so the number of parts below is stable.
    std::mt19937 random(7);
    std::string text = test::RandomGbk(random, 5000);
    std::string source = dir.Write("novel.txt", text);

    CliResult bySize = RunCli({"split", "--size", "2", source, out});
    EXPECT_EQ(bySize.status, 0);
    EXPECT_EQ(bySize.out, "分割文件成功!\n");
    EXPECT_EQ(bySize.err, "");
    std::vector<std::string> names = ListFolder(out);
    ASSERT_EQ(names, (std::vector<std::string>{"novel01.txt", "novel02.txt", "novel03.txt"}));
    // Joined in order, the parts must give back the source byte for byte, so nothing is lost or
    // doubled at a cut.
    EXPECT_EQ(ReadFile(out + "/novel01.txt") + ReadFile(out + "/novel02.txt") +
                  ReadFile(out + "/novel03.txt"),
              text);

    // An odd length shows how the remainder falls: 1,001 bytes in two parts give 502 and 499, not
    // 501 and 500.
    std::string odd = dir.Write("odd.txt", std::string(1001, 'a'));
    CliResult byCount = RunCli({"split", "--quiet", "--count", "2", odd, out});
    EXPECT_EQ(byCount.status, 0);
    EXPECT_EQ(byCount.out, "") << "--quiet";
    EXPECT_EQ(ReadFile(out + "/odd01.txt").size(), 502u);
    EXPECT_EQ(ReadFile(out + "/odd02.txt").size(), 499u);

    // The option is also accepted after the operands. The two parts of the run before are still in
    // the folder and do not make this one fail.
    CliResult quietLast = RunCli({"split", "--count", "2", odd, out, "--quiet"});
    EXPECT_EQ(quietLast.status, 0);
    EXPECT_EQ(quietLast.out, "");
}

// At 2 KB the 5,000 bytes need three parts, of 2,048, 2,048 and 904 bytes. The second part's name
// is taken by a file held open, so the split fails after the first part is complete. That part
// stays, the held file keeps its content, and --quiet does not silence the error.
TEST_F(CliTest, AFailedSplitSaysSoAndKeepsTheEarlierParts) {
    std::string source = dir.Write("novel.txt", std::string(5000, 'a'));
    test::WriteFile(out + "/novel02.txt", "held");
    platform::File holder = platform::File::Open(FsPath(out + "/novel02.txt"),
                                                 platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    CliResult result = RunCli({"split", "--quiet", "--size", "2", source, out});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "分割文件失败!\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(out + "/novel01.txt"), std::string(2048, 'a'));
    EXPECT_EQ(ReadFile(out + "/novel02.txt"), "held");
}

// The names are given out of alphabetical order, so the output shows that the order of the
// arguments counts. 1,536 bytes are 1.5 KB and shown as 2 KB; one byte over 1 MB changes to
// megabytes with two decimals. 5 GiB does not fit in 32 bits and is still listed in megabytes: 5 ×
// 1,024 = 5,120.
TEST_F(CliTest, SizeListsEachFileInOrder) {
    CliResult result = RunCli({"size", Sized("b.txt", 1536), Sized("a.txt", 0),
                               Sized("c.txt", 1048577), Sized("d.txt", 5ll << 30)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "2 KB\n0 KB\n1.00 MB\n5120.00 MB\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, SizeFailsForAFileItCannotRead) {
    std::string readable = Sized("a.txt", 10);
    std::string held = Sized("held.txt", 10);
    platform::File holder =
        platform::File::Open(FsPath(held), platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    for (const std::string& bad : {dir / "missing.txt", held, dir.Path()}) {
        SCOPED_TRACE(bad);
        // The readable file comes first on purpose: its size could already have been printed when
        // the second fails, yet the output must be empty.
        CliResult result = RunCli({"size", readable, bad});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "") << "a failure lists nothing";
        EXPECT_NE(result.err.find("\"" + bad + "\""), std::string::npos) << result.err;
    }
}

TEST_F(CliTest, SplitPadsNumbersAndCutsAtLineEnds) {
    // 240 lines of 30 bytes: parts of 2 KB hold 68 whole lines (2,040 bytes) each.
    std::string text;
    for (int i = 0; i < 240; ++i) {
        std::string line = "line " + std::to_string(i);
        text += line + std::string(28 - line.size(), '.') + "\r\n";
    }
    std::string source = dir.Write("novel.txt", text);
    CliResult split = RunCli({"split", "--size", "2", "--at-line-end", source, out});
    EXPECT_EQ(split.status, 0) << split.err;
    std::vector<std::string> names = ListFolder(out);
    ASSERT_EQ(names, (std::vector<std::string>{"novel01.txt", "novel02.txt", "novel03.txt",
                                               "novel04.txt"}));
    std::string joined;
    for (const std::string& name : names) {
        const std::string part = ReadFile(out + "/" + name);
        // The count of parts proves little, since 7,200 bytes cut at exactly 2,048 would also make
        // four. The line ends and the 2,040 bytes of the first part show that the cut moved back:
        // a 69th line would reach 2,070.
        EXPECT_TRUE(part.ends_with("\r\n")) << name;
        joined += part;
    }
    EXPECT_EQ(ReadFile(out + "/novel01.txt").size(), 2040u);
    EXPECT_EQ(joined, text);

    // The four parts from above would otherwise be counted among the 101 expected next.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    // Exactly 101 full parts, so the last number has three digits and --pad must widen the first
    // to 001 instead of the usual 01.
    std::string many = dir.Write("many.txt", std::string(101 * 2048, 'a'));
    CliResult padded = RunCli({"split", "--size", "2", "--pad", many, out});
    EXPECT_EQ(padded.status, 0) << padded.err;
    names = ListFolder(out);
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names.front(), "many001.txt");
    EXPECT_EQ(names.back(), "many101.txt");
}

}  // namespace
}  // namespace txt
