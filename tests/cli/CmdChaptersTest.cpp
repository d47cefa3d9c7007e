// txtsplitter-cli chapters and chapter-split, run as the built program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the child gets
// the same environment as the test.
extern char** environ;

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ProgramOutcome;
using test::ReadFile;
using test::RunCli;

// Runs the built program with its standard output on a terminal (a raw pseudo-terminal, so
// that what it wrote comes back unchanged); standard error is dropped.
ProgramOutcome RunCliOnTerminal(const std::vector<std::string>& args) {
    ProgramOutcome outcome;
    int master = -1;
    int slave = -1;
    // Raw mode turns off output processing; otherwise the terminal would send each "\n" back as
    // "\r\n" and the comparisons would fail.
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the slave end becomes standard output, which is what makes the program see a
    // terminal there. The master end is closed in the child, as it belongs to the reader on this
    // side.
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<std::string> argv = {TXT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // posix_spawn wants a null-terminated array of writable pointers. They point into the strings
    // of argv, so argv must not change or go away before the call.
    std::vector<char*> pointers;
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, TXT_CLI_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own slave end: while any copy is open, the read below would
    // wait for more output instead of ending.
    close(slave);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got;
        // Once the child's slave end is closed too, Linux makes read fail with EIO, and that ends
        // the loop. An interrupted read adds nothing and is tried again. Reading comes before
        // waitpid because a child that filled the terminal's buffer would block, and both sides
        // would then wait for each other.
        while ((got = read(master, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            outcome.out.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        // A child that was ended by a signal has no exit code and is reported as -1.
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    } else {
        ADD_FAILURE() << "cannot start " << TXT_CLI_PATH;
    }
    close(master);
    return outcome;
}

class CliChaptersTest : public test::TempDirTest {
protected:
    // The mkdir check is non-fatal, as a fatal one cannot be used in a function that returns a
    // value.
    std::string MakeFolder(const std::string& name) {
        std::string path = dir / name;
        EXPECT_EQ(mkdir(path.c_str(), 0777), 0);
        return path;
    }

    const std::string text = Gbk("序\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n完");
};

// The added third heading ends in a space and a tab, and both must come through in the list. The
// list is the command's result and not a notice, so --quiet leaves it alone.
TEST_F(CliChaptersTest, ListsTheHeadingsInUtf8) {
    std::string novel = dir.Write("novel.txt", text + Gbk("\r\n第3章 谁? \t"));
    for (const char* quiet : {"", "--quiet"}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args = {"chapters", novel};
        if (*quiet) {
            // The empty string stands for a run without the option; otherwise it goes in right
            // after the command name.
            args.insert(args.begin() + 1, quiet);
        }
        ProgramOutcome run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "1\t第一章 开端\n2\t第二章 风云\n3\t第3章 谁? \t\n");
        EXPECT_EQ(run.err, "");
    }
}

// Each heading is listed twice, once to a terminal and once to a pipe. The terminal gets control
// characters as \x and two hex digits, so ESC appears as \x1B and a tab as \x09, while the pipe
// gets the bytes unchanged. Text that already reads \x1B is not escaped again.
TEST_F(CliChaptersTest, EscapesControlCharactersOnATerminalOnly) {
    // The literal with the backspace is cut in two because a hex escape takes every hex digit that
    // follows: "\x08c" would be read as a single escape.
    struct Case {
        const char* name;
        std::string heading;  // UTF-8, after 第N章 and a space
        std::string onTerminal;
    } cases[] = {
        {"escape sequence", "\x1B]0;title\x07red", "\\x1B]0;title\\x07red"},
        {"colour", "\x1B[31m红\x1B[0m", "\\x1B[31m红\\x1B[0m"},
        {"tab, backspace and delete",
         "a\tb\x08"
         "c\x7F",
         "a\\x09b\\x08c\\x7F"},
        {"nothing to escape", "风云 \\x1B", "风云 \\x1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string heading = "第1章 " + c.heading;
        std::string novel = dir.Write("novel.txt", Gbk(heading + "\r\n正文"));
        ProgramOutcome terminal = RunCliOnTerminal({"chapters", novel});
        EXPECT_EQ(terminal.status, 0);
        EXPECT_EQ(terminal.out, "1\t第1章 " + c.onTerminal + "\n");
        ProgramOutcome piped = RunCli({"chapters", novel});
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, "1\t" + heading + "\n");
    }
}

// Without a space after 第一章 the line is no heading, so the plain file cannot be split by chapters
// (status 1). A novel that cannot be opened is a failure (2), and a wrong number of operands or an
// unknown option is wrong usage (64).
TEST_F(CliChaptersTest, RefusesOrFailsWithTheDialogsTexts) {
    std::string plain = dir.Write("plain.txt", Gbk("第一章开端\r\n"));
    std::string missing = dir / "missing.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no heading", {"chapters", plain}, 1, "此小说文件不能按章节分割!\n"},
        {"missing novel",
         {"chapters", missing},
         2,
         "Cannot open file \"" + missing + "\". No such file or directory.\n"},
        {"no operand", {"chapters"}, 64, ""},
        {"two operands", {"chapters", plain, plain}, 64, ""},
        {"unknown option", {"chapters", "--size", "1", plain}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status == 64) {
            EXPECT_NE(run.err.find("Usage: txtsplitter-cli chapters NOVEL"), std::string::npos)
                << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// A chapter runs from its heading to the next one or to the end of the novel. The last file
// therefore ends in 完 with no line break added.
TEST_F(CliChaptersTest, SplitsIntoTheFolderAndSaysSo) {
    std::string novel = dir.Write("novel.txt", text);
    std::string out = MakeFolder("out");
    ProgramOutcome run = RunCli({"chapter-split", novel, out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "恭喜，小说文件分割完成！\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ListFolder(out),
              (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt"}));
    EXPECT_EQ(ReadFile(out + "/2第二章 风云.txt"), Gbk("第二章 风云\r\n完"));

    std::string again = MakeFolder("again");
    run = RunCli({"chapter-split", "--quiet", novel, again});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ListFolder(again).size(), 3u);
}

// The first two cases also name a folder that does not exist, yet the message is about the novel:
// the program looks at the novel and its headings before the folder. An existing plain file given
// as the folder counts as no folder.
TEST_F(CliChaptersTest, SplitChecksInTheDialogsOrder) {
    std::string novel = dir.Write("novel.txt", text);
    std::string plain = dir.Write("plain.txt", Gbk("序\r\n"));
    std::string out = MakeFolder("out");
    std::string noFolder = dir / "no-such-folder";
    std::string missing = dir / "missing.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"no novel chosen", {"chapter-split", "", noFolder}, 1, "请先选择要分割的小说文件！\n"},
        {"no heading", {"chapter-split", plain, noFolder}, 1, "此小说文件不能按章节分割!\n"},
        {"no folder", {"chapter-split", novel, noFolder}, 1, "输出的文件夹不存在!\n"},
        {"empty folder", {"chapter-split", novel, ""}, 1, "输出的文件夹不存在!\n"},
        {"a file for a folder", {"chapter-split", novel, plain}, 1, "输出的文件夹不存在!\n"},
        {"missing novel",
         {"chapter-split", missing, out},
         2,
         "Cannot open file \"" + missing + "\". No such file or directory.\n"},
        {"one operand", {"chapter-split", novel}, 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOutcome run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.status != 64) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // Only the case with the missing novel names this folder, and it must fail before anything is
    // created there.
    EXPECT_TRUE(ListFolder(out).empty());
}

// The novel carries the very name its first chapter would get. The refusal has to come before any
// writing: the novel keeps its bytes, and even 0前言.txt, whose name does not clash, is absent.
TEST_F(CliChaptersTest, RefusesToWriteOverTheNovel) {
    std::string out = MakeFolder("out");
    std::string novel = out + "/1第一章 开端.txt";
    test::WriteFile(novel, text);
    ProgramOutcome run = RunCli({"chapter-split", novel, out});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "章节文件与小说文件同名，不能覆盖小说文件!\n");
    EXPECT_EQ(ReadFile(novel), text);
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{"1第一章 开端.txt"});
}

}  // namespace
}  // namespace txt
