#pragma once

// Runs txtsplitter-cli with arguments and collects its status and output: in process
// through cli::Run, or as the built program where a test needs a process of its own.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace txt::test {

using CliResult = ProgramOutcome;

/// Runs the commands with `args` in this process, standard error no terminal.
inline CliResult RunCli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    CliResult result;
    result.status = cli::Run(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

/// Runs TXT_CLI_PATH with `args` (no shell), its output caught in a fresh folder.
inline CliResult RunCliProgram(const std::vector<std::string>& args) {
    TempDir capture;
    return RunProgram(capture, TXT_CLI_PATH, args);
}

/// Starts TXT_CLI_PATH with `args` (no shell) and its standard streams as `actions` set
/// them; its process id, or -1 (a failure of the test) when it cannot be started.
inline pid_t StartCli(const std::vector<std::string>& args,
                      const posix_spawn_file_actions_t& actions) {
    std::vector<std::string> argv = {TXT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, TXT_CLI_PATH, &actions, nullptr, pointers.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << TXT_CLI_PATH;
        return -1;
    }
    return pid;
}

/// The exit status of the started program once it has ended; -1 when it did not exit.
inline int WaitForCli(pid_t pid) {
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace txt::test
