// The real program on a real X server: Xvfb on a display number it picks itself, the
// program started on it, its windows looked for in the server's window tree; and under a
// window manager, what the manager is asked to offer for a dialog.

#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/common/Constants.h"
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

// The id of the first window named `caption` (a prefix of its name), waiting for it up to
// 30 s while `program` runs ("" when it never shows).
std::string WindowId(const std::string& display, const std::string& caption,
                     const RunningProgram& program,
                     std::chrono::seconds wait = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (program.Running() && std::chrono::steady_clock::now() < deadline) {
        const std::string id =
            Output({"env", "DISPLAY=" + display, "xdotool", "search", "--name", "^" + caption});
        if (!id.empty()) {
            return id.substr(0, id.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// The value of an X window property as xprop prints it.
std::string Property(const std::string& display, const std::string& window,
                     const std::string& name) {
    const std::string line = Output({"xprop", "-display", display, "-id", window, name});
    // "NAME(TYPE) = values", or "NAME(WINDOW): window id # 0x..." for a window.
    for (const char* mark : {" = ", " # "}) {
        const auto at = line.find(mark);
        if (at != std::string::npos) {
            return line.substr(at + 3);
        }
    }
    return {};
}

TEST(SmokeTest, UnderAWindowManagerADialogStaysWithItsOwnerAndOffersCloseOnly) {
    XServer xvfb;
    const std::string display = xvfb.Start();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    RunningProgram manager;
    ASSERT_TRUE(StartOn(manager, display, {"openbox"}))
        << "openbox is part of the project's packages (scripts/install-deps.sh)";
    RunningProgram app;
    ASSERT_TRUE(StartOn(app, display, {TXT_APP_PATH}));
    const std::string main = WindowId(display, "沐篱Txt分割器", app);
    ASSERT_FALSE(main.empty()) << "no main window on " << display;

    // 操作(&O) > 普通分割(&C)... from the keyboard.
    const std::vector<std::string> keys = {
        "xdotool", "windowactivate", "--sync", main, "key", "--delay", "200", "alt+o", "c"};
    platform::SpawnOptions options;
    options.environment = test::EnvironmentFor(display, "xcb");
    options.output = options.error = "/dev/null";
    // Keys sent while the window manager is still taking the new window can be lost on a
    // loaded machine: sent again when no dialog came.
    std::string dialog;
    for (int attempt = 0; attempt < 3 && dialog.empty(); ++attempt) {
        ASSERT_EQ(platform::WaitFor(platform::Spawn(keys, options)), 0);
        dialog = WindowId(display, "普通分割", app, std::chrono::seconds(10));
    }
    ASSERT_FALSE(dialog.empty()) << "the split dialog did not open";

    // Transient for the main window: kept above it, minimised and restored with it.
    const std::string owner = Property(display, dialog, "WM_TRANSIENT_FOR");
    ASSERT_NE(owner.find("0x"), std::string::npos) << owner;
    EXPECT_EQ(std::stoul(owner.substr(owner.find("0x")), nullptr, 16), std::stoul(main))
        << "transient for another window";
    // Motif hints: flags, functions, decorations. Close, no minimise, no maximise.
    const std::string motif = Property(display, dialog, "_MOTIF_WM_HINTS");
    unsigned long flags = 0, functions = 0, decorations = 0;
    ASSERT_EQ(std::sscanf(motif.c_str(), "%lx, %lx, %lx", &flags, &functions, &decorations), 3)
        << motif;
    constexpr unsigned long FunctionMinimize = 0x08, FunctionMaximize = 0x10, FunctionClose = 0x20;
    constexpr unsigned long DecorMinimize = 0x20, DecorMaximize = 0x40;
    EXPECT_EQ(flags & 0x3, 0x3u) << motif;
    EXPECT_EQ(functions & (FunctionMinimize | FunctionMaximize | FunctionClose), FunctionClose)
        << motif;
    EXPECT_EQ(decorations & (DecorMinimize | DecorMaximize), 0u) << motif;
    const std::string actions = Property(display, dialog, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;

    // A manager that minimises it all the same (openbox does) takes the main window along,
    // and brings both back with the main window: no window is left that ignores clicks
    // with nothing to bring the dialog back.
    auto state = [&](const std::string& window) {
        return Output({"xprop", "-display", display, "-id", window, "WM_STATE"});
    };
    auto waitFor = [&](const std::string& window, const std::string& wanted) {
        for (int i = 0; i < 50 && state(window).find(wanted) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return state(window).find(wanted) != std::string::npos;
    };
    ASSERT_EQ(platform::WaitFor(platform::Spawn({"xdotool", "windowminimize", dialog}, options)),
              0);
    EXPECT_TRUE(waitFor(dialog, "Iconic"));
    EXPECT_TRUE(waitFor(main, "Iconic")) << "the main window stayed behind";
    ASSERT_EQ(platform::WaitFor(platform::Spawn({"xdotool", "windowactivate", main}, options)), 0);
    EXPECT_TRUE(waitFor(main, "Normal"));
    EXPECT_TRUE(waitFor(dialog, "Normal")) << "the dialog did not come back with its owner";
    EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace txt
