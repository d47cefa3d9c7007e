// The tidy tool on files: each file in its own encoding and mark, bytes of no character kept
// where they stood, a second run that changes nothing, a dry run that writes nothing, the checks,
// and a file left as it was when its encoding cannot hold the result or it changed meanwhile.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/tidy/TidyMessages.h"
#include "core/tidy/UTidy.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using platform::TextCodec;
using test::ReadFile;
using test::TempDirTest;

// A text the encoding cannot hold comes back from FromUtf8Exact as nullopt and fails the
// expectation with the text in the message. That failure is not fatal: the function goes on and
// returns an empty string, or just the mark. The mark is put in front of the encoded bytes only on
// request, so the same literal serves for files with and without one.
std::string In(Encoding encoding, const std::string& utf8, bool mark = false) {
    const TextCodec codec = TextCodec::Of(encoding);
    std::optional<std::string> bytes = codec.FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << utf8;
    return (mark ? std::string(codec.ByteOrderMark()) : std::string()) + bytes.value_or("");
}

// A chapter hard-wrapped at 16 characters with an advertising line between two of its lines.
const std::string Wrapped =
    "第一章 开端\r\n"
    "  天色已经暗了下来，他还站在门口，望\r\n"
    "着远处的山路，等那个人回来。\r\n"
    "本书首发某某网\r\n"
    "  山路上起了雾，什么也看不清楚，只有\r\n"
    "风吹过树林的声音，一阵一阵地传过来。\r\n"
    "  他叹了一口气，转身回到屋里，点上了\r\n"
    "灯，坐在桌前，把那封信又读了一遍。\r\n";
// What the steps in Steps() make of Wrapped: the advertising line is gone, the six wrapped lines
// are three paragraphs with nothing put in at the seams, and two full-width spaces replace the two
// ASCII ones. The heading is neither joined nor indented. A change to Wrapped or to Steps() needs
// the matching change here.
const std::string Tidy =
    "第一章 开端\r\n"
    "\u3000\u3000天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。\r\n"
    "\u3000\u3000山路上起了雾，什么也看不清楚，只有风吹过树林的声音，一阵一阵地传过来。\r\n"
    "\u3000\u3000他叹了一口气，转身回到屋里，点上了灯，坐在桌前，把那封信又读了一遍。\r\n";

// The steps that turn Wrapped into Tidy. The width, headings and blank steps stay as TidyOptions
// leaves them, and a test that wants them switches them on in its own copy.
TidyOptions Steps() {
    TidyOptions options;
    options.rules = true;
    options.ruleList = DefaultLineRules();
    options.join = true;
    options.indent = true;
    return options;
}

class TidyFilesTest : public TempDirTest {};

// The expected bytes are encoded by the same helper as the input, so the file has to keep both its
// encoding and its mark. The second run reads the file the first one wrote: zero counts show that
// the joined text is not taken for wrapped lines again and that the new indents already count as
// right.
TEST_F(TidyFilesTest, TidiesEachFileInItsOwnEncodingAndASecondRunChangesNothing) {
    struct Case {
        const char* name;
        Encoding encoding;
        bool mark;
    };
    const Tidier tidier(Steps());
    for (const Case& c :
         {Case{"gbk", Encoding::Gbk, false}, Case{"gb18030", Encoding::Gb18030, false},
          Case{"utf-8", Encoding::Utf8, false}, Case{"utf-8 bom", Encoding::Utf8, true},
          Case{"utf-16le", Encoding::Utf16LE, true}, Case{"utf-16be", Encoding::Utf16BE, true}}) {
        SCOPED_TRACE(c.name);
        const std::string path =
            dir.Write(std::string(c.name) + ".txt", In(c.encoding, Wrapped, c.mark));
        TidyOutcome first;
        // The encodings run parallel to the paths, one for each. The fourth argument decides
        // whether the result is written; with false the run only fills the outcome.
        TidyFiles({FsPath(path)}, {c.encoding}, tidier, true, first);
        EXPECT_TRUE(first.refusals.empty())
            << (first.refusals.empty() ? "" : first.refusals[0].message);
        EXPECT_EQ(ReadFile(path), In(c.encoding, Tidy, c.mark));
        // One advertising line is deleted, and each of the three paragraphs needs one join,
        // because each was wrapped onto two lines.
        EXPECT_EQ(first.total.rules, 1u);
        EXPECT_EQ(first.total.join, 3u);
        TidyOutcome second;
        TidyFiles({FsPath(path)}, {c.encoding}, tidier, true, second);
        EXPECT_EQ(second.total, TidyCounts{});
        EXPECT_EQ(ReadFile(path), In(c.encoding, Tidy, c.mark));
    }
}

