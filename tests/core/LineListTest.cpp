/*
 * Checks how LineList splits text into lines, joins them again with CR LF, inserts, counts nested
 * updates, and loads and saves files. The expected values come from tables or, for random texts,
 * from ReferenceSplit; LinesOf reads the list by index and Joined builds the text that those lines
 * should give. Splitting is tested through both forms of SetText, a view and a string handed over,
 * which must agree. The file tests work in a temporary folder, and some hold a file open during
 * the call under test to make it busy.
 */
#include "core/files/LineList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using namespace std::string_literals;
using test::Gbk;
using test::ReadFile;

// Reads through Count and operator[], so the indexed lines are checked separately from the joined
// text that Text gives.
std::vector<std::string> LinesOf(const LineList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        lines.emplace_back(list[i]);
    }
    return lines;
}

// The splitting rules taken literally, byte by byte, to check the fast splitter against.
std::vector<std::string> ReferenceSplit(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    // A line begins only if a byte other than NUL is left. So a break at the very end adds no
    // empty line, and a NUL right after a break adds none either.
    while (i < text.size() && text[i] != '\0') {
        std::size_t start = i;
        while (i < text.size() && text[i] != '\0' && text[i] != '\r' && text[i] != '\n') {
            ++i;
        }
        lines.push_back(text.substr(start, i - start));
        // CR is tried before LF, so CR LF goes as one break while LF CR makes two. In "a\r\r\nb"
        // the first CR ends "a", the pair after it ends an empty line, and "b" is third.
        if (i < text.size() && text[i] == '\r') {
            ++i;
        }
        if (i < text.size() && text[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

// The last line gets its CR LF too: no lines give "", while one empty line gives "\r\n".
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST(LineListTest, SettingTextSplitsAtEveryKindOfBreak) {
    const std::string longLine(40, 'x');  // crosses the 16-byte blocks of the scan
    struct Case {
        const char* name;
        // A std::string, because the cases with a NUL need their bytes beyond it; a plain C string
        // would end there and the cut would go untested.
        std::string text;
        std::vector<std::string> lines;
        // True only where a NUL cut the text, even when the NUL comes first and there are no lines
        // at all.
        bool endedAtNul;
    } cases[] = {
        {"empty text", "", {}, false},
        {"one word", "a", {"a"}, false},
        {"final CR LF adds no line", "a\r\n", {"a"}, false},
        {"two final breaks add one empty line", "a\r\n\r\n", {"a", ""}, false},
        {"only CR LF", "\r\n", {""}, false},
        {"CR alone", "a\rb", {"a", "b"}, false},
        {"LF alone", "a\nb", {"a", "b"}, false},
        {"final CR", "a\r", {"a"}, false},
        {"final LF", "a\n", {"a"}, false},
        {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}, false},
        {"CR CR LF is two breaks", "a\r\r\nb", {"a", "", "b"}, false},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, false},
        {"NUL ends the text", "a\0b\r\nc"s, {"a"}, true},
        {"NUL after a break", "a\r\n\0b\r\n"s, {"a"}, true},
        {"NUL first", "\0abc"s, {}, true},
        {"long lines",
         longLine + "\r\n" + longLine + "\n" + longLine,
         {longLine, longLine, longLine},
         false},
        {"double-byte text", Gbk("第一章 开端\r\n正文"), {Gbk("第一章 开端"), Gbk("正文")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineList viewed;
        viewed.SetText(std::string_view(c.text));
        EXPECT_EQ(LinesOf(viewed), c.lines);
        EXPECT_EQ(viewed.Text(), Joined(c.lines));
        EXPECT_EQ(viewed.EndedAtNul(), c.endedAtNul);

        LineList moved;
        // A temporary copy picks the overload that takes a string and leaves `c.text` whole for
        // the comparisons.
        moved.SetText(std::string(c.text));
        EXPECT_EQ(LinesOf(moved), c.lines);
        EXPECT_EQ(moved.Text(), Joined(c.lines));
        EXPECT_EQ(moved.EndedAtNul(), c.endedAtNul);
    }
}

TEST(LineListTest, RandomTextsSplitAsTheRulesSay) {
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced.
    std::mt19937 random(20261220);
    // Four of the nine entries are breaks, which makes pairs and runs of CR and LF frequent.
    // '\xB5' brings in a byte above 0x7F, which is negative where char is signed.
    const char alphabet[] = {'a', '\r', '\n', '\0', '\xB5', 'b', 'c', '\r', '\n'};
    std::uniform_int_distribution<std::size_t> length(0, 120);
    // The array is not a string literal and has no closing NUL, so sizeof less one is 8, the last
    // index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> nulChance(0, 9);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        std::size_t n = length(random);
        // About one text in ten may hold a NUL. It ends the text, so allowing it everywhere would
        // cut most texts after a few characters and leave long ones hardly tested.
        bool withNul = nulChance(random) == 0;
        for (std::size_t i = 0; i < n; ++i) {
            char c = alphabet[pick(random)];
            text += c == '\0' && !withNul ? 'a' : c;
        }
        SCOPED_TRACE(testing::PrintToString(text));
        std::vector<std::string> expected = ReferenceSplit(text);
        LineList viewed;
        viewed.SetText(std::string_view(text));
        EXPECT_EQ(LinesOf(viewed), expected);
        EXPECT_EQ(viewed.Text(), Joined(expected));
        LineList moved;
        moved.SetText(std::string(text));
        EXPECT_EQ(LinesOf(moved), expected);
        EXPECT_EQ(moved.Text(), Joined(expected));
    }
}

TEST(LineListTest, SettingTextReplacesTheLines) {
    LineList list;
    list.SetText(std::string_view("one\r\ntwo"));
    list.SetText(std::string_view("three"));
    EXPECT_EQ(LinesOf(list), std::vector<std::string>{"three"});
    // Setting an empty text must drop the earlier line and leave no lines, not a single empty one.
    list.SetText(std::string_view(""));
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Text(), "");
}

TEST(LineListTest, AddAndInsertKeepTheJoinedText) {
    LineList list;
    list.Add("b");
    list.Insert(0, "a");
    // An index equal to the count appends: the list goes from a, b to a, b, d, and the next
    // insertion at 2 moves "d" to the end.
    list.Insert(2, "d");
    list.Insert(2, "c");
    list.Add("");
    EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"a", "b", "c", "d", ""}));
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\n");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Text(), "");
}

