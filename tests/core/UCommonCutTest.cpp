/*
 * Splits real files in a temporary folder with TCommonCut and compares the numbered parts, byte
 * for byte, with what they should hold. ReferenceParts is a second, simpler splitter: a table of
 * parts written by hand confirms it first, then random texts are compared against it. The refusal
 * tests look at the output folder as well as the result, since a split that is refused up front
 * must leave no part behind. Tests that split several times recreate the output folder before each
 * round, because leftover parts would be counted as new ones. Part names, single-block writing,
 * number padding and cuts at line ends have tests of their own.
 */
#include "core/split/UCommonCut.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using platform::Access;
using platform::File;
using platform::Share;
using test::ListFolder;
using test::ReadFile;

// The block algorithm as it reads most plainly: one buffer of part size; read a block;
// when it ends inside a double-byte character, give its last byte back by seeking one
// byte back.
std::vector<std::string> ReferenceParts(const std::string& path, std::size_t partSize) {
    const platform::CodePage& codePage = platform::CodePage::Ansi();
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0);
    std::vector<char> buffer(partSize);
    std::vector<std::string> parts;
    while (true) {
        std::streamoff position = in.tellg();
        if (position < 0 || position >= size) {
            break;
        }
        in.read(buffer.data(), static_cast<std::streamsize>(partSize));
        auto n = static_cast<std::size_t>(in.gcount());
        // A short read at the end of the file sets the fail bit. Left in place, it would make the
        // seek below fail and tellg return -1, so a byte given back by the last block would be
        // lost.
        in.clear();
        if (n == 0) {
            break;
        }
        // A block of one byte is kept even when it is a lead byte. Giving it back would leave an
        // empty part and the same read position, and the loop would not end.
        if (n >= 2 && codePage.IsLeadByte(static_cast<unsigned char>(buffer[n - 1]))) {
            std::size_t k = 1;
            // Trail bytes can have lead-byte values too, so the last byte alone does not tell
            // whether a character is cut. The length of the run does: an even run pairs up, an odd
            // one ends in an opened character. For "ab中文" at size 3, the second block is D6 D0 CE,
            // a run of three, so CE goes back and 中 remains.
            for (std::size_t i = n - 1;
                 i-- > 0 && codePage.IsLeadByte(static_cast<unsigned char>(buffer[i]));) {
                ++k;
            }
            if (k % 2 == 1) {
                --n;
                // The next read starts with the byte given back, so no byte is dropped between two
                // parts.
                in.seekg(-1, std::ios::cur);
            }
        }
        parts.emplace_back(buffer.data(), n);
    }
    return parts;
}

// Built separately from MakePartName, so the expected names do not depend on the code under test.
// The precision pads to two digits and lets longer numbers grow: 7 gives "07", 100 gives "100".
std::string PartName(const std::string& base, int number, const std::string& extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2d", number);
    return base + digits + extension;
}

class SplitFileTest : public test::TempDirTest {
protected:
    // Members are initialised before the constructor's body runs, so the path is already set here
    // although it is declared at the end of the class.
    SplitFileTest() { std::filesystem::create_directory(out); }

    // Parts() looks for names that begin with "novel", so a source whose parts it should read has
    // to be written under this name.
    std::string Source(std::string_view bytes) { return dir.Write("novel.txt", bytes); }

    // The parts in the output folder, in the order of their numbers; fails the test when
    // the folder holds anything else.
    std::vector<std::string> Parts() {
        std::vector<std::string> names = ListFolder(out);
        std::vector<std::string> parts;
        // The number of entries sets the range to look for. With novel01.txt, novel02.txt and one
        // foreign file, the loop asks for novel03.txt and reports it missing.
        for (int number = 1; number <= static_cast<int>(names.size()); ++number) {
            std::string name = PartName("novel", number, ".txt");
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                // A fatal ASSERT cannot be used in a function that returns a value, so the failure
                // is recorded and the parts found so far are returned.
                ADD_FAILURE() << "missing part " << name;
                return parts;
            }
            parts.push_back(ReadFile(out + "/" + name));
        }
        return parts;
    }

    std::string out = dir / "out";
};

