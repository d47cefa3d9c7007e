#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace txt::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    /// Path() + "/" + name.
    std::string operator/(std::string_view name) const;
    /// Writes `bytes` to the file `name` in the folder; gives its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    /// Makes the folder `name` in the folder (fails the test when it cannot); gives its path.
    std::string MakeFolder(std::string_view name) const;

private:
    std::string path_;
};

/// The whole content of a file (fails the test when it cannot be read).
std::string ReadFile(const std::string& path);
/// Writes a file whole (fails the test when it cannot be written).
void WriteFile(const std::string& path, std::string_view bytes);
/// The names of the entries of a folder, sorted by byte value.
std::vector<std::string> ListFolder(const std::string& path);

/// A test fixture with a TempDir named `dir`.
class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
};

}  // namespace txt::test