TEST(LineListTest, InsertIntoAFreshlySetListInsertsWhereAsked) {
    // The first call after SetText, before anything has counted the lines.
    struct Case {
        const char* text;
        std::size_t index;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", 0, {"x", "a", "b"}},   {"a\r\nb\r\n", 1, {"a", "x", "b"}},
        {"a\r\nb\r\n", 2, {"a", "b", "x"}},   {"a\nb", 0, {"x", "a", "b"}},
        {"a\rb\rc", 2, {"a", "b", "x", "c"}}, {"", 0, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.index);
        LineList list;
        list.SetText(std::string_view(c.text));
        // Nothing may ask the list for its lines or its count between SetText and this call, or
        // the case would no longer test a list that is not yet indexed.
        list.Insert(c.index, "x");
        EXPECT_EQ(LinesOf(list), c.lines);
        EXPECT_EQ(list.Text(), Joined(c.lines));
    }
}

TEST(LineListTest, UpdateBracketsNestAndLeaveTheContentAlone) {
    LineList list;
    list.SetText(std::string_view("a\nb"));
    list.BeginUpdate();
    list.BeginUpdate();
    EXPECT_EQ(list.UpdateCount(), 2);
    list.EndUpdate();
    EXPECT_EQ(list.UpdateCount(), 1);
    {
        // The guard raises the depth from 1 to 2 and its destructor brings it back to 1, so of the
        // two EndUpdate calls after the block one is matched and one is spare.
        LineListUpdate inner(list);
        EXPECT_EQ(list.UpdateCount(), 2);
        list.SetText(std::string_view("c"));  // brackets itself: the depth is back after it
        EXPECT_EQ(list.UpdateCount(), 2);
    }
    list.EndUpdate();
    list.EndUpdate();  // unmatched: nothing happens
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(list.Text(), "c\r\n");
}

