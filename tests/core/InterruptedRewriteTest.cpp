// A rewrite ended by SIGINT or SIGTERM half-way: the program ends by the signal as before,
// its temporary file beside the target is gone, and the target is whole.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/UBatchEdit.h"
#include "core/files/LineList.h"
#include "platform/files/Sys.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using namespace std::chrono_literals;
using platform::sys::Call;
using platform::sys::FaultScope;

// Lines enough for several writes of the new content.
std::string Text() {
    std::string text;
    while (text.size() < 2 * 1024 * 1024) {
        text += "a line of the novel\r\n";
    }
    return text;
}

// True when the process has a file open in `folder` other than `except`: a temporary file,
// named or not.
bool HoldsTemporaryFile(pid_t process, const std::string& folder, const std::string& except) {
    const std::string fds = "/proc/" + std::to_string(process) + "/fd";
    for (const std::string& name : test::ListFolder(fds)) {
        char target[4096];
        ssize_t length = readlink((fds + "/" + name).c_str(), target, sizeof target - 1);
        if (length > 0) {
            std::string path(target, static_cast<std::size_t>(length));
            if (path.rfind(folder + "/", 0) == 0 && path != except) {
                return true;
            }
        }
    }
    return false;
}

// Runs `rewrite` in a child process whose writes of a temporary file are slow, sends it
// `signal` once its temporary file exists, and gives how it ended (waitpid's status).
int InterruptedRewrite(const test::TempDir& dir, const std::function<void()>& rewrite, int signal) {
    pid_t child = fork();
    if (child == 0) {
        FaultScope scope{
            {.call = Call::Write, .delay = 2000ms, .times = 0, .path = ".txtsplitter-"}};
        try {
            rewrite();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    bool started = false;
    for (int i = 0; i < 5000 && !started; ++i) {
        started = HoldsTemporaryFile(child, dir.Path(), dir.Path() + "/novel.txt");
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(started) << "no temporary file appeared";
    std::this_thread::sleep_for(200ms);  // well inside the first slow write
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(InterruptedRewriteTest, TheTemporaryFileGoesAndTheTargetStaysWhole) {
    struct Tool {
        const char* name;
        std::function<void(const std::string& path)> run;
    } tools[] = {
        {"replace",
         [](const std::string& path) {
             TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("line"), CodePageText("LINE"));
         }},
        {"add text",
         [](const std::string& path) {
             TBatchEdit::AddTextToFile(FsPath(path), test::CodePageLines({"T"}),
                                       test::CodePageLines({"E"}));
         }},
        {"saving a line list over its file",
         [](const std::string& path) {
             LineList lines;
             lines.SetText(std::string_view("new"));
             lines.SaveToFile(FsPath(path));
         }},
    };
    const std::string text = Text();
    for (const Tool& tool : tools) {
        for (int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(testing::Message() << tool.name << ", " << strsignal(signal));
            test::TempDir dir;
            const std::string path = dir.Write("novel.txt", text);
            int status = InterruptedRewrite(
                dir, [&] { tool.run(path); }, signal);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
            EXPECT_TRUE(test::ReadFile(path) == text) << "the target changed";
        }
    }
}

}  // namespace
}  // namespace txt
