#include "platform/desktop/Desktop.h"

#include <thread>

#include "platform/desktop/Process.h"

namespace txt::platform {

namespace {

Desktop* installed = nullptr;

std::string& Launcher() {
    static std::string program = "xdg-open";
    return program;
}

// How long a launcher is watched for a failure before it is taken to have found a program.
constexpr int WatchMilliseconds = 1500;

// A path that begins with "-" would read as an option of the launcher.
std::string Operand(const std::string& argument) {
    return !argument.empty() && argument[0] == '-' ? "./" + argument : argument;
}

}  // namespace

Desktop& Desktop::Current() {
    static SystemDesktop system;
    return installed ? *installed : system;
}

ScopedDesktop::ScopedDesktop(Desktop& desktop) : previous_(installed) {
    installed = &desktop;
}

ScopedDesktop::~ScopedDesktop() {
    installed = previous_;
}

bool SystemDesktop::Launch(const std::string& program, const std::string& argument) {
    const int child = Spawn({program, Operand(argument)});
    if (child < 0) {
        return false;
    }
    // The launcher may wait for the program it starts: reap it without making anyone wait.
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

bool SystemDesktop::LaunchAndWatch(const std::string& program, const std::string& argument) {
    const int child = Spawn({program, Operand(argument)});
    if (child < 0) {
        return false;
    }
    if (const std::optional<int> status = ExitWithin(child, WatchMilliseconds)) {
        return *status == 0;
    }
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

void SystemDesktop::SetLauncher(const std::string& program) {
    Launcher() = program.empty() ? "xdg-open" : program;
}

void SystemDesktop::OpenFolder(const std::string& folder) {
    Launch(Launcher(), folder);
}

void SystemDesktop::OpenUrl(const std::string& address) {
    Launch(Launcher(), address);
}

bool SystemDesktop::TryOpenUrl(const std::string& address) {
    return LaunchAndWatch(Launcher(), address);
}

}  // namespace txt::platform