class LineListFileTest : public test::TempDirTest {};

TEST_F(LineListFileTest, LoadingAndSavingWritesEveryLineEndAsCrLf) {
    struct Case {
        const char* name;
        std::string content;
        // The text expected both in memory and on disk. In "mixed ends" the LF CR after "c" gives
        // two empty lines, so six lines are saved.
        std::string saved;
    } cases[] = {
        {"empty file", "", ""},
        {"only CR LF", "\r\n", "\r\n"},
        {"last line without a break", "a\r\nb", "a\r\nb\r\n"},
        {"mixed ends", "a\nb\rc\r\n\n\rd", "a\r\nb\r\nc\r\n\r\n\r\nd\r\n"},
        {"NUL cuts", "a\r\nb\0c\r\n"s, "a\r\nb\r\n"},
        {"no mark is added", Gbk("正文\n"), Gbk("正文\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = dir.Write("source.txt", c.content);
        LineList list;
        list.LoadFromFile(FsPath(source));
        EXPECT_EQ(list.Text(), c.saved);
        EXPECT_EQ(LinesOf(list), ReferenceSplit(c.content));
        std::string target = dir / "target.txt";
        list.SaveToFile(FsPath(target));
        EXPECT_EQ(ReadFile(target), c.saved);
        list.SaveToFile(FsPath(source));  // over the file it came from
        EXPECT_EQ(ReadFile(source), c.saved);
        // The list must still give its content after its own source file has been written over.
        EXPECT_EQ(list.TextView(), c.saved);
    }
}

TEST_F(LineListFileTest, ALoadedListIsItsOwnWhateverBecomesOfTheFile) {
    struct Case {
        const char* name;
        // Each content reads as the same two lines, "one" and "two", so one set of expectations
        // serves the four ways a file can be laid out.
        std::string content;
    } cases[] = {
        {"every line ended by CR LF", "one\r\ntwo\r\n"},
        {"last break missing", "one\r\ntwo"},
        {"cut at a NUL", "one\r\ntwo\r\n\0three"s},
        {"lone breaks", "one\ntwo\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("novel.txt", c.content);
        LineList list;
        list.LoadFromFile(FsPath(path));
        // The load shared the file with readers only while it ran.
        platform::File writer =
            platform::File::Open(FsPath(path), platform::Access::Write, platform::Share::None);
        EXPECT_TRUE(writer);
        // Assigning an empty File lets go of the exclusive hold, which would otherwise block the
        // save that follows.
        writer = platform::File();
        LineList::SaveBytesToFile(FsPath(path), "replaced");
        // Moved only after the file's content was replaced, so the new owner must bring the loaded
        // text along, not read it from the path again.
        LineList moved = std::move(list);
        EXPECT_EQ(moved.Text(), "one\r\ntwo\r\n");
        moved.Add("three");
        moved.Insert(0, "zero");
        EXPECT_EQ(LinesOf(moved), (std::vector<std::string>{"zero", "one", "two", "three"}));
        EXPECT_EQ(moved.TextView(), "zero\r\none\r\ntwo\r\nthree\r\n");
    }
}

TEST_F(LineListFileTest, LoadingAFileThatCannotBeOpenedRaisesAndKeepsTheList) {
    std::string missing = dir / "missing.txt";
    std::string busy = dir.Write("busy.txt", "x");
    // Stays open to the end of the test; sharing with nobody is what makes loading busy.txt fail.
    platform::File writer =
        platform::File::Open(FsPath(busy), platform::Access::Write, platform::Share::None);
    ASSERT_TRUE(writer);
    struct Case {
        std::string path;
        // The system's own words for the error, which the message carries after the path.
        std::string systemText;
    } cases[] = {
        {missing, "No such file or directory"},
        {dir.Path(), "Is a directory"},
        {busy, "Resource temporarily unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LineList list;
        list.SetText(std::string_view("kept"));
        try {
            list.LoadFromFile(FsPath(c.path));
            ADD_FAILURE() << "no error";
        } catch (const TxtError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open file \"" + c.path + "\". " + c.systemText);
        }
        // A failed load must leave the earlier content untouched, not an empty or half-filled
        // list.
        EXPECT_EQ(list.Text(), "kept\r\n");
    }
}

TEST_F(LineListFileTest, SavingToAFileThatCannotBeCreatedRaisesAndWritesNothing) {
    std::string readOnly = dir.Write("read-only.txt", "old");
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    std::string busy = dir.Write("busy.txt", "old");
    // Shares with readers only, so the save, which has to write, is refused while this handle
    // lives.
    platform::File reader =
        platform::File::Open(FsPath(busy), platform::Access::Read, platform::Share::Read);
    ASSERT_TRUE(reader);
    struct Case {
        std::string path;
        std::string systemText;
    } cases[] = {
        {dir / "no-folder/target.txt", "No such file or directory"},
        {dir.Path(), "Is a directory"},
        {readOnly, "Permission denied"},
        {busy, "Resource temporarily unavailable"},
    };
    LineList list;
    list.SetText(std::string_view("new"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            list.SaveToFile(FsPath(c.path));
            ADD_FAILURE() << "no error";
        } catch (const TxtError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + c.path + "\". " + c.systemText);
        }
    }
    EXPECT_EQ(ReadFile(readOnly), "old");
    EXPECT_EQ(ReadFile(busy), "old");
    // The listing shows that the failed saves left neither a target nor a temporary file behind.
    EXPECT_EQ(test::ListFolder(dir.Path()),
              (std::vector<std::string>{"busy.txt", "read-only.txt"}));
}

TEST_F(LineListFileTest, InsertIntoALoadedListInsertsWhereAsked) {
    // A loaded file in its joined form is kept as the mapping, not yet indexed.
    std::string file = dir.Write("novel.txt", "a\r\nb\r\n");
    LineList list;
    list.LoadFromFile(FsPath(file));
    list.Insert(0, "x");
    EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"x", "a", "b"}));
    // Saves over the very file the list was loaded from, so the loaded part must survive until it
    // is written.
    list.SaveToFile(FsPath(file));
    EXPECT_EQ(ReadFile(file), "x\r\na\r\nb\r\n");
}

