/*
 * Checks how chapter headings are found in a novel's bytes and how the novel is cut into numbered
 * files at them. FindHeadingMatches returns byte ranges, and the tests run it with two engines
 * that have to agree. The tests of TChapterCut write a novel to disk, split it into a folder, then
 * compare file names and contents. The property behind them is that the pieces, joined in number
 * order, give back the novel byte for byte, whatever cleaning or shortening their names went
 * through.
 */
#include "core/chapters/UChapterCut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileServices.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using detail::FindHeadingMatches;
using detail::HeadingMatch;
using detail::MatchEngine;
using test::Gbk;
using test::ListFolder;
using test::ReadFile;
using test::TempDirTest;

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The headings' bytes as found in `text` by the given engine.
std::vector<std::string> Headings(std::string_view text, MatchEngine engine) {
    std::vector<std::string> headings;
    // End lies one past the last byte of the heading, so the difference is its length; the line
    // end itself is not part of the match.
    for (const HeadingMatch& match : FindHeadingMatches(text, engine)) {
        headings.emplace_back(text.substr(match.Start, match.End - match.Start));
    }
    return headings;
}

// The contents of the files k.txt-style chapter files, in number order.
std::vector<std::string> ChaptersInNumberOrder(const std::string& folder) {
    std::vector<std::string> names = ListFolder(folder);
    // Sorting by name would put "10..." before "2...". stoi reads the leading digits and ignores
    // the rest, and it throws for a name without a number, so the folder may hold nothing but
    // chapter files.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    return names;
}

struct HeadingCase {
    const char* name;
    std::string text;
    std::vector<std::string> headings;
};

TEST(FindHeadingMatchesTest, FindsTheHeadingsOfTheByteRule) {
    const std::string di = Gbk("第");
    const std::string zhang = Gbk("章");
    const std::string fifty = Repeat(Gbk("一"), 25);  // 50 bytes
    // Together the cases describe a rule on bytes: 第, then 1 to 50 bytes without a line end, then
    // 章, an ASCII space, and the rest of the line. CR, LF, 0x0B, 0x0C and 0x85 count as line ends,
    // 0x85 even as the second byte of a character. If the first 章 has no space after it, the part
    // between may stretch to a later one, as in "第一章开端章 x". Character boundaries play no part, so
    // B5 DA matches across two characters.
    const HeadingCase cases[] = {
        {"ascii space", Gbk("第一章 开端\r\n正文"), {Gbk("第一章 开端")}},
        {"digits", Gbk("第12章 开端\r\n"), {Gbk("第12章 开端")}},
        {"one byte between", Gbk("第1章 x\r\n"), {Gbk("第1章 x")}},
        {"nothing between", Gbk("第章 x\r\n"), {}},
        {"a tab is no space", Gbk("第一章\t开端\r\n"), {}},
        {"no space", Gbk("第一章开端\r\n"), {}},
        {"double-byte space", Gbk("第一章\xE3\x80\x80开端\r\n"), {}},
        {"double-byte then ascii space", Gbk("第一章\xE3\x80\x80 开端\r\n"), {}},
        {"only spaces after", Gbk("第一章 \r\n"), {Gbk("第一章 ")}},
        {"trailing spaces kept", Gbk("第一章  开端   \r\n"), {Gbk("第一章  开端   ")}},
        {"at the end of the text", Gbk("序\r\n第一章 开端"), {Gbk("第一章 开端")}},
        {"fifty bytes", di + fifty + zhang + " x\n", {di + fifty + zhang + " x"}},
        {"fifty-one bytes", di + fifty + "1" + zhang + " x\n", {}},
        {"fifty-two bytes", di + fifty + Gbk("一") + zhang + " x\n", {}},
        {"mid-line", Gbk("他说第一章 开端\r\n"), {Gbk("第一章 开端")}},
        {"two on a line", Gbk("第一章 甲第二章 乙\r\n"), {Gbk("第一章 甲第二章 乙")}},
        {"a later 章 on the line", Gbk("第一章开端章 x\r\n"), {Gbk("第一章开端章 x")}},
        {"one per line",
         Gbk("第一章 甲\n第二章 乙\r第三章 丙\r\n"),
         {Gbk("第一章 甲"), Gbk("第二章 乙"), Gbk("第三章 丙")}},
        {"0x85 ends it",
         Gbk("第一章 甲") + "\x81\x85" + Gbk("乙\r\n"),
         {Gbk("第一章 甲") + "\x81"}},
        {"0x85 between", di + "\x81\x85" + zhang + " x\n", {}},
        {"0x0B ends it", Gbk("第一章 甲\x0B乙"), {Gbk("第一章 甲")}},
        {"0x0C ends it", Gbk("第一章 甲\x0C乙"), {Gbk("第一章 甲")}},
        {"line end between", Gbk("第一\r\n章 甲\r\n"), {}},
        {"NUL is a byte like any",
         di + std::string("\0", 1) + zhang + std::string(" a\0b\n", 5),
         {di + std::string("\0", 1) + zhang + std::string(" a\0b", 4)}},
        // C8 B5 | DA B0 | D5 C2: 第 straddles two characters.
        {"across characters", "\xC8\xB5\xDA\xB0\xD5\xC2 x\r\n", {"\xB5\xDA\xB0\xD5\xC2 x"}},
        {"utf-8 novel", "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE5\xBC\x80\r\n", {}},
        {"utf-16 novel", std::string("\xFF\xFE\x2C\x7B\x00\x4E\xE0\x7A\x20\x00\x00\x5F", 12), {}},
        {"empty text", "", {}},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Headings(c.text, MatchEngine::Best), c.headings);
        EXPECT_EQ(Headings(c.text, MatchEngine::Interpreter), c.headings);
    }
}

