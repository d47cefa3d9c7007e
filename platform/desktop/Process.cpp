/*
 * Starts child processes with posix_spawnp and collects their exit status with waitpid. Spawn
 * gives a process id that the other calls take, and the kernel keeps an ended child as a zombie
 * until one of them reaps it. A status can be collected once, so after a call has reported the
 * end, the id must not be used again.
 */
#include "platform/desktop/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace txt::platform {

namespace {

// The pointers refer into `texts`, which must stay alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

int Spawn(const std::vector<std::string>& args, const SpawnOptions& options, int* error) {
    if (args.empty()) {
        if (error != nullptr) {
            *error = EINVAL;
        }
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.input.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.input.c_str(), O_RDONLY,
                                         0);
    }
    const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!options.output.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output.c_str(),
                                         writeFlags, 0644);
    }
    if (!options.error.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.error.c_str(), writeFlags,
                                         0644);
    }
    if (options.closeInChild >= 0) {
        posix_spawn_file_actions_addclose(&actions, options.closeInChild);
    }
    // Copied because the argument vector needs writable char pointers, which the const `args`
    // cannot give.
    std::vector<std::string> argv = args;
    std::vector<char*> argp = Pointers(argv);
    std::vector<std::string> env = options.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    // The error number is the return value, not errno. An empty environment list starts the child
    // with no variables; only an absent one passes on `environ`.
    const int failed = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argp.data(),
                                    options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        if (error != nullptr) {
            *error = failed;
        }
        return -1;
    }
    return pid;
}

int WaitFor(int child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StillRunning(int child) {
    int status = 0;
    // Zero or a negative id would make waitpid look at other children. The exit status is dropped
    // here.
    return child > 0 && waitpid(child, &status, WNOHANG) == 0;
}

std::optional<int> ExitWithin(int child, int milliseconds) {
    constexpr int Step = 20;  // ms between two looks
    for (int waited = 0;; waited += Step) {
        int status = 0;
        const int ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        // Checked after the look, so 0 ms still looks once; 50 ms gives up at 60, after three
        // sleeps.
        if (waited >= milliseconds) {
            return std::nullopt;
        }
        usleep(Step * 1000);
    }
}

void Stop(int child) {
    // kill would signal a whole process group for 0 or a negative id.
    if (child > 0) {
        kill(child, SIGTERM);
        WaitFor(child);
    }
}

}  // namespace txt::platform
