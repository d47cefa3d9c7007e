#include "platform/desktop/Desktop.h"

#include <thread>

#include "platform/desktop/Process.h"

namespace txt::platform {

namespace {

Desktop* installed = nullptr;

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
    // A path that begins with "-" would read as an option of the launcher.
    const std::string operand =
        !argument.empty() && argument[0] == '-' ? "./" + argument : argument;
    const int child = Spawn({program, operand});
    if (child < 0) {
        return false;
    }
    // The launcher may wait for the program it starts: reap it without making anyone wait.
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

void SystemDesktop::OpenFolder(const std::string& folder) {
    Launch("xdg-open", folder);
}

void SystemDesktop::OpenUrl(const std::string& address) {
    Launch("xdg-open", address);
}

}  // namespace txt::platform
