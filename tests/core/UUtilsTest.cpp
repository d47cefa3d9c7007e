/*
 * Checks the TUtils helpers and TrimText, for the most part by running tables of inputs with
 * expected results. The size tests work on real files in a temporary folder, while the desktop
 * tests install a fake that records each request. The ANSI code page, the installed desktop and
 * the URL fallback are ambient state: the helpers consult them without receiving them as
 * arguments. A test that depends on one of them therefore sets it through an object whose lifetime
 * covers the calls, and declaration order matters wherever that object refers to another local.
 */
#include "core/common/UUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "core/common/Constants.h"
#include "core/common/Trim.h"
#include "platform/desktop/Desktop.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using platform::Access;
using platform::File;
using platform::Share;
using test::Gbk;

// A file of `size` bytes without writing them (a hole).
std::string SparseFile(const test::TempDir& dir, const std::string& name, std::int64_t size) {
    std::string path = dir.Write(name, "");
    // Growing an empty file with truncate makes it read as zeros, so the case of more than 5 GB
    // needs no such amount of data written. EXPECT is used because ASSERT cannot return from a
    // function that has a result.
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
}

class FileSizeTest : public test::TempDirTest {};

// The rows sit on both sides of each change in the format. Kilobytes round to the nearest, half
// up: 1535 / 1024 is just under 1.5 and gives 1, 1536 gives 2. The unit is chosen from the byte
// count, not from the rounded number: 1048576 bytes is still "1,024 KB", and one byte more is
// "1.00 MB". Kilobytes have a thousands separator, megabytes have none.
TEST_F(FileSizeTest, FormatsKilobytesAndMegabytes) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1023, "1 KB"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {102400, "100 KB"},
        {999 * 1024, "999 KB"},
        {1000 * 1024, "1,000 KB"},
        {1023 * 1024 + 511, "1,023 KB"},
        {1023 * 1024 + 512, "1,024 KB"},
        {1048575, "1,024 KB"},
        {1048576, "1,024 KB"},
        {1048577, "1.00 MB"},
        {1572864, "1.50 MB"},
        {5000000, "4.77 MB"},
        {1073741824, "1024.00 MB"},
        {5368709120, "5120.00 MB"},  // beyond 32 bits
        {1053818, "1.00 MB"},        // 1.00499...
        {1053819, "1.01 MB"},        // 1.00500..., half away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string path = SparseFile(dir, "f" + std::to_string(c.bytes), c.bytes);
        EXPECT_EQ(TUtils::FileSizeOf(FsPath(path)), c.bytes);
        EXPECT_EQ(TUtils::FormatFileSize(FsPath(path)), c.text);
    }
}

// Sizes from 1 to 511 would round to 0 KB, so this range pins the rule that only an empty file
// shows as zero. ASSERT stops at the first wrong size instead of reporting up to 1535 of them.
TEST_F(FileSizeTest, EverySizeBelow1536IsOneKilobyte) {
    std::string path = dir.Write("small", "");
    for (std::int64_t bytes = 1; bytes < 1536; ++bytes) {
        ASSERT_EQ(truncate(path.c_str(), bytes), 0);
        ASSERT_EQ(TUtils::FormatFileSize(FsPath(path)), "1 KB") << bytes;
    }
}

// A size is refused while another handle is open, even one that shares reading, so callers must
// close their own handle on a file before asking for its size. The error value -1 is distinct from
// the 0 of an empty file.
TEST_F(FileSizeTest, UnreadableFileIsMinusOneAndSaysSo) {
    std::string held = dir.Write("held.txt", "abc");
    struct Case {
        const char* name;
        std::string path;
        Share otherShare;
    } cases[] = {
        {"missing", dir / "missing.txt", Share::None},
        {"a folder", dir.Path(), Share::None},
        {"held open for reading with sharing", held, Share::Read},
        {"held open without sharing", held, Share::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the condition so that the handle stays open through both expectations.
        // It closes at the end of each round, which the check after the loop relies on.
        File other;
        if (c.path == held) {
            other = File::Open(FsPath(held), Access::Read, c.otherShare);
            ASSERT_TRUE(other.IsOpen());
        }
        EXPECT_EQ(TUtils::FileSizeOf(FsPath(c.path)), -1);
        EXPECT_EQ(TUtils::FormatFileSize(FsPath(c.path)), Gbk("无法读取"));
    }
    EXPECT_EQ(TUtils::FileSizeOf(FsPath(held)), 3) << "readable again once the other handle closed";
}

TEST_F(FileSizeTest, UnreadableWithoutPermission) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    // Reading a file's metadata with stat needs no permission on the file itself, so -1 here
    // requires the size to come from opening the file.
    std::string path = dir.Write("locked.txt", "abc");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(TUtils::FileSizeOf(FsPath(path)), -1);
}