// The reference is the text tidied in memory. The file is then run with several stretch sizes, dry
// and writing, and bytes, counts and previewed changes must agree with that reference whatever the
// size.
TEST_F(TidyFilesTest, AFileTidiedInSmallStretchesComesOutAsItsWholeTextDoes) {
    struct Case {
        const char* name;
        Encoding encoding;
        bool mark;
        const char* end;
        bool lastEnd;
    };
    TidyOptions options = Steps();
    options.width = true;
    options.headings = true;
    options.blank = true;
    options.blankLines = BlankLines::One;
    const Tidier tidier(options);
    // The first copy of Wrapped is followed by two blank lines, then by a heading that is repeated
    // after another blank line at the start of the second copy. Three blank lines close the book,
    // so the headings and blank steps have work between lines that small stretches separate.
    std::string book = Wrapped + "\r\n\r\n第一章 开端\r\n\r\n" + Wrapped + "\r\n\r\n\r\n";
    for (const Case& c : {Case{"gbk crlf", Encoding::Gbk, false, "\r\n", true},
                          Case{"gbk lf unended", Encoding::Gbk, false, "\n", false},
                          Case{"utf-8 lf", Encoding::Utf8, false, "\n", true},
                          Case{"utf-8 bom crlf unended", Encoding::Utf8, true, "\r\n", false},
                          Case{"utf-16le crlf", Encoding::Utf16LE, true, "\r\n", true},
                          Case{"utf-16be lf unended", Encoding::Utf16BE, true, "\n", false}}) {
        SCOPED_TRACE(c.name);
        std::string text;
        // Rebuilds the book with the line end of the case. The loop relies on the book ending in
        // CR LF: find then succeeds for each line, and at ends exactly at book.size(). A book
        // without that last line end would give npos here and break the step to the next line.
        for (std::size_t at = 0; at < book.size();) {
            const std::size_t end = book.find("\r\n", at);
            text += book.substr(at, end - at) + c.end;
            at = end + 2;
        }
        if (!c.lastEnd) {
            text += "末行。";
        }
        const TidyResult whole = tidier.Tidy(text);
        // Without a join and a dropped heading the comparisons below would pass while showing
        // nothing about these two steps, so the test stops here if the sample no longer triggers
        // them.
        ASSERT_NE(whole.counts.join, 0u);
        ASSERT_NE(whole.counts.headings, 0u);
        const std::string bytes = In(c.encoding, text, c.mark);
        // The sizes run from one that parts neighbouring lines to 100000, which is longer than the
        // whole text and so leaves it in one piece.
        for (const std::size_t stretch : {1, 5, 64, 100000}) {
            SCOPED_TRACE(stretch);
            // Written anew for each stretch, because the writing run of the round before left the
            // tidied text under this name. The dry run comes first and must leave these bytes for
            // the writing run.
            const std::string path = dir.Write(std::string(c.name) + ".txt", bytes);
            TidyOutcome dry;
            TidyFiles({FsPath(path)}, {c.encoding}, tidier, false, dry, nullptr, 20, stretch);
            EXPECT_EQ(ReadFile(path), bytes);
            TidyOutcome done;
            TidyFiles({FsPath(path)}, {c.encoding}, tidier, true, done, nullptr, 20, stretch);
            EXPECT_TRUE(done.refusals.empty());
            EXPECT_EQ(ReadFile(path), In(c.encoding, whole.text, c.mark));
            for (const TidyOutcome* outcome : {&dry, &done}) {
                EXPECT_EQ(outcome->total, whole.counts);
                ASSERT_EQ(outcome->files.size(), 1u);
                ASSERT_EQ(outcome->files[0].changes.size(), whole.changes.size());
                for (std::size_t k = 0; k < whole.changes.size(); ++k) {
                    EXPECT_EQ(outcome->files[0].changes[k].line, whole.changes[k].line);
                    EXPECT_EQ(outcome->files[0].changes[k].after, whole.changes[k].after);
                }
            }
        }
    }
}

