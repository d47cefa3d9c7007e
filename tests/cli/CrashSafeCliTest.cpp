// The program killed or signalled in the middle of a rewrite: the file is old or new,
// never mixed, nothing temporary is left, and the next run puts back what a kill cut
// short, naming the file. The child stops itself at a named point (TXTSPLITTER_STOP_AT);
// the test then kills or signals it there.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/RunCli.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::ReadFile;
using test::RunCliProgram;
using test::TempDir;

// A long text, so that half of its new content is a mix of both versions.
std::string Novel(char letter) {
    std::string text;
    while (text.size() < 1 << 20) {
        text += std::string(60, letter) + "\r\n";
    }
    return text;
}

class CrashSafeCliTest : public testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_STATE_HOME");
        saved_ = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        rlimit noCore{0, 0};  // SIGQUIT ends the children without a core file
        setrlimit(RLIMIT_CORE, &noCore);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_STATE_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
        unsetenv("TXTSPLITTER_STOP_AT");
    }

    // Starts the program stopping itself at `point`; its pid once it has stopped there
    // (-1 when it ended without reaching it).
    pid_t StartStopped(const std::vector<std::string>& args, const char* point,
                       const std::string& folder = {}) {
        setenv("TXTSPLITTER_STOP_AT", point, 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = test::StartCli(args, actions);
        posix_spawn_file_actions_destroy(&actions);
        unsetenv("TXTSPLITTER_STOP_AT");
        int status = 0;
        while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (!WIFSTOPPED(status)) {
            ADD_FAILURE() << "the program did not stop at " << point;
            return -1;
        }
        return pid;
    }

    TempDir state;
    TempDir dir;

private:
    std::optional<std::string> saved_;
};

// The rewrite in place (a file with a second name) killed half-way: the file is mixed until
// the next run, which puts the old content back and says so.
TEST_F(CrashSafeCliTest, AKilledRewriteInPlaceIsTakenBackByTheNextRun) {
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* point;
        bool relative = false;  // the file named from the folder it is in
    } cases[] = {
        {"replace half-written", {"replace", "--find", "o", "--with", "n"}, "rewrite-in-place"},
        {"replace written, not yet recorded as done",
         {"replace", "--find", "o", "--with", "n"},
         "rewrite-in-place-done"},
        {"add half-written", {"add", "--head", "HEAD"}, "rewrite-in-place"},
        {"replace of a relative path",
         {"replace", "--find", "o", "--with", "n"},
         "rewrite-in-place",
         true},
    };
    const std::string old = Novel('o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string path = dir.Write("novel.txt", old);
        const std::string other = dir / "other-name.txt";
        unlink(other.c_str());
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        std::vector<std::string> args = c.args;
        args.push_back(c.relative ? "novel.txt" : path);
        const pid_t pid = StartStopped(args, c.point, c.relative ? dir.Path() : std::string());
        ASSERT_GT(pid, 0);
        EXPECT_NE(ReadFile(path), old) << "the target is not yet written over";
        kill(pid, SIGKILL);
        test::WaitForCli(pid);

        const CliResult next = RunCliProgram({"size", other});
        EXPECT_EQ(next.status, 0);
        EXPECT_NE(next.err.find("\"" + path + "\""), std::string::npos) << next.err;
        EXPECT_NE(next.err.find("previous content again"), std::string::npos) << next.err;
        EXPECT_TRUE(ReadFile(path) == old) << "the file is neither old nor new";
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_nlink, 2u) << "the file kept its identity";
        EXPECT_EQ(test::ListFolder(dir.Path()),
                  (std::vector<std::string>{"novel.txt", "other-name.txt"}));
        EXPECT_EQ(test::ListFolder(state.Path() + "/txtsplitter/journal"),
                  std::vector<std::string>{});
        // Once taken back, nothing is reported again.
        EXPECT_EQ(RunCliProgram({"size", path}).err, "");
    }
}

// A signal that would end the program arrives during the rewrite in place: it waits until
// the file is whole, then ends the program as it would have.
TEST_F(CrashSafeCliTest, ASignalDuringARewriteInPlaceWaitsUntilTheFileIsWhole) {
    const std::string old = Novel('o');
    const std::string made = Novel('n');
    for (int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGINT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string path = dir.Write("novel.txt", old);
        const std::string other = dir / "other-name.txt";
        unlink(other.c_str());
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        const pid_t pid =
            StartStopped({"replace", "--find", "o", "--with", "n", path}, "rewrite-in-place");
        ASSERT_GT(pid, 0);
        kill(pid, signal);
        kill(pid, SIGCONT);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (signal == SIGPIPE || signal == SIGINT || signal == SIGTERM) {
            // Ignored (a broken pipe is an error of a write), or the command line's stop at
            // the next safe point.
            EXPECT_TRUE(WIFEXITED(status)) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        }
        EXPECT_TRUE(ReadFile(path) == made) << "the rewrite was not completed";
        EXPECT_EQ(test::ListFolder(dir.Path()),
                  (std::vector<std::string>{"novel.txt", "other-name.txt"}));
        EXPECT_EQ(RunCliProgram({"size", path}).err, "");
    }
}

// A rewrite by rename killed just before its new content is named: the file is old and
// nothing is left beside it (the new content was never named).
TEST_F(CrashSafeCliTest, AKilledRewriteByRenameLeavesTheOldFileAndNothingElse) {
    const std::string old = Novel('o');
    for (const char* tool : {"replace", "add"}) {
        SCOPED_TRACE(tool);
        const std::string path = dir.Write("novel.txt", old);
        std::vector<std::string> args =
            std::string(tool) == "replace"
                ? std::vector<std::string>{"replace", "--find", "o", "--with", "n", path}
                : std::vector<std::string>{"add", "--tail", "T", path};
        const pid_t pid = StartStopped(args, "rewrite-unnamed-written");
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        test::WaitForCli(pid);
        EXPECT_TRUE(ReadFile(path) == old);
        EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
    }
}

}  // namespace
}  // namespace txt
