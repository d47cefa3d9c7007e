/*
 * Runs the replace and add commands on files in a temporary folder and compares exit status,
 * output streams and the bytes left on disk. Arguments are checked first: a text or file list that
 * is turned down gives status 1, a misused option 64, and no file is touched. Then the files are
 * walked in the order given; missing paths and those that are no regular files are named and
 * passed over without spoiling status 0, while a file that cannot be rewritten gives 2. The last
 * tests change the surroundings instead, by a low limit of open files and a missing TMPDIR.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::Gbk;
using test::ReadFile;
using test::RunCli;

// Gives the suite its name and takes `dir` from the base. GoogleTest builds a new fixture for each
// test, so the a.txt of one test does not meet that of another.
class BatchCliTest : public test::TempDirTest {};

TEST_F(BatchCliTest, ReplaceChecksInTheDialogsOrderAndWritesNothingWhenRefused) {
    std::string file = dir.Write("a.txt", "abc");
    // A source of blanks counts as empty because it is trimmed first. 😀 has no GBK form, so it is
    // refused as source and as target, each with its own message.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no file", {"replace", "--find", "a"}, 1, "请先添加文件！\n"},
        {"source of spaces",
         {"replace", "--find", "  \t", file},
         1,
         "原字符不能为空，请重新输入！\n"},
        {"source outside the code page",
         {"replace", "--find", "😀", file},
         1,
         "原字符含有GBK编码不能表示的字符，请重新输入！\n"},
        {"target outside the code page",
         {"replace", "--find", "a", "--with", "😀", file},
         1,
         "替换为的字符含有GBK编码不能表示的字符，请重新输入！\n"},
        {"no --find", {"replace", file}, 64, ""},
        {"unknown option", {"replace", "--find", "a", "--head", "x", file}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        if (c.status == 1) {
            EXPECT_EQ(result.err, c.err);
        } else {
            EXPECT_NE(result.err.find("Usage: txtsplitter-cli replace"), std::string::npos);
        }
        EXPECT_EQ(ReadFile(file), "abc");
    }
}

TEST_F(BatchCliTest, ReplaceTrimsBothTextsAndWalksTheFilesInOrder) {
    std::string first = dir.Write("1.txt", Gbk("第一章 ABC\nabc"));
    std::string second = dir.Write("2.txt", "Abc");
    CliResult result = RunCli(
        {"replace", "--find", " abc ", "--with", " 正文 ", first, dir / "gone.txt", second, first});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "替换字符成功！\n");
    // The missing file is passed over, as the dialog passes over it, and named.
    EXPECT_EQ(result.err, "txtsplitter-cli: passed over \"" + (dir / "gone.txt") +
                              "\": No such file or directory\n");
    // ABC and abc both match, as case is ignored. The bare line feed becomes \r\n and the last
    // line gains one. `first` is listed twice; the second visit finds nothing left to replace.
    EXPECT_EQ(ReadFile(first), Gbk("第一章 正文\r\n正文\r\n"));
    EXPECT_EQ(ReadFile(second), Gbk("正文\r\n"));

    CliResult quiet = RunCli({"replace", "--quiet", "--find", "x", second});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
}

TEST_F(BatchCliTest, AFailureEndsTheWalkWithStatusTwo) {
    std::string first = dir.Write("1.txt", "a");
    std::string readOnly = dir.Write("2.txt", "a");
    std::string third = dir.Write("3.txt", "a");
    // The read-only file sits in the middle: the one before it is done and stays done, the one
    // after it keeps its text. An ordinary user has to run this, since mode bits do not hold root
    // back.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    CliResult replace = RunCli({"replace", "--find", "a", "--with", "b", first, readOnly, third});
    EXPECT_EQ(replace.status, 2);
    EXPECT_EQ(replace.out, "");
    // The message says which files were done and where the walk stopped.
    EXPECT_EQ(replace.err, "Cannot create file \"" + readOnly +
                               "\". Permission denied\n已修改完成 1 个文件（最后一个为 \"" + first +
                               "\"），\"" + readOnly + "\" 及其后的文件未作修改.\n");
    EXPECT_EQ(ReadFile(first), "b\r\n");
    EXPECT_EQ(ReadFile(readOnly), "a");
    EXPECT_EQ(ReadFile(third), "a");

    // Files holding a NUL are passed over, the walk goes on, and each is named at the end,
    // a relative path as it was given.
    std::string nul = dir.Write("nul.txt", std::string("a\0b", 3));
    // The length has to be given: a string made from the literal alone would end at the NUL and be
    // empty.
    std::string nul2 = dir.Write("nul2.txt", std::string("\0", 1));
    std::string relative = std::filesystem::relative(nul2).string();
    ASSERT_FALSE(relative.starts_with("/"));
    // `third` stands between the two refused files, so its new content below shows that the walk
    // did not end at the first.
    CliResult add = RunCli({"add", "--head", "T", nul, third, relative});
    EXPECT_EQ(add.status, 2);
    EXPECT_EQ(add.err, "文件 \"" + nul + "\" 含有空字符(NUL)，为避免丢失内容未作修改\n" +
                           "文件 \"" + relative + "\" 含有空字符(NUL)，为避免丢失内容未作修改.\n");
    EXPECT_EQ(ReadFile(nul), std::string("a\0b", 3));
    EXPECT_EQ(ReadFile(nul2), std::string("\0", 1));
    EXPECT_EQ(ReadFile(third), "T\r\na\r\n");
}

TEST_F(BatchCliTest, AddSplitsItsTextsAtLineFeeds) {
    // Each line of the head gets a \r\n after it; the tail's lines have one between them and none
    // after the last, so T, abc and E make 1 + 2 + 3 + 2 + 1 = 9 bytes. A final line feed ends its
    // line and opens no new one: "E\n\n" is E and an empty line, which comes out as E\r\n.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {"the nine bytes", {"--head", "T", "--tail", "E"}, "T\r\nabc\r\nE"},
        {"no options still normalise", {}, "abc\r\n"},
        {"a last line feed adds no line", {"--head", "T\n", "--tail", "E\n"}, "T\r\nabc\r\nE"},
        {"two line feeds add an empty line",
         {"--head", "T\n\n", "--tail", "E\n\n"},
         "T\r\n\r\nabc\r\nE\r\n"},
        {"one line feed is one empty line", {"--head", "\n", "--tail", "\n"}, "\r\nabc\r\n"},
        {"a tail that starts with a line feed", {"--tail", "\nE"}, "abc\r\n\r\nE"},
        {"code-page text", {"--head", "开头"}, Gbk("开头\r\n") + "abc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, as the run before has changed it.
        std::string file = dir.Write("a.txt", "abc");
        std::vector<std::string> args = {"add"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(file);
        CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "添加字符成功！\n");
        EXPECT_EQ(ReadFile(file), c.expected);
    }
}

TEST_F(BatchCliTest, AddRefusals) {
    std::string file = dir.Write("a.txt", "abc");
    EXPECT_EQ(RunCli({"add", "--head", "T"}).err, "请先添加文件！\n");
    CliResult head = RunCli({"add", "--head", "😀", file});
    EXPECT_EQ(head.status, 1);
    EXPECT_EQ(head.err, "文件开头字符含有GBK编码不能表示的字符，请重新输入！\n");
    CliResult tail = RunCli({"add", "--tail", "😀", file});
    EXPECT_EQ(tail.status, 1);
    EXPECT_EQ(tail.err, "文件结尾字符含有GBK编码不能表示的字符，请重新输入！\n");
    EXPECT_EQ(ReadFile(file), "abc");
}

}  // namespace
}  // namespace txt

namespace txt {
namespace {

// Every path a batch passes over is named on standard error with why; the run goes on and
// ends as it would have (the dialog passes over them silently, as before).
TEST_F(BatchCliTest, EveryPathPassedOverIsNamedWithWhy) {
    const std::string file = dir.Write("1.txt", "abc");
    const std::string folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const std::string fifo = dir / "fifo.txt";
    // Opening a FIFO to read waits for a writer, and none comes here: the program must learn the
    // type before it opens the path, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Longer than the 255 bytes common file systems allow for a name, so the lookup itself fails.
    const std::string tooLong = dir / std::string(300, 'n');
    struct Case {
        std::string path;
        std::string why;
    } cases[] = {
        {dir / "missing.txt", std::strerror(ENOENT)},
        {folder, "a folder"},
        {fifo, "a FIFO"},
        {"/dev/null", "a device"},
        {tooLong, std::strerror(ENAMETOOLONG)},
    };
    // replace runs before add on the same file. Without --with the b is deleted, so abc becomes ac
    // and a line end; add then puts T after it, which gives the content checked last.
    for (const char* tool : {"replace", "add"}) {
        std::vector<std::string> args = std::string(tool) == "replace"
                                            ? std::vector<std::string>{"replace", "--find", "b"}
                                            : std::vector<std::string>{"add", "--tail", "T"};
        args.push_back(file);
        std::string expected;
        for (const Case& c : cases) {
            args.push_back(c.path);
            expected += "txtsplitter-cli: passed over \"" + c.path + "\": " + c.why + "\n";
        }
        SCOPED_TRACE(tool);
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, expected);
        EXPECT_NE(result.out, "");
    }
    EXPECT_EQ(ReadFile(file), "ac\r\nT");
}

// The group of rewrites flushed together shrinks to the descriptors the process may open.
TEST_F(BatchCliTest, ABatchFitsALowLimitOfOpenFiles) {
    std::vector<std::string> files;
    // The limit is set in a shell so that it binds the program and not the test process. sh -c
    // takes the first argument after the command as $0, here the program's path, and && keeps it
    // from running without the limit. Forty files cannot all be open under sixteen descriptors.
    std::string command = "ulimit -n 16 && exec \"$0\" replace --find a --with b";
    for (int i = 0; i < 40; ++i) {
        files.push_back(dir.Write(std::to_string(i) + ".txt", "a\r\n"));
        command += " '" + files.back() + "'";
    }
    test::TempDir capture;
    const test::ProgramOutcome run =
        test::RunProgram(capture, "/bin/sh", {"-c", command, TXT_CLI_PATH});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& path : files) {
        EXPECT_EQ(ReadFile(path), "b\r\n") << path;
    }
}

}  // namespace
}  // namespace txt

namespace txt {
namespace {

// A temporary folder that refuses the new content of a rewrite in place is named, not the
// file.
TEST_F(BatchCliTest, AnUnusableTemporaryFolderIsNamed) {
    const std::string file = dir.Write("1.txt", "abc");
    // With a second hard link, putting a new file in the old one's place would cut the two names
    // apart, so this file has to be rewritten in place.
    ASSERT_EQ(link(file.c_str(), (dir / "second-name.txt").c_str()), 0);
    const std::string missing = dir / "no-such-folder";
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before != nullptr ? before : "";
    setenv("TMPDIR", missing.c_str(), 1);
    const CliResult result = RunCli({"replace", "--find", "b", file});
    // Restored ahead of the expectations, and unset if it was unset, so later tests find the
    // environment as it was.
    if (before != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT) + ".\n");
    EXPECT_EQ(ReadFile(file), "abc");
}

}  // namespace
}  // namespace txt
