#include "core/merge/UFileMerge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/files/FileServices.h"
#include "platform/files/Sys.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using test::ReadFile;

const std::string Mark = "\xEF\xBB\xBF";

class FileMergeTest : public test::TempDirTest {
protected:
    // The fixture files, by name.
    void SetUp() override {
        dir.Write("ab.txt", "AB");
        dir.Write("cd.txt", "CD");
        dir.Write("empty.txt", "");
        dir.Write("mark1.txt", Mark + "x");
        dir.Write("mark2.txt", Mark + "y");
        // The explicit length of 7 keeps the bytes after the NUL, which a conversion from a plain
        // C string would cut off.
        dir.Write("lines.txt", std::string("a\r\nb\0c\n", 7));
        dir.Write("novel.txt", test::Gbk("第一章 开端\r\n"));
    }

    // Keeps order and duplicates, since both matter to the merge.
    std::vector<std::string> Paths(const std::vector<std::string>& names) const {
        std::vector<std::string> paths;
        for (const auto& name : names) {
            paths.push_back(dir / name);
        }
        return paths;
    }

    // The message of the TxtError that the merge throws, or "" when it throws none.
    std::string MergeError(const std::string& target, const std::vector<std::string>& sources) {
        // Only TxtError is turned into a string; another exception type would escape and fail the
        // test. An empty result therefore means that the merge finished.
        try {
            TFileMerge::MergeFiles(FsPath(target), test::FsPaths(sources));
        } catch (const TxtError& error) {
            return error.what();
        }
        return "";
    }
};

// When the target is also a source, its old bytes must stay readable until the last use. In the
// row that lists the target twice, cd.txt supplies CD at the start and again after AB, giving
// CDABCD.
TEST_F(FileMergeTest, TargetHoldsTheListedFilesOneAfterTheOther) {
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        std::string target;  // file name; may be one of the listed files
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"in list order", {"ab.txt", "cd.txt"}, "out.txt", "ABCD"},
        {"second row moved up", {"cd.txt", "ab.txt"}, "out.txt", "CDAB"},
        {"the same file twice", {"ab.txt", "cd.txt", "ab.txt"}, "out.txt", "ABCDAB"},
        {"two byte-order marks", {"mark1.txt", "mark2.txt"}, "out.txt", Mark + "x" + Mark + "y"},
        {"an empty file adds nothing", {"empty.txt", "ab.txt", "empty.txt"}, "out.txt", "AB"},
        {"bytes as stored, no separator",
         {"lines.txt", "novel.txt"},
         "out.txt",
         std::string("a\r\nb\0c\n", 7) + test::Gbk("第一章 开端\r\n")},
        {"target is the first source", {"ab.txt", "cd.txt"}, "ab.txt", "ABCD"},
        {"target is the last source", {"ab.txt", "cd.txt"}, "cd.txt", "ABCD"},
        {"target listed twice", {"cd.txt", "ab.txt", "cd.txt"}, "cd.txt", "CDABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // every case starts from the fixture files
        // Written in every row, even where another file is the target, so the folder listing below
        // is the same for all of them. The text is longer than any expected result, so a target
        // that was overwritten but not shortened would show an old tail.
        dir.Write("out.txt", "an older and longer target, replaced whole");
        TFileMerge::MergeFiles(FsPath(dir / c.target), test::FsPaths(Paths(c.listed)));
        EXPECT_EQ(ReadFile(dir / c.target), c.expected);
        // Nothing is left beside the target, and the sources other than the target are intact.
        EXPECT_EQ(test::ListFolder(dir.Path()),
                  (std::vector<std::string>{"ab.txt", "cd.txt", "empty.txt", "lines.txt",
                                            "mark1.txt", "mark2.txt", "novel.txt", "out.txt"}));
        if (c.target != "ab.txt") {
            EXPECT_EQ(ReadFile(dir / "ab.txt"), "AB");
        }
    }
}