// Joined parts are compared with the source text, which shows that no byte was lost, doubled or
// moved, whatever the cuts were.
std::string Join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        joined += part;
    }
    return joined;
}

TEST_F(SplitFileTest, CutsBlocksAtCharacterBoundaries) {
    // Half a character: a byte that opens a double-byte character, for sources that end or break
    // in the middle of one.
    const std::string lead = "\xB0";
    struct Case {
        const char* name;
        std::string source;
        // An upper limit in bytes: a part is one byte shorter when the block would end inside a
        // character.
        std::uint64_t partSize;
        // Written by hand, not computed. In the 9002-byte case the block holds "a" and 9001 lead
        // bytes; the run is odd, so one moves to the next part. That part is spelled as two
        // literals because "\xC4b" would read the b as another hex digit.
        std::vector<std::string> parts;
    } cases[] = {
        {"exactly three blocks", "abcdefghi", 3, {"abc", "def", "ghi"}},
        {"one byte left over", std::string(2048, 'a') + "b", 2048, {std::string(2048, 'a'), "b"}},
        {"block ends on a lead byte",
         "ab" + test::Gbk("中文"),
         3,
         {"ab", test::Gbk("中"), test::Gbk("文")}},
        {"trail byte ends the block", "a" + test::Gbk("中") + "b", 3, {"a" + test::Gbk("中"), "b"}},
        {"only lead bytes, even run stays",
         std::string(6, '\xB0'),
         4,
         {std::string(4, '\xB0'), std::string(2, '\xB0')}},
        {"only lead bytes, odd run gives one back",
         std::string(6, '\xB0'),
         3,
         {std::string(2, '\xB0'), std::string(2, '\xB0'), std::string(2, '\xB0')}},
        {"lone lead byte at the end",
         "ab" + test::Gbk("中") + lead,
         2,
         {"ab", test::Gbk("中"), lead}},
        {"part size equals source size", test::Gbk("第一章 开端"), 11, {test::Gbk("第一章 开端")}},
        {"equal size, lone lead byte at the end", "abc" + lead, 4, {"abc", lead}},
        {"one-byte blocks are never shortened", "a" + lead + lead + "b", 1, {"a", lead, lead, "b"}},
        {"two-byte blocks", lead + lead + lead + "b", 2, {lead + lead, lead + "b"}},
        {"odd run longer than a read-back window",
         "a" + std::string(9001, '\xC4') + "b",
         9002,
         {"a" + std::string(9000, '\xC4'),
          "\xC4"
          "b"}},
        {"even run longer than a read-back window",
         "a" + std::string(9000, '\xC4') + "b",
         9001,
         {"a" + std::string(9000, '\xC4'), "b"}},
        {"block of two whole windows of lead bytes",
         std::string(8193, '\xC4'),
         8192,
         {std::string(8192, '\xC4'), "\xC4"}},
        {"broken: stray trail bytes count as lead bytes",
         "a\xA1\xA1\xA1",
         4,
         {"a\xA1\xA1", "\xA1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with more parts than the next one would leave files behind, and Parts() would
        // count them.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::string source = Source(c.source);
        ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), c.partSize, FsPath(out)));
        EXPECT_EQ(Parts(), c.parts);
        // This comparison is what entitles the random tests below to use the reference as their
        // measure.
        EXPECT_EQ(ReferenceParts(source, c.partSize), c.parts) << "the reference agrees";
    }
}

