// Chapter file names that would meet: the name is the file's number followed by its
// heading, so chapter 1 "1a" and chapter 11 "a" are both "11a.txt". A split writes every
// chapter under a name of its own, the later one suffixed "(2)", and leaves every other
// name as it was. Also: the bidirectional controls a heading holds are no part of a name.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/chapters/UChapterCut.h"
#include "core/chapters/VolumeFolders.h"
#include "core/files/NumberedFileName.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using enum platform::Encoding;

// `utf8` in `encoding`.
std::string In(Encoding encoding, const std::string& utf8) {
    std::optional<std::string> bytes = platform::TextCodec::Of(encoding).FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << utf8;
    return bytes.value_or("");
}

// A title line, then `count` headings, each on a line of its own followed by a line of text:
// heading i is "c<i>" unless `headings` gives it.
std::string Novel(std::size_t count, const std::map<std::size_t, std::string>& headings) {
    std::string text = "书名\n";
    for (std::size_t i = 1; i <= count; ++i) {
        auto given = headings.find(i);
        text += (given != headings.end() ? given->second : "c" + std::to_string(i)) + "\n";
        text += "正文" + std::to_string(i) + "\n";
    }
    return text;
}

// The pattern that finds the headings of Novel: whole lines of ASCII letters, digits and
// parentheses that are not the title or text.
const std::string Headings = "^[0-9a-z()]+$";

struct Case {
    const char* what;
    std::size_t count;
    std::map<std::size_t, std::string> headings;
    bool pad;
    std::map<std::size_t, std::string> names;  ///< the files of these chapters, by number
};

const Case Cases[] = {
    {"chapter 1 \"1a\" and chapter 11 \"a\"",
     12,
     {{1, "1a"}, {11, "a"}},
     false,
     {{1, "11a.txt"}, {11, "11a(2).txt"}, {12, "12c12.txt"}, {10, "10c10.txt"}}},
    {"three chapters meet",
     111,
     {{1, "11a"}, {11, "1a"}, {111, "a"}},
     false,
     {{1, "111a.txt"}, {11, "111a(2).txt"}, {111, "111a(3).txt"}}},
    {"a heading that is the suffixed name",
     12,
     {{1, "1a(2)"}, {11, "a"}, {2, "b"}},
     false,
     {{1, "11a(2).txt"}, {11, "11a.txt"}, {2, "2b.txt"}}},
    {"padded numbers never meet",
     12,
     {{1, "1a"}, {11, "a"}},
     true,
     {{1, "011a.txt"}, {11, "11a.txt"}}},
    {"digits after the number, no meeting",
     12,
     {{1, "2a"}, {3, "45"}},
     false,
     {{1, "12a.txt"}, {3, "345.txt"}}},
};

class UniqueChapterNamesTest : public test::TempDirTest {};

TEST_F(UniqueChapterNamesTest, EveryChapterGetsAFileOfItsOwnInEveryEncoding) {
    for (const Case& c : Cases) {
        // The name of every file by its number: number + heading, but where the table
        // says otherwise.
        const std::size_t digits = c.pad ? std::to_string(c.count).size() : 0;
        std::vector<std::string> names{PaddedNumber(0, digits) + "前言.txt"};
        for (std::size_t i = 1; i <= c.count; ++i) {
            auto given = c.names.find(i);
            names.push_back(given != c.names.end()
                                ? given->second
                                : PaddedNumber(static_cast<std::int64_t>(i), digits) + "c" +
                                      std::to_string(i) + ".txt");
        }
        const std::set<std::string> expected(names.begin(), names.end());
        ASSERT_EQ(expected.size(), names.size()) << c.what;
        for (Encoding encoding : {Gbk, Gb18030, Utf8, Utf16LE}) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(static_cast<int>(encoding)));
            const std::string novel = In(encoding, Novel(c.count, c.headings));
            const std::string path = dir.Write("novel.txt", novel);
            const std::string out = dir.MakeFolder("out" + std::to_string(&c - Cases) + "-" +
                                                   std::to_string(static_cast<int>(encoding)));
            const std::string pattern = encoding == Utf16LE ? Headings : In(encoding, Headings);
            NovelSource source = NovelSource::Open(FsPath(path), {encoding});
            TChapterCut::SplitByChapters(source, FsPath(out),
                                         ChapterRule::Custom(CodePageText(pattern), encoding),
                                         {.PadNumbers = c.pad});
            const std::vector<std::string> files = test::ListFolder(out);
            EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);
            // In number order, the files are the novel again.
            std::string joined;
            for (const std::string& name : names) {
                joined += test::ReadFile(out + "/" + name);
            }
            EXPECT_EQ(joined, novel);
        }
    }
}

