// The real program on a real X server: Xvfb on a display number it picks itself, the
// program started on it, its main window looked for in the server's window tree.

#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Constants.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::RunningProgram;

// Xvfb on a display number it picks itself and writes to a pipe.
class XServer {
public:
    /// The display (":N"), or "" when the server did not start.
    std::string Start() {
        int fds[2];
        if (pipe(fds) != 0) {
            return {};
        }
        platform::SpawnOptions options;
        options.output = options.error = "/dev/null";
        options.closeInChild = fds[0];
        options.environment = test::EnvironmentFor("", "offscreen");
        const bool started = server_.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                            "0", "1024x768x24", "-nolisten", "tcp"},
                                           options);
        close(fds[1]);
        std::string number;
        char c;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

private:
    RunningProgram server_;
};

// Starts `args` on `display` with Qt on the X server, output thrown away.
bool StartOn(RunningProgram& program, const std::string& display,
             const std::vector<std::string>& args) {
    platform::SpawnOptions options;
    options.output = options.error = "/dev/null";
    options.environment = test::EnvironmentFor(display, "xcb");
    return program.Start(args, options);
}

// What `args` prints on standard output.
std::string Output(const std::vector<std::string>& args) {
    test::TempDir capture;
    return test::RunProgram(capture, args.front(), {args.begin() + 1, args.end()}).out;
}

// The line of the window tree that holds `caption`, waiting for it up to 30 s while
// `program` runs ("" when it never shows).
std::string WindowLine(const std::string& display, const std::string& caption,
                       const RunningProgram& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (program.Running() && std::chrono::steady_clock::now() < deadline) {
        const std::string tree = Output({"xwininfo", "-display", display, "-root", "-tree"});
        const auto at = tree.find(caption);
        if (at != std::string::npos) {
            return tree.substr(at, tree.find('\n', at) - at);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

TEST(SmokeTest, MainWindowAppearsOnARealXServer) {
    XServer xvfb;
    const std::string display = xvfb.Start();
    ASSERT_FALSE(display.empty())
        << "Xvfb did not start (it is part of the project's packages: scripts/install-deps.sh)";

    RunningProgram app;
    ASSERT_TRUE(StartOn(app, display, {TXT_APP_PATH}));

    const std::string caption = std::string("\"沐篱Txt分割器 V2.0   ") + HomePageAddress + "\"";
    const std::string line = WindowLine(display, caption, app);
    ASSERT_FALSE(line.empty()) << "no main window on " << display;
    // 435 wide; the menu bar comes on top of the 346-pixel client area.
    EXPECT_NE(line.find(" 435x"), std::string::npos) << line;
    EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace txt