TEST_F(FileMergeTest, NewTargetIsCreated) {
    TFileMerge::MergeFiles(FsPath(dir / "new.txt"), test::FsPaths(Paths({"ab.txt", "cd.txt"})));
    EXPECT_EQ(ReadFile(dir / "new.txt"), "ABCD");
    // A new target gets the permissions of any file the user creates.
    struct stat info {};
    ASSERT_EQ(stat((dir / "new.txt").c_str(), &info), 0);
    // The process's umask can only be read by setting it, so it is set to 0 and put back at once.
    // With a mask of 022 the expected permissions are 0666 & ~022 = 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileMergeTest, ExistingTargetKeepsItsPermissions) {
    std::string target = dir.Write("out.txt", "old");
    // 0640 differs from the 0644 that a new file gets under the common mask 022, so a target
    // recreated with default permissions would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    TFileMerge::MergeFiles(FsPath(target), test::FsPaths(Paths({"ab.txt", "cd.txt"})));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFile(target), "ABCD");
}

TEST_F(FileMergeTest, LinkedTargetIsWrittenThrough) {
    std::string real = dir.Write("real.txt", "OLD");
    std::string link = dir / "link.txt";
    // The link's content is relative and is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    // The link is both target and last source, so the old text of real.txt must be read through it
    // before being replaced, which puts OLD at the end.
    TFileMerge::MergeFiles(FsPath(link), test::FsPaths(Paths({"ab.txt", "cd.txt", "link.txt"})));
    EXPECT_EQ(ReadFile(real), "ABCDOLD");
    struct stat info {};
    // lstat describes the link itself, whereas stat would follow it. If the merge had replaced the
    // link with a regular file, S_ISLNK would be false.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(FileMergeTest, LargeFilesAreCopiedWhole) {
    // Several times any copy block, with sizes that are not multiples of a block.
    std::mt19937 random(5);
    std::vector<std::string> parts = {test::RandomGbk(random, 3 << 20, true),
                                      test::RandomGbk(random, 1, true),
                                      test::RandomGbk(random, (5 << 20) + 17, true)};
    std::vector<std::string> sources;
    std::string expected;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        sources.push_back(dir.Write("part" + std::to_string(i) + ".txt", parts[i]));
        expected += parts[i];
    }
    TFileMerge::MergeFiles(FsPath(dir / "whole.txt"), test::FsPaths(sources));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text, as
    // EXPECT_EQ would.
    EXPECT_TRUE(ReadFile(dir / "whole.txt") == expected);
}

// A failure stops the merge: a new target holds what was appended before it, an existing
// one stays as it was, the message says which, and no temporary file is left.
TEST_F(FileMergeTest, FailureKeepsWhatWasAppendedBeforeIt) {
    std::string missing = dir / "deleted.txt";
    std::string folder = dir / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::vector<std::string> listed;
        std::string expectedError;
        std::string expectedTarget;
    };
    const std::vector<Case> cases = {
        {"a listed file deleted after it was added",
         {dir / "ab.txt", missing, dir / "cd.txt"},
         "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT),
         "AB"},
        {"the first listed file missing",
         {missing, dir / "ab.txt"},
         "Cannot open file \"" + missing + "\". " + std::strerror(ENOENT),
         ""},
        {"a folder listed",
         {dir / "ab.txt", dir / "cd.txt", folder},
         "Cannot open file \"" + folder + "\". " + std::strerror(EISDIR),
         "ABCD"},
    };
    for (bool targetExists : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (targetExists ? ", old target" : ", new target"));
            std::string target = dir / "out.txt";
            std::remove(target.c_str());
            if (targetExists) {
                dir.Write("out.txt", "old target");
            }
            EXPECT_EQ(MergeError(target, c.listed),
                      c.expectedError + "\n" +
                          (targetExists ? "目标文件未改动" : "目标文件中保存了出错之前的文件"));
            EXPECT_EQ(ReadFile(target), targetExists ? "old target" : c.expectedTarget);
            EXPECT_EQ(test::ListFolder(dir.Path()).size(), 9u) << "a temporary file was left";
        }
    }
}

// A target that is one of its own sources is not replaced by a partial merge.
TEST_F(FileMergeTest, FailureLeavesATargetThatIsASourceWhole) {
    std::string target = dir.Write("out.txt", "old target");
    const auto entries = test::ListFolder(dir.Path());
    EXPECT_EQ(MergeError(target, {target, dir / "deleted.txt"}),
              "Cannot open file \"" + (dir / "deleted.txt") + "\". " + std::strerror(ENOENT) +
                  "\n目标文件未改动");
    EXPECT_EQ(ReadFile(target), "old target");
    EXPECT_EQ(test::ListFolder(dir.Path()), entries) << "a temporary file was left";
}

