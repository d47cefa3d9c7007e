/*
 * Checks the batch replace and add-text operations at three levels: a string in memory, one file,
 * and a list of files walked in turn. Case tables fix exact bytes, while random tests compare the
 * results with two slow models kept here, ReplaceStepByStep for the replacement and
 * LinesEachWithCrLf for the line ends. The file tests write into a temporary folder, run one
 * operation, then read back both the bytes and the folder listing, so a file left behind counts as
 * a failure like wrong content. Text goes through Gbk wherever the code page's own bytes matter.
 */
#include "core/batch/UBatchEdit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "core/batch/BatchCounts.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchList.h"
#include "platform/files/Sys.h"
#include "platform/text/CodePage.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ReadFile;
using test::TempDir;
using test::TempDirTest;

// ---------------------------------------------------------------- replacing in a text

TEST(ReplaceAllIgnoreCase, Cases) {
    struct Case {
        const char* name;
        std::string text, source, target, expected;
    };
    // The scan resumes after the whole match, which settles the overlap cases. In "aaa" with
    // source "aa" the match at 0 moves the scan to 2, where one "a" is left; that is shorter than
    // the source and is copied, giving "ba". The double-byte cases fix the other half of the rule:
    // a match has to begin where a character begins, and case is folded for full-width, Greek,
    // Cyrillic and Roman numeral characters too, but not between ASCII and full width.
    const Case cases[] = {
        {"every case of the letters", "ABC abc Abc", "abc", "x", "x x x"},
        {"the target goes in as typed", "Abc", "ABC", "xYz", "xYz"},
        {"left to right, no overlap", "aaa", "aa", "b", "ba"},
        {"two whole occurrences", "aaaa", "aa", "b", "bb"},
        {"inserted text is not searched", "banana", "a", "aa", "baanaanaa"},
        {"empty target deletes", "a-b-c", "-", "", "abc"},
        {"text between keeps its case", "XaYAz", "a", "_", "X_Y_z"},
        {"nothing to find", "hello", "xyz", "1", "hello"},
        {"source longer than the text", "ab", "abc", "x", "ab"},
        {"empty text", "", "a", "b", ""},
        {"empty source changes nothing", "abc", "", "x", "abc"},
        // 0x81 0x41 and 0x81 0x61 are characters whose second bytes are "A" and "a".
        {"not the second byte of a character",
         "\x81\x41"
         "A\x81\x61",
         "a", "x", "\x81\x41x\x81\x61"},
        {"right after a double-byte character", Gbk("中a"), "A", "x", Gbk("中x")},
        // 爸小 is B0 D6 D0 A1: 中 (D6 D0) stands across the two characters only.
        {"not across two characters", Gbk("爸小中"), Gbk("中"), "x", Gbk("爸小") + "x"},
        {"double-byte source", Gbk("中文中"), Gbk("中"), "x", "x" + Gbk("文") + "x"},
        {"full-width letters", Gbk("ａｂｃ，ＡＢＣ"), Gbk("Ａｂｃ"), "x", "x" + Gbk("，") + "x"},
        {"Greek letters", Gbk("αβ ΑΒ"), Gbk("αβ"), "g", "g g"},
        {"Cyrillic letters", Gbk("яЯ"), Gbk("я"), "c", "cc"},
        {"Roman numerals", Gbk("ⅰⅠ"), Gbk("Ⅰ"), "r", "rr"},
        {"ASCII does not match full width", Gbk("ａa"), "A", "x", Gbk("ａ") + "x"},
        {"line ends stay", "ab\r\nAB\r\n", "b", "c", "ac\r\nAc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TBatchEdit::ReplaceAllIgnoreCase(c.text, c.source, c.target), c.expected);
    }
}

/// The replacement as stated, position by position: characters counted from the start,
/// the upper-case copies compared at each character start.
std::string ReplaceStepByStep(const std::string& text, const std::string& source,
                              const std::string& target) {
    const auto& codePage = platform::CodePage::Ansi();
    // Offsets found in the upper-case copy are used to cut the original text, so this model relies
    // on folding that keeps each byte at its position.
    const std::string upper = codePage.ToUpper(text);
    // The source must not be empty here. A needle of no bytes would match at scan without moving
    // it forward, and the outer loop would not end; the random tests therefore pass at least one
    // byte.
    const std::string needle = codePage.ToUpper(source);
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        // A lead byte takes the next byte with it, whatever that byte is. For 81 41 41 the starts
        // are 0 and 2, so the "A" value at 1 is no place to match. A lead byte at the very end
        // steps past the size, which simply ends the loop.
        i += codePage.IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    std::string result;
    std::size_t scan = 0;
    while (scan < text.size()) {
        std::size_t at = scan;
        // Only the beginning of a match is tested against the character starts. A needle that ends
        // in a lead byte can thus match the first half of a character; the scan then stands inside
        // that character, and the next match has to wait for the following start.
        while (at + needle.size() <= text.size() &&
               !(starts[at] && upper.compare(at, needle.size(), needle) == 0)) {
            ++at;
        }
        if (at + needle.size() > text.size()) {
            break;
        }
        // The stretch before the match comes from the text and not from its upper-case copy, so it
        // keeps its case. The target goes to the result alone and is not searched again: "banana"
        // with "a" to "aa" builds "baa", "naa", "naa".
        result += text.substr(scan, at - scan) + target;
        scan = at + needle.size();
    }
    if (scan < text.size()) {
        result += text.substr(scan);
    }
    return result;
}

/// Random code-page text mixed with characters that try the search: second bytes of
/// ASCII or lead-byte value, full-width and Greek letters of both cases.
std::string RandomText(std::mt19937& random) {
    static const char* const tricky[] = {"\x81\x41", "\x81\x61", "\xB0\xD6", "\xD6\xD0",
                                         "\xA3\xC1", "\xA3\xE1", "\xA6\xA1", "\xA6\xC1"};
    std::uniform_int_distribution<int> length(0, 120);
    // Eight of the 24 values pick a tricky pair, so about one byte in three is followed by one.
    // The bound of 8 used below has to stay equal to the length of the tricky table.
    std::uniform_int_distribution<int> pick(0, 23);
    std::string text = test::RandomGbk(random, static_cast<std::size_t>(length(random)), true);
    std::string mixed;
    // The pairs go in after single bytes, not after whole characters, and so they also split
    // characters. If 81 41 lands between D6 and its second byte, the text reads D6 81, then 41:
    // the byte that was half of a pair is now a letter of its own and must be found.
    for (char byte : text) {
        mixed += byte;
        if (int i = pick(random); i < 8) {
            mixed += tricky[i];
        }
    }
    return mixed;
}

TEST(ReplaceAllIgnoreCase, AgreesWithTheStepByStepReplacement) {
    // The fixed seed repeats the same rounds on each run with the same standard library, so the
    // round number in the trace is enough to get a failing text back.
    std::mt19937 random(936);
    for (int round = 0; round < 3000; ++round) {
        std::string text = RandomText(random);
        std::string source;
        // Three rounds in four search for a piece of the text, which makes a match likely. The
        // fourth round, or an empty text that has no piece to offer, falls back to a fixed needle.
        if (!text.empty() && round % 4 != 0) {
            // A piece of the text itself, its ASCII letters' case flipped now and then.
            std::uniform_int_distribution<std::size_t> from(0, text.size() - 1);
            std::uniform_int_distribution<std::size_t> length(1, 4);
            // The start lies inside the text and substr stops at its end, so the source has
            // between one and four bytes. It may begin or end in the middle of a character.
            source = text.substr(from(random), length(random));
            for (char& byte : source) {
                // The cast matters because isalpha is undefined for negative values, and bytes
                // from 0x80 are negative where char is signed. The flip works on bytes, so it can
                // also hit a second byte: 81 41 becomes 81 61, a different character, and both
                // implementations must then agree that it no longer matches there.
                if (std::isalpha(static_cast<unsigned char>(byte)) && random() % 2 == 0) {
                    byte = static_cast<char>(byte ^ 0x20);
                }
            }
        } else {
            source = random() % 2 == 0 ? "A" : "\xD6\xD0";
        }
        const std::string target = round % 3 == 0 ? "" : "<>";
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The assertion ends the test at the first round that differs, instead of reporting later
        // rounds as well.
        ASSERT_EQ(TBatchEdit::ReplaceAllIgnoreCase(text, source, target),
                  ReplaceStepByStep(text, source, target));
    }
}

TEST(ReplaceAllIgnoreCase, ThreadsWithTheirOwnNeedlesDoNotDisturbEachOther) {
    // Each thread looks for another needle at the same time; every result must be its own.
    const std::string text = Gbk("abc ａｂｃ 第一章 xyz ＸＹＺ 第二章 ");
    // The needles differ in width, length and outcome, so a result made with another thread's
    // needle would show. "Ｙz" joins a full-width letter to an ASCII one; the text has only
    // full-width "Ｚ" after "Ｙ", so its expected text is the input unchanged.
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"B", "a-c ａｂｃ 第一章 xyz ＸＹＺ 第二章 "},
        {"ｂ", "abc ａ-ｃ 第一章 xyz ＸＹＺ 第二章 "},
        {"一章", "abc ａｂｃ 第- xyz ＸＹＺ 第二章 "},
        {"Ｙz", "abc ａｂｃ 第一章 xyz ＸＹＺ 第二章 "},
        {"ｙｚ", "abc ａｂｃ 第一章 xyz Ｘ- 第二章 "},
    };
    std::vector<std::thread> threads;
    // The threads only count their wrong results, and the one expectation runs after they have
    // ended. The counter is atomic because several threads may raise it at once.
    std::atomic<int> wrong{0};
    for (const Case& c : cases) {
        // The text and the counter are taken by reference and outlive the threads, since the join
        // below comes before the end of the test. The case is copied, as the loop's own variable
        // ends with its iteration.
        threads.emplace_back([&, c] {
            const std::string source = Gbk(c.source);
            const std::string expected = Gbk(c.expected);
            for (int round = 0; round < 2000; ++round) {
                if (TBatchEdit::ReplaceAllIgnoreCase(text, source, "-") != expected) {
                    ++wrong;
                }
            }
        });
    }
    // Joining has to come before the counter is read, or rounds still running would be missed.
    // Destroying a thread that is still joinable would also end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// Texts of few distinct characters searched for long pieces of themselves: every place
