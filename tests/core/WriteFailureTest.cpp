// What each tool that writes tells the user, and leaves on disk, when the system fails it
// part-way: a full disk, an input/output error, a failed flush or rename, and the
// interruptions and short transfers that must not show at all.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/UBatchEdit.h"
#include "core/chapters/UChapterCut.h"
#include "core/convert/UFileConvert.h"
#include "core/files/LineList.h"
#include "core/files/NewFileWriter.h"
#include "core/merge/UFileMerge.h"
#include "core/split/UCommonCut.h"
#include "core/split/UCutRequest.h"
#include "platform/files/Sys.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using platform::sys::Call;
using platform::sys::Fault;
using platform::sys::FaultScope;

using Files = std::map<std::string, std::string>;  // name -> content, in one folder

// Three chapters of about 120 KB each: many pages to lose, more than one buffer to write.
const std::string Novel = test::LongNovel();
constexpr std::uint64_t PartSize = 128 * 1024;

std::string IoError(int error) {
    return "I/O error " + std::to_string(error) + ": " + std::strerror(error);
}

// The tools that report a failed write as their saves always did, with its cause after.
std::string StreamWriteError(int error) {
    return std::string("Stream write error: ") + std::strerror(error);
}

// The error naming the file it concerns.
std::string OfFile(const std::string& path, const std::string& error) {
    return "File \"" + path + "\": " + error;
}

// One tool, run on the novel in `in/`, writing what it writes there or into `out/`.
struct Tool {
    const char* name;
    /// Runs the tool; gives what the user is told of a failure, or "" when it succeeded.
    std::function<std::string(const test::TempDir&)> run;
    /// The folder the tool writes into.
    const char* folder;
};

std::string Told(const std::function<void()>& call) {
    try {
        call();
        return "";
    } catch (const TxtError& error) {
        return error.what();
    }
}

// The novel read as text and saved to `target` (relative to the folder).
std::string Converted(const test::TempDir& dir, const char* target) {
    return Told([&] {
        LineList lines;
        EncodingKind kind = ekAnsi;
        ASSERT_TRUE(TFileConvert::LoadDecodedText(FsPath(dir / "in/novel.txt"), lines, kind));
        lines.SaveToFile(FsPath(dir / target));
    });
}

const std::vector<Tool>& Tools() {
    static const std::vector<Tool> tools = {
        {"split",
         [](const test::TempDir& dir) {
             std::string told = Told([&] {
                 if (!TCommonCut::SplitFile(FsPath(dir / "in/novel.txt"), PartSize,
                                            FsPath(dir / "out"))) {
                     throw TxtError(CutMessages::Failed);
                 }
             });
             return told;
         },
         "out"},
        // The same with the parts copied two at a time, each on a thread, named in order.
        {"split, two parts at a time",
         [](const test::TempDir& dir) {
             const detail::CopiesAheadFrom twoAtATime(1);
             return Told([&] {
                 if (!TCommonCut::SplitFile(FsPath(dir / "in/novel.txt"), PartSize,
                                            FsPath(dir / "out"))) {
                     throw TxtError(CutMessages::Failed);
                 }
             });
         },
         "out"},
        {"chapter split",
         [](const test::TempDir& dir) {
             return Told([&] {
                 TChapterCut::SplitByChapters(FsPath(dir / "in/novel.txt"), FsPath(dir / "out"));
             });
         },
         "out"},
        // The same where each file is made under its name and then written (a file system
        // without unnamed files, one processor).
        {"chapter split, made directly",
         [](const test::TempDir& dir) {
             const detail::NewFileWorkers direct(0);
             return Told([&] {
                 TChapterCut::SplitByChapters(FsPath(dir / "in/novel.txt"), FsPath(dir / "out"));
             });
         },
         "out"},
        {"merge into a new file",
         [](const test::TempDir& dir) {
             return Told([&] {
                 TFileMerge::MergeFiles(FsPath(dir / "out/merged.txt"),
                                        std::vector<FsPath>{FsPath(dir / "in/novel.txt"),
                                                            FsPath(dir / "in/novel.txt")});
             });
         },
         "out"},
        {"merge into one of its sources",
         [](const test::TempDir& dir) {
             return Told([&] {
                 TFileMerge::MergeFiles(FsPath(dir / "in/novel.txt"),
                                        std::vector<FsPath>{FsPath(dir / "in/novel.txt"),
                                                            FsPath(dir / "in/novel.txt")});
             });
         },
         "in"},
        {"conversion into a new file",
         [](const test::TempDir& dir) { return Converted(dir, "out/converted.txt"); }, "out"},
        {"conversion over its source",
         [](const test::TempDir& dir) { return Converted(dir, "in/novel.txt"); }, "in"},
        {"replace",
         [](const test::TempDir& dir) {
             return Told([&] {
                 TBatchEdit::ReplaceInFile(FsPath(dir / "in/novel.txt"), CodePageText("line"),
                                           CodePageText("LINE"));
             });
         },
         "in"},
        {"add text",
         [](const test::TempDir& dir) {
             return Told([&] {
                 TBatchEdit::AddTextToFile(FsPath(dir / "in/novel.txt"),
                                           test::CodePageLines({"top"}),
                                           test::CodePageLines({"end"}));
             });
         },
         "in"},
    };
    return tools;
}

