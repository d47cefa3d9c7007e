/*
 * Checks the locks behind the share modes of File::Open(), with two opens of one file in a single
 * process. Opens that share reading live side by side, while one with Share::None conflicts with
 * the other whichever comes first. The lock belongs to the File object: it moves along with it and
 * ends when the object is closed or assigned over.
 */
#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

class ShareModeTest : public test::TempDirTest {};

// Two opens of one file in the same process, the first still open while the second is tried.
TEST_F(ShareModeTest, ExclusiveAndSharedOpensConflictAsTheModesSay) {
    struct Case {
        const char* name;
        Access firstAccess;
        Share firstShare;
        Access secondAccess;
        Share secondShare;
        bool secondOpens;
    } cases[] = {
        {"shared reader, shared reader", Access::Read, Share::Read, Access::Read, Share::Read,
         true},
        {"shared reader, exclusive reader", Access::Read, Share::Read, Access::Read, Share::None,
         false},
        {"exclusive reader, shared reader", Access::Read, Share::None, Access::Read, Share::Read,
         false},
        {"exclusive reader, exclusive reader", Access::Read, Share::None, Access::Read, Share::None,
         false},
        {"exclusive writer, shared reader", Access::Write, Share::None, Access::Read, Share::Read,
         false},
        {"shared reader, exclusive writer", Access::Read, Share::Read, Access::Write, Share::None,
         false},
        {"exclusive reader-writer, exclusive reader", Access::ReadWrite, Share::None, Access::Read,
         Share::None, false},
    };
    std::string path = dir.Write("novel.txt", "content");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File first = File::Open(FsPath(path), c.firstAccess, c.firstShare);
        ASSERT_TRUE(first.IsOpen());
        File second = File::Open(FsPath(path), c.secondAccess, c.secondShare);
        EXPECT_EQ(second.IsOpen(), c.secondOpens);
        if (!c.secondOpens) {
            // The second open is refused at once and does not wait for the first to be closed.
            EXPECT_EQ(second.Error(), EWOULDBLOCK);
        }
        // Assigning an empty File closes the handle held before. Both have to go before the third
        // open, which repeats the second and would meet the first one's lock again.
        second = File();
        first = File();
        EXPECT_TRUE(File::Open(FsPath(path), c.secondAccess, c.secondShare).IsOpen())
            << "free again once both are closed";
    }
    EXPECT_EQ(test::ReadFile(path), "content");
}

TEST_F(ShareModeTest, ClosingOrMovingAHandleKeepsTheLockRight) {
    std::string path = dir.Write("novel.txt", "content");
    File first = File::Open(FsPath(path), Access::Read, Share::None);
    // The moved-from object lives on to the end of the test, so only moved may control the lock
    // from here.
    File moved = std::move(first);
    EXPECT_FALSE(File::Open(FsPath(path), Access::Read, Share::Read).IsOpen())
        << "the lock moved along";
    EXPECT_TRUE(moved.Close());
    EXPECT_TRUE(File::Open(FsPath(path), Access::Read, Share::None).IsOpen())
        << "released by Close";
}

}  // namespace
}  // namespace txt::platform
