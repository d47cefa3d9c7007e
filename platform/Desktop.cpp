/*
 * Opens folders and URLs by starting xdg-open as a separate process, behind a replaceable Desktop
 * object. Callers reach it through Desktop::Current(), which gives the system one unless a
 * ScopedDesktop has installed another.
 */
#include "platform/Desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace txt::platform {

namespace {

Desktop* installed = nullptr;

}  // namespace

Desktop& Desktop::Current() {
    static SystemDesktop system;
    return installed ? *installed : system;
}

// Scopes may nest and must end in reverse order, since each puts back the pointer it found; the
// desktop is not owned and must outlive its scope.
ScopedDesktop::ScopedDesktop(Desktop& desktop) : previous_(installed) {
    installed = &desktop;
}

ScopedDesktop::~ScopedDesktop() {
    installed = previous_;
}

bool SystemDesktop::Launch(const std::string& program, const std::string& argument) {
    // A path that begins with "-" would read as an option of the launcher.
    std::string operand = !argument.empty() && argument[0] == '-' ? "./" + argument : argument;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads an empty standard input, so it cannot take input meant for this program.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string name = program;
    char* argv[] = {name.data(), operand.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the result, not in errno; zero means the launcher started, not that
    // it opened anything.
    int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return false;
    }
    // The launcher may wait for the program it starts: reap it without making anyone wait.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void SystemDesktop::OpenFolder(const std::string& folder) {
    Launch("xdg-open", folder);
}

void SystemDesktop::OpenUrl(const std::string& address) {
    Launch("xdg-open", address);
}

bool SystemDesktop::ChooseFolder(const std::string&, std::string& folder) {
    folder.clear();
    return false;
}

}  // namespace txt::platform