// A part size above the source size is refused, while an equal one is accepted and gives a single
// part, as the table above shows.
TEST_F(SplitFileTest, RefusesBeforeWritingAnything) {
    std::string source = Source("abcd");
    struct Case {
        const char* name;
        std::string source;
        std::uint64_t partSize;
    } cases[] = {
        {"part size above the source size", source, 5},
        {"part size far above 32 bits", source, 1ull << 40},
        {"part size 0", source, 0},
        {"missing source", dir / "missing.txt", 2},
        {"source is a folder", dir.Path(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(TCommonCut::SplitFile(FsPath(c.source), c.partSize, FsPath(out)));
        EXPECT_TRUE(ListFolder(out).empty());
    }
    // Even the smallest part size exceeds an empty source, so the split fails instead of writing
    // an empty part.
    EXPECT_FALSE(TCommonCut::SplitFile(FsPath(dir.Write("empty.txt", "")), 1, FsPath(out)))
        << "empty source";
    EXPECT_TRUE(ListFolder(out).empty());
}

// 201 bytes at size 2 make 100 full parts and one of a single byte, so the numbers cross from two
// digits to three. Without padding, the early parts keep two digits.
TEST_F(SplitFileTest, NumbersPartsWithAtLeastTwoDigits) {
    std::string source = Source(std::string(201, 'x'));
    ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), 2, FsPath(out)));
    std::vector<std::string> names = ListFolder(out);
    ASSERT_EQ(names.size(), 101u);
    EXPECT_EQ(names.front(), "novel01.txt");
    EXPECT_TRUE(std::find(names.begin(), names.end(), "novel09.txt") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "novel100.txt") != names.end());
    EXPECT_EQ(ReadFile(out + "/novel101.txt"), "x");
}

TEST_F(SplitFileTest, SingleByteCodePageNeverShortensABlock) {
    // The object needs a name: a temporary would be destroyed at the end of this statement, before
    // the split. Code page 1252 has no lead bytes, so blocks of three B0 bytes stay whole, where
    // GBK would cut them to two.
    platform::ScopedAnsiCodePage singleByte(1252);
    std::string source = Source(std::string(10, '\xB0'));
    ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    EXPECT_EQ(Parts(),
              (std::vector<std::string>{"\xB0\xB0\xB0", "\xB0\xB0\xB0", "\xB0\xB0\xB0", "\xB0"}));
}

TEST_F(SplitFileTest, ReplacesAnExistingPart) {
    // The old content is longer than the new part, so a write that did not cut the file to length
    // would leave a tail behind "abc".
    test::WriteFile(out + "/novel01.txt", "an older, longer part");
    ASSERT_TRUE(TCommonCut::SplitFile(FsPath(Source("abcdef")), 3, FsPath(out)));
    EXPECT_EQ(Parts(), (std::vector<std::string>{"abc", "def"}));
}

// The split does not create its output folder; the caller has to provide it.
TEST_F(SplitFileTest, MissingFolderFailsAtTheFirstPart) {
    EXPECT_FALSE(
        TCommonCut::SplitFile(FsPath(Source("abcdef")), 3, FsPath(dir / "no such folder")));
}

TEST_F(SplitFileTest, APartHeldOpenElsewhereStopsTheSplit) {
    std::string source = Source("abcdefghi");
    test::WriteFile(out + "/novel02.txt", "held");
    // The holder shares reading only, so part 2 cannot be replaced while it lives. Part 1 is
    // already written and stays, part 3 is not made, and the held file keeps its content.
    File holder = File::Open(FsPath(out + "/novel02.txt"), Access::Read, Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"novel01.txt", "novel02.txt"}));
    EXPECT_EQ(ReadFile(out + "/novel01.txt"), "abc");
    EXPECT_EQ(ReadFile(out + "/novel02.txt"), "held") << "not emptied";
}

TEST_F(SplitFileTest, ASourceHeldOpenElsewhereIsRefused) {
    std::string source = Source("abcdefghi");
    // Both sharing modes must block the split, even the one that lets others read.
    for (Share share : {Share::Read, Share::None}) {
        File holder = File::Open(FsPath(source), Access::Read, share);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
        EXPECT_TRUE(ListFolder(out).empty());
    }
    // The holder is local to the loop body, so its file was closed when the last round ended.
    EXPECT_TRUE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out))) << "free again";
}

