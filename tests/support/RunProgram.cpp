/*
 * Starts a program, waits for it and hands back its status and output, and prepares environments
 * for programs that need a chosen display. Output travels through two files with fixed names in
 * the given folder, so two runs at the same time need separate folders.
 */
#include "tests/support/RunProgram.h"

#include <cstdio>
#include <cstring>

#include "platform/desktop/Process.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace txt::test {

std::vector<std::string> EnvironmentFor(const std::string& display, const std::string& platform) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The old settings are dropped first so that neither name appears twice. The "=" in the
        // prefix keeps variables whose names merely begin the same way.
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    if (!display.empty()) {
        env.push_back("DISPLAY=" + display);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    return env;
}

ProgramOutcome RunProgram(const TempDir& dir, const std::string& program,
                          const std::vector<std::string>& args) {
    platform::SpawnOptions options;
    options.input.clear();
    options.output = dir / ".stdout";
    options.error = dir / ".stderr";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramOutcome outcome;
    int error = 0;
    const int child = platform::Spawn(argv, options, &error);
    // A failed start returns the outcome as constructed, with status -1 and no output.
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
        return outcome;
    }
    // The wait has to come before the reads, or the files could still be incomplete.
    outcome.status = platform::WaitFor(child);
    outcome.out = ReadFile(options.output);
    outcome.err = ReadFile(options.error);
    std::remove(options.output.c_str());
    std::remove(options.error.c_str());
    return outcome;
}

}  // namespace txt::test
