// The new files of a split: every file whole under its name, in order, whichever way it is
// made (unnamed and then named, or directly), and exactly the files before a stop or a
// failure left behind.

#include "core/files/NewFileWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/common/Errors.h"
#include "platform/files/Sys.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::sys::Call;
using platform::sys::Fault;
using platform::sys::FaultScope;

using Files = std::map<std::string, std::string>;  // name -> content

// File i is "<i>.txt", its content i % 7 * 1000 bytes of one letter (an empty file among
// them): more files than are ever written ahead of the one named next.
std::vector<std::pair<std::string, std::string>> ManyFiles(std::size_t count = 600) {
    // For i = 8 this gives "8.txt" with 1000 times 'i'; i = 0, 7, 14 and so on give empty files.
    // Names count up from 0, so the number in a name is also the number of files before it, which
    // the disk-full test relies on.
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < count; ++i) {
        files.emplace_back(std::to_string(i) + ".txt",
                           std::string(i % 7 * 1000, static_cast<char>('a' + i % 26)));
    }
    return files;
}

class NewFileWriterTest : public test::TempDirTest {
protected:
    Files Folder() const {
        Files files;
        for (const std::string& name : test::ListFolder(dir.Path())) {
            files[name] = test::ReadFile(dir / name);
        }
        return files;
    }

    /// Writes `files` into the folder; what was told of a failure, or "".
    std::string WriteAll(const std::vector<std::pair<std::string, std::string>>& files,
                         Progress* progress = nullptr) {
        // The writer lives inside the try, so it is destroyed before the message is returned and
        // has ended its work when the caller reads the folder. Finish is inside as well, so an
        // error is caught whichever call raises it. Cancelled is not caught here and reaches the
        // caller, as the stop test expects.
        try {
            NewFileWriter writer(FsPath(dir.Path()), progress, [](std::string_view) {});
            for (const auto& [name, content] : files) {
                writer.Add(FsPath(dir / name), content);
            }
            writer.Finish();
        } catch (const TxtError& error) {
            return error.what();
        }
        return "";
    }

    /// The first `count` of `files`, as the folder would hold them.
    static Files First(const std::vector<std::pair<std::string, std::string>>& files,
                       std::size_t count) {
        // `count` must not exceed the size of `files`. The map sorts by name ("10.txt" before
        // "2.txt"), so comparing with it checks names and contents, not the order of writing.
        return Files(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(count));
    }
};

