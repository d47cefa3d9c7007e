// The Debian package, built by CPack from the build as `make deb` builds it: it holds the
// installed files under /usr and depends on the packages the programs need at run time.

#include <gtest/gtest.h>
#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

#include "core/common/Constants.h"
#include "tests/package/Installed.h"

namespace txt::test {
namespace {

// Builds the package once for the suite and keeps its path in deb_. A missing tool is noted in
// missing_ instead, and SetUp turns that into a skip of each test.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg", "file"}) {
            if (FindTool(tool).empty()) {
                // Returning here leaves out_ null and deb_ empty. Deleting the null pointer in
                // TearDownTestSuite does nothing.
                missing_ = tool;
                return;
            }
        }
        out_ = new TempDir;
        const ProgramOutcome built = RunProgram(
            *out_, TXT_CPACK_COMMAND,
            {"-G", "DEB", "--config", TXT_BINARY_DIR "/CPackConfig.cmake", "-B", out_->Path()});
        ASSERT_EQ(built.status, 0) << built.out << built.err;
        for (const std::string& name : ListFolder(out_->Path())) {
            // The length test keeps size() - 4 from wrapping around on short names, and also rules
            // out a file called just ".deb".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".deb") == 0) {
                deb_ = out_->Path() + "/" + name;
            }
        }
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
    }
    void SetUp() override {
        if (!missing_.empty()) {
            GTEST_SKIP() << missing_ << " is not installed (dpkg-dev, file)";
        }
        // Separates a CPack run that succeeded without leaving a package from a missing tool;
        // without it the tests would hand dpkg-deb an empty path.
        ASSERT_FALSE(deb_.empty()) << "CPack wrote no .deb";
    }

    // One field of the package's control file.
    std::string Field(const std::string& name) {
        const ProgramOutcome field = RunTool(dir, "dpkg-deb", {"-f", deb_, name});
        EXPECT_EQ(field.status, 0) << field.err;
        std::string value = field.out;
        // Takes off the line break dpkg-deb prints after the value, so that callers can compare it
        // with plain text.
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

    TempDir dir;
    static inline TempDir* out_ = nullptr;
    static inline std::string deb_;
    static inline std::string missing_;
};

TEST_F(PackageTest, HoldsTheInstalledFilesUnderUsrOwnedByRoot) {
    const ProgramOutcome listing = RunTool(dir, "dpkg-deb", {"-c", deb_});
    ASSERT_EQ(listing.status, 0) << listing.err;
    // drwxr-xr-x root/root         0 2026-12-21 02:06 ./usr/bin/
    const std::regex row(R"(^(\S+) (\S+) +\d+ \S+ \S+ \./(.*)$)");
    std::vector<std::string> files;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        std::smatch m;
        // Group 1 is the mode, 2 the owner and 3 the path without its "./". An unrecognised row
        // ends the test, because the groups used below would be empty.
        ASSERT_TRUE(std::regex_match(line, m, row));
        EXPECT_EQ(m[2], "root/root");
        const std::string path = m[3];
        EXPECT_EQ(path.rfind("usr/", 0), 0u);
        // Only regular files, whose mode starts with '-', are collected; directory rows are
        // checked for owner and location alone. Dropping the 4 characters of "usr/" turns
        // "usr/bin/txtsplitter" into "bin/txtsplitter", the form ExpectedInstalledFiles() uses.
        if (m[1].str()[0] == '-') {
            files.push_back(path.substr(4));
            EXPECT_EQ(m[1], path.rfind("usr/bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--");
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, ExpectedInstalledFiles());
}

// The description apt shows names every encoding the tools convert between, not GBK alone.
TEST_F(PackageTest, DescriptionNamesEveryEncodingTheProgramConvertsBetween) {
    // The description is wrapped over several lines. Folding white space lets a phrase be found
    // across a break, which matters most for the check that "files to GBK" is absent: a line break
    // inside it would otherwise hide it.
    const std::string text = std::regex_replace(Field("Description"), std::regex(R"(\s+)"), " ");
    for (const char* encoding : {"GBK", "GB18030", "Big5", "UTF-8", "UTF-16"}) {
        EXPECT_NE(text.find(encoding), std::string::npos) << encoding << " in " << text;
    }
    EXPECT_EQ(text.find("files to GBK"), std::string::npos) << text;
}

TEST_F(PackageTest, NamesItselfAndDependsOnWhatTheProgramsNeedAtRunTime) {
    EXPECT_EQ(Field("Package"), "txtsplitter");
    EXPECT_EQ(Field("Version"), ProgramVersion);
    const ProgramOutcome arch = RunTool(dir, "dpkg", {"--print-architecture"});
    // dpkg ends its answer with a line break, which Field() has removed from the other side.
    EXPECT_EQ(Field("Architecture") + "\n", arch.out);

    // Package names, without versions and alternatives.
    std::set<std::string> depends;
    const std::string text = Field("Depends");
    // A name starts at the beginning or after a comma or bar and ends at the first character not
    // allowed in it: "libc6 (>= 2), foo | bar" gives libc6, foo and bar. Alternatives therefore
    // count as dependencies in every check below.
    const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
        depends.insert((*it)[1]);
    }
    struct Case {
        const char* package;
        const char* why;
    } cases[] = {
        {"libqt6widgets6", "linked (dpkg-shlibdeps)"},
        {"libqt6gui6", "linked"},
        {"libqt6core6", "linked"},
        {"libpcre2-8-0", "linked"},
        {"libstdc++6", "linked"},
        {"libc6", "linked"},
        {"qt6-qpa-plugins", "the xcb and wayland platform plugins Qt loads"},
        {"qt6-translations-l10n", "Qt's own Chinese texts"},
        {"fonts-wqy-microhei", "the font the dialogs are laid out for"},
        {"xdg-utils", "xdg-open, which opens the links and the folder written to"},
        {"libopencc1.1", "linked: the Simplified/Traditional conversion"},
        {"libopencc-data", "OpenCC's configurations and dictionaries, read at run time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        EXPECT_TRUE(depends.count(c.package)) << c.why << "; Depends: " << text;
    }
    // ICU's library package carries its version in its name, so only the beginning can be fixed.
    EXPECT_TRUE(std::any_of(depends.begin(), depends.end(), [](const std::string& d) {
        return d.rfind("libicu", 0) == 0;
    })) << text;
    // Every dependency is a package of this system's archive (installed, or in apt's lists):
    // apt can resolve them all.
    for (const std::string& package : depends) {
        SCOPED_TRACE(package);
        const ProgramOutcome installed = RunTool(dir, "dpkg-query", {"-W", package});
        // dpkg-query fails for a package it does not know, and only then is apt's list asked. The
        // message shows both errors, since the test fails only when neither knows the package.
        if (installed.status != 0) {
            const ProgramOutcome listed = RunTool(dir, "apt-cache", {"show", package});
            EXPECT_EQ(listed.status, 0) << installed.err << listed.err;
        }
    }
}

}  // namespace
}  // namespace txt::test
