// The journal of rewrites in place and the exchange that puts a new content in place,
// through the failure seam.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/ReplacementFile.h"
#include "platform/files/RewriteStore.h"
#include "platform/files/Sys.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

using namespace std::chrono_literals;
using sys::Call;
using sys::Fault;
using sys::FaultScope;
using test::ReadFile;
using test::TempDir;

class RewriteStoreTest : public testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("XDG_STATE_HOME");
        saved_ = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_STATE_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_STATE_HOME");
        }
    }
    std::vector<std::string> Journal() const {
        return test::ListFolder(state.Path() + "/txtsplitter/journal");
    }

    TempDir state;
    TempDir dir;

private:
    std::optional<std::string> saved_;
};

// A write in place that fails anywhere puts the old content back from the journal's copy,
// and leaves no record; one that succeeds leaves none either.
TEST_F(RewriteStoreTest, AFailedWriteInPlaceIsTakenBackFromTheJournal) {
    const std::string old(300000, 'o');
    const std::string made(200000, 'n');
    struct Case {
        const char* name;
        std::optional<Fault> fault;
        bool done;
    } cases[] = {
        {"no fault", std::nullopt, true},
        {"the disk is full half-way",
         Fault{.call = Call::CopyFileRange, .error = ENOSPC, .nth = 2, .path = "novel.txt"}, false},
        {"the flush fails", Fault{.call = Call::Fsync, .error = EIO, .path = "novel.txt"}, false},
        // Without a journal the rewrite goes on as before, its old content kept unnamed.
        {"the journal's copy cannot be flushed",
         Fault{.call = Call::Fsync, .error = EIO, .path = ".orig"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("novel.txt", old);
        const std::string other = dir / "other.txt";
        unlink(other.c_str());
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        FaultScope scope;
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(path), Share::None);
        ASSERT_TRUE(replacement.IsOpen());
        ASSERT_TRUE(replacement.InPlace());
        ASSERT_TRUE(replacement.Content().WriteAll(made.data(), made.size()));
        if (c.fault) {
            scope.Add(*c.fault);
        }
        EXPECT_EQ(replacement.Commit(), c.done);
        EXPECT_TRUE(ReadFile(path) == (c.done ? made : old));
        EXPECT_EQ(Journal(), std::vector<std::string>{});
        EXPECT_TRUE(RecoverRewrites().empty());
    }
}

// Another program's rename over the target at the last moment (sed -i) is seen in what the
// exchange swapped out: its version is put back and kept, the replacement refused.
TEST_F(RewriteStoreTest, AVersionRenamedInAtTheLastMomentIsExchangedBack) {
    const std::string path = dir.Write("novel.txt", "ours before");
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(path), Share::None);
    ASSERT_TRUE(replacement.IsOpen());
    ASSERT_FALSE(replacement.InPlace());
    ASSERT_TRUE(replacement.Content().WriteAll("ours after", 10));
    FaultScope scope{{.call = Call::Rename, .delay = 400ms, .path = "novel.txt"}};
    const std::size_t statsBefore = scope.Events(Call::Stat).size();
    bool committed = true;
    std::thread commit([&] { committed = replacement.Commit(); });
    // The last look at the target is its stat; the exchange, slowed, follows.
    for (int i = 0; i < 2000 && scope.Events(Call::Stat).size() == statsBefore; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    const std::string theirs = dir.Write("sed-temporary", "theirs");
    ASSERT_EQ(::rename(theirs.c_str(), path.c_str()), 0);
    commit.join();
    EXPECT_FALSE(committed);
    EXPECT_EQ(replacement.Error(), ReplacementFile::ChangedMeanwhile);
    EXPECT_EQ(ReadFile(path), "theirs");
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
}

// A new target is named only when whole: until Commit() nothing stands under any name.
TEST_F(RewriteStoreTest, ANewContentHasNoNameUntilItIsPutInPlace) {
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "an existing target" : "a new target");
        TempDir folder;
        const std::string path = folder / "new.txt";
        if (exists) {
            folder.Write("new.txt", "old");
        }
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(path));
        ASSERT_TRUE(replacement.IsOpen());
        ASSERT_TRUE(replacement.Content().WriteAll("made", 4));
        EXPECT_EQ(test::ListFolder(folder.Path()).size(), exists ? 1u : 0u);
        ASSERT_TRUE(replacement.Commit());
        EXPECT_EQ(ReadFile(path), "made");
        EXPECT_EQ(test::ListFolder(folder.Path()), std::vector<std::string>{"new.txt"});
    }
}

}  // namespace
}  // namespace txt::platform