TEST_F(TidyFilesTest, KeepsBytesOfNoCharacterWhereTheyStood) {
    // A UTF-8 novel with a GBK word pasted into a wrapped line, and a broken byte at its end.
    const std::string gbk = In(Encoding::Gbk, "旧信");
    std::string bytes = Wrapped;
    bytes.insert(bytes.find("那封信"), gbk);
    bytes += "\xFF";
    const std::string path = dir.Write("mixed.txt", bytes);
    TidyOutcome outcome;
    TidyFiles({FsPath(path)}, {Encoding::Utf8}, Tidier(Steps()), true, outcome);
    std::string expected = Tidy;
    expected.insert(expected.find("那封信"), gbk);
    // The broken byte stands after the last line end and so makes a line of its own. That line is
    // indented like other text, and gets no line end because it had none.
    expected += "\u3000\u3000\xFF";
    EXPECT_EQ(ReadFile(path), expected);
    ASSERT_EQ(outcome.warnings.size(), 1u);
    // Lines are counted, not bytes: the line with the pasted word and the last line make two,
    // although five bytes are affected.
    EXPECT_EQ(outcome.warnings[0].lines, 2u);
}

TEST_F(TidyFilesTest, RulesAloneLeaveEveryOtherByteAsItWas) {
    // Line rules alone read only the lines that hold what the rules need: the file's line ends,
    // mixed as they are, and its other lines stay byte for byte.
    struct Case {
        const char* name;
        Encoding encoding;
        std::string bytes;
        std::string expected;
        std::size_t changed;
    };
    const std::string big5Broken = "\x81\x20";  // no Big5 pair
    // Deleting a last line that has no line end also takes the break before it, so 甲, 乙, 求月票
    // becomes 甲 CR LF 乙 with nothing after it. The broken Big5 line holds 求月票 but is kept, with a
    // count of 0. In the marked file the first line is deleted and the mark in front of it stays.
    const std::vector<Case> cases = {
        {"mixed line ends", Encoding::Gbk,
         In(Encoding::Gbk, "甲\r\n求月票！\n乙\n丙\r\n本书首发某网\r\n"),
         In(Encoding::Gbk, "甲\r\n乙\n丙\r\n"), 2},
        {"last line without a line end", Encoding::Gbk, In(Encoding::Gbk, "甲\r\n乙\r\n求月票"),
         In(Encoding::Gbk, "甲\r\n乙"), 1},
        {"rewritten in place", Encoding::Utf8, "第一章 甲\n求\n第二章 乙\n",
         "第一章 甲\n請\n第二章 乙\n", 1},
        {"a line with bytes of no character stays", Encoding::Big5,
         In(Encoding::Big5, "甲\r\n求月票") + big5Broken + In(Encoding::Big5, "\r\n乙\r\n"),
         In(Encoding::Big5, "甲\r\n求月票") + big5Broken + In(Encoding::Big5, "\r\n乙\r\n"), 0},
        {"utf-8 with a mark", Encoding::Utf8, "\xEF\xBB\xBF求月票\n甲\n", "\xEF\xBB\xBF甲\n", 1},
    };
    TidyOptions options;
    options.rules = true;
    options.ruleList = DefaultLineRules();
    // Anchored at both ends, the pattern rewrites a line that is 求 and nothing else. The list in
    // the last member names 求, which a matching line has to hold.
    options.ruleList.push_back({"^求$", "請", true, LineRule::Action::Rewrite, {"求"}});
    const Tidier tidier(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("novel.txt", c.bytes);
        TidyOutcome outcome;
        TidyFiles({FsPath(path)}, {c.encoding}, tidier, true, outcome);
        EXPECT_EQ(ReadFile(path), c.expected);
        EXPECT_EQ(outcome.total.rules, c.changed);
    }
}

