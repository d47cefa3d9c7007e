// Child processes: started without a shell, their output where asked, their status.

#include "platform/desktop/Desktop.h"
#include "platform/desktop/Process.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

// Each child writes to a file in a fresh folder, and the file is read only after WaitFor() has
// returned. A child that a signal ended has no exit status of its own; -1 stands for it. The
// printf case gets its second argument back whole, blank and semicolon included, which a shell in
// between would have cut up.
TEST(ProcessTest, StatusAndOutputOfAChild) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string output;
    } cases[] = {
        {"exit status", {"sh", "-c", "exit 3"}, 3, ""},
        {"one argument, not split by a shell", {"printf", "%s|", "a b; echo c"}, 0, "a b; echo c|"},
        {"input is empty", {"cat"}, 0, ""},
        {"killed by a signal", {"sh", "-c", "kill -9 $$"}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnOptions options;
        options.output = dir / "out";
        const int child = Spawn(c.args, options);
        ASSERT_GT(child, 0);
        EXPECT_EQ(WaitFor(child), c.status);
        EXPECT_EQ(test::ReadFile(dir / "out"), c.output);
    }
}

// Both refusals come from Spawn() itself, with -1 and the reason in error: a path that leads to no
// program gives ENOENT, an empty argument list EINVAL.
TEST(ProcessTest, AMissingProgramIsNotStarted) {
    int error = 0;
    EXPECT_EQ(Spawn({"/nonexistent/program"}, {}, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(Spawn({}, {}, &error), -1);
    EXPECT_EQ(error, EINVAL);
}

TEST(ProcessTest, TheEnvironmentIsTheOneGiven) {
    test::TempDir dir;
    SpawnOptions options;
    options.output = dir / "out";
    // The list replaces the parent's environment and is not added to it: HOME is not in it, so the
    // second printf adds nothing to the output.
    options.environment = std::vector<std::string>{"GREETING=你好"};
    const int child =
        Spawn({"/bin/sh", "-c", "printf %s \"$GREETING\"; printf %s \"$HOME\""}, options);
    ASSERT_GT(child, 0);
    EXPECT_EQ(WaitFor(child), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "你好");
}

TEST(ProcessTest, StopEndsARunningChild) {
    const int child = Spawn({"sleep", "30"});
    ASSERT_GT(child, 0);
    EXPECT_TRUE(StillRunning(child));
    // The child must be gone by the time Stop() returns, since the next line asks at once.
    Stop(child);
    EXPECT_FALSE(StillRunning(child));
}

}  // namespace
TEST(ProcessTest, ALauncherIsWatchedForAFailure) {
    struct Case {
        const char* name;
        const char* launcher;
        bool opened;
    } cases[] = {
        {"missing", "/nonexistent/xdg-open", false},
        {"fails at once", "/bin/false", false},
        {"succeeds", "/bin/true", true},
        {"still running", "/bin/sleep", true},  // "sleep 5" waits as a browser run in front does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemDesktop::LaunchAndWatch(c.launcher, "5"), c.opened);
    }
    // The launcher is set on the class, so it holds for every SystemDesktop made afterwards until
    // it is set again.
    SystemDesktop::SetLauncher("/bin/false");
    EXPECT_FALSE(SystemDesktop().TryOpenUrl("http://127.0.0.1/"));
    SystemDesktop::SetLauncher("");
}

}  // namespace txt::platform
