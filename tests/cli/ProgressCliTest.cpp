/*
 * Checks the progress display on standard error in the three settings that matter: captured
 * output, a terminal, and a run that is interrupted. Plain runs go through RunCli, which returns
 * when the program has ended. The others use Start, which returns at once, so that the test can
 * supply a terminal or a pipe and send a signal meanwhile; ExitStatus then waits for the end and
 * ReadAll collects what was written. After Start the test must close its own copy of the writing
 * end, or ReadAll would not see the end of the output and would wait out its time limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace txt {
namespace {

using test::CliResult;
using test::Gbk;
using test::ReadFile;
using test::RunCli;

// A final line break adds no empty line: "a\nb\n" gives a and b, as "a\nb" does. An empty line in
// the middle is kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The program started with its standard error on `errFd` and its output discarded; gives
// its process id.
pid_t Start(const std::vector<std::string>& args, int errFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::vector<std::string> argv = {TXT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must stay unchanged until posix_spawn
    // has returned. The list has to end with a null pointer.
    std::vector<char*> pointers;
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, TXT_CLI_PATH, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    return spawned == 0 ? pid : -1;
}

// A program killed by a signal gives -1, so the 130 expected after an interrupt means that it
// caught the signal and exited by itself.
int StatusOf(int wstatus) {
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

int ExitStatus(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return StatusOf(wstatus);
}

// Everything readable from `fd` until its other end is closed (or nothing comes for 20 s).
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        // The 20 seconds apply to each wait, not to the whole reading: a program that keeps
        // writing is read for as long as it runs.
        if (poll(&waiting, 1, 20000) <= 0) {
            break;
        }
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A pipe whose writers have all closed gives 0 here, while a terminal's master side gives
        // an error on Linux once the other side is closed. Both are the normal end.
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

class ProgressCliTest : public test::TempDirTest {
protected:
    // The base class and the out member are set up before this body runs, so the path is ready to
    // use.
    ProgressCliTest() { std::filesystem::create_directory(out); }
    std::string out = dir / "out";
};

TEST_F(ProgressCliTest, ProgressLinesWhenAskedForInAFileOrPipe) {
    const std::string source = dir.Write("a.txt", std::string(5000, 'x'));
    const std::string novel =
        dir.Write("novel.txt", Gbk("第一章 开端\r\n甲\r\n第二章 发展\r\n乙\r\n"));
    const std::string b = dir.Write("b.txt", "b\r\n");
    const std::string c = dir.Write("c.txt", "c\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string first;  // the first and the last line; "" for no line at all
        std::string last;
        bool quiet;
    };
    // Sizes follow from the contents: 5000 bytes show as 4.9 KB and make parts of 2048, 2048 and
    // 904 bytes; each chapter is 17 bytes in GBK, 34 together. With no text before the first
    // heading, chapter files count from 0, so the second is 1第二章. The rows share files and their
    // order matters: merge and convert count the 3 bytes of b.txt before replace and add rewrite
    // it.
    const std::vector<Case> cases = {
        {"split",
         {"split", "--progress", "--size", "2", source, out},
         "  0% 0 B / 4.9 KB，0 个文件",
         "100% 4.9 KB / 4.9 KB，3 个文件  a03.txt",
         false},
        {"--progress after the operands, with --quiet",
         {"split", "--size", "2", "--quiet", source, out, "--progress"},
         "  0% 0 B / 4.9 KB，0 个文件",
         "100% 4.9 KB / 4.9 KB，3 个文件  a03.txt",
         true},
        {"chapter split",
         {"chapter-split", novel, out, "--progress"},
         "  0% 0 B / 34 B，0/2 个文件",
         "100% 34 B / 34 B，2/2 个文件  1第二章 发展.txt",
         false},
        {"merge",
         {"merge", "--progress", "--output", dir / "m.txt", b, c},
         "  0% 0 B / 6 B，0/2 个文件",
         "100% 6 B / 6 B，2/2 个文件  c.txt",
         false},
        {"conversion",
         {"convert", "--progress", b, dir / "t.txt"},
         "  0% 0 B / 3 B  b.txt",
         "100% 3 B / 3 B  b.txt",
         false},
        {"replace",
         {"replace", "--progress", "--find", "b", b, c},
         "  0% 0/2 个文件",
         "100% 2/2 个文件  c.txt",
         false},
        {"add",
         {"add", "--progress", "--head", "h", b},
         "  0% 0/1 个文件",
         "100% 1/1 个文件  b.txt",
         false},
        {"not by default", {"split", "--size", "2", source, out}, "", "", false},
        {"the last of the two wins",
         {"split", "--progress", "--size", "2", source, out, "--no-progress"},
         "",
         "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliResult run = RunCli(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.empty(), c.quiet);
        if (c.first.empty()) {
            EXPECT_EQ(run.err, "");
            continue;
        }
        // Only the first and last lines are fixed; how many come between is left open. Lines drops
        // the final line break, so that is checked on the raw text.
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_GE(lines.size(), 2u) << run.err;
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
        EXPECT_EQ(run.err.back(), '\n');
    }
}

TEST_F(ProgressCliTest, OnATerminalTheLineIsDrawnInPlaceAndErasedUnlessQuiet) {
    const std::string b = dir.Write("b.txt", "b\r\n");
    const std::string c = dir.Write("c.txt", "c\r\n");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {"by default", {}, true},
        {"--quiet", {"--quiet"}, false},
        {"--quiet and --progress", {"--quiet", "--progress"}, true},
        {"--no-progress", {"--no-progress"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int master = -1;
        int slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        std::vector<std::string> args = {"merge", "--output", dir / "m.txt", b, c};
        args.insert(args.end(), k.options.begin(), k.options.end());
        pid_t pid = Start(args, slave);
        // The program now holds the only open copies of this side, so its exit ends the output
        // that ReadAll sees.
        close(slave);
        const int status = ExitStatus(pid);
        const std::string drawn = ReadAll(master);
        close(master);
        EXPECT_EQ(status, 0);
        if (k.drawn) {
            // \r goes back to the start of the line and \x1b[K clears from there to its end, so
            // each drawing replaces the last and the closing pair leaves the line blank.
            EXPECT_TRUE(drawn.starts_with("\r  0% 0 B / 6 B，0/2 个文件\x1b[K")) << drawn;
            EXPECT_TRUE(drawn.ends_with("\r\x1b[K")) << drawn;  // erased before the message
            EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
        } else {
            EXPECT_EQ(drawn, "");
        }
        EXPECT_EQ(ReadFile(dir / "m.txt"), "b\r\nc\r\n");
    }
}

TEST_F(ProgressCliTest, AnInterruptStopsAtTheNextSafePoint) {
    // The merge is still copying its second file, a gigabyte (with no blocks on the disk),
    // when the interrupt comes: the stop falls at the next safe point of that copy (or, if
    // the interrupt is quicker, before the first or the second file).
    const std::string a = dir.Write("a.txt", "a");
    const std::string big = dir / "b.txt";
    // Lengthening an empty file to 1 << 30 bytes makes it read as zeros. With the two one-byte
    // files the total still shows as 1.00 GB.
    ASSERT_EQ(truncate(dir.Write("b.txt", "").c_str(), 1 << 30), 0);
    const std::string c = dir.Write("c.txt", "c");
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case& k : {Case{"new target", false}, Case{"old target", true}}) {
        SCOPED_TRACE(k.name);
        const std::string target = dir / "merged.txt";
        std::filesystem::remove(target);
        if (k.targetExists) {
            dir.Write("merged.txt", "old");
        }
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        pid_t pid = Start({"merge", "--progress", "--output", target, a, big, c}, err[1]);
        close(err[1]);
        // The first line comes once the merge has begun, its interrupt caught.
        std::string seen;
        char byte = 0;
        // Reading one byte at a time takes nothing beyond the first line, so all later output is
        // left for ReadAll. If the program ends early, read returns 0 and the comparison below
        // fails instead of the test hanging.
        while (seen.find('\n') == std::string::npos && read(err[0], &byte, 1) == 1) {
            seen += byte;
        }
        EXPECT_EQ(seen, "  0% 0 B / 1.00 GB，0/3 个文件\n");
        ASSERT_EQ(kill(pid, SIGINT), 0);
        const int status = ExitStatus(pid);
        const std::string rest = ReadAll(err[0]);
        close(err[0]);
        EXPECT_EQ(status, 130);
        EXPECT_TRUE(rest.ends_with("已取消：文件未合并，目标文件未改动。\n")) << rest;
        if (k.targetExists) {
            EXPECT_EQ(ReadFile(target), "old");
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
        // The names are listed in sorted order, out being the fixture's folder; an old merged.txt
        // belongs at index 3, between c.txt and out.
        std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "out"};
        if (k.targetExists) {
            names.insert(names.begin() + 3, "merged.txt");
        }
        EXPECT_EQ(test::ListFolder(dir.Path()), names);  // no temporary file is left
    }
}

}  // namespace
}  // namespace txt