TEST_F(TidyFilesTest, ADryRunWritesNothingAndReportsTheChanges) {
    const std::string path = dir.Write("novel.txt", In(Encoding::Gbk, Wrapped));
    TidyOutcome outcome;
    // The limit of 2 caps the list of changes but not the counts: three joins are still counted
    // while two changes are kept. The deleted line heads the list, with its number in the file as
    // it was read.
    TidyFiles({FsPath(path)}, {Encoding::Gbk}, Tidier(Steps()), false, outcome, nullptr, 2);
    EXPECT_EQ(ReadFile(path), In(Encoding::Gbk, Wrapped));
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].counts.join, 3u);
    ASSERT_EQ(outcome.files[0].changes.size(), 2u);
    EXPECT_STREQ(outcome.files[0].changes[0].step, TidyMessages::StepRules);
    EXPECT_EQ(outcome.files[0].changes[0].line, 4u);
    EXPECT_EQ(outcome.files[0].changes[0].before, "本书首发某某网");
}

TEST_F(TidyFilesTest, LeavesAFileWhoseEncodingCannotHoldTheResult) {
    const std::string text = "甲乙丙。\r\n";
    const std::string path = dir.Write("big5.txt", In(Encoding::Big5, text));
    TidyOptions options;
    options.rules = true;
    // The rewritten text can be made but not encoded in Big5. The run must then report a refusal
    // that names the file and leave the old bytes in place, rather than write a partial or
    // substituted text.
    options.ruleList = {{"甲", "这", false, LineRule::Action::Rewrite}};  // no Big5 character
    TidyOutcome outcome;
    TidyFiles({FsPath(path)}, {Encoding::Big5}, Tidier(options), true, outcome);
    ASSERT_EQ(outcome.refusals.size(), 1u);
    EXPECT_NE(outcome.refusals[0].message.find("big5.txt"), std::string::npos);
    EXPECT_EQ(ReadFile(path), In(Encoding::Big5, text));
}

TEST_F(TidyFilesTest, LeavesAFileThatChangedAfterItWasRead) {
    const std::string path = dir.Write("novel.txt", In(Encoding::Utf8, Wrapped));
    std::optional<DecodedFile> decoded = ReadDecodedFile(FsPath(path), Encoding::Utf8);
    ASSERT_TRUE(decoded);
    // Stands in for another program writing between the read and the rewrite. The decoded file
    // still describes the old content, so the rewrite has to throw, and the other program's text
    // must survive.
    test::WriteFile(path, "另一个程序写的内容\r\n");
    EXPECT_THROW(RewriteDecodedFile(FsPath(path), *decoded, Tidy, nullptr, nullptr), TxtError);
    EXPECT_EQ(ReadFile(path), "另一个程序写的内容\r\n");
}

TEST(TidyChecksTest, RefusesInTheirOrder) {
    struct Case {
        const char* name;
        TidyRequest request;
        std::optional<std::string> message;
        TidyFocus focus;
    };
    // The faulty rule is added behind the default list, and the message names it as rule 7,
    // counting from one. A default rule added or removed shifts that number.
    TidyOptions bad = Steps();
    bad.ruleList.push_back({"(", "", true, LineRule::Action::Delete});
    // Each refused request fails one check and names the control to focus. The path does not
    // exist, yet the last request is accepted: a file that cannot be found is no ground for
    // refusal here, and its encoding is given as Gbk.
    const std::vector<Case> cases = {
        {"no files", {{}, Steps(), {}}, TidyMessages::NoFiles, TidyFocus::BtnAddFiles},
        {"no step",
         {{FsPath("/nonexistent/a.txt")}, TidyOptions{}, {}},
         TidyMessages::NoStep,
         TidyFocus::Steps},
        {"bad rule",
         {{FsPath("/nonexistent/a.txt")}, bad, {}},
         "第 7 条规则有误（在第 1 个字符后）：missing closing parenthesis",
         TidyFocus::Rules},
        {"accepted",
         {{FsPath("/nonexistent/a.txt")}, Steps(), {}},
         std::nullopt,
         TidyFocus::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto verdict = CheckTidyRequest(c.request);
        // Fatal, because the lines below read through refusal, which is there only when the
        // request was refused.
        ASSERT_EQ(verdict.Passed(), !c.message);
        if (c.message) {
            EXPECT_EQ(verdict.refusal->message, *c.message);
            EXPECT_EQ(verdict.refusal->focus, c.focus);
        } else {
            EXPECT_EQ(verdict.accepted.encodings, std::vector<Encoding>{Encoding::Gbk});
        }
    }
}

}  // namespace
}  // namespace txt
