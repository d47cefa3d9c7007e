// The real program on a real X server: Xvfb on a display number it picks itself, the
// program started on it, its main window looked for in the server's window tree.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Constants.h"

extern char** environ;

namespace txt {
namespace {

// A child process, ended and reaped when the guard goes.
class Child {
public:
    Child() = default;
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    /// Starts `args` with `environment`; `keepFd` (if not -1) stays open in the child, the
    /// other end of its pipe `closeFd` is closed there. Output goes to /dev/null.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               int closeFd = -1) {
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (closeFd >= 0) {
            posix_spawn_file_actions_addclose(&actions, closeFd);
        }
        const int failed =
            posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
        }
        return pid_ > 0;
    }

    bool Running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

std::vector<std::string> Environment(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The tests run offscreen; the program must take the X server.
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST(SmokeTest, MainWindowAppearsOnARealXServer) {
    // Xvfb picks a free display number and writes it to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child xvfb;
    ASSERT_TRUE(xvfb.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"},
                           Environment(""), fds[0]))
        << "Xvfb is part of the project's packages (scripts/install-deps.sh)";
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;

    Child app;
    ASSERT_TRUE(app.Start({TXT_APP_PATH}, Environment(display)));

    const std::string caption = std::string("\"沐篱Txt分割器 V2.0   ") + HomePageAddress + "\"";
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.empty() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(app.Running()) << "txtsplitter ended on its own";
        const std::string tree =
            Output("xwininfo -display " + display + " -root -tree 2>/dev/null");
        const auto at = tree.find(caption);
        if (at != std::string::npos) {
            line = tree.substr(at, tree.find('\n', at) - at);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_FALSE(line.empty()) << "no main window on " << display;
    // 435 wide; the menu bar comes on top of the 346-pixel client area.
    EXPECT_NE(line.find(" 435x"), std::string::npos) << line;
    EXPECT_TRUE(app.Running());
}

}  // namespace
}  // namespace txt