// Nine bytes at size 3 give three parts, so novel03.txt is a name the split would write. Writing
// it through the link would destroy the source still being read. The refusal has to come before
// part 1, which is why the folder may list nothing but the link.
TEST_F(SplitFileTest, APartThatIsTheSourceIsRefusedBeforeAnythingIsWritten) {
    const std::string text = "abcdefghi";
    struct Case {
        const char* name;
        bool symbolic;
    } cases[] = {{"hard link", false}, {"symbolic link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::string source = Source(text);
        std::string link = out + "/novel03.txt";
        if (c.symbolic) {
            std::filesystem::create_symlink(source, link);
        } else {
            std::filesystem::create_hard_link(source, link);
        }
        EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
        EXPECT_EQ(ListFolder(out), std::vector<std::string>{"novel03.txt"});
        EXPECT_EQ(ReadFile(source), text);
    }
}

// Six bytes at size 3 end at part 2, so novel03.txt is not a target. The guard covers the names
// this split writes, not every link to the source in the folder.
TEST_F(SplitFileTest, ALinkToTheSourceBeyondTheLastPartIsLeftAlone) {
    std::string source = Source("abcdef");
    std::filesystem::create_hard_link(source, out + "/novel03.txt");
    ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    EXPECT_EQ(ReadFile(out + "/novel01.txt"), "abc");
    EXPECT_EQ(ReadFile(out + "/novel02.txt"), "def");
    EXPECT_EQ(ReadFile(source), "abcdef");
}

// Parts equal the reference's for random texts, well-formed and broken, at random part
// sizes, small and large, and runs of lead bytes longer than one read-back window.
TEST_F(SplitFileTest, MatchesTheBlockAlgorithmOnRandomTexts) {
    // The fixed seed gives the same sequence of rounds on each run, so a failure can be repeated
    // from the round number in its trace.
    std::mt19937 random(20240601);
    for (int round = 0; round < 300; ++round) {
        bool broken = round % 2 == 1;
        bool smallParts = round % 3 == 0;  // part sizes 1 to 9, on short texts
        // Rounds divisible by three use short texts, since tiny parts of a long text would make a
        // great many files. The lengths up to 40000 are reserved for rounds from 250 on.
        std::uniform_int_distribution<std::size_t> length(
            1, smallParts ? 200 : (round < 250 ? 3000 : 40000));
        std::string text = test::RandomGbk(random, length(random), broken);
        if (round % 25 == 1) {
            // A run of lead bytes longer than one read-back window.
            std::uniform_int_distribution<std::size_t> runLength(4000, 12000);
            // Both bounds are inclusive, and a position equal to the text's size is a valid insert
            // at the end.
            std::uniform_int_distribution<std::size_t> where(0, text.size());
            text.insert(where(random), std::string(runLength(random), '\xC4'));
        }
        // Drawn after the run was inserted, so the upper bound is the final length. A larger part
        // size would be refused, and the split below has to succeed.
        std::uniform_int_distribution<std::uint64_t> anySize(1, text.size());
        // The minimum keeps texts shorter than nine bytes from getting a part size above their own
        // length.
        std::uniform_int_distribution<std::uint64_t> smallSize(
            1, std::min<std::size_t>(text.size(), 9));
        std::uint64_t partSize = smallParts ? smallSize(random) : anySize(random);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << text.size()
                                          << " bytes, part size " << partSize);

        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        std::string source = Source(text);
        std::vector<std::string> expected = ReferenceParts(source, partSize);
        ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), partSize, FsPath(out)));
        std::vector<std::string> parts = Parts();
        ASSERT_EQ(parts.size(), expected.size());
        // Compared as a plain bool, so a mismatch does not print the binary contents of all parts.
        ASSERT_TRUE(parts == expected);
        // Holds independently of the reference: even if both splitters made the same mistake,
        // missing or repeated bytes would be noticed here.
        ASSERT_EQ(Join(parts), text);
    }
}