class WriteFailureTest : public test::TempDirTest {
protected:
    void SetUp() override {
        test::TempDirTest::SetUp();
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
    }

    Files Folder(const char* name) const {
        Files files;
        for (const std::string& file : test::ListFolder(dir / name)) {
            files[file] = test::ReadFile(dir / name + "/" + file);
        }
        return files;
    }

    /// What `tool` leaves in its folder when nothing fails.
    Files Unfailed(const Tool& tool) {
        Reset();
        EXPECT_EQ(tool.run(dir), "") << tool.name;
        return Folder(tool.folder);
    }

    /// The calls that write the output of `tool` when nothing fails, each as a fault
    /// that hits it and every later use of its kind with `error`.
    std::vector<Fault> OutputWrites(const Tool& tool, int error) {
        Reset();
        FaultScope scope;
        EXPECT_EQ(tool.run(dir), "") << tool.name;
        std::vector<Fault> writes;
        std::map<Call, int> uses;
        for (const platform::sys::Event& event : scope.Events()) {
            if (event.call == Call::Write || event.call == Call::CopyFileRange) {
                writes.push_back(
                    {.call = event.call, .error = error, .nth = ++uses[event.call], .times = 0});
            }
        }
        return writes;
    }

    void Reset() {
        std::filesystem::remove_all(dir / "in");
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
        test::WriteFile(dir / "in/novel.txt", Novel);
    }
};

// Every file of `partial` is whole (as in `full`), and none is a temporary file.
void ExpectWholeFilesOf(const Files& partial, const Files& full) {
    for (const auto& [name, content] : partial) {
        SCOPED_TRACE(name);
        auto found = full.find(name);
        ASSERT_NE(found, full.end()) << "a file the tool does not make";
        EXPECT_TRUE(content == found->second) << "a file cut short";
    }
}

// ---------------------------------------------------------------- interruptions

TEST_F(WriteFailureTest, InterruptionsAndShortTransfersChangeNothing) {
    const Fault faults[] = {
        {.call = Call::Write, .error = EINTR, .times = 3},
        {.call = Call::Write, .limit = 4093, .times = 0},
        {.call = Call::CopyFileRange, .error = EINTR},
        {.call = Call::CopyFileRange, .limit = 4096, .times = 0},
        {.call = Call::CopyFileRange, .error = EXDEV, .times = 0},
        {.call = Call::CopyFileRange, .error = ENOSYS, .times = 0},
        {.call = Call::Read, .limit = 1000, .times = 0},
        {.call = Call::PRead, .error = EINTR, .times = 2},
        {.call = Call::Fsync, .error = EINTR},
        {.call = Call::Open, .error = EINTR},
    };
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        const Files expected = Unfailed(tool);
        for (const Fault& fault : faults) {
            SCOPED_TRACE(testing::Message() << platform::sys::CallName(fault.call) << " "
                                            << fault.error << " limit " << fault.limit);
            Reset();
            FaultScope scope{fault};
            EXPECT_EQ(tool.run(dir), "");
            EXPECT_TRUE(Folder(tool.folder) == expected);
        }
    }
}

// ---------------------------------------------------------------- failed writes