// is a candidate, so the search soon leaves comparing place by place for its one pass
// over the upper case. The texts repeat a short period now and then broken, so that long
// partial matches fail late, and hold lone lead bytes and second bytes of letter value.
TEST(ReplaceAllIgnoreCase, LongSourcesInRepetitiveTextsAgreeWithTheStepByStepReplacement) {
    // The lone 0x81 takes in whatever piece follows it: before "a" it makes the character 81 61,
    // so that "a" is no longer a place to match.
    static const char* const pieces[] = {"a",        "A",        "b",        "B",
                                         "\x81\x61", "\x81\x41", "\xD6\xD0", "\xA3\xC1",
                                         "\xA3\xE1", "\x81",     " "};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> periodLength(1, 5);
    std::uniform_int_distribution<int> textLength(50, 2000);
    std::uniform_int_distribution<int> breakEvery(0, 60);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> period(static_cast<std::size_t>(periodLength(random)));
        for (std::string& piece : period) {
            piece = pieces[pick(random)];
        }
        std::string text;
        const auto size = static_cast<std::size_t>(textLength(random));
        // Zero leaves the period unbroken. Otherwise a piece is drawn at random with a chance of
        // one in this number, so 1 makes the whole text random and 60 leaves long regular runs.
        const int breaks = breakEvery(random);
        for (std::size_t i = 0; text.size() < size; ++i) {
            text += breaks != 0 && random() % static_cast<unsigned>(breaks) == 0
                        ? pieces[pick(random)]
                        : period[i % period.size()];
        }
        std::uniform_int_distribution<std::size_t> from(0, text.size() - 1);
        // The text has at least 50 bytes, so the upper bound is at least 12 and the range from 8
        // is valid. A source drawn close to the end of the text is still cut shorter than 8 bytes.
        std::uniform_int_distribution<std::size_t> length(8, text.size() / 4);
        std::string source = text.substr(from(random), length(random));
        for (char& byte : source) {
            if (std::isalpha(static_cast<unsigned char>(byte)) && random() % 3 == 0) {
                byte = static_cast<char>(byte ^ 0x20);
            }
        }
        const std::string target = round % 2 == 0 ? "" : "<>";
        SCOPED_TRACE(testing::Message() << "round " << round << ", source of " << source.size());
        ASSERT_EQ(TBatchEdit::ReplaceAllIgnoreCase(text, source, target),
                  ReplaceStepByStep(text, source, target));
    }
}