TEST_F(LineListFileTest, AShortWriteIsAStreamWriteError) {
    LineList list;
    list.SetText(std::string_view("text"));
    try {
        // Linux lets /dev/full be opened but fails each write with "No space left on device". The
        // error thus comes from writing, and its message differs from that of a file that cannot
        // be created.
        list.SaveToFile(FsPath("/dev/full"));
        ADD_FAILURE() << "no error";
    } catch (const TxtError& error) {
        EXPECT_STREQ(error.what(),
                     "File \"/dev/full\": Stream write error: No space left on device");
    }
}

TEST_F(LineListFileTest, ReplacingAFileKeepsItsPermissionsAndItsLinks) {
    std::string file = dir.Write("novel.txt", "old\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::string link = dir / "link.txt";
    ASSERT_EQ(symlink("novel.txt", link.c_str()), 0);
    LineList list;
    list.SetText(std::string_view("new"));
    list.SaveToFile(FsPath(link));
    EXPECT_EQ(ReadFile(file), "new\r\n");
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it; a save that replaced the link by
    // a plain file would show here.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ListFolder(dir.Path()), (std::vector<std::string>{"link.txt", "novel.txt"}));
}

TEST_F(LineListFileTest, BytesAreSavedExactly) {
    std::string target = dir / "raw.txt";
    // The bytes end in a NUL and have no final break: this way of saving must neither cut at the
    // one nor add the other.
    LineList::SaveBytesToFile(FsPath(target), "head\r\ntail without break"s + '\0');
    EXPECT_EQ(ReadFile(target), "head\r\ntail without break"s + '\0');
    // Empty content over an existing file must leave it with no bytes, not with the old ones.
    LineList::SaveBytesToFile(FsPath(target), "");
    EXPECT_EQ(ReadFile(target), "");
}

}  // namespace
}  // namespace txt
