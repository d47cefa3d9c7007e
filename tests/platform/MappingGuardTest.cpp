// A mapped file that is shortened while mapped: its lost pages read as zeros and the
// mapping says so, from any thread; a fault outside every guarded mapping still ends the
// program as before.

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

class MappingGuardTest : public test::TempDirTest {
protected:
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string path = dir.Write("f.txt", std::string(4 * page, 'x'));
};

TEST_F(MappingGuardTest, PagesLostToAShorterFileReadAsZerosAndTheMappingSaysSo) {
    struct Case {
        const char* name;
        bool otherThread;
    } cases[] = {{"this thread", false}, {"another thread", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(path, std::string(4 * page, 'x'));
        File file = File::Open(FsPath(path), Access::Read, Share::Read);
        ASSERT_TRUE(file);
        FileMapping mapping = FileMapping::Map(file);
        ASSERT_TRUE(mapping.Valid());
        std::string_view bytes = mapping.Bytes();
        EXPECT_EQ(bytes[3 * page], 'x');
        EXPECT_TRUE(mapping.Intact());
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page + 10)), 0);
        char lost = 'x';
        char kept = 0;
        auto read = [&] {
            lost = bytes[3 * page];
            kept = bytes[page + 5];
        };
        if (c.otherThread) {
            std::thread(read).join();
        } else {
            read();
        }
        EXPECT_EQ(lost, '\0');
        EXPECT_EQ(kept, 'x');
        EXPECT_FALSE(mapping.Intact());
        EXPECT_FALSE(MappedBytesIntact(bytes.substr(0, 1)));
        EXPECT_TRUE(MappedBytesIntact("elsewhere"));
    }
}

TEST_F(MappingGuardTest, AWriteFromLostPagesMarksTheMappingDamaged) {
    File file = File::Open(FsPath(path), Access::Read, Share::Read);
    FileMapping mapping = FileMapping::Map(file);
    ASSERT_TRUE(mapping.Valid());
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    File out =
        File::Open(FsPath(dir / "out.txt"), Access::Write, Share::None, Disposition::CreateAlways);
    EXPECT_FALSE(out.WriteAll(mapping.Bytes().data(), mapping.Bytes().size()));
    EXPECT_EQ(out.Error(), EFAULT);
    EXPECT_FALSE(mapping.Intact());
}

TEST_F(MappingGuardTest, AFaultOutsideEveryGuardedMappingStillEndsTheProgram) {
    File file = File::Open(FsPath(path), Access::Read, Share::Read);
    FileMapping guarded = FileMapping::Map(file);  // the guard is installed
    ASSERT_TRUE(guarded.Valid());
    EXPECT_EXIT(
        {
            void* raw = mmap(nullptr, 4 * page, PROT_READ, MAP_SHARED, file.Descriptor(), 0);
            if (raw == MAP_FAILED || truncate(path.c_str(), 0) != 0) {
                _exit(3);
            }
            volatile char byte = static_cast<const char*>(raw)[2 * page];
            (void)byte;
            _exit(0);
        },
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's own handler, installed before, reports the fault.
        testing::ExitedWithCode(1), "AddressSanitizer: BUS");
#else
        testing::KilledBySignal(SIGBUS), "");
#endif
}

}  // namespace
}  // namespace txt::platform