TEST(BatchText, TrimAndGivenLines) {
    EXPECT_EQ(TBatchEdit::Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(TBatchEdit::Trim("   "), "");
    EXPECT_EQ(TBatchEdit::Trim(""), "");
    // The two bytes of the ideographic space lie above 0x20 and stay.
    EXPECT_EQ(TBatchEdit::Trim(Gbk("　a　")), Gbk("　a　"));

    using Lines = std::vector<CodePageText>;
    // A line break ends a line and does not begin another, so "T" and "T\n" give the same single
    // line while "T\n\n" adds an empty one. No text gives no lines, but a lone "\n" gives one
    // empty line; AddTextToFile treats those two differently for leading lines.
    EXPECT_EQ(TBatchEdit::SplitGivenLines(""), Lines{});
    EXPECT_EQ(TBatchEdit::SplitGivenLines("T"), test::CodePageLines({"T"}));
    EXPECT_EQ(TBatchEdit::SplitGivenLines("T\n"), test::CodePageLines({"T"}));
    EXPECT_EQ(TBatchEdit::SplitGivenLines("T\n\n"), test::CodePageLines({"T", ""}));
    EXPECT_EQ(TBatchEdit::SplitGivenLines("\n"), test::CodePageLines({""}));
    EXPECT_EQ(TBatchEdit::SplitGivenLines("\nE"), test::CodePageLines({"", "E"}));
}

// ---------------------------------------------------------------- rewriting files

class BatchFileTest : public TempDirTest {};

TEST_F(BatchFileTest, ReplaceInFileCases) {
    struct Case {
        const char* name;
        std::string content, source, target, expected;
    };
    // Each rewrite also normalises the line ends, even where the source is absent. In
    // "three\r\n\nfour" the CR LF ends one line and the LF alone ends an empty one; the last line
    // gains a CR LF it did not have. A file without bytes has no line and so gains nothing.
    const Case cases[] = {
        {"three cases", "ABC\r\nabc\r\nAbc\r\n", "abc", "x", "x\r\nx\r\nx\r\n"},
        {"aa on aaa", "aaa", "aa", "b", "ba\r\n"},
        {"aa on aaaa", "aaaa", "aa", "b", "bb\r\n"},
        {"a doubled once", "a\nba", "a", "aa", "aa\r\nbaa\r\n"},
        {"without the source, still normalised", "one\rtwo\nthree\r\n\nfour", "zzz", "y",
         "one\r\ntwo\r\nthree\r\n\r\nfour\r\n"},
        {"LF then CR is two line ends", "a\n\rb", "q", "q", "a\r\n\r\nb\r\n"},
        {"an empty file stays empty", "", "a", "b", ""},
        {"only a line end", "\r\n", "a", "b", "\r\n"},
        {"double-byte text", Gbk("第一章\r\n开端"), Gbk("一"), Gbk("二"),
         Gbk("第二章\r\n开端\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("f.txt", c.content);
        TBatchEdit::ReplaceInFile(FsPath(path), CodePageText(c.source), CodePageText(c.target));
        EXPECT_EQ(ReadFile(path), c.expected);
        // The listing must show f.txt alone: whatever helper file the rewrite uses has to be gone
        // when the call returns.
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"f.txt"});
    }
}

TEST_F(BatchFileTest, ReplaceWithLineBreaksInTheTextsSplitsTheResultAgain) {
    // Only a command line can give these; the result is what the line list makes of it.
    std::string path = dir.Write("f.txt", "ab\r\ncd\r\n");
    // The match spans the line end: "ab\r\ncd\r\n" becomes "a\nd\r\n", and splitting this again at
    // its two line ends gives "a" and "d", each written with CR LF.
    TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("b\r\nc"), CodePageText("\n"));
    EXPECT_EQ(ReadFile(path), "a\r\nd\r\n");
    // Here the source takes away the last line end, leaving "a\r\nx". The rewrite puts a CR LF
    // after "x" again.
    TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("d\r\n"), CodePageText("x"));
    EXPECT_EQ(ReadFile(path), "a\r\nx\r\n");
}