TEST_F(NewFileWriterTest, EveryFileIsWholeAndNamedInOrderEitherWay) {
    const auto files = ManyFiles();
    for (std::size_t workers : {2u, 1u, 0u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        const detail::NewFileWorkers way(workers);
        FaultScope scope;
        EXPECT_EQ(WriteAll(files), "");
        EXPECT_TRUE(Folder() == First(files, files.size()));
        // Every file is named in the order added: an unnamed one by a worker, a direct one
        // once it is whole.
        std::vector<std::string> named;
        for (const platform::sys::Event& event : scope.Events(Call::Link)) {
            if (event.error == 0) {
                named.push_back(std::filesystem::path(event.to).filename());
            }
        }
        std::vector<std::string> expected;
        for (const auto& file : files) {
            expected.push_back(file.first);
        }
        EXPECT_EQ(named, expected);
    }
}

TEST_F(NewFileWriterTest, WhereUnnamedFilesOrTheirNamingAreRefusedTheFilesAreMadeDirectly) {
    const auto files = ManyFiles(100);
    struct Case {
        const char* name;
        Fault fault;
    } cases[] = {
        {"a file system without unnamed files", {.call = Call::Open, .error = EOPNOTSUPP}},
        {"a kernel that opens the folder instead", {.call = Call::Open, .error = EISDIR}},
        {"naming by descriptor refused", {.call = Call::Link, .error = ENOENT}},
        {"no naming at all", {.call = Call::Link, .error = ENOENT, .times = 0}},
        {"a name taken meanwhile", {.call = Call::Link, .error = EEXIST, .nth = 5}},
        {"too many links", {.call = Call::Link, .error = EMLINK, .nth = 3, .times = 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        FaultScope scope{c.fault};
        EXPECT_EQ(WriteAll(files), "");
        // Without this a case whose fault struck nothing would pass as a plain write. It also
        // shows that `times = 0` does not turn a fault off.
        EXPECT_GE(scope.Hits(), 1);
        EXPECT_TRUE(Folder() == First(files, files.size()));
    }
}

TEST_F(NewFileWriterTest, ANameTheFolderHeldIsWrittenOverAndALinkThereReplaced) {
    const test::TempDir elsewhere;
    const std::string outside = elsewhere.Write("outside.txt", "kept");
    dir.Write("1.txt", "an older and longer first file");
    std::filesystem::create_hard_link(dir / "1.txt", elsewhere / "also-1.txt");
    std::filesystem::create_symlink(outside, dir / "2.txt");
    const auto files = ManyFiles(4);
    EXPECT_EQ(WriteAll(files), "");
    EXPECT_TRUE(Folder() == First(files, files.size()));
    // A second name of another file is replaced as a link is, never written through: the
    // other name keeps its text.
    EXPECT_EQ(test::ReadFile(elsewhere / "also-1.txt"), "an older and longer first file");
    EXPECT_EQ(test::ReadFile(outside), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "2.txt"));
}

TEST_F(NewFileWriterTest, AStopOrAFailureLeavesExactlyTheFilesBeforeIt) {
    const auto files = ManyFiles();
    class StopAfter : public Progress {
    protected:
        void Changed() override {
            // The files count from 0, so with 150 done 0.txt to 149.txt must stay. The test for
            // equality needs a report at exactly 150.
            if (State().filesDone == 150) {
                Cancel();
            }
        }
    };
    for (std::size_t workers : {2u, 0u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const detail::NewFileWorkers way(workers);
        {
            SCOPED_TRACE("stopped after 150 files");
            std::filesystem::remove_all(dir.Path());
            std::filesystem::create_directory(dir.Path());
            StopAfter progress;
            EXPECT_THROW(WriteAll(files, &progress), Cancelled);
            EXPECT_TRUE(Folder() == First(files, 150));
        }
        {
            SCOPED_TRACE("the disk full at the 200th write");
            std::filesystem::remove_all(dir.Path());
            std::filesystem::create_directory(dir.Path());
            // Which file gets the 200th write is not fixed, as empty files may need none and
            // workers may write out of order. With one write for each non-empty file, in order, it
            // would be file 233: files 0 to 230 make 198 writes, 231 is empty and 232 takes the
            // 199th.
            FaultScope scope{{.call = Call::Write, .error = ENOSPC, .nth = 200}};
            const std::string told = WriteAll(files);
            // "File "<dir>/<n>.txt": ..." names the file that failed; the ones before stay.
            const std::string prefix = "File \"" + dir.Path() + "/";
            ASSERT_TRUE(told.starts_with(prefix)) << told;
            // stoul reads the digits up to the dot, so "233.txt" gives 233, which is also the
            // count of files that must be left. The assert above keeps an unexpected message from
            // reaching this line.
            const std::size_t failed = std::stoul(told.substr(prefix.size()));
            EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
            EXPECT_TRUE(Folder() == First(files, failed)) << failed;
            EXPECT_GT(failed, 150u);
        }
    }
}

TEST_F(NewFileWriterTest, AReadThatWasNotTheSourceKeepsItsFileUnnamed) {
    const auto files = ManyFiles(10);
    for (std::size_t workers : {2u, 0u}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const detail::NewFileWorkers way(workers);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        std::size_t checked = 0;
        try {
            NewFileWriter writer(FsPath(dir.Path()), nullptr, [&](std::string_view) {
                // One check belongs to each file, the empty 0.txt included, so the fourth is for
                // 3.txt, and 0.txt to 2.txt stay. The error may come out of Add or of Finish; both
                // are inside the try.
                if (++checked == 4) {
                    throw TxtError("the source changed");
                }
            });
            for (const auto& [name, content] : files) {
                writer.Add(FsPath(dir / name), content);
            }
            writer.Finish();
            ADD_FAILURE() << "not raised";
        } catch (const TxtError& error) {
            EXPECT_STREQ(error.what(), "the source changed");
        }
        EXPECT_TRUE(Folder() == First(files, 3));
    }
}

}  // namespace
}  // namespace txt