// Parts copied two at a time, each on a thread of its own, are the parts copied one at a
// time, named in order: a part that cannot be made stops the split with the parts before
// it named and none after it, though the next was already being copied.
TEST_F(SplitFileTest, PartsCopiedTwoAtATimeAreNamedInOrder) {
    // A named local lives to the end of the test, through the random rounds and the held part
    // further down.
    const detail::CopiesAheadFrom twoAtATime(1);
    std::mt19937 random(20250105);
    for (int round = 0; round < 60; ++round) {
        const bool broken = round % 2 == 1;
        std::uniform_int_distribution<std::size_t> length(1, 20000);
        const std::string text = test::RandomGbk(random, length(random), broken);
        std::uniform_int_distribution<std::uint64_t> anySize(1, text.size());
        const std::uint64_t partSize = round % 3 == 0 ? 1 + round % 7 : anySize(random);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << text.size()
                                          << " bytes, part size " << partSize);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const std::string source = Source(text);
        ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), partSize, FsPath(out)));
        ASSERT_TRUE(Parts() == ReferenceParts(source, partSize));
    }

    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    // Twelve bytes at size 3 make four parts. With the third held open, the fourth is the one that
    // may already be in progress when the split stops.
    const std::string source = Source("abcdefghijkl");
    // A second name of another file planted under a part's name is replaced, not written.
    const std::string other = dir.Write("other.txt", "other");
    std::filesystem::create_hard_link(other, out + "/novel01.txt");
    test::WriteFile(out + "/novel03.txt", "held");
    File holder = File::Open(FsPath(out + "/novel03.txt"), Access::Read, Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    // Neither novel04.txt nor a half-finished copy may remain in the folder.
    EXPECT_EQ(ListFolder(out),
              (std::vector<std::string>{"novel01.txt", "novel02.txt", "novel03.txt"}));
    EXPECT_EQ(ReadFile(out + "/novel01.txt"), "abc");
    EXPECT_EQ(ReadFile(out + "/novel02.txt"), "def");
    EXPECT_EQ(ReadFile(out + "/novel03.txt"), "held");
    // Writing into the existing novel01.txt would have changed this file as well, because both
    // names lead to the same content.
    EXPECT_EQ(ReadFile(other), "other");
}

// The name is worked out from the text of the paths alone, so none of them has to exist. The
// number goes before the last dot of the file name: a dot in a folder name does not count, and
// ".txt" is all extension, giving "01.txt". The folder is joined with a slash as it stands, so
// "/out/" yields two slashes and an empty folder yields "/novel01.txt".
TEST(MakePartNameTest, FolderNameNumberExtension) {
    struct Case {
        const char* source;
        const char* folder;
        std::int32_t number;
        const char* path;
    } cases[] = {
        {"/books/novel.txt", "/out", 3, "/out/novel03.txt"},
        {"/books/novel.txt", "/out", 1, "/out/novel01.txt"},
        {"/books/novel.txt", "/out", 99, "/out/novel99.txt"},
        {"/books/novel.txt", "/out", 100, "/out/novel100.txt"},
        {"/books/novel.txt", "/out", 12345, "/out/novel12345.txt"},
        {"/books/novel", "/out", 1, "/out/novel01"},
        {"/books/my.novel.txt", "/out", 1, "/out/my.novel01.txt"},
        {"/books.d/novel", "/out", 2, "/out/novel02"},
        {"novel.txt", "/out", 1, "/out/novel01.txt"},
        {"/books/novel.txt", "/out/", 1, "/out//novel01.txt"},
        {"/books/novel.txt", "", 1, "/novel01.txt"},
        {"/books/.txt", "/out", 1, "/out/01.txt"},
        {"/books/novel.", "/out", 1, "/out/novel01."},
        {"/书库/小说.txt", "/输出", 7, "/输出/小说07.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(TCommonCut::MakePartName(FsPath(c.source), FsPath(c.folder), c.number), c.path);
    }
}

// A part's name may take 255 bytes. The base gives way first and the number stays whole: 251 + 4
// bytes plus two digits make 257, so the base shrinks to 249. A name of "a", 83 dragons and ".txt"
// is one byte over, yet loses a whole three-byte character. If the extension alone is too long,
// the base disappears and the extension is cut to fit.
TEST(MakePartNameTest, ShortensANameTooLongAtACharacterBoundary) {
    auto dragons = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += "龙";  // three bytes of UTF-8
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string source;
        std::int32_t number;
        std::string part;  // the name in the folder
    } cases[] = {
        {"253 bytes fit", std::string(249, 'a') + ".txt", 1, std::string(249, 'a') + "01.txt"},
        {"255 bytes lose two", std::string(251, 'a') + ".txt", 1, std::string(249, 'a') + "01.txt"},
        {"a long number takes more", std::string(251, 'a') + ".txt", 123456,
         std::string(245, 'a') + "123456.txt"},
        {"no extension", std::string(255, 'b'), 7, std::string(253, 'b') + "07"},
        {"cut before a whole character", "a" + dragons(83) + ".txt", 1,
         "a" + dragons(82) + "01.txt"},
        {"the extension alone too long", "x." + std::string(253, 'e'), 1,
         "01." + std::string(252, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source names themselves must stay within the limit, so that the added number is what
        // pushes a name over it.
        ASSERT_LE(c.source.size(), 255u);
        EXPECT_EQ(TCommonCut::MakePartName(FsPath("/books/" + c.source), FsPath("/out"), c.number),
                  "/out/" + c.part);
    }
}

// The 255-byte source name is legal on disk, but two digits more would not be. The shortened names
// have to work with real files, down to the one-byte last part.
TEST_F(SplitFileTest, SplitsASourceWithTheLongestName) {
    const std::string base(251, 'n');
    std::string source = dir.Write(base + ".txt", "abcdefg");
    ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    const std::string shortened(249, 'n');
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{shortened + "01.txt", shortened + "02.txt",
                                                         shortened + "03.txt"}));
    EXPECT_EQ(ReadFile(out + "/" + shortened + "02.txt"), "def");
    EXPECT_EQ(ReadFile(out + "/" + shortened + "03.txt"), "g");
}