TEST_F(BatchFileTest, AddTextToFileCases) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string content;
        Lines leading, trailing;
        std::string expected;
    };
    // Leading lines are each closed by CR LF, while trailing lines are only joined by it and the
    // last one stays open. So {"E", ""} ends in a line break, {"E"} does not, and {""} adds
    // nothing at the end although it adds a blank line at the start. In the first case T, CR LF,
    // abc, CR LF and E make 1 + 2 + 3 + 2 + 1 = 9 bytes.
    const Case cases[] = {
        {"the nine bytes", "abc", {"T"}, {"E"}, "T\r\nabc\r\nE"},
        {"no trailing lines", "abc", {"T"}, {}, "T\r\nabc\r\n"},
        {"both empty, still normalised", "a\rb\nc", {}, {}, "a\r\nb\r\nc\r\n"},
        {"both empty, empty file", "", {}, {}, ""},
        {"empty file, leading only", "", {"T"}, {}, "T\r\n"},
        {"empty file, both", "", {"T"}, {"E"}, "T\r\nE"},
        {"one empty leading line", "abc", {""}, {}, "\r\nabc\r\n"},
        {"one empty trailing line adds nothing", "abc", {}, {""}, "abc\r\n"},
        {"trailing starts with a break", "abc", {}, {"", "E"}, "abc\r\n\r\nE"},
        {"trailing ends with a break", "abc", {}, {"E", ""}, "abc\r\nE\r\n"},
        {"several lines", "x\r\n", {"L1", "L2"}, {"T1", "T2"}, "L1\r\nL2\r\nx\r\nT1\r\nT2"},
        {"code-page lines", Gbk("正文"), {Gbk("开头")}, {Gbk("结尾")}, Gbk("开头\r\n正文\r\n结尾")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.Write("f.txt", c.content);
        TBatchEdit::AddTextToFile(FsPath(path), test::CodePageLines(c.leading),
                                  test::CodePageLines(c.trailing));
        EXPECT_EQ(ReadFile(path), c.expected);
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"f.txt"});
    }
}

