#pragma once

// Runs the built txtsplitter-cli with arguments and collects its status and output.

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace txt::test {

using CliResult = ProgramOutcome;

/// Runs TXT_CLI_PATH with `args` (no shell), its output caught in a fresh folder.
inline CliResult RunCli(const std::vector<std::string>& args) {
    TempDir capture;
    return RunProgram(capture, TXT_CLI_PATH, args);
}

}  // namespace txt::test