TEST_F(UniqueChapterNamesTest, AVolumeFolderKeepsItsNamesApart) {
    // Row 1 is the volume: its chapters are numbered from 1 in its folder.
    std::map<std::size_t, std::string> headings{{1, "v"}, {2, "1a"}, {12, "a"}};
    const std::string novel = Novel(13, headings);
    const std::string path = dir.Write("novel.txt", novel);
    const std::string out = dir.MakeFolder("out");
    NovelSource source = NovelSource::Open(FsPath(path), {Utf8});
    ChapterList list =
        TChapterCut::ListChapters(source, ChapterRule::Custom(CodePageText(Headings), Utf8));
    ASSERT_EQ(list.Entries.size(), 13u);
    list.Entries[0].Level = ChapterLevel::Volume;
    SplitByVolumes(source, FsPath(out), list);
    const std::vector<std::string> files = test::ListFolder(out + "/01 v");
    EXPECT_EQ(files.size(), 13u);
    const std::set<std::string> byName(files.begin(), files.end());
    EXPECT_TRUE(byName.count("11a.txt"));
    EXPECT_TRUE(byName.count("11a(2).txt"));
    EXPECT_TRUE(byName.count("0v.txt"));
    EXPECT_EQ(test::ReadFile(out + "/01 v/11a(2).txt"), "a\n正文12\n");
}

TEST(UniqueNamesTest, ASuffixKeepsTheNameWithinTheLimitAndTheFolder) {
    UniqueNames names;
    // Number 1, then a digit: a later number may meet it. 2 + 249 + 4 = 255 bytes.
    const std::string name = "11" + std::string(249, 'x') + ".txt";
    EXPECT_EQ(names.Take(FsPath("o/" + name), 1), FsPath("o/" + name));
    const FsPath second = names.Take(FsPath("o/" + name), 2);
    EXPECT_EQ(second.FileName().Size(), MaxFileNameBytes);
    EXPECT_EQ(second, FsPath("o/11" + std::string(246, 'x') + "(2).txt"));
    // Number 1, then a letter: no later number can meet it, and it stays as it is.
    EXPECT_EQ(names.Take(FsPath("o/1b.txt"), 1), FsPath("o/1b.txt"));
    // A folder's name has no extension to keep.
    EXPECT_EQ(names.TakeAlways(FsPath("o/01 v")), FsPath("o/01 v"));
    EXPECT_EQ(names.TakeAlways(FsPath("o/01 v")), FsPath("o/01 v(2)"));
}

TEST(ChapterNameControlsTest, BidirectionalControlsAreNoPartOfAName) {
    struct {
        const char* heading;
        const char* name;
    } cases[] = {
        {"第一章 \u202Etxt.exe", "o/1第一章 txt.exe.txt"},
        {"第二章 \u200E左\u200F右", "o/1第二章 左右.txt"},
        {"第三章 \u202A\u202B\u202C\u202D嵌入", "o/1第三章 嵌入.txt"},
        {"第四章 \u2066\u2067\u2068隔离\u2069", "o/1第四章 隔离.txt"},
        {"第五章 \u061C阿", "o/1第五章 阿.txt"},
        {"第六章 \u2010保留", "o/1第六章 \u2010保留.txt"},
    };
    for (const auto& c : cases) {
        for (Encoding encoding : {Utf8, Utf16LE, Utf16BE, Gb18030}) {
            SCOPED_TRACE(c.heading);
            EXPECT_EQ(TChapterCut::MakeChapterFileNameIn(
                          FsPath("o"), 1, CodePageText(In(encoding, c.heading)), encoding),
                      FsPath(c.name));
        }
    }
}

}  // namespace
}  // namespace txt