/// The line list's text, as stated: lines split at CR LF, CR or LF, each + CR LF.
std::string LinesEachWithCrLf(const std::string& bytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        text += bytes.substr(i, end - i) + "\r\n";
        i = end;
        // Taking an optional CR and then an optional LF makes CR LF one line end but LF CR two. In
        // "a\n\rb" the LF is passed after "a", the next round finds the CR at once and adds an
        // empty line, and "b" follows. A line end at the very end leaves nothing to loop over, so
        // no extra line appears.
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
        }
        if (i < bytes.size() && bytes[i] == '\n') {
            ++i;
        }
    }
    return text;
}

TEST_F(BatchFileTest, RewrittenLinesAreTheLineListsForAnyLineEnds) {
    // Long runs of regular CR LF with odd line ends here and there, across the blocks the
    // scan looks at.
    std::mt19937 random(7);
    // Neighbouring pieces join up: "\r" followed by "\n" becomes one line end, and "\r" followed
    // by "\r\n" becomes two. The distribution below runs from 0 to 8 and has to follow the length
    // of this table.
    const char* pieces[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "ab", "c", "\xB0\xA1", "\r\n\r\n"};
    std::uniform_int_distribution<int> pick(0, 8);
    std::uniform_int_distribution<int> count(0, 40);
    std::string path = dir / "f.txt";
    for (int round = 0; round < 200; ++round) {
        std::string content;
        for (int i = count(random); i > 0; --i) {
            content += pieces[pick(random)];
        }
        SCOPED_TRACE(testing::Message() << "content " << testing::PrintToString(content));
        test::WriteFile(path, content);
        TBatchEdit::AddTextToFile(FsPath(path), {}, {});
        ASSERT_EQ(ReadFile(path), LinesEachWithCrLf(content));
        // The content is written again because the call before has already normalised the file,
        // which would leave the replacement no odd line ends to deal with.
        test::WriteFile(path, content);
        // The source matches the piece "c" and puts back the same letter. The replacement path
        // runs, yet the line ends are the one thing that may differ from the input.
        TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("C"), CodePageText("c"));
        ASSERT_EQ(ReadFile(path), LinesEachWithCrLf(content));
    }
}

