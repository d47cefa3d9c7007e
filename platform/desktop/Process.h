#pragma once

// Child processes: started from an argument vector (never through a shell), waited for,
// stopped. The desktop's launcher, and programs run to look at their output, start here.

#include <optional>
#include <string>
#include <vector>

namespace txt::platform {

struct SpawnOptions {
    /// Files the child's standard input, output and error are opened on; empty: this
    /// process's own. Output files are created or emptied.
    std::string input = "/dev/null";
    std::string output;
    std::string error;
    /// A descriptor closed in the child (the other end of a pipe it must not hold), or -1.
    int closeInChild = -1;
    /// The child's environment, "NAME=value" entries; nothing: this process's.
    std::optional<std::vector<std::string>> environment;
};

/// Starts `args[0]` (looked up on PATH unless it names a path) with `args`. The id of the
/// child, or -1 with `error` (if given) set to the system's error number.
int Spawn(const std::vector<std::string>& args, const SpawnOptions& options = {},
          int* error = nullptr);
/// Waits for the child to end: its exit status, or -1 when it did not exit normally.
int WaitFor(int child);
/// True while the child runs; once it has ended it is reaped and this gives false.
bool StillRunning(int child);
/// The exit status of the child (-1 when it did not exit normally) if it ends within
/// `milliseconds` (it is then reaped); nothing while it still runs.
std::optional<int> ExitWithin(int child, int milliseconds);
/// Asks the child to end (SIGTERM) and reaps it.
void Stop(int child);

}  // namespace txt::platform
