// No write on a guess, on the command line: replace, add and convert leave a file whose
// encoding detection is not sure of as it is, name it with its candidate readings, go on with
// the other files of a batch and end with status 1; --encoding decides.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/convert/UnsureReading.h"
#include "platform/text/TextCodec.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::CliResult;
using test::Gbk;
using test::ReadFile;
using test::RunCli;

class UnsureReadingCliTest : public test::TempDirTest {
protected:
    // "北京 TODO" in GBK: its pairs read as Chinese in Big5 too.
    const std::string bytes = Gbk("北京 TODO");
    const std::string unsure = dir.Write("b.txt", bytes);
    ScopedUnsureDetection guess{FsPath(unsure), {Encoding::Gbk, Encoding::Big5}};
};

TEST_F(UnsureReadingCliTest, AToolThatWritesLeavesTheFileAndNamesItsCandidates) {
    const std::string target = dir / "out.txt";
    const std::string named = "文件 \"" + unsure + "\" 的编码无法确定（GBK、Big5），";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"replace",
         {"replace", "--find", "TODO", "--with", "DONE", unsure},
         named + "未作修改；请用 --encoding 指定\n"},
        {"add", {"add", "--head", "顶", unsure}, named + "未作修改；请用 --encoding 指定\n"},
        {"convert", {"convert", unsure, target}, named + "未写入任何内容；请用 --encoding 指定\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFile(unsure), bytes);
        EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"b.txt"});
    }
}

TEST_F(UnsureReadingCliTest, TheChosenEncodingDecides) {
    CliResult replaced =
        RunCli({"replace", "--encoding", "gbk", "--find", "todo", "--with", "好", unsure});
    EXPECT_EQ(replaced.status, 0);
    EXPECT_EQ(replaced.err, "");
    EXPECT_EQ(ReadFile(unsure), Gbk("北京 好\r\n"));

    const std::string big5 = dir.Write("big5.txt", bytes);
    ScopedUnsureDetection big5Guess{FsPath(big5), {Encoding::Big5, Encoding::Gbk}};
    CliResult added = RunCli({"add", "--encoding", "big5", "--tail", "x", big5});
    EXPECT_EQ(added.status, 0);
    EXPECT_EQ(ReadFile(big5), bytes + "\r\nx");

    // Read as Big5, the same bytes are other characters than in GBK.
    const std::string target = dir / "utf8.txt";
    CliResult converted =
        RunCli({"convert", "--encoding", "big5", "--to", "utf-8", "--eol", "lf", big5, target});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.out, "转换成功!\n");
    const std::string utf8 = ReadFile(target);
    EXPECT_EQ(utf8, platform::TextCodec::Of(Encoding::Big5).ToUtf8(bytes) + "\nx\n");
    EXPECT_NE(utf8.substr(0, utf8.find(' ')), "北京");
}

TEST_F(UnsureReadingCliTest, ABatchGoesOnWithTheOtherFiles) {
    const std::string first = dir.Write("a.txt", "TODO");
    const std::string last = dir.Write("c.txt", Gbk("第一章 todo"));
    const std::string message =
        "文件 \"" + unsure + "\" 的编码无法确定（GBK、Big5），未作修改；请用 --encoding 指定\n";

    CliResult replaced =
        RunCli({"replace", "--find", "todo", "--with", "done", first, unsure, last, unsure});
    EXPECT_EQ(replaced.status, 1);
    EXPECT_EQ(replaced.out, "");
    EXPECT_EQ(replaced.err, message);  // named once, however often listed
    EXPECT_EQ(ReadFile(first), "done\r\n");
    EXPECT_EQ(ReadFile(unsure), bytes);
    EXPECT_EQ(ReadFile(last), Gbk("第一章 done\r\n"));

    // With a text that another file's encoding cannot hold, both are named, and the rest
    // is still rewritten.
    const std::string ascii = dir.Write("d.txt", "plain");
    ScopedUnsureDetection big5Guess{FsPath(ascii), {Encoding::Big5, Encoding::Gbk}};
    CliResult added = RunCli({"add", "--head", "丂", first, ascii, last});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "文件 \"" + ascii +
                             "\" 的编码无法确定（Big5、GBK），未作修改；请用 --encoding 指定\n");
    EXPECT_EQ(ReadFile(first), Gbk("丂\r\ndone\r\n"));
    EXPECT_EQ(ReadFile(ascii), "plain");
    EXPECT_EQ(ReadFile(last), Gbk("丂\r\n第一章 done\r\n"));
}

}  // namespace
}  // namespace txt