TEST_F(SplitFileTest, AShortenedPartNameThatIsTheSourceIsRefused) {
    // The source's own name, in the output folder, is the shortened name of its part 7.
    const std::string name = std::string(249, 's') + "07.txt";
    // 26 bytes at size 3 give nine parts, so part 7 is among those to be written. Its base of 249
    // letters and "07" is cut back to the letters, and the number restores the very same name.
    std::string source = dir.Write(name, "abcdefghijklmnopqrstuvwxyz");
    std::filesystem::create_hard_link(source, out + "/" + name);
    EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 3, FsPath(out)));
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(source), "abcdefghijklmnopqrstuvwxyz");
}

// A fixture of its own, because the split fixture creates an output folder and this test first
// expects the temporary folder to be empty.
class WriteBlockTest : public test::TempDirTest {};

TEST_F(WriteBlockTest, WritesTheBytesOrRefuses) {
    std::string path = dir / "part.txt";
    // Missing data and a zero length are refused before the file is created.
    EXPECT_FALSE(TCommonCut::WriteBlock(FsPath(path), nullptr, 3));
    EXPECT_FALSE(TCommonCut::WriteBlock(FsPath(path), "abc", 0));
    EXPECT_TRUE(ListFolder(dir.Path()).empty()) << "nothing touched";

    test::WriteFile(path, "a longer old content");
    // The length decides, not a terminator: the NUL in the middle and the byte after it are
    // written, and the longer old content is gone.
    EXPECT_TRUE(TCommonCut::WriteBlock(FsPath(path), "a\0c", 3));
    EXPECT_EQ(ReadFile(path), std::string("a\0c", 3));

    EXPECT_FALSE(TCommonCut::WriteBlock(FsPath(dir / "missing/part.txt"), "abc", 3));

    File holder = File::Open(FsPath(path), Access::Read, Share::Read);
    ASSERT_TRUE(holder.IsOpen());
    // The refusal has to come before the file is cut to length; otherwise the old bytes would be
    // lost although nothing was written.
    EXPECT_FALSE(TCommonCut::WriteBlock(FsPath(path), "xyz", 3));
    EXPECT_EQ(ReadFile(path), std::string("a\0c", 3)) << "a file held open is not emptied";
}

