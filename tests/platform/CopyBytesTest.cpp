#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

class CopyBytesTest : public test::TempDirTest {};

// Aligned ranges go through the kernel's copy, ranges whose offset differs from the
// target's position within a page through reads into a buffer: both give the same bytes,
// at every boundary of the buffer's blocks (the window is a multiple of them).
TEST_F(CopyBytesTest, CopiesAnyRangeToAnyPosition) {
    const std::int64_t window = 1 << 20;
    std::string content;
    for (std::int64_t i = 0; i < 3 * window + 4099; ++i) {
        content += static_cast<char>(i * 7 + i / 4096);
    }
    std::string source = dir.Write("source", content);
    struct Case {
        const char* name;
        std::int64_t offset;
        std::size_t prefix;  // bytes already in the target
        std::int64_t count;
    } cases[] = {
        {"aligned from the start", 0, 0, 3 * window},
        {"aligned, both shifted alike", 4097, 1, window + 5},
        {"odd offset", 3, 0, 2 * window + 1},
        {"odd offset, one window exactly", 4093, 0, window - 4093},
        {"odd offset up to the end", 5, 0, static_cast<std::int64_t>(content.size()) - 5},
        {"odd position", 0, 3, window + 4096},
        {"single byte", 12345, 0, 1},
        {"nothing", 7, 0, 0},
    };
    File in = File::Open(FsPath(source), Access::Read, Share::Read);
    ASSERT_TRUE(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        ASSERT_TRUE(out);
        std::string prefix(c.prefix, '#');
        ASSERT_TRUE(out.WriteAll(prefix.data(), prefix.size()));
        ASSERT_TRUE(CopyBytes(in, c.offset, c.count, out));
        ASSERT_TRUE(out.Close());
        std::string copied = test::ReadFile(dir / "target");
        ASSERT_EQ(copied.size(), c.prefix + static_cast<std::size_t>(c.count));
        EXPECT_TRUE(copied == prefix + content.substr(static_cast<std::size_t>(c.offset),
                                                      static_cast<std::size_t>(c.count)));
    }
    for (std::int64_t offset : {std::int64_t{0}, std::int64_t{3}}) {
        File out = File::Open(FsPath(dir / "short"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        int error = 0;
        EXPECT_FALSE(CopyBytes(in, offset, static_cast<std::int64_t>(content.size()) - offset + 1,
                               out, &error))
            << "more than the source holds from offset " << offset;
        EXPECT_EQ(error, EIO);
    }
}

}  // namespace
}  // namespace txt::platform