TEST_F(WriteFailureTest, AFailedWriteIsReportedAndLeavesTheOriginalAndOnlyWholeFiles) {
    struct Case {
        const char* name;
        int error;
        bool last;  // the last write of the run fails (else the first)
    } cases[] = {
        {"a full disk at once", ENOSPC, false},
        {"a full disk at the end", ENOSPC, true},
        {"an input/output error at the end", EIO, true},
    };
    // What each tool says of a failed write of its output, after the name of the file.
    const std::map<std::string, std::function<std::string(int)>> told = {
        {"split", IoError},
        {"split, two parts at a time", IoError},
        {"chapter split", IoError},
        {"chapter split, made directly", IoError},
        {"merge into a new file", IoError},
        {"merge into one of its sources", IoError},
        {"conversion into a new file", StreamWriteError},
        {"conversion over its source", StreamWriteError},
        {"replace", StreamWriteError},
        {"add text", IoError},
    };
    // The file each tool names: the one it writes, or for the tools that write several,
    // "" (the one that could not be completed).
    const std::map<std::string, std::string> named = {
        {"split", ""},
        {"split, two parts at a time", ""},
        {"chapter split", ""},
        {"chapter split, made directly", ""},
        {"merge into a new file", "out/merged.txt"},
        {"merge into one of its sources", "in/novel.txt"},
        {"conversion into a new file", "out/converted.txt"},
        {"conversion over its source", "in/novel.txt"},
        {"replace", "in/novel.txt"},
        {"add text", "in/novel.txt"},
    };
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        const Files whole = Unfailed(tool);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The tools copy with the kernel's copy where they can, and write otherwise.
            const std::vector<Fault> writes = OutputWrites(tool, c.error);
            ASSERT_FALSE(writes.empty());
            Reset();
            const Files before = Folder(tool.folder);
            FaultScope scope{c.last ? writes.back() : writes.front()};
            const std::string told_ = tool.run(dir);
            EXPECT_GE(scope.Hits(), 1);
            // "File "<path>": <cause>"; a merge says on the next line what its target holds.
            const std::string message = told_.substr(0, told_.find('\n'));
            if (std::string(tool.name).starts_with("merge")) {
                EXPECT_NE(told_.find('\n'), std::string::npos) << told_;
            }
            const std::string cause = "\": " + told.at(tool.name)(c.error);
            ASSERT_TRUE(message.starts_with("File \"") && message.ends_with(cause)) << message;
            const std::string path = message.substr(6, message.size() - 6 - cause.size());
            const std::string& file = named.at(tool.name);
            if (!file.empty()) {
                EXPECT_EQ(path, dir / file);
            } else {
                // The file that could not be completed: one the tool makes, and gone.
                const std::string name = std::filesystem::path(path).filename();
                EXPECT_EQ(path, dir / tool.folder + "/" + name);
                EXPECT_TRUE(whole.contains(name)) << name;
                EXPECT_FALSE(std::filesystem::exists(path));
            }
            EXPECT_TRUE(test::ReadFile(dir / "in/novel.txt") == Novel) << "the novel changed";
            const Files after = Folder(tool.folder);
            if (std::string(tool.name) == "merge into a new file") {
                // The merged file keeps what was appended before the failure.
                ASSERT_EQ(after.size(), 1u);
                const std::string& merged = after.begin()->second;
                EXPECT_LT(merged.size(), 2 * Novel.size());
                EXPECT_TRUE(merged == (Novel + Novel).substr(0, merged.size()));
            } else if (std::string(tool.folder) == "in") {
                EXPECT_TRUE(after == before) << "the file rewritten in place changed";
            } else {
                ExpectWholeFilesOf(after, whole);
                EXPECT_LT(after.size(), whole.size());
            }
        }
    }
}

// ---------------------------------------------------------------- flush and rename

TEST_F(WriteFailureTest, AFailedFlushOrRenameLeavesTheFileRewrittenInPlaceWhole) {
    struct Case {
        const char* name;
        Fault fault;
    } cases[] = {
        {"the flush fails", {.call = Call::Fsync, .error = EIO}},
        {"the flush finds no room", {.call = Call::Fsync, .error = ENOSPC}},
        {"the rename fails", {.call = Call::Rename, .error = EIO}},
        {"the rename is refused", {.call = Call::Rename, .error = EACCES}},
        {"the close fails", {.call = Call::Close, .error = EIO, .path = ".txtsplitter-"}},
    };
    for (const Tool& tool : Tools()) {
        if (std::string(tool.folder) != "in") {
            continue;  // writes new files only
        }
        SCOPED_TRACE(tool.name);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Reset();
            FaultScope scope{c.fault};
            // The merge names its target, as for any failure to make it.
            EXPECT_EQ(tool.run(dir), std::string(tool.name).starts_with("merge")
                                         ? "Cannot create file \"" + dir / "in/novel.txt" + "\". " +
                                               std::strerror(c.fault.error)
                                         : OfFile(dir / "in/novel.txt", IoError(c.fault.error)));
            EXPECT_EQ(scope.Hits(), 1);
            EXPECT_EQ(Folder("in"), (Files{{"novel.txt", Novel}}));
        }
    }
}

TEST_F(WriteFailureTest, AFileRewrittenInPlaceReachesTheDiskBeforeItsRename) {
    for (const Tool& tool : Tools()) {
        if (std::string(tool.folder) != "in") {
            continue;
        }
        SCOPED_TRACE(tool.name);
        Reset();
        FaultScope scope;
        ASSERT_EQ(tool.run(dir), "");
        std::map<std::string, bool> flushed;  // temporary file -> flushed so far
        int renames = 0;
        for (const platform::sys::Event& event : scope.Events()) {
            if (event.call == Call::Fsync) {
                flushed[event.path] = true;
            } else if (event.call == Call::Rename) {
                ++renames;
                EXPECT_TRUE(flushed[event.path]) << event.path << " renamed before its flush";
                EXPECT_EQ(event.to, FsPath(dir / "in/novel.txt"));
            }
        }
        EXPECT_EQ(renames, 1);
    }
}

}  // namespace
}  // namespace txt