// Bytes 0x00 to 0x20 are trimmed, and they must be compared as unsigned: as signed chars, bytes
// from 0x80 on would be negative and be trimmed too. The s suffix keeps the NUL bytes, which would
// otherwise end the literal.
TEST(TrimTextTest, RemovesTheBytesUpToSpaceFromBothEnds) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"empty", "", ""},
        {"nothing to trim", "abc", "abc"},
        {"spaces and controls at both ends", " \x01 a b\x1f ", "a b"},
        {"only bytes up to space", " \t\r\n\x01\x1f ", ""},
        {"NUL bytes at the ends", "\0a\0"s, "a"},
        {"one end only", "\tabc", "abc"},
        {"the other end only", "abc\r\n", "abc"},
        {"inner bytes stay", "a \t\0b"s, "a \t\0b"s},
        {"0x21 stays", "\x20!a!\x20", "!a!"},
        {"0x7F stays", "\x7f a \x7f", "\x7f a \x7f"},
        {"bytes from 0x80 on stay", "\x80\xA1\xFF", "\x80\xA1\xFF"},
        {"a double-byte character at the ends", " " + Gbk("第一章") + " ", Gbk("第一章")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrimText(c.text), c.trimmed);
    }
}

// The expected pairs need a double-byte ANSI code page, which this test takes from the default.
// Removal comes before trimming: "? name ?" becomes " name " and then "name". Pairing follows the
// input, not the result: in the last row ':' is dropped after the lone 0x81, and the next 0x81
// still pairs with its own 0x5C. Cleaning that result again could pair the two 0x81 bytes and lose
// the 0x5C.
TEST(CleanFileNameTest, RemovesTheNineBytesAndTrims) {
    struct Case {
        const char* name;
        std::string text;
        std::string cleaned;
    } cases[] = {
        {"nothing to remove", "abc", "abc"},
        {"each of the nine between letters", "a\"b*c/d:e<f>g?h\\i|j", "abcdefghij"},
        {"only the nine, spaces and controls", " \"*/:<>?\\|\t\r\n\x01 ", ""},
        {"empty", "", ""},
        {"tab between words stays", "one\ttwo", "one\ttwo"},
        {"trims controls and spaces", "\x1f\t  name \r\n", "name"},
        {"0x7F and high bytes stay", "a\x7f\xff", "a\x7f\xff"},
        {"trims after removing", "? name ?", "name"},
        {"heading", Gbk("第一章 开端?"), Gbk("第一章 开端")},
        // Double-byte characters whose second byte is '\\' (0x5C) or '|' (0x7C) stay whole.
        {"second byte backslash", Gbk("乗客"), Gbk("乗客")},
        {"second byte bar", Gbk("億a"), Gbk("億a")},
        {"second byte of each of the nine kept", "\x81\x5c\x81\x7c", "\x81\x5c\x81\x7c"},
        {"lone lead byte at the end stays", "ab\x81", "ab\x81"},
        {"lead byte then a removed byte at the end", "a\x81\\", "a\x81\\"},
        {"removed byte after a whole character", Gbk("章") + "\\", Gbk("章")},
        // A lead byte before a byte that no second byte can be is no character: that byte
        // is removed as anywhere else, the lead byte stays.
        {"lead byte then ?", "a\x81?b",
         "a\x81"
         "b"},
        {"lead byte then each of the six", "\x81\"\xA1*\xC0:\xD0<\xE0>\xFE?",
         "\x81\xA1\xC0\xD0\xE0\xFE"},
        {"lead byte then / stays a pair", "a\x81/b", "a\x81/b"},
        {"heading with a broken character before ?", Gbk("第一章") + "\xB5?",
         Gbk("第一章") + "\xB5"},
        {"whole character after the broken one", "\x81:" + Gbk("乗"), "\x81" + Gbk("乗")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TUtils::CleanFileName(CodePageText(c.text)), c.cleaned);
    }
}