TEST_F(BatchFileTest, KeepsPermissionsAndFollowsLinks) {
    std::string path = dir.Write("f.txt", "a");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::string link = dir / "link.txt";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);

    // Both calls get the link's path. The first turns "a" into "b\r\n", the second puts "T\r\n"
    // before it, and the result is read through the real path to show that the link's target was
    // rewritten.
    TBatchEdit::ReplaceInFile(FsPath(link), CodePageText("a"), CodePageText("b"));
    TBatchEdit::AddTextToFile(FsPath(link), test::CodePageLines({"T"}), {});

    EXPECT_EQ(ReadFile(path), "T\r\nb\r\n");
    // A rewrite that put a new file in place of the path it was given would turn the link into a
    // plain file and leave the target old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, so that just the permission bits are compared
    // with 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"f.txt", "link.txt"}));
}

// ---------------------------------------------------------------- the walk

struct WalkOutcome {
    std::string error;  ///< what() of the error that ended the walk, or empty
};

// Runs perFile over the paths through WalkBatch and hands it each path's bytes as a string. A
// TxtError becomes the outcome's text; an exception of another type is not caught here and fails
// the test.
template <typename PerFile>
WalkOutcome Walk(const std::vector<std::string>& paths, PerFile perFile) {
    try {
        WalkBatch(test::FsPaths(paths), [&](const FsPath& path) { perFile(path.Bytes()); });
    } catch (const TxtError& error) {
        return {error.what()};
    }
    return {};
}

TEST_F(BatchFileTest, WalkPassesOverMissingFilesAndFoldersAndRunsTwiceForATwiceListedFile) {
    std::string path = dir.Write("f.txt", "a");
    std::filesystem::create_directory(dir / "folder");
    // The file is named twice, once with a doubled separator, and the two entries are not merged.
    // The first pass turns "a" into "aa\r\n"; the second doubles both letters to "aaaa\r\n". The
    // missing file and the folder leave no error behind.
    WalkOutcome outcome =
        Walk({dir / "gone.txt", path, dir / "folder", dir.Path() + "//f.txt"},
             [](const std::string& file) {
                 TBatchEdit::ReplaceInFile(FsPath(file), CodePageText("A"), CodePageText("aa"));
             });
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(ReadFile(path), "aaaa\r\n");
}

TEST_F(BatchFileTest, AFileThatMayNotBeWrittenEndsTheWalkWithNothingWritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> perFile;
        // The expected text is made by a function because it contains the path, which is not known
        // until the case's temporary folder exists.
        std::string (*expectedError)(const std::string& readOnly);
        std::string second;  // the first file afterwards
    };
    const Case cases[] = {
        {"replace",
         [](const std::string& file) {
             TBatchEdit::ReplaceInFile(FsPath(file), CodePageText("a"), CodePageText("b"));
         },
         [](const std::string& readOnly) {
             return "Cannot create file \"" + readOnly + "\". Permission denied";
         },
         "b\r\n"},
        {"add text",
         [](const std::string& file) {
             TBatchEdit::AddTextToFile(FsPath(file), test::CodePageLines({"T"}), {});
         },
         [](const std::string& readOnly) {
             return "File \"" + readOnly + "\": I/O error 13: Permission denied";
         },
         "T\r\na\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        std::string first = folder.Write("1.txt", "a");
        std::string readOnly = folder.Write("2.txt", "a\n");
        std::string third = folder.Write("3.txt", "a");
        // This needs a user who is bound by permission bits; a process running as root could still
        // open the file for writing.
        ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

        WalkOutcome outcome = Walk({first, readOnly, third}, c.perFile);

        EXPECT_EQ(outcome.error, c.expectedError(readOnly));
        EXPECT_EQ(ReadFile(first), c.second);
        // The file was written with a bare LF, so even a rewrite that merely normalised its line
        // end would show here. The third file keeps its missing line end because the walk stopped
        // before reaching it.
        EXPECT_EQ(ReadFile(readOnly), "a\n");
        EXPECT_EQ(ReadFile(third), "a");
        EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    }
}