TEST(FindHeadingMatchesTest, TakesHeadingLinesFarLongerThanTheLibraryDefaultStack) {
    // The default JIT stack of PCRE2 gives up after about 1,300 bytes of heading line.
    std::string text = Gbk("第一章 ") + std::string(50'000, 'a') + "\r\n" + Gbk("第二章 乙");
    // "第一章 " takes 3 * 2 + 1 = 7 bytes, so the first heading ends at 50,007; its CR LF takes two
    // more, and the second heading starts at 50,009 and runs to the end of the text.
    std::vector<HeadingMatch> expected = {{0, 50'007}, {50'009, text.size()}};
    EXPECT_EQ(FindHeadingMatches(text, MatchEngine::Best), expected);
    EXPECT_EQ(FindHeadingMatches(text, MatchEngine::Interpreter), expected);
}

TEST(FindHeadingMatchesTest, ALongNovelSearchedInPartsFindsWhatOnePassFinds) {
    // From 16 MiB the standard rule searches a GBK novel in parts at once, split at line
    // ends: every kind of line end, broken bytes, headings on either side of a split and a
    // heading line that runs past where a part would end.
    std::mt19937 random(20270101);
    const std::string pieces[] = {Gbk("第一章 开端"),
                                  Gbk("第12章  风云  "),
                                  Gbk("第章 x"),
                                  Gbk("第一章开端"),
                                  "\r\n",
                                  "\n",
                                  "\r",
                                  "\x85",
                                  "\x0B"};
    std::string mixed;
    // Twenty MiB is above the 16 MiB from which the search works in parts, so this text takes that
    // path.
    while (mixed.size() < (20u << 20)) {
        mixed += pieces[random() % std::size(pieces)];
        // About one piece in four asks for broken bytes, so line ends and headings also stand next
        // to incomplete characters.
        mixed += test::RandomGbk(random, random() % 400, random() % 4 == 0);
    }
    // Two runs of 9 MiB bring this text above 16 MiB as well. The second heading begins a little
    // past 9 MiB and its line fills the other half, so a part that ended at a fixed size would cut
    // through it.
    const std::string longLine = Gbk("第一章 甲\n") + std::string(9u << 20, 'a') +
                                 Gbk("\n第二章 ") + std::string(9u << 20, 'b') + "\r\n" +
                                 Gbk("第三章 丙");
    // as_const gives both pointers the same type, which the braced list needs; the plain address
    // of mixed would point to a non-const string.
    for (const std::string* text : {&std::as_const(mixed), &longLine}) {
        const std::vector<HeadingMatch> matches = FindHeadingMatches(*text, MatchEngine::Best);
        // Guards against two empty results agreeing with each other. The long text has exactly
        // three headings, just enough to pass.
        ASSERT_GT(matches.size(), 2u);
        std::vector<HeadingMatch> inParts;
        for (const detail::RuleHeading& heading :
             detail::FindRuleHeadings(*text, ChapterRule::Standard())) {
            // Under the standard rule a chapter begins at its heading, so the two positions must
            // be equal.
            EXPECT_EQ(heading.ChapterStart, heading.Start);
            inParts.push_back({heading.Start, heading.End});
        }
        EXPECT_EQ(inParts, matches);
    }
}

TEST(FindHeadingMatchesTest, HeadingLinesBeyondWhatTheEnginesTakeAreFoundWhole) {
    // Beyond about 2.5 MB of heading line (the interpreter: 100 KB) the engines give up on
    // the search; the heading and those after it are found all the same, each to the end
    // of its line, as a short line gives them.
    struct Case {
        std::size_t length;
        // The lengths of 1,000 bytes show what a short line gives, and those of 3,000,000 must
        // give the same. Both kinds of line end are tried at both lengths.
        const char* lineEnd;
    } cases[] = {{1'000, "\n"}, {1'000, "\x85"}, {3'000'000, "\n"}, {3'000'000, "\x85"}};
    for (const Case& c : cases) {
        // The mask turns the line end into its byte value for the trace; without it 0x85 would
        // print as a negative number where char is signed.
        SCOPED_TRACE(testing::Message()
                     << c.length << " bytes, line end " << static_cast<int>(c.lineEnd[0] & 0xFF));
        const std::string second = Gbk("第二章 ") + std::string(c.length, 'a');
        // The "x" line after the long heading shows that the match stops at its line end, and that
        // the search goes on from there to the third heading.
        const std::string text = Gbk("第一章 甲\n") + second + c.lineEnd + Gbk("x\n第三章 丙");
        for (MatchEngine engine : {MatchEngine::Best, MatchEngine::Interpreter}) {
            EXPECT_EQ(Headings(text, engine),
                      (std::vector<std::string>{Gbk("第一章 甲"), second, Gbk("第三章 丙")}));
        }
    }
}

class ChapterCutTest : public TempDirTest {
protected:
    // The base class is built first, so its folder already exists when this path is made from it.
    std::string out = dir / "out";
    // A failed assertion in SetUp keeps the test body from running, so no test splits into a
    // folder that is not there.
    void SetUp() override { ASSERT_EQ(mkdir(out.c_str(), 0777), 0); }
};

TEST_F(ChapterCutTest, WorkedExampleWithAPreface) {
    std::string novel =
        dir.Write("novel.txt", Gbk("序\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n完"));

    // Listed headings are numbered from 1. With text before the first heading that text becomes
    // file 0, and the file numbers agree with the listed ones.
    std::vector<ChapterHeading> expected = {{1, CodePageText(Gbk("第一章 开端"))},
                                            {2, CodePageText(Gbk("第二章 风云"))}};
    EXPECT_EQ(TChapterCut::FindChapterHeadings(FsPath(novel)), expected);

    TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
    EXPECT_EQ(ListFolder(out),
              (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt"}));
    EXPECT_EQ(ReadFile(out + "/0前言.txt"), Gbk("序\r\n"));
    EXPECT_EQ(ReadFile(out + "/1第一章 开端.txt"), Gbk("第一章 开端\r\n正文\r\n"));
    EXPECT_EQ(ReadFile(out + "/2第二章 风云.txt"), Gbk("第二章 风云\r\n完"));
}

TEST_F(ChapterCutTest, WorkedExampleBeginningWithAHeading) {
    std::string novel = dir.Write("novel.txt", Gbk("第一章 开端\r\n正文\r\n第二章 风云\r\n完"));

    TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
    // Nothing stands before the first heading, so there is no preface file and the first chapter
    // takes number 0. The file numbers are then one less than those in the heading list.
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"0第一章 开端.txt", "1第二章 风云.txt"}));
    EXPECT_EQ(ReadFile(out + "/0第一章 开端.txt"), Gbk("第一章 开端\r\n正文\r\n"));
    EXPECT_EQ(ReadFile(out + "/1第二章 风云.txt"), Gbk("第二章 风云\r\n完"));
}