TEST_F(FileMergeTest, TargetThatCannotBeCreated) {
    // The parent folder does not exist, and the expected ENOENT shows that the merge does not
    // create it.
    std::string noFolder = dir / "no-such-folder/out.txt";
    EXPECT_EQ(MergeError(noFolder, Paths({"ab.txt", "cd.txt"})),
              "Cannot create file \"" + noFolder + "\". " + std::strerror(ENOENT));

    std::string folder = dir / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(MergeError(folder, Paths({"ab.txt", "cd.txt"})),
              "Cannot create file \"" + folder + "\". " + std::strerror(EISDIR));

    // A target without any write permission is read-only, for the superuser too.
    std::string readOnly = dir.Write("read-only.txt", "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(MergeError(readOnly, Paths({"ab.txt", "cd.txt"})),
              "Cannot create file \"" + readOnly + "\". " + std::strerror(EACCES));
    // The refusal comes before the content is touched.
    EXPECT_EQ(ReadFile(readOnly), "old");

    // The target is checked first: its error wins over a missing source's.
    EXPECT_EQ(MergeError(noFolder, {dir / "missing.txt"}).rfind("Cannot create file", 0), 0u);
}

TEST_F(FileMergeTest, FilesHeldByOthersAreNotTouched) {
    std::string target = dir.Write("out.txt", "old target");
    {
        // A listed file being written by another program cannot be read.
        auto writer = platform::File::Open(FsPath(dir / "cd.txt"), platform::Access::Write,
                                           platform::Share::None);
        ASSERT_TRUE(writer.IsOpen());
        EXPECT_EQ(MergeError(target, Paths({"ab.txt", "cd.txt"})),
                  "Cannot open file \"" + (dir / "cd.txt") + "\". " + std::strerror(EWOULDBLOCK) +
                      "\n目标文件未改动");
        EXPECT_EQ(ReadFile(target), "old target");  // an existing target stays as it was
    }
    dir.Write("out.txt", "old target");
    {
        // The target is created with no sharing: anyone holding it open stops the merge.
        auto reader =
            platform::File::Open(FsPath(target), platform::Access::Read, platform::Share::Read);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(MergeError(target, Paths({"ab.txt", "cd.txt"})),
                  "Cannot create file \"" + target + "\". " + std::strerror(EWOULDBLOCK));
        EXPECT_EQ(ReadFile(target), "old target");
    }
    {
        // Others reading a listed file do not stop the merge.
        auto reader = platform::File::Open(FsPath(dir / "ab.txt"), platform::Access::Read,
                                           platform::Share::Read);
        ASSERT_TRUE(reader.IsOpen());
        TFileMerge::MergeFiles(FsPath(target), test::FsPaths(Paths({"ab.txt", "cd.txt"})));
        EXPECT_EQ(ReadFile(target), "ABCD");
    }
}

TEST_F(FileMergeTest, WriteErrorIsReported) {
    std::string target = dir.Write("out.txt", "old target");
    std::string big(4096, 'x');
    auto sources = std::vector<std::string>{dir.Write("big1.txt", big), dir.Write("big2.txt", big)};
    // The second source's copy finds the disk full, or a file-size limit.
    for (int code : {ENOSPC, EFBIG}) {
        SCOPED_TRACE(std::strerror(code));
        std::string error;
        {
            platform::sys::FaultScope scope{
                {.call = platform::sys::Call::CopyFileRange, .error = code, .nth = 2, .times = 0},
                {.call = platform::sys::Call::Write, .error = code, .times = 0}};
            error = MergeError(target, sources);
        }
        EXPECT_EQ(error, "File \"" + target + "\": I/O error " + std::to_string(code) + ": " +
                             std::strerror(code) + "\n目标文件未改动");
        // The existing target stays as it was.
        EXPECT_EQ(ReadFile(target), "old target");
    }
}

}  // namespace
}  // namespace txt
