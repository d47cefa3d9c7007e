// Every tool that rewrites an existing file (replace, add text, a merge or a conversion
// onto it), run as a user runs it: the file stays the same file, and a file that another
// instance holds is refused.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::CliResult;
using test::ReadFile;
using test::RunCli;

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

class RewriteCliTest : public test::TempDirTest {};

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// One rewrite of `target` with the files of its folder, and the content it gives.
struct Rewrite {
    const char* name;
    std::function<std::vector<std::string>(const test::TempDir& dir, const std::string& target)>
        args;
    const char* result;
};

const Rewrite Rewrites[] = {
    {"replace",
     [](const test::TempDir&, const std::string& target) {
         return std::vector<std::string>{"replace", "--find", "old", "--with", "new", target};
     },
     "new text\r\n"},
    {"add text",
     [](const test::TempDir&, const std::string& target) {
         return std::vector<std::string>{"add", "--head", "top", target};
     },
     "top\r\nold text\r\n"},
    {"replace in UTF-8",
     [](const test::TempDir&, const std::string& target) {
         return std::vector<std::string>{"replace", "--encoding", "utf-8", "--find",
                                         "old",     "--with",     "新",    target};
     },
     "新 text\r\n"},
    {"add text in UTF-8",
     [](const test::TempDir&, const std::string& target) {
         return std::vector<std::string>{"add", "--encoding", "utf-8", "--head", "顶", target};
     },
     "顶\r\nold text\r\n"},
    {"merge onto it",
     [](const test::TempDir& dir, const std::string& target) {
         return std::vector<std::string>{"merge", "--output", target, dir / "a.txt", dir / "b.txt"};
     },
     "AB"},
    {"convert onto it",
     [](const test::TempDir& dir, const std::string& target) {
         return std::vector<std::string>{"convert", dir / "a.txt", target};
     },
     "A\r\n"},
};

void WriteSources(const test::TempDir& dir) {
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
}

TEST_F(RewriteCliTest, AFileWithOtherNamesStaysOneFile) {
    for (const Rewrite& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        test::TempDir folder;
        WriteSources(folder);
        std::string target = folder.Write("novel.txt", "old text");
        std::string other = folder / "also.txt";
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
        ino_t inode = StatOf(target).st_ino;
        CliResult result = RunCli(rewrite.args(folder, target));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(target), rewrite.result);
        EXPECT_EQ(ReadFile(other), rewrite.result);
        EXPECT_EQ(StatOf(target).st_ino, inode);
        EXPECT_EQ(StatOf(target).st_nlink, 2u);
    }
}

// The superuser rewriting another user's file leaves it theirs, set-user-id as it was.
TEST_F(RewriteCliTest, AnotherUsersFileStaysTheirs) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs the superuser to rewrite another user's file";
    }
    for (const Rewrite& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        test::TempDir folder;
        WriteSources(folder);
        std::string target = folder.Write("novel.txt", "old text");
        ASSERT_EQ(::chown(target.c_str(), Nobody, NoGroup), 0);
        ASSERT_EQ(::chmod(target.c_str(), 04754), 0);
        CliResult result = RunCli(rewrite.args(folder, target));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(target), rewrite.result);
        struct stat info = StatOf(target);
        EXPECT_EQ(info.st_uid, Nobody);
        EXPECT_EQ(info.st_gid, NoGroup);
        EXPECT_EQ(info.st_mode & 07777, 04754u);
    }
}

// A plain user's writable file in a folder that user may not write: the rewrite cannot
// put a new file there, and writes the file in place instead of failing.
TEST_F(RewriteCliTest, AWritableFileInAFolderItsUserMayNotWriteIsRewritten) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs the superuser to run the program as another user";
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    for (const Rewrite& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        test::TempDir folder;
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);  // the superuser's folder
        WriteSources(folder);
        std::string target = folder.Write("novel.txt", "old text");
        ASSERT_EQ(::chown(target.c_str(), Nobody, NoGroup), 0);
        std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                         TXT_CLI_PATH};
        for (const std::string& arg : rewrite.args(folder, target)) {
            args.push_back(arg);
        }
        CliResult result = test::RunProgram(dir, "/usr/bin/setpriv", args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(ReadFile(target), rewrite.result);
        EXPECT_EQ(StatOf(target).st_uid, Nobody);
        EXPECT_EQ(test::ListFolder(folder.Path()),
                  (std::vector<std::string>{"a.txt", "b.txt", "novel.txt"}));
    }
}

// Another instance holds the file, as a rewrite or a read holds it: the rewrite is refused
// before anything is written, and the other's file stays as it is.
TEST_F(RewriteCliTest, AFileThatAnotherInstanceHoldsIsRefused) {
    using platform::Access;
    using platform::File;
    using platform::Share;
    struct Case {
        const char* name;
        Access access;
        Share share;
        const char* refusal;
    } cases[] = {
        {"held by another rewrite", Access::Write, Share::None, "Cannot open file"},
        {"held by a reader", Access::Read, Share::Read, "Cannot create file"},
    };
    std::string target = dir.Write("novel.txt", "old text");
    for (const char* encoding : {"auto", "utf-8"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + encoding);
            File other = File::Open(FsPath(target), c.access, c.share);
            ASSERT_TRUE(other.IsOpen());
            CliResult result = test::RunCliProgram(
                {"replace", "--encoding", encoding, "--find", "old", "--with", "new", target});
            EXPECT_EQ(result.status, 2);
            // The message names who holds the file: this test's process.
            EXPECT_EQ(result.err, std::string(c.refusal) + " \"" + target + "\". " +
                                      platform::SystemErrorText(EWOULDBLOCK) + " (held by " +
                                      program_invocation_short_name + ", process " +
                                      std::to_string(::getpid()) + ")\n");
            EXPECT_EQ(ReadFile(target), "old text");
            EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
        }
    }
}

}  // namespace
}  // namespace txt
