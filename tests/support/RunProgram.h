#pragma once

// Runs a built program as a user would from a terminal and catches what it printed.

#include <string>
#include <vector>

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

}  // namespace txt::test
