// Extracting stops at a safe point: the files written before stay whole, the one being
// written never appears under its name, and nothing else is left in the folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/UArchiveExtract.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

namespace txt {
namespace {

// Asks for a stop once the first file is written and the second has begun.
class StopInSecondFile : public Progress {
protected:
    void Changed() override {
        const ProgressState state = State();
        if (state.filesDone == 1 && state.done > FirstSize) {
            Cancel();
        }
    }

public:
    static constexpr std::size_t FirstSize = 1000;
};

TEST(ArchiveExtractTest, AStopLeavesTheWholeFilesOnly) {
    test::TempDir dir;
    // Text of a few MiB: inflated in several blocks, so the stop comes inside it.
    std::string second;
    for (int i = 0; second.size() < (3 << 20); ++i) {
        second += "line " + std::to_string(i) + "\n";
    }
    test::MakeZip(dir / "a.zip", {{"first.txt", std::string(StopInSecondFile::FirstSize, 'a')},
                                  {"second.txt", second}});
    const std::string out = dir.MakeFolder("out");
    const ZipArchive archive = ZipArchive::Open(FsPath(dir / "a.zip"));
    const ExtractPlan plan = TArchiveExtract::Plan(archive, FsPath(out));
    ASSERT_TRUE(plan.refusals.empty());
    StopInSecondFile progress;
    EXPECT_THROW(TArchiveExtract::Extract(archive, plan, FsPath(out), &progress), Cancelled);
    EXPECT_EQ(test::ListFolder(out), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(test::ReadFile(out + "/first.txt"), std::string(StopInSecondFile::FirstSize, 'a'));
}

}  // namespace
}  // namespace txt