TEST_F(ChapterCutTest, AHeadingLineOfMegabytesIsListedAndSplitLikeAnyOther) {
    const std::string longLine = Gbk("第二章 ") + std::string(3'000'000, 'a');
    std::string novel = dir.Write(
        "novel.txt", Gbk("序\r\n第一章 开端\r\n") + longLine + Gbk("\r\n第三章 结局\r\n完"));
    std::vector<ChapterHeading> expected = {{1, CodePageText(Gbk("第一章 开端"))},
                                            {2, CodePageText(longLine)},
                                            {3, CodePageText(Gbk("第三章 结局"))}};
    EXPECT_TRUE(TChapterCut::FindChapterHeadings(FsPath(novel)) == expected);

    TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
    const std::vector<std::string> names = ListFolder(out);
    // The long heading is shortened in its file name, so the file is found by its place in the
    // listing: 0 is the preface, 1 the first chapter, 2 the long one. The count is asserted
    // because names[2] is read next.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(ReadFile(out + "/" + names[2]), longLine + "\r\n");
    std::string joined;
    for (const std::string& name : names) {
        joined += ReadFile(out + "/" + name);
    }
    EXPECT_TRUE(joined == ReadFile(novel));
}

struct SplitCase {
    const char* name;
    std::string novel;
    std::vector<std::pair<std::string, std::string>> files;  ///< name, content
};

