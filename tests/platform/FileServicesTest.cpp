/*
 * Runs the file services against real files in a temporary folder: opening with locks and
 * dispositions, copying ranges, mapping, replacing a file, and taking paths apart. The tests look
 * at the result from outside, by reading the file back, listing the folder or asking stat, so a
 * service that reports success without doing its work is caught. Failures are checked by their
 * error code as well. Much of it is about what must stay untouched when an operation is refused or
 * abandoned: old content, folders, pipes and devices.
 */
#include "platform/files/FileServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt::platform {
namespace {

using test::ListFolder;
using test::ReadFile;

class FileServicesTest : public test::TempDirTest {};

TEST_F(FileServicesTest, CreateAlwaysEmptiesOnlyOnceTheLockIsHeld) {
    std::string path = dir.Write("a.txt", "old content");
    // The holder must stay open until the end of the test, as its lock is what the second open
    // runs into. If opening emptied the file before asking for the lock, the old content would be
    // gone although the open failed.
    File holder = File::Open(FsPath(path), Access::Read, Share::Read);
    ASSERT_TRUE(holder);
    File writer = File::Open(FsPath(path), Access::Write, Share::None, Disposition::CreateAlways);
    EXPECT_FALSE(writer);
    EXPECT_EQ(writer.Error(), EWOULDBLOCK);
    EXPECT_EQ(ReadFile(path), "old content");
}

TEST_F(FileServicesTest, CreateAlwaysMakesANewFileOrEmptiesTheOneOfThatName) {
    struct Case {
        const char* name;
        const char* existing;  // the content of a file already there, or nullptr
        bool folder;           // a folder of that name is there
        int error;             // what the open reports, 0 when it succeeds
    } cases[] = {
        {"a free name", nullptr, false, 0},
        {"an empty file", "", false, 0},
        {"a file with content", "a longer old content", false, 0},
        {"a folder", nullptr, true, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is also the name of the file, so no case meets what an earlier one left
        // behind.
        const std::string path = dir / c.name;
        // Null means that no file is made, while "" makes an empty one; these are two different
        // cases.
        if (c.existing) {
            test::WriteFile(path, c.existing);
        }
        if (c.folder) {
            ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        }
        File file = File::Open(FsPath(path), Access::Write, Share::None, Disposition::CreateAlways);
        if (c.error != 0) {
            EXPECT_FALSE(file);
            EXPECT_EQ(file.Error(), c.error);
            struct stat info {};
            EXPECT_TRUE(stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
            continue;
        }
        ASSERT_TRUE(file);
        EXPECT_EQ(file.Size(), 0);
        ASSERT_TRUE(file.WriteAll("new", 3));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(ReadFile(path), "new");
    }
    // Creating a file does not create the folders above it.
    EXPECT_FALSE(File::Open(FsPath(dir / "missing/a.txt"), Access::Write, Share::None,
                            Disposition::CreateAlways));
}

TEST_F(FileServicesTest, OpeningAFolderFails) {
    File folder = File::Open(FsPath(dir.Path()), Access::Read, Share::Read);
    EXPECT_FALSE(folder);
    // The system lets a folder be opened for reading, so this error has to come from a check made
    // by File::Open.
    EXPECT_EQ(folder.Error(), EISDIR);
}

TEST_F(FileServicesTest, CopyBytesCopiesARangeWithinAndAcrossBuffers) {
    std::string content;
    // The letters repeat every 26 bytes, which no power of two is a multiple of. A block of such a
    // size that was lost, doubled or swapped would therefore show in the comparison.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) {
        content += static_cast<char>('a' + i % 26);
    }
    std::string source = dir.Write("source", content);
    File in = File::Open(FsPath(source), Access::Read, Share::Read);
    File out =
        File::Open(FsPath(dir / "target"), Access::Write, Share::None, Disposition::CreateAlways);
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(out.WriteAll("<", 1));
    // The copy must land at the target's current position and move it on: the '<' before and the
    // '>' after it frame the range. It skips five bytes at either end of the source, hence the
    // size less 10.
    ASSERT_TRUE(CopyBytes(in, 5, static_cast<std::int64_t>(content.size()) - 10, out));
    ASSERT_TRUE(out.WriteAll(">", 1));
    out.Close();
    EXPECT_EQ(ReadFile(dir / "target"), "<" + content.substr(5, content.size() - 10) + ">");
    int error = 0;
    EXPECT_FALSE(CopyBytes(in, static_cast<std::int64_t>(content.size()) - 1, 2, out, &error))
        << "past the end of the source";
}

TEST_F(FileServicesTest, MappingShowsTheWholeFile) {
    // The length is given because the content has a NUL in the middle, which must not end the
    // mapped bytes.
    std::string path = dir.Write("m", std::string("x\0y", 3));
    File file = File::Open(FsPath(path), Access::Read, Share::None);
    FileMapping mapping = FileMapping::Map(file);
    ASSERT_TRUE(mapping.Valid());
    EXPECT_EQ(mapping.Bytes(), std::string_view("x\0y", 3));
    File empty = File::Open(FsPath(dir.Write("e", "")), Access::Read, Share::None);
    // The system refuses to map zero bytes, so an empty file needs its own treatment to count as
    // valid.
    EXPECT_TRUE(FileMapping::Map(empty).Valid());
}

TEST_F(FileServicesTest, ReplacementTakesTheTargetsPlaceOnlyAtCommit) {
    std::string target = dir.Write("novel.txt", "old");
    // The replacement is a new file, so it has to take over this mode from the target; the check
    // of 0640 after the commit depends on it.
    chmod(target.c_str(), 0640);
    {
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
        ASSERT_TRUE(replacement.IsOpen());
        ASSERT_TRUE(replacement.Content().WriteAll("new", 3));
        EXPECT_EQ(ReadFile(target), "old");
        ASSERT_TRUE(replacement.Commit());
    }
    EXPECT_EQ(ReadFile(target), "new");
    struct stat info {};
    stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The target is the only entry left, so the commit leaves no temporary file in the folder.
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
}

TEST_F(FileServicesTest, AbandonedReplacementLeavesTargetAndNoTemporaryFile) {
    std::string target = dir.Write("novel.txt", "old");
    {
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
        ASSERT_TRUE(replacement.IsOpen());
        // The block ends without a Commit, and the destructor alone must clear away the
        // half-written file.
        replacement.Content().WriteAll("half", 4);
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});

    // The target need not exist beforehand, and a commit with nothing written gives an empty file.
    ReplacementFile fresh = ReplacementFile::Begin(FsPath(dir / "new.txt"));
    ASSERT_TRUE(fresh.IsOpen());
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ(ReadFile(dir / "new.txt"), "");
}

TEST_F(FileServicesTest, ReplacementRefusesATargetThatMayNotBeWritten) {
    std::string target = dir.Write("readonly.txt", "keep");
    // Putting a new file in the target's place needs write permission only on the folder, so Begin
    // has to look at the target's own permission to refuse.
    chmod(target.c_str(), 0444);
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
    EXPECT_FALSE(replacement.IsOpen());
    EXPECT_EQ(replacement.Error(), EACCES);
    EXPECT_EQ(ReadFile(target), "keep");
}

TEST_F(FileServicesTest, APipeIsRefusedWithoutWaitingUnlessAllowedAndThenReadAsUsual) {
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    // Nobody at the other end: without the refusal either open would wait for ever.
    struct Case {
        const char* name;
        Access access;
        Disposition disposition;
    } cases[] = {
        {"read", Access::Read, Disposition::OpenExisting},
        {"written", Access::Write, Disposition::CreateAlways},
        {"written as a part", Access::Write, Disposition::CreateReplacingLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file = File::Open(FsPath(pipe), c.access, Share::None, c.disposition);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Error(), NotRegularFile);
    }
    EXPECT_EQ(SystemErrorText(NotRegularFile), "Not a regular file");
    EXPECT_EQ(File::Open(FsPath("/dev/null"), Access::Read, Share::Read).Error(), NotRegularFile);

    // Allowed, with a writer that is slow to write: the read waits for the bytes.
    pid_t writer = fork();
    // The child must leave by _exit, otherwise it would go on as a second test run and clean up
    // the parent's files. Its open waits for the reader, and its pause lets the parent's read
    // start before there are bytes. Status 0 says that open, write and close all succeeded.
    if (writer == 0) {
        int fd = ::open(pipe.c_str(), O_WRONLY);
        usleep(100'000);
        _exit(fd >= 0 && ::write(fd, "abc", 3) == 3 && ::close(fd) == 0 ? 0 : 1);
    }
    usleep(100'000);  // the writer is waiting in its open
    File file = File::Open(FsPath(pipe), Access::Read, Share::Read, Disposition::OpenExisting,
                           Special::Allow);
    ASSERT_TRUE(file.IsOpen()) << SystemErrorText(file.Error());
    // The buffer starts as zeros, so the three bytes read are a terminated string for the
    // comparison.
    char bytes[16] = {};
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 3);
    EXPECT_STREQ(bytes, "abc");
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(FileServicesTest, ReplacementRefusesADeviceOrAPipe) {
    std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(pipe));  // must not block either
    EXPECT_FALSE(replacement.IsOpen());
    // ReplacementFile reports a pipe with the system's EOPNOTSUPP, not with the NotRegularFile
    // that File::Open uses.
    EXPECT_EQ(replacement.Error(), EOPNOTSUPP);
    EXPECT_FALSE(ReplacementFile::Begin(FsPath("/dev/null")).IsOpen());
    struct stat info {};
    ASSERT_EQ(stat("/dev/null", &info), 0);
    // Had the replacement gone ahead, an ordinary file would now stand in the device's place.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"pipe"});
}

// The folder part keeps its final slash, so folder and name joined give the path again; a bare
// name has an empty folder part.
TEST_F(FileServicesTest, PathParts) {
    EXPECT_EQ(ExtractFileName(FsPath("/books/my.novel.txt")), "my.novel.txt");
    EXPECT_EQ(ExtractFileName(FsPath("novel")), "novel");
    EXPECT_EQ(ExtractFilePath(FsPath("/books/my.novel.txt")), "/books/");
    EXPECT_EQ(ExtractFilePath(FsPath("novel")), "");
    EXPECT_TRUE(FileExists(FsPath(dir.Write("f", ""))));
    EXPECT_FALSE(FileExists(FsPath(dir.Path())));
    EXPECT_TRUE(DirectoryExists(FsPath(dir.Path())));
    // The doubled slash makes the two texts differ, so the files themselves have to be compared.
    // The file f must exist for this; it was written a few lines above.
    EXPECT_TRUE(SameFile(FsPath(dir / "f"), FsPath(dir.Path() + "//f")));
}

}  // namespace
}  // namespace txt::platform