TEST_F(BatchFileTest, FilesHoldingNulAreLeftAsTheyAreAndNamedAtTheEndOfTheWalk) {
    // The length is given because a string made from the literal alone would stop at the NUL. The
    // bare CR at the end would become CR LF if the file were rewritten after all.
    const std::string withNul("ab\0cd\r", 6);
    struct Case {
        const char* name;
        void (*perFile)(const std::string&);
        const char* after;  // the file after those holding NUL, once walked
    } cases[] = {
        {"replace",
         [](const std::string& file) {
             TBatchEdit::ReplaceInFile(FsPath(file), CodePageText("a"), CodePageText("b"));
         },
         "b\r\n"},
        {"add text",
         [](const std::string& file) {
             TBatchEdit::AddTextToFile(FsPath(file), test::CodePageLines({"T"}), {});
         },
         "T\r\na\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        std::string nul = folder.Write("nul.txt", withNul);
        std::string after = folder.Write("z.txt", "a");
        std::string second = folder.Write("nul2.txt", std::string("\0", 1));
        // A batch row's path, the doubled separator and all, is named with a single one.
        WalkOutcome outcome = Walk({folder.Path() + "//nul.txt", after, second}, c.perFile);
        // The walk goes on past a file holding NUL, changes z.txt, and joins the messages with a
        // line feed in the order walked. Unlike the refused write above, the error comes after the
        // remaining files have been handled.
        EXPECT_EQ(outcome.error, "文件 \"" + nul + "\" 含有空字符(NUL)，为避免丢失内容未作修改\n" +
                                     "文件 \"" + second +
                                     "\" 含有空字符(NUL)，为避免丢失内容未作修改");
        EXPECT_EQ(ReadFile(nul), withNul);
        EXPECT_EQ(ReadFile(second), std::string("\0", 1));
        EXPECT_EQ(ReadFile(after), c.after);
        EXPECT_EQ(ListFolder(folder.Path()),
                  (std::vector<std::string>{"nul.txt", "nul2.txt", "z.txt"}));
    }
}

TEST_F(BatchFileTest, AFileThatCannotBeOpenedIsTheLineListsLoadError) {
    std::string missing = dir / "gone.txt";
    try {
        TBatchEdit::ReplaceInFile(FsPath(missing), CodePageText("a"), CodePageText("b"));
        ADD_FAILURE() << "no error";
    } catch (const TxtError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // Even with no lines to add the file has to be opened, so the call fails instead of returning
    // early. The empty listing below shows that neither operation creates the missing file.
    EXPECT_THROW(TBatchEdit::AddTextToFile(FsPath(missing), {}, {}), TxtError);
    EXPECT_TRUE(ListFolder(dir.Path()).empty());
}

// A write that fails part-way (a full disk, a file-size limit) leaves the original whole
// and no temporary file.

struct FailureCase {
    const char* name;
    std::function<void(const std::string&)> perFile;
    std::string error;  ///< the beginning of the error's text, "" for the system's
};

TEST_F(BatchFileTest, AFailedWriteLeavesTheOriginalWhole) {
    const FailureCase cases[] = {
        {"replace",
         [](const std::string& file) {
             TBatchEdit::ReplaceInFile(FsPath(file), CodePageText("a"), CodePageText("b"));
         },
         "Stream write error"},
        {"add text",
         [](const std::string& file) {
             TBatchEdit::AddTextToFile(FsPath(file), test::CodePageLines({"T"}),
                                       test::CodePageLines({"E"}));
         },
         ""},
    };
    // More than one output buffer: the second write fails.
    std::string content;
    while (content.size() < 3 * 1024 * 1024) {
        content += "a line of text\n";
    }
    std::string folder = dir / "limited";
    std::filesystem::create_directory(folder);
    std::string path = folder + "/big.txt";
    for (int error : {ENOSPC, EFBIG}) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::strerror(error));
            test::WriteFile(path, content);
            // The fault is set up after the content is on disk, so writing big.txt is not hit by
            // it. It lasts until the end of the loop body, and the next case starts with a fresh
            // one.
            platform::sys::FaultScope scope{
                {.call = platform::sys::Call::Write, .error = error, .nth = 2, .times = 0}};
            // The write's cause follows the tool's words.
            const std::string expected = "File \"" + path + "\": " +
                                         (!c.error.empty() ? c.error + ": " + std::strerror(error)
                                                           : "I/O error " + std::to_string(error) +
                                                                 ": " + std::strerror(error));
            try {
                c.perFile(path);
                ADD_FAILURE() << "no error";
            } catch (const TxtError& failure) {
                EXPECT_EQ(std::string(failure.what()), expected);
            }
            // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of three
            // megabytes.
            EXPECT_TRUE(ReadFile(path) == content);
            EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"big.txt"});
        }
    }
}