TEST_F(ChapterCutTest, NumbersAndNamesTheFiles) {
    std::string eleven = Gbk("序");
    std::vector<std::pair<std::string, std::string>> elevenFiles = {{"0前言.txt", Gbk("序")}};
    for (int i = 1; i <= 11; ++i) {
        // The byte pairs are 第 and 章 in GBK, the same characters that the expected name below
        // spells in UTF-8. Reaching 10 and 11 shows that the numbers in the names are not padded
        // with zeros.
        std::string chapter = "\xB5\xDA" + std::to_string(i) + "\xD5\xC2 x\r\n";
        eleven += chapter;
        elevenFiles.emplace_back(std::to_string(i) + "第" + std::to_string(i) + "章 x.txt",
                                 chapter);
    }
    // A preface file is made for whatever precedes the first heading, even a lone line end, and
    // for a novel with no heading or no bytes at all. Cleaning affects the name alone: "谁？?  "
    // loses the ASCII "?" and the spaces at the end but keeps the full-width mark, while the
    // content keeps every byte. A lead byte that forms no character with the slash after it
    // becomes U+FFFD, and the slash is dropped.
    const SplitCase cases[] = {
        {"only a line end before the first heading",
         Gbk("\r\n第一章 甲"),
         {{"0前言.txt", "\r\n"}, {"1第一章 甲.txt", Gbk("第一章 甲")}}},
        {"no heading", Gbk("序\r\n正文"), {{"0前言.txt", Gbk("序\r\n正文")}}},
        {"empty novel", "", {{"0前言.txt", ""}}},
        {"mid-line heading",
         Gbk("序他说第一章 甲\r\n"),
         {{"0前言.txt", Gbk("序他说")}, {"1第一章 甲.txt", Gbk("第一章 甲\r\n")}}},
        {"cleaned names, listed heading kept",
         Gbk("第一章 谁？?  \r\n第二章 a/b:c*d\r\n"),
         {{"0第一章 谁？.txt", Gbk("第一章 谁？?  \r\n")},
          {"1第二章 abcd.txt", Gbk("第二章 a/b:c*d\r\n")}}},
        {"NUL dropped from the name",
         std::string("\xB5\xDA\x31\xD5\xC2 a\0b", 9),
         {{"0第1章 ab.txt", std::string("\xB5\xDA\x31\xD5\xC2 a\0b", 9)}}},
        {"a lead byte before a slash",
         "\xB5\xDA\x31\xD5\xC2 a\x81/b",
         {{"0第1章 a\xEF\xBF\xBD"
           "b.txt",
           "\xB5\xDA\x31\xD5\xC2 a\x81/b"}}},
        {"preface and eleven headings", eleven, elevenFiles},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        // The novel lies outside the output folder, so the listing compared below holds chapter
        // files alone.
        std::string novel = dir.Write("novel.txt", c.novel);
        TChapterCut::SplitByChapters(FsPath(novel), FsPath(folder.Path()));
        std::vector<std::string> names;
        for (const auto& [name, content] : c.files) {
            names.push_back(name);
            EXPECT_EQ(ReadFile(folder / name), content) << name;
        }
        // The expected files are given in number order, while the listing is in name order, where
        // "10" comes before a "1" followed by 第.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListFolder(folder.Path()), names);
    }
}

