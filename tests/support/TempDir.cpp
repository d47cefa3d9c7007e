/*
 * Gives tests folders of their own and small helpers to fill, read and list them. Before the tests
 * start, a file-level object points the XDG state and cache variables at a folder for the whole
 * run; each TempDir then makes a further one for its own lifetime. The helpers mostly report
 * trouble as a gtest failure and carry on, so a test may continue with an empty string or a path
 * that was not made.
 */
#include "tests/support/TempDir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace txt::test {

namespace {

// The crash journal, the undo store and the names tool's record of a test run go to folders
// of the run's own, never to the user's (~/.local/state, ~/.cache): every test program links
// this file. A test that needs other folders sets them itself.
struct RunsOwnUserFolders {
    RunsOwnUserFolders() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/txtsplitter-test-home-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in NUL.
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            return;
        }
        root = buffer.data();
        // The final 1 replaces a value inherited from the user's session. Programs started with
        // this environment see the new folders too.
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    }
    ~RunsOwnUserFolders() {
        // An empty root means that no folder was made, so there is nothing to remove.
        if (!root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    }
    std::string root;
};
// Being static, it sets the variables before main and removes the folder at normal exit. The order
// relative to static objects in other source files is not fixed, so those should not read the
// variables while being constructed.
const RunsOwnUserFolders runsOwnUserFolders;

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/txtsplitter-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // The error_code overloads are used because an exception leaving a destructor would end the
    // program.
    std::error_code ignored;
    // Make everything writable again so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so the rights added here come
        // in time to list it. Deleting an entry needs write permission on the folder that holds
        // it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::MakeFolder(std::string_view name) const {
    std::string path = *this / name;
    // mkdir makes one level only: the parent must exist, and a name already taken fails the test.
    EXPECT_EQ(mkdir(path.c_str(), 0777), 0) << path;
    return path;
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    std::string path = *this / name;
    WriteFile(path, bytes);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    // Lists one level, hidden names included but not "." and "..". A folder that cannot be opened
    // throws here instead of recording a failure.
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    // The file system returns entries in no particular order, so comparing with a fixed list needs
    // the sort.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace txt::test
