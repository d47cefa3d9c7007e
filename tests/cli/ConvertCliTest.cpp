/*
 * Runs the convert and encoding commands on small files in a temporary folder and checks the exit
 * status, the output and the bytes left on disk. The files are read back or listed after a run, so
 * a refused conversion is judged by what it left untouched as well as by its message. Without
 * options that say otherwise, a converted text is expected in GBK with CRLF line ends.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::Gbk;
using test::ReadFile;

using test::RunCli;
using Outcome = test::CliResult;

class ConvertCliTest : public test::TempDirTest {};

TEST_F(ConvertCliTest, ConvertWritesTheTextInCodePage936) {
    std::string source = dir.Write("utf8.txt", "\xEF\xBB\xBF第一章\n正文");
    std::string target = dir / "gbk.txt";
    // The spaces around the source path are not part of the file's name, so convert has to drop
    // them to find it.
    Outcome done = RunCli({"convert", "  " + source + " ", target});
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.out, "转换成功!\n");
    EXPECT_EQ(done.err, "");
    // The mark is gone, the lone LF has become CRLF, and the last line has gained the CRLF it
    // lacked.
    EXPECT_EQ(ReadFile(target), Gbk("第一章\r\n正文\r\n"));

    Outcome quiet = RunCli({"convert", "--quiet", source, source});  // onto itself
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(ReadFile(source), Gbk("第一章\r\n正文\r\n"));
}

TEST_F(ConvertCliTest, ConvertStatuses) {
    std::string good = dir.Write("good.txt", "\xEF\xBB\xBFok");
    // E4 B8 are the first two bytes of a three-byte UTF-8 character, so the text breaks off in the
    // middle of one.
    std::string broken = dir.Write("broken.txt",
                                   "\xEF\xBB\xBF"
                                   "cut \xE4\xB8");
    std::string busy = dir.Write("busy.txt", "\xFF\xFE");
    // writer has to stay open until the loop is over: it is what keeps convert from reading
    // busy.txt.
    platform::File writer =
        platform::File::Open(FsPath(busy), platform::Access::Write, platform::Share::None);
    ASSERT_TRUE(writer);
    std::string unwritable = dir / "no-folder/out.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"missing source",
         {"convert", dir / "missing.txt", dir / "out.txt"},
         1,
         "要转换的文件不存在，请重新选择!\n"},
        {"folder as source",
         {"convert", dir.Path(), dir / "out.txt"},
         1,
         "要转换的文件不存在，请重新选择!\n"},
        {"undecodable",
         {"convert", broken, dir / "out.txt"},
         2,
         "无法读取或解码此文件，未写入任何内容!\n"},
        {"held open for writing",
         {"convert", busy, dir / "out.txt"},
         2,
         "无法读取或解码此文件，未写入任何内容!\n"},
        {"target not creatable",
         {"convert", good, unwritable},
         2,
         "Cannot create file \"" + unwritable + "\". No such file or directory.\n"},
        {"one operand", {"convert", good}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, "");
        if (c.status != 64) {
            EXPECT_EQ(outcome.err, c.err);
        }
    }
    EXPECT_EQ(test::ListFolder(dir.Path()),
              (std::vector<std::string>{"broken.txt", "busy.txt", "good.txt"}));
}

TEST_F(ConvertCliTest, EncodingListsTheKindOfEachFile) {
    std::string ansi = dir.Write("ansi.txt", Gbk("正文"));
    std::string utf8 = dir.Write("utf8.txt", "\xEF\xBB\xBFx");
    std::string le = dir.Write("le.txt", "\xFF\xFEx\0");
    std::string be = dir.Write("be.txt", "\xFE\xFF");
    // --quiet is accepted after the files and does not silence the list, which is the result
    // itself.
    Outcome listed = RunCli({"encoding", ansi, utf8, le, be, "--quiet"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "ansi\nutf-8\nutf-16le\nutf-16be\n");

    std::string missing = dir / "missing.txt";
    Outcome failed = RunCli({"encoding", ansi, missing});
    EXPECT_EQ(failed.status, 2);
    // ansi.txt could be read, yet its line is not printed: one failing file holds back the whole
    // list.
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Cannot open file \"" + missing + "\". No such file or directory.\n");

    EXPECT_EQ(RunCli({"encoding"}).status, 64);
}

// A NUL in the source fails the job naming its byte, onto itself too (nothing cut);
// --eol keep leaves the line ends as they stand.
TEST_F(ConvertCliTest, ANulIsRefusedAndKeptLineEndsStayAsTheyAre) {
    // The length is given because the literal starts with a NUL and would otherwise make an empty
    // string. Three two-byte characters and CRLF fill 8 bytes, so the NUL is byte 9, counted from
    // 1.
    const std::string bytes = Gbk("第一章\r\n") + std::string("\0tail", 5);
    const std::string source = dir.Write("nul.txt", bytes);
    for (const std::string& target : {dir / "out.txt", source}) {
        Outcome refused = RunCli({"convert", source, target});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err,
                  "文件 \"" + source + "\" 第 9 字节是空字符（NUL），不是文本，未写入任何内容.\n");
        EXPECT_EQ(ReadFile(source), bytes);
    }
    EXPECT_FALSE(platform::FileExists(FsPath(dir / "out.txt")));

    const std::string mixed = dir.Write("mixed.txt", "\xEF\xBB\xBF一\r\n二\r三\n四");
    Outcome kept = RunCli({"convert", "--eol", "keep", "--quiet", mixed, dir / "kept.txt"});
    EXPECT_EQ(kept.status, 0);
    // With keep, no CRLF is added after the last line either; the encoding still changes and the
    // mark still goes.
    EXPECT_EQ(ReadFile(dir / "kept.txt"), Gbk("一\r\n二\r三\n四"));
}

}  // namespace
}  // namespace txt