TEST(MakeChapterFileNameTest, JoinsFolderNumberCleanedNameAndExtension) {
    // A separator goes between folder and number even when the folder already ends in one, hence
    // the "//" in the next two results. The space at the end of a heading is dropped before the
    // extension.
    EXPECT_EQ(TChapterCut::MakeChapterFileName(FsPath("out"), 0, CodePageText(PrefaceHeading)),
              "out/0前言.txt");
    EXPECT_EQ(TChapterCut::MakeChapterFileName(FsPath("/"), 12, CodePageText(Gbk("第一章 开端 "))),
              "//12第一章 开端.txt");
    EXPECT_EQ(
        TChapterCut::MakeChapterFileName(FsPath("a/"), 3, CodePageText(Gbk("第一章 \"x\"|<y>\\"))),
        "a//3第一章 xy.txt");
}

TEST(MakeChapterFileNameTest, DropsControlBytesAndBrokenCharacters) {
    // Control bytes are dropped one by one, so an escape sequence loses its first byte and keeps
    // "[31m". Spaces at the end are cut after that: in "第一章 \x11 b \x7F" the last space becomes
    // the end once 0x7F is gone, while the two spaces left side by side in the middle stay. The
    // literal with "b" is split because \x1Fb would read the "b" as one more hex digit.
    struct Case {
        const char* name;
        std::string heading;
        std::string path;
    } cases[] = {
        {"escape sequence", Gbk("第一章 \x1B[31m红\x1B[0m"), "o/1第一章 [31m红[0m.txt"},
        {"bell, tab and delete inside", Gbk("第一章\x07 开\t端\x7F"), "o/1第一章 开端.txt"},
        {"every control byte",
         Gbk("第一章 ") + "a\x01\x02\x08\x0B\x0C\x0E\x10\x11\x1A\x1F"
                          "b",
         "o/1第一章 ab.txt"},
        {"spaces around a dropped byte", Gbk("第一章 \x11 b \x7F"), "o/1第一章  b.txt"},
        {"lead byte before ?", Gbk("第一章 开端") + "\xB5?", "o/1第一章 开端\xEF\xBF\xBD.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TChapterCut::MakeChapterFileName(FsPath("o"), 1, CodePageText(c.heading)),
                  c.path);
    }
}

TEST(MakeChapterFileNameTest, ShortensALongNameAtACharacterBoundary) {
    std::string heading = Gbk("第一章 ") + Repeat(Gbk("龙"), 200);  // 600 bytes of UTF-8
    std::string path =
        TChapterCut::MakeChapterFileName(FsPath("out"), 12345, CodePageText(heading)).Bytes();
    ASSERT_EQ(path.substr(0, 4), "out/");
    std::string name = path.substr(4);
    EXPECT_LE(name.size(), detail::MaxFileNameBytes);
    // Each 龙 takes three bytes in UTF-8, so cutting at a whole character leaves at most two bytes
    // of the limit unused.
    EXPECT_GE(name.size(), detail::MaxFileNameBytes - 2);
    // Five digits, three characters of three bytes and a space make the 15 bytes compared here.
    // The number and the start of the heading survive, and the cut is made before the extension.
    EXPECT_EQ(name.substr(0, 15), "12345第一章 ");
    EXPECT_EQ(name.substr(name.size() - 7), "龙.txt");

    // "1" + "第" + n bytes + "章 b" + ".txt": 255 bytes stay whole, 256 lose the "b".
    std::string fits = Gbk("第") + std::string(242, 'a') + Gbk("章 b");
    std::string fitted =
        TChapterCut::MakeChapterFileName(FsPath("o"), 1, CodePageText(fits)).Bytes();
    // The "o/" in front accounts for the two bytes. The name itself has 1 + 3 + 242 + 5 + 4 = 255
    // bytes, which is exactly the limit.
    EXPECT_EQ(fitted.size(), 2 + detail::MaxFileNameBytes);
    EXPECT_EQ(fitted.substr(fitted.size() - 5), "b.txt");
    std::string cut =
        TChapterCut::MakeChapterFileName(FsPath("o"), 1, CodePageText("a" + fits)).Bytes();
    EXPECT_EQ(cut.size(), 2 + detail::MaxFileNameBytes);
    // The cut takes the "b" and leaves the space before it, so a space that comes to stand at the
    // end through shortening is not dropped, unlike one at the end of the heading.
    EXPECT_EQ(cut.substr(cut.size() - 5), " .txt");
}

