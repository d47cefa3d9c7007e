#pragma once

// Runs a built program as a user would from a terminal and catches what it printed; or
// keeps one running (a server, the desktop program) for the life of a guard.

#include <string>
#include <vector>

#include "platform/desktop/Process.h"
#include "tests/support/TempDir.h"

namespace txt::test {

struct ProgramOutcome {
    int status = -1;  ///< the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

/// Runs `program` with `args` (no shell), its standard output and error caught in files
/// of `dir` that are removed again.
ProgramOutcome RunProgram(const TempDir& dir, const std::string& program,
                          const std::vector<std::string>& args);

/// A program running in the background, asked to end and reaped when the guard goes.
class RunningProgram {
public:
    RunningProgram() = default;
    ~RunningProgram() { platform::Stop(child_); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// Starts `args` (no shell); false when it could not be started.
    bool Start(const std::vector<std::string>& args, const platform::SpawnOptions& options) {
        child_ = platform::Spawn(args, options);
        return child_ > 0;
    }
    /// True until the program has ended.
    bool Running() const { return platform::StillRunning(child_); }

private:
    int child_ = -1;
};

/// This process's environment with DISPLAY set to `display` (none when empty) and Qt's
/// platform set to `platform`.
std::vector<std::string> EnvironmentFor(const std::string& display, const std::string& platform);

}  // namespace txt::test