TEST(BatchCountsTest, CountsTheFilesRewrittenChangedAndTheOccurrencesReplaced) {
    TempDir dir;
    const FsPath gbk(dir.Write("gbk.txt", Gbk("甲乙甲\r\n甲\r\n")));
    const FsPath utf8(dir.Write("utf8.txt", "甲乙\r\n"));
    const FsPath none(dir.Write("none.txt", Gbk("丙丁\r\n")));
    const FsPath refused(dir.Write("refused.txt", Gbk("甲\r\n")));
    const std::vector<platform::Encoding> encodings = {
        platform::Encoding::Gbk, platform::Encoding::Utf8, platform::Encoding::Gbk,
        platform::Encoding::Gbk};
    BatchCounts counts;
    {
        // Counting lasts as long as this object lives, so both calls inside the braces add to the
        // same counts.
        CountingBatch counting(counts);
        ReplaceInFiles({gbk, utf8, none}, {encodings.begin(), encodings.begin() + 3},
                       Utf8Text("甲"), Utf8Text("戊"));
        // GBK cannot hold the target: that file is left unchanged and counts for nothing.
        EXPECT_EQ(
            ReplaceInFiles({refused}, {platform::Encoding::Gbk}, Utf8Text("甲"), Utf8Text("😀"))
                .size(),
            1u);
    }
    // Three files are rewritten, as none.txt counts although nothing in it matches. Two have
    // replacements: three in gbk.txt and one in utf8.txt, together four. The refused file adds to
    // none of the numbers, even though it holds one occurrence.
    EXPECT_EQ(counts.rewritten, 3u);
    EXPECT_EQ(counts.changed, 2u);
    EXPECT_EQ(counts.replaced, 4u);
    EXPECT_EQ(ReplaceCountsText(counts), "共改写 3 个文件，其中 2 个文件有替换，共替换 4 处。");

    // Nothing is counted without a counter, and the add tool counts its files.
    ReplaceInFiles({gbk}, {platform::Encoding::Gbk}, Utf8Text("乙"), Utf8Text("己"));
    // The call above does have something to replace, since gbk.txt still holds its "乙", yet the
    // total stays at four because the counting object is gone.
    EXPECT_EQ(counts.replaced, 4u);
    BatchCounts added;
    {
        CountingBatch counting(added);
        AddTextToFiles({gbk, utf8}, {platform::Encoding::Gbk, platform::Encoding::Utf8},
                       {Utf8Text("头")}, {});
    }
    EXPECT_EQ(AddCountsText(added), "共改写 2 个文件。");
}

}  // namespace
}  // namespace txt