// In code page 1252 the byte 0x81 leads nothing, so 0x5C and 0x7C are a plain backslash and bar,
// and four bytes shrink to two.
TEST(CleanFileNameTest, SingleByteCodePageRemovesEveryOneOfTheNine) {
    platform::ScopedAnsiCodePage singleByte(1252);
    EXPECT_EQ(TUtils::CleanFileName(CodePageText("\x81\x5c\x81\x7c")), "\x81\x81");
}

TEST(IsLeadByteTest, FollowsTheAnsiCodePage) {
    struct Case {
        unsigned char byte;
        bool lead936;
    } cases[] = {{0x00, false}, {0x41, false}, {0x7F, false}, {0x80, false},
                 {0x81, true},  {0xA1, true},  {0xFE, true},  {0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        {
            platform::ScopedAnsiCodePage dbcs(936);
            EXPECT_EQ(TUtils::IsLeadByte(c.byte), c.lead936);
        }
        {
            platform::ScopedAnsiCodePage singleByte(1252);
            EXPECT_FALSE(TUtils::IsLeadByte(c.byte));
        }
    }
    // The table checks the edges and the count closes the gaps between them: 0x81 to 0xFE is 126
    // bytes. The scopes inside the loop have ended, so the code page is set again.
    platform::ScopedAnsiCodePage dbcs(936);
    int leads = 0;
    for (int byte = 0; byte < 256; ++byte) {
        leads += TUtils::IsLeadByte(static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(leads, 0xFE - 0x81 + 1);
}

class FakeDesktop : public platform::Desktop {
public:
    std::vector<std::string> folders;
    std::vector<std::string> urls;
    bool fail = false;

    void OpenFolder(const std::string& folder) override {
        // Recorded before the throw, so a failing launch leaves the same trace as a working one
        // and both rounds can share their expectations.
        folders.push_back(folder);
        if (fail) {
            throw std::runtime_error("cannot start the file manager");
        }
    }
    void OpenUrl(const std::string& address) override {
        urls.push_back(address);
        if (fail) {
            throw std::runtime_error("cannot start the browser");
        }
    }
};

TEST(DesktopServicesTest, OpensThroughTheDesktopAndSwallowsFailures) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing launch" : "launch");
        FakeDesktop desktop;
        desktop.fail = fail;
        // Declared after the desktop it refers to, so it is destroyed first and never outlives it.
        platform::ScopedDesktop installed(desktop);
        EXPECT_NO_THROW(TUtils::OpenFolder(FsPath("/tmp/out folder")));
        EXPECT_NO_THROW(TUtils::OpenUrl(Utf8Text("http://127.0.0.1/novels.html")));
        EXPECT_NO_THROW(TUtils::OpenHomePage());
        EXPECT_EQ(desktop.folders, std::vector<std::string>{"/tmp/out folder"});
        EXPECT_EQ(desktop.urls,
                  (std::vector<std::string>{"http://127.0.0.1/novels.html", HomePageAddress}));
    }
}

// A desktop on which no program takes an address.
class NoBrowserDesktop : public FakeDesktop {
public:
    // Returning false, without an exception, reports that nothing took the address. This is the
    // answer that leads to the fallback.
    bool TryOpenUrl(const std::string& address) override {
        urls.push_back(address);
        return false;
    }
};

TEST(DesktopServicesTest, AnAddressNoProgramTakesGoesToTheFallback) {
    std::vector<std::string> fallenBack;
    TUtils::SetUrlFallback([&](const Utf8Text& address) { fallenBack.push_back(address.Bytes()); });
    // The fallback captures a local vector by reference, so it must be cleared before that vector
    // dies. Being declared later, this object is destroyed earlier, also when an exception leaves
    // the test.
    struct Restore {
        ~Restore() { TUtils::SetUrlFallback({}); }
    } restore;
    {
        NoBrowserDesktop desktop;
        platform::ScopedDesktop installed(desktop);
        TUtils::OpenHomePage();
        EXPECT_EQ(desktop.urls, std::vector<std::string>{HomePageAddress});
        EXPECT_EQ(fallenBack, std::vector<std::string>{HomePageAddress});
    }
    fallenBack.clear();
    {
        FakeDesktop desktop;  // a browser takes it: no fallback
        platform::ScopedDesktop installed(desktop);
        TUtils::OpenHomePage();
        EXPECT_EQ(desktop.urls, std::vector<std::string>{HomePageAddress});
        EXPECT_TRUE(fallenBack.empty());
    }
}

}  // namespace
}  // namespace txt