TEST_F(ChapterCutTest, WritesALongHeadingToAFileOfTheLongestName) {
    std::string heading = Gbk("第一章 ") + Repeat(Gbk("龙"), 200);
    std::string novel = dir.Write("novel.txt", heading + "\r\n");
    TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
    std::vector<std::string> names = ListFolder(out);
    ASSERT_EQ(names.size(), 1u);
    // The heading is shortened in the name alone; the file still begins with the complete line.
    EXPECT_EQ(ReadFile(out + "/" + names[0]), heading + "\r\n");
}

TEST_F(ChapterCutTest, OverwritesFilesOfTheSameNamesAndLeavesOthersAlone) {
    std::string novel = dir.Write("novel.txt", Gbk("序\r\n第一章 甲"));
    // The old file is far longer than the new chapter, so any of its bytes left after the new end
    // would show in the comparison.
    test::WriteFile(out + "/1第一章 甲.txt", std::string(10'000, 'x'));
    test::WriteFile(out + "/other.txt", "keep");

    TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
    EXPECT_EQ(ReadFile(out + "/1第一章 甲.txt"), Gbk("第一章 甲"));
    EXPECT_EQ(ReadFile(out + "/other.txt"), "keep");
    EXPECT_EQ(ListFolder(out).size(), 3u);
}

TEST_F(ChapterCutTest, RefusesToWriteOverTheNovelBeforeWritingAnything) {
    const std::string text = Gbk("序\r\n第一章 甲\r\n正文\r\n第二章 乙\r\n");
    // The novel under a chapter's own name in the output folder; as a hard link; through
    // a symbolic link.
    struct Case {
        const char* name;
        std::string chapterPath;
        std::string novel;
    } cases[] = {
        {"same name", out + "/2第二章 乙.txt", out + "/2第二章 乙.txt"},
        {"hard link", out + "/1第一章 甲.txt", dir / "linked.txt"},
        {"symbolic link", out + "/0前言.txt", dir / "symlinked.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one output folder, so the files and links of the case before are removed
        // first; link and symlink would fail on a path that exists.
        for (const std::string& name : ListFolder(out)) {
            unlink((out + "/" + name).c_str());
        }
        test::WriteFile(c.novel, text);
        // In the first case the novel itself stands at the chapter's path and needs no link. In
        // the others the chapter's path is a second way to reach the novel, so comparing path
        // strings would not reveal that they are the same file.
        if (c.novel != c.chapterPath) {
            if (std::string(c.name) == "hard link") {
                ASSERT_EQ(link(c.novel.c_str(), c.chapterPath.c_str()), 0);
            } else {
                ASSERT_EQ(symlink(c.novel.c_str(), c.chapterPath.c_str()), 0);
            }
        }
        std::vector<std::string> before = ListFolder(out);
        try {
            TChapterCut::SplitByChapters(FsPath(c.novel), FsPath(out));
            ADD_FAILURE() << "the split went ahead";
        } catch (const TxtError& error) {
            EXPECT_STREQ(error.what(), "章节文件与小说文件同名，不能覆盖小说文件!");
        }
        EXPECT_EQ(ReadFile(c.novel), text);
        // In the first case the clash is with the last chapter. An unchanged listing shows that
        // the preface and the first chapter were not written before it was noticed, so the check
        // covers the files to be written before the first is created.
        EXPECT_EQ(ListFolder(out), before);
    }
}

TEST_F(ChapterCutTest, GoesAheadWhenTheNovelInTheFolderIsNoChapterFile) {
    const std::string text = Gbk("序\r\n第一章 甲\r\n正文\r\n第二章 乙\r\n");
    // The novel in the output folder under a name no chapter file has: a plain name, a
    // chapter's number with another heading, a heading with another number; and a novel
    // with a hard link elsewhere.
    struct Case {
        // In the third and fourth fields' terms, a clash needs both number and heading to agree:
        // "1第二章 乙" and "3第二章 乙" are free because the second chapter is written as "2第二章 乙".
        const char* name;
        std::string novel;
        std::string link;  // a further hard link, when not empty
    } cases[] = {
        {"plain name", out + "/novel.txt", ""},
        {"number of another chapter", out + "/1第二章 乙.txt", ""},
        {"heading of another number", out + "/3第二章 乙.txt", ""},
        {"hard link outside the folder", dir / "novel.txt", dir / "linked.txt"},
        {"hard link in the folder", out + "/novel.txt", out + "/copy.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : ListFolder(out)) {
            unlink((out + "/" + name).c_str());
        }
        // Removing the old name first makes WriteFile create a new file, instead of writing into
        // one that the case before may have linked elsewhere.
        unlink(c.novel.c_str());
        test::WriteFile(c.novel, text);
        if (!c.link.empty()) {
            unlink(c.link.c_str());
            // The novel now has a link count of two, which must not be taken for a clash by
            // itself; what matters is whether a chapter's path leads to the novel.
            ASSERT_EQ(link(c.novel.c_str(), c.link.c_str()), 0);
        }
        TChapterCut::SplitByChapters(FsPath(c.novel), FsPath(out));
        EXPECT_EQ(ReadFile(c.novel), text);
        // The three chapter files, read in number order, must give the whole text, so the split
        // has really run and not just left the novel alone.
        EXPECT_EQ(ReadFile(out + "/0前言.txt") + ReadFile(out + "/1第一章 甲.txt") +
                      ReadFile(out + "/2第二章 乙.txt"),
                  text);
    }
}

TEST_F(ChapterCutTest, HasChapterHeadingsWhenTheListIsNotEmpty) {
    struct Case {
        const char* name;
        std::string text;
        bool has;
    } cases[] = {
        {"heading at the start", Gbk("第一章 甲\r\n正文"), true},
        {"heading after a preface", Gbk("序\r\n正文\r\n第十章 乙"), true},
        {"no space after the chapter sign", Gbk("第一章甲\r\n"), false},
        {"utf-8 novel", "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0 \xE5\xBC\x80\r\n", false},
        {"empty text", "", false},
        // A first heading line beyond what the engine takes is found all the same.
        {"a heading line of megabytes first", Gbk("第一章 ") + std::string(4'000'000, 'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string novel = dir.Write("novel.txt", c.text);
        EXPECT_EQ(TChapterCut::HasChapterHeadings(FsPath(novel)), c.has);
        // The yes-or-no answer and the full list come from separate calls and have to agree on
        // each text.
        EXPECT_EQ(!TChapterCut::FindChapterHeadings(FsPath(novel)).empty(), c.has);
    }
    // A file that cannot be opened is an error and not a novel without headings.
    EXPECT_THROW(TChapterCut::HasChapterHeadings(FsPath(dir / "missing.txt")), TxtError);
}

TEST_F(ChapterCutTest, ReportsANovelThatCannotBeOpened) {
    std::string missing = dir / "missing.txt";
    // The inner handler checks the message and throws the error on, so that EXPECT_THROW can check
    // its type. A find result of 0 means the message begins with the given text; the system's
    // reason after it is left open.
    EXPECT_THROW(
        {
            try {
                TChapterCut::FindChapterHeadings(FsPath(missing));
            } catch (const TxtError& error) {
                EXPECT_EQ(std::string(error.what()).find("Cannot open file \"" + missing + "\"."),
                          0u);
                throw;
            }
        },
        TxtError);

    // Held open by another program: no sharing is possible, nothing is written.
    std::string novel = dir.Write("novel.txt", Gbk("第一章 甲"));
    // This handle has to stay open through both calls below, and for that it lives until the end
    // of the test.
    platform::File other =
        platform::File::Open(FsPath(novel), platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(other);
    EXPECT_THROW(TChapterCut::FindChapterHeadings(FsPath(novel)), TxtError);
    EXPECT_THROW(TChapterCut::SplitByChapters(FsPath(novel), FsPath(out)), TxtError);
    EXPECT_TRUE(ListFolder(out).empty());
}

TEST_F(ChapterCutTest, EndsTheSplitAtAChapterFileThatCannotBeCreated) {
    // A chapter file held open elsewhere ends the split there; earlier chapters stay.
    std::string novel = dir.Write("novel.txt", Gbk("序\r\n第一章 甲\r\n第二章 乙"));
    std::string busy = out + "/1第一章 甲.txt";
    test::WriteFile(busy, "old");
    // The holder blocks the second of three files. The split thus gets as far as the preface,
    // fails on this one and does not reach the last.
    platform::File holder =
        platform::File::Open(FsPath(busy), platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(holder);
    try {
        TChapterCut::SplitByChapters(FsPath(novel), FsPath(out));
        ADD_FAILURE() << "the split went ahead";
    } catch (const TxtError& error) {
        EXPECT_EQ(std::string(error.what()).find("Cannot create file \"" + busy + "\"."), 0u);
    }
    EXPECT_EQ(ReadFile(out + "/0前言.txt"), Gbk("序\r\n"));
    // The old content must survive, so a chapter file may not be emptied before it is certain that
    // it can be opened for writing.
    EXPECT_EQ(ReadFile(busy), "old");
    EXPECT_FALSE(platform::FileExists(FsPath(out + "/2第二章 乙.txt")));
}

TEST_F(ChapterCutTest, ReportsAFolderThatCannotHoldTheFiles) {
    std::string novel = dir.Write("novel.txt", Gbk("第一章 甲"));
    std::string missing = dir / "no-such-folder";
    // The split does not create the output folder; a missing one is an error, and the novel stays
    // as it was.
    EXPECT_THROW(TChapterCut::SplitByChapters(FsPath(novel), FsPath(missing)), TxtError);
    EXPECT_EQ(ReadFile(novel), Gbk("第一章 甲"));
}

TEST_F(ChapterCutTest, ChapterFilesConcatenateToTheNovel) {
    std::mt19937 random(20261220);
    // The last two lack a byte between 第 and 章 or the space after it and are no headings by
    // themselves. Random text follows them, though, and might complete one, so the expected number
    // is taken from FindHeadingMatches and not from the pieces put in.
    const std::string headings[] = {Gbk("第一章 开端"), Gbk("第12章  风云  "),
                                    Gbk("第三百二十一章 x"), Gbk("第章 x"), Gbk("第一章开端")};
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        std::uniform_int_distribution<int> pieces(0, 12);
        int count = pieces(random);
        bool broken = round % 3 == 0;
        text += test::RandomGbk(random, std::uniform_int_distribution<int>(0, 300)(random), broken);
        for (int i = 0; i < count; ++i) {
            text += headings[random() % std::size(headings)];
            text += test::RandomGbk(random, std::uniform_int_distribution<int>(0, 3000)(random),
                                    broken);
        }
        // One round in five ends in three single-byte line ends, which belong to no heading but
        // must still reach the last file.
        if (round % 5 == 1) {
            text += "\x85\x0B\x0C";
        }
        std::string novel = dir.Write("novel.txt", text);
        test::TempDir folder;

        std::vector<HeadingMatch> matches = FindHeadingMatches(text, MatchEngine::Best);
        EXPECT_EQ(FindHeadingMatches(text, MatchEngine::Interpreter), matches);
        std::vector<ChapterHeading> listed = TChapterCut::FindChapterHeadings(FsPath(novel));
        ASSERT_EQ(listed.size(), matches.size());

        TChapterCut::SplitByChapters(FsPath(novel), FsPath(folder.Path()));
        std::vector<std::string> names = ChaptersInNumberOrder(folder.Path());
        // A first match at offset 0 leaves nothing for a preface; in the other cases, including no
        // match at all, there is one more file than there are headings.
        bool preface = matches.empty() || matches.front().Start != 0;
        ASSERT_EQ(names.size(), matches.size() + (preface ? 1 : 0));
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string content = ReadFile(folder / names[i]);
            // Comparing the digits in front with the index shows that the numbers run from 0
            // without gaps or repeats.
            EXPECT_EQ(names[i].substr(0, names[i].find_first_not_of("0123456789")),
                      std::to_string(i));
            // This is the heading's listed number. With a preface file 0 has none and file 3 holds
            // heading 3; without one file 3 holds heading 4. The list itself is indexed from 0,
            // hence the minus 1 below.
            std::size_t heading = preface ? i : i + 1;
            if (heading >= 1) {
                EXPECT_EQ(content.substr(0, listed[heading - 1].Heading.Size()),
                          listed[heading - 1].Heading.View());
            }
            joined += content;
        }
        EXPECT_EQ(joined, text);
    }
}

}  // namespace
}  // namespace txt