// The width follows the number of the last part but does not drop below two digits: 17 bytes at
// size 2 give nine parts and "09", 201 bytes give 101 parts and "001".
TEST_F(SplitFileTest, PadsPartNumbersToTheWidthOfTheLast) {
    struct Case {
        const char* name;
        std::size_t length;
        std::vector<std::string> firstAndLast;
    } cases[] = {
        {"nine parts keep two digits", 17, {"novel01.txt", "novel09.txt"}},
        {"101 parts", 201, {"novel001.txt", "novel101.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const std::string text(c.length, 'x');
        std::string source = Source(text);
        ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), 2, FsPath(out), nullptr,
                                          platform::Encoding::Gbk, {.PadNumbers = true}));
        std::vector<std::string> names = ListFolder(out);
        ASSERT_FALSE(names.empty());
        std::sort(names.begin(), names.end());  // in reading order by name alone
        EXPECT_EQ((std::vector<std::string>{names.front(), names.back()}), c.firstAndLast);
        std::string joined;
        // Joining in name order restores the text only if that order equals the number order.
        // Unpadded, novel100 would sort before novel11.
        for (const std::string& name : names) {
            joined += ReadFile(out + "/" + name);
        }
        EXPECT_EQ(joined, text);
    }
    // A link to the source under a padded name is refused before anything is written.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    std::string source = Source(std::string(201, 'x'));
    // The guard must compare the padded names. Part 3 is novel003.txt here, and a search for
    // novel03.txt would miss the link.
    std::filesystem::create_hard_link(source, out + "/novel003.txt");
    EXPECT_FALSE(TCommonCut::SplitFile(FsPath(source), 2, FsPath(out), nullptr,
                                       platform::Encoding::Gbk, {.PadNumbers = true}));
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{"novel003.txt"});
}

TEST_F(SplitFileTest, CutsAtTheLastLineEndWithinThePartSize) {
    using platform::Encoding;
    // Two short lines are followed by one longer than every part size used below, so the cuts fall
    // both at line ends and inside a line.
    const std::string utf8 = "第一行文字\r\n第二行\r\n很长的第三行没有换行符号的文字内容\r\n末";
    struct Case {
        const char* name;
        Encoding encoding;
        // Each size holds the first two lines but not the whole long one. In GBK the lines take 12
        // and 8 bytes, so the last line end within 26 is at byte 20, and the long line's 34 bytes
        // of text must be cut.
        std::uint64_t partSize;  ///< in characters of two bytes (GBK), bytes otherwise
    } cases[] = {
        {"GBK", Encoding::Gbk, 26},          {"UTF-8", Encoding::Utf8, 40},
        {"UTF-16LE", Encoding::Utf16LE, 30}, {"UTF-16BE", Encoding::Utf16BE, 30},
        {"GB18030", Encoding::Gb18030, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        const platform::TextCodec codec = platform::TextCodec::Of(c.encoding);
        const std::string text = codec.FromUtf8Exact(utf8).value();
        std::string source = Source(text);
        ASSERT_TRUE(TCommonCut::SplitFile(FsPath(source), c.partSize, FsPath(out), nullptr,
                                          c.encoding, {.AtLineEnd = true}));
        std::vector<std::string> names = ListFolder(out);
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string part = ReadFile(out + "/" + names[i]);
            // Moving a cut to a line end may only shorten a part.
            EXPECT_LE(part.size(), c.partSize) << names[i];
            const std::string shown = codec.ToUtf8(part);
            // Each part ends a line, but one cut inside the long line (which holds no line
            // end within a part's size) and the last.
            const bool inLongLine = shown.find("第三行") == std::string::npos &&
                                    shown.find("文字内容") != std::string::npos;
            if (i + 1 < names.size() && shown.find("很长") == std::string::npos && !inLongLine) {
                EXPECT_TRUE(shown.ends_with("\n")) << names[i] << ": " << shown;
            }
            joined += part;
        }
        // Carriage returns and line feeds stay in the parts, so joining them gives back the source
        // exactly.
        EXPECT_EQ(joined, text);
        // A cut at the first line end would also end a line, so the loop alone would not show that
        // the last one within the size was taken.
        EXPECT_EQ(codec.ToUtf8(ReadFile(out + "/novel01.txt")), "第一行文字\r\n第二行\r\n")
            << "the first part ends at the second line's end";
    }
}

}  // namespace
}  // namespace txt
