#pragma once

// The build installed as a user or a packager installs it, and the files it should hold.

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace txt::test {

/// The full path of `tool` found on PATH, or "" when it is not there.
std::string FindTool(const std::string& tool);

/// Skips the test when `tool` is not on PATH; `package` is the Debian package that has it.
#define TXT_SKIP_WITHOUT(tool, package)                                        \
    do {                                                                       \
        if (::txt::test::FindTool(tool).empty()) {                             \
            GTEST_SKIP() << tool << " is not installed (Debian: " package ")"; \
        }                                                                      \
    } while (false)

/// Runs a tool found on PATH (with its arguments), or fails the test when it is absent.
ProgramOutcome RunTool(const TempDir& dir, const std::string& tool,
                       const std::vector<std::string>& args);

/// Every regular file an install holds, relative to its prefix, sorted.
std::vector<std::string> ExpectedInstalledFiles();

/// The regular files under `root`, relative to it, sorted.
std::vector<std::string> FilesUnder(const std::string& root);

/// `cmake --install` of the build into a fresh prefix, once per test program.
class InstalledTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    /// The prefix the build was installed into.
    static const std::string& Prefix();
    /// Prefix() + "/" + relative.
    static std::string Installed(const std::string& relative);

    TempDir dir;  ///< a scratch folder for the test's own files

private:
    static TempDir* prefix_;
};

}  // namespace txt::test
