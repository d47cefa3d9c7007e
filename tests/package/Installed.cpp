/*
 * Installs the build into a temporary prefix and supplies what the package tests compare it with
 * and run on it. SetUpTestSuite fills the prefix before a suite's first test, and Prefix() and
 * Installed() may be used only until TearDownTestSuite deletes it. FilesUnder and
 * ExpectedInstalledFiles both return sorted relative paths, so their results compare directly.
 * RunTool looks a program up through FindTool before running it.
 */
#include "tests/package/Installed.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace txt::test {

std::string FindTool(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH element means the current folder: "/usr/bin::/bin" tries "./tool" second.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + tool;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

ProgramOutcome RunTool(const TempDir& dir, const std::string& tool,
                       const std::vector<std::string>& args) {
    const std::string path = FindTool(tool);
    if (path.empty()) {
        // Records the failure without leaving the test, so the caller goes on with a default
        // outcome.
        ADD_FAILURE() << tool << " is not on PATH";
        return {};
    }
    return RunProgram(dir, path, args);
}

std::vector<std::string> ExpectedInstalledFiles() {
    const std::string id = TXT_APP_ID;
    std::vector<std::string> files = {
        "bin/txtsplitter",
        "bin/txtsplitter-cli",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
        "share/man/man1/txtsplitter.1.gz",
        "share/man/man1/txtsplitter-cli.1.gz",
        "share/bash-completion/completions/txtsplitter-cli",
        "share/doc/txtsplitter/copyright",
        "share/icons/hicolor/scalable/apps/" + id + ".svg",
    };
    for (int size : {16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        files.push_back("share/icons/hicolor/" + folder + "/apps/" + id + ".png");
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.push_back(std::filesystem::relative(entry.path(), root).string());
        }
    }
    // Directory iteration has no specified order.
    std::sort(files.begin(), files.end());
    return files;
}

TempDir* InstalledTest::prefix_ = nullptr;

void InstalledTest::SetUpTestSuite() {
    prefix_ = new TempDir;
    // A folder of its own for the run, since the prefix is later compared file by file.
    TempDir capture;
    const ProgramOutcome install = RunProgram(
        capture, TXT_CMAKE_COMMAND, {"--install", TXT_BINARY_DIR, "--prefix", prefix_->Path()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
}

void InstalledTest::TearDownTestSuite() {
    delete prefix_;
    // Each suite deriving from this class shares the pointer in turn and installs afresh.
    prefix_ = nullptr;
}

const std::string& InstalledTest::Prefix() {
    return prefix_->Path();
}

std::string InstalledTest::Installed(const std::string& relative) {
    return Prefix() + "/" + relative;
}

}  // namespace txt::test
