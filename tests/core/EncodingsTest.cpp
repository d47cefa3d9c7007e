// The tools on files in every encoding: a novel that GBK can hold gives, in each of its
// other encodings, the same headings, chapters and replacements as its GBK copy; a split
// never cuts a character; undecodable bytes are refused by conversion and the chapter split
// with nothing written (replace and add keep them: MixedFilesTest).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/UChapterCut.h"
#include "core/convert/EncodedConvert.h"
#include "core/convert/UFileConvert.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/LineList.h"
#include "core/merge/UMergeRequest.h"
#include "core/split/UCommonCut.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using platform::TextCodec;
using test::ListFolder;
using test::ReadFile;
using test::TempDirTest;

// GBK is left out because it is the yardstick: the loops over this array compare each copy with
// what the same tool made of the GBK file.
constexpr Encoding OtherEncodings[] = {Encoding::Gb18030, Encoding::Big5, Encoding::Utf8,
                                       Encoding::Utf16LE, Encoding::Utf16BE};

// UTF-8 text in `encoding`, or nothing when the encoding cannot hold it.
std::optional<std::string> In(Encoding encoding, std::string_view utf8) {
    // Alphabet and the split test use the empty result as a filter. Most other callers dereference
    // the result at once, so a text passed there must be one the encoding holds.
    return TextCodec::Of(encoding).FromUtf8Exact(utf8);
}

std::string ToUtf8(Encoding encoding, std::string_view bytes) {
    return TextCodec::Of(encoding).ToUtf8(bytes);
}

// Characters that GBK and Big5 both hold (Traditional ones among them) and that give no
// byte pattern of their own in GBK: no trail byte 0xB5 (half of 第 across two characters)
// or 0x85 (a line end to the byte rule), and letters of every case the tools fold.
std::vector<std::string> Alphabet() {
    // The order and number of these entries feed the random picks, so a change here gives every
    // seeded test other texts.
    static const char* const candidates[] = {
        "一", "二", "三", "十", "人", "大", "天", "山", "水", "中", "文", "風", "雲", "開", "門",
        "書", "說", "國", "之", "也", "的", "了", "是", "不", "在", "有", "我", "他", "你", "和",
        "上", "下", "年", "月", "日", "時", "間", "心", "手", "口", "，", "。", "！", "“",  "”",
        "　", "α",  "Ω",  "Ａ", "ｂ", "а",  "Я",  "a",  "B",  "z",  " ",  " ",  "?"};
    std::vector<std::string> alphabet;
    for (const char* c : candidates) {
        // GB18030 and the Unicode encodings hold whatever GBK holds, so Big5 is the only other
        // encoding a candidate has to be tried in.
        std::optional<std::string> gbk = In(Encoding::Gbk, c);
        if (!gbk || !In(Encoding::Big5, c)) {
            continue;
        }
        // 第 is B5 DA in GBK. A character ending in B5 before one starting with DA would show those
        // two bytes across a character boundary, a pattern the other encodings do not have. The
        // size check comes first because ASCII letters are one byte and have no second byte to
        // look at.
        if (gbk->size() == 2 && (static_cast<unsigned char>((*gbk)[1]) == 0xB5 ||
                                 static_cast<unsigned char>((*gbk)[1]) == 0x85)) {
            continue;
        }
        alphabet.emplace_back(c);
    }
    return alphabet;
}

// A random novel in UTF-8: lines of the alphabet, headings at the start of lines and in
// their middle, and near misses (no space after 章, 章 too far, a line end between).
std::string RandomNovel(std::mt19937& random, std::size_t lines) {
    // Built on the first call and kept for the later ones. It must not be empty, or the upper
    // bound of the pick below would wrap round.
    static const std::vector<std::string> alphabet = Alphabet();
    // Both ends of the distribution can be drawn, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> length(0, 30);
    // Counts characters, not bytes, and may return blanks or nothing at all when the count is 0.
    auto run = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += alphabet[pick(random)];
        }
        return text;
    };
    // The sum binds tighter than the ?:, so the line end belongs to the optional line. In about
    // three novels of ten the loop's first line opens the file, which lets a heading stand at
    // offset 0.
    std::string novel = kind(random) < 3 ? "" : run(length(random)) + "\r\n";
    for (std::size_t i = 0; i < lines; ++i) {
        switch (kind(random)) {
            case 0:
                // Puts 1 to 25 characters between 第 and 章: a length of 30 gives 1 + 30 % 25 = 6.
                // Case 3 takes over at 26, so the two cases lie on either side of the distance at
                // which 章 is too far.
                novel += "第" + run(1 + length(random) % 25) + "章 " + run(length(random));
                break;
            case 1:
                // The distance runs from 1 to 31 here, so this mid-line form falls on both sides
                // of the 25 characters that separate cases 0 and 3.
                novel += run(length(random)) + "第" + run(1 + length(random)) + "章  " + run(3);
                break;
            case 2:
                novel += "第" + run(1 + length(random)) + "章" + run(length(random));
                break;
            case 3:
                novel += "第" + run(26 + length(random)) + "章 " + run(2);
                break;
            case 4:
                // The line end falls between 第 and 章, so the two never share a line.
                novel += "第" + run(3) + "\n章 " + run(4);
                break;
            case 5:
                // Two heading shapes on one line: one at its start, and one in its middle whose
                // number is two random characters.
                novel += "第12章 " + run(length(random)) + "第" + run(2) + "章 x";
                break;
            default:
                novel += run(length(random));
        }
        // The second draw is a fresh one, so the shares are 20% LF, 8% CR (a tenth of the
        // remaining 80%) and 72% CR LF.
        novel += kind(random) < 2 ? "\n" : kind(random) < 1 ? "\r" : "\r\n";
    }
    return novel;
}

// The chapter files of a split into `folder`: names and contents in UTF-8, by number.
std::vector<std::pair<std::string, std::string>> Chapters(const std::string& folder,
                                                          Encoding encoding) {
    std::vector<std::string> names = ListFolder(folder);
    // Compares the number each name starts with, so that chapter 10 comes after chapter 2, which a
    // plain string sort would reverse. std::stoi throws on a name without a leading number, so the
    // folder must hold chapter files alone.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    std::vector<std::pair<std::string, std::string>> chapters;
    for (const std::string& name : names) {
        // Contents are decoded before they are compared, since the same chapter has different
        // bytes in each encoding. Names are compared as they stand.
        chapters.emplace_back(name, ToUtf8(encoding, ReadFile(folder + "/" + name)));
    }
    return chapters;
}

std::vector<std::string> HeadingsInUtf8(const FsPath& novel, Encoding encoding) {
    std::vector<std::string> headings;
    for (const ChapterHeading& heading : TChapterCut::FindChapterHeadings(novel, encoding)) {
        // The heading comes back in the bytes of the novel's own encoding, so it is decoded to be
        // comparable between copies.
        headings.push_back(ToUtf8(encoding, heading.Heading.View()));
    }
    return headings;
}

// Adds nothing to the base fixture; it gives the tests below their group name and the temporary
// folder `dir`.
class EveryEncodingTest : public TempDirTest {};

TEST_F(EveryEncodingTest, ANovelHasTheSameHeadingsAndChaptersInEveryEncodingAsInGbk) {
    // A fixed seed makes a failing round come back on the next run. One generator runs through all
    // the rounds, so a round's novel depends on the draws before it and cannot be had by starting
    // at that round.
    std::mt19937 random(20261221);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string novel = RandomNovel(random, 60);
        // Dereferenced unchecked: the novel consists of alphabet characters, which GBK was seen to
        // hold, and of 第, 章, digits, x, blanks and line ends.
        const std::string gbk = *In(Encoding::Gbk, novel);
        const FsPath gbkPath(dir.Write("gbk" + std::to_string(round) + ".txt", gbk));
        const std::vector<std::string> headings = HeadingsInUtf8(gbkPath, Encoding::Gbk);
        // Without this, a finder that found nothing in any encoding would pass the comparisons
        // below.
        EXPECT_FALSE(headings.empty());
        const std::string gbkFolder = dir / ("gbk-out" + std::to_string(round));
        // Each round and encoding gets a folder of its own, because Chapters reads whatever the
        // folder holds and would mix in the files of an earlier split.
        ASSERT_EQ(mkdir(gbkFolder.c_str(), 0755), 0);
        TChapterCut::SplitByChapters(gbkPath, FsPath(gbkFolder), nullptr, Encoding::Gbk);
        const auto chapters = Chapters(gbkFolder, Encoding::Gbk);
        for (Encoding encoding : OtherEncodings) {
            SCOPED_TRACE(std::string(platform::EncodingName(encoding)));
            std::optional<std::string> copy = In(encoding, novel);
            ASSERT_TRUE(copy);
            const std::string name =
                std::string(platform::EncodingName(encoding)) + std::to_string(round);
            const FsPath path(dir.Write(name + ".txt", *copy));
            // The headings are compared apart from the split, so a failure shows whether the
            // search already differs or only the files written from it.
            EXPECT_EQ(HeadingsInUtf8(path, encoding), headings);
            const std::string folder = dir / (name + "-out");
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            TChapterCut::SplitByChapters(path, FsPath(folder), nullptr, encoding);
            EXPECT_EQ(Chapters(folder, encoding), chapters);
        }
    }
}

TEST_F(EveryEncodingTest, ReplacementsAreTheSameInEveryEncodingAsInGbk) {
    std::mt19937 random(7);
    const std::vector<std::string> alphabet = Alphabet();
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string novel = RandomNovel(random, 20);
        // A needle of one to three characters, in a case the text may not have.
        std::string needle;
        // Rounds 0, 1, 2 give 1, 2, 3 characters, and round 3 starts again at 1.
        for (std::size_t k = 0, n = 1 + round % 3; k < n; ++k) {
            needle += alphabet[pick(random)];
        }
        // The alphabet has blanks in it, so a short needle may be nothing but blanks and trim to
        // an empty text. Such a round has nothing to search for and is skipped.
        needle = TBatchEdit::Trim(needle).Bytes();
        if (needle.empty()) {
            continue;
        }
        // 代 is not in the alphabet, so the target is never empty and never equal to the needle,
        // and a replacement that took place shows in the result.
        const std::string target = alphabet[pick(random)] + "代";
        const FsPath gbkPath(dir.Write("gbk.txt", *In(Encoding::Gbk, novel)));
        // The call returns a refusal or nothing, so false means the file was rewritten. It is
        // rewritten in place, which is why the expected text is read back from the same path.
        ASSERT_FALSE(ReplaceInFileIn(gbkPath, Encoding::Gbk, Utf8Text(needle), Utf8Text(target)));
        const std::string expected = ToUtf8(Encoding::Gbk, ReadFile(gbkPath.Bytes()));
        for (Encoding encoding : OtherEncodings) {
            SCOPED_TRACE(std::string(platform::EncodingName(encoding)) + " needle " + needle);
            const FsPath path(dir.Write("copy.txt", *In(encoding, novel)));
            ASSERT_FALSE(ReplaceInFileIn(path, encoding, Utf8Text(needle), Utf8Text(target)));
            EXPECT_EQ(ToUtf8(encoding, ReadFile(path.Bytes())), expected);
        }
    }
}

TEST_F(EveryEncodingTest, AddedLinesAreTheSameInEveryEncodingAsInGbk) {
    const std::string novel = "\xEF\xBB\xBF第一章 开端\n正文";  // the mark stays first
    // The empty second entry must become a blank line: the expected texts have two line ends in a
    // row after 头一行.
    const std::vector<Utf8Text> head = {Utf8Text("头一行"), Utf8Text("")};
    const std::vector<Utf8Text> tail = {Utf8Text("完")};
    struct Case {
        Encoding encoding;
        std::string bytes;
        std::string expected;
    };
    // The first two texts end without a line end, so one has to be added before 完; the third ends
    // with CR LF and must not get a second one. 完 itself gets none. Lone LF and CR inside the text
    // come out as CR LF.
    const Case cases[] = {
        {Encoding::Utf8, novel, "\xEF\xBB\xBF头一行\r\n\r\n第一章 开端\r\n正文\r\n完"},
        {Encoding::Utf16LE, "\xFF\xFE" + *In(Encoding::Utf16LE, "第一章\r正文"),
         "\xFF\xFE" + *In(Encoding::Utf16LE, "头一行\r\n\r\n第一章\r\n正文\r\n完")},
        {Encoding::Gb18030, *In(Encoding::Gb18030, "𠀀\r\n"),
         *In(Encoding::Gb18030, "头一行\r\n\r\n𠀀\r\n完")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)));
        const FsPath path(dir.Write("add.txt", c.bytes));
        ASSERT_FALSE(AddTextToFileIn(path, c.encoding, head, tail));
        EXPECT_EQ(ReadFile(path.Bytes()), c.expected);
    }
}

// A UTF-16 file is worked on in stretches of whole lines: lines ended by CR, LF, CR LF and LF
// CR at every place near the stretches' ends, a line longer than a stretch, and a file
// without a last line end give what the GBK tool gives for the same text.
TEST_F(EveryEncodingTest, ALargeUtf16FileIsRewrittenAsTheGbkToolRewritesItsText) {
    std::mt19937 random(25);
    std::uniform_int_distribution<int> end(0, 4);
    std::uniform_int_distribution<int> length(0, 40);
    std::string novel;
    // The limit counts UTF-8 bytes. A Chinese character here takes three of them but two in
    // UTF-16, so the UTF-16 files come out smaller than 9 MiB.
    for (int line = 0; novel.size() < 9 * 1024 * 1024; ++line) {
        if (line == 1000) {
            // Each piece is three UTF-16 units, or 6 bytes, so the line takes 800 * 1024 * 6 =
            // 4,915,200 bytes in UTF-16. It is full of matches for the needle from end to end.
            for (int k = 0; k < 800 * 1024; ++k) {
                novel += "天下a";  // a line of several MiB in UTF-16
            }
        }
        for (int k = length(random); k > 0; --k) {
            // k counts down, so 天下 at k = 7 is followed by A at k = 6, and likewise at 28 and 27.
            // This puts 天下A into the short lines, a match for the needle only when case is folded.
            novel += k % 7 == 0 ? "天下" : k % 3 == 0 ? "A" : "山";
        }
        static const char* const ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r\n"};
        novel += ends[end(random)];
    }
    // Leaves the last line without an end, and it holds only the first part of the needle, so a
    // search must stop cleanly at the end of the text.
    novel += "天下";
    const FsPath gbkPath(dir.Write("gbk.txt", *In(Encoding::Gbk, novel)));
    ASSERT_FALSE(ReplaceInFileIn(gbkPath, Encoding::Gbk, Utf8Text("天下a"), Utf8Text("武林")));
    const std::string replaced = ToUtf8(Encoding::Gbk, ReadFile(gbkPath.Bytes()));
    // The replacement has rewritten the file, so the novel is put back first; otherwise the added
    // lines would be tested on replaced text.
    test::WriteFile(gbkPath.Bytes(), *In(Encoding::Gbk, novel));
    ASSERT_FALSE(AddTextToFileIn(gbkPath, Encoding::Gbk, {Utf8Text("头")}, {Utf8Text("尾")}));
    const std::string added = ToUtf8(Encoding::Gbk, ReadFile(gbkPath.Bytes()));
    for (Encoding encoding : {Encoding::Utf16LE, Encoding::Utf16BE}) {
        SCOPED_TRACE(std::string(platform::EncodingName(encoding)));
        const std::string mark(TextCodec::Of(encoding).ByteOrderMark());
        // The mark is put on by hand and is not part of the text the GBK tool saw, so the expected
        // bytes below carry it in front of that tool's result.
        const std::string bytes = mark + *In(encoding, novel);
        const FsPath path(dir.Write("utf16.txt", bytes));
        // The GBK run searched for a small a, this one for a capital A. The results agree only if
        // both tools fold case.
        ASSERT_FALSE(ReplaceInFileIn(path, encoding, Utf8Text("天下A"), Utf8Text("武林")));
        EXPECT_EQ(ReadFile(path.Bytes()), mark + *In(encoding, replaced));
        test::WriteFile(path.Bytes(), bytes);
        // The added 头 must land behind the mark: `added` starts with 头, and the mark stands before
        // it in the expected bytes.
        ASSERT_FALSE(AddTextToFileIn(path, encoding, {Utf8Text("头")}, {Utf8Text("尾")}));
        EXPECT_EQ(ReadFile(path.Bytes()), mark + *In(encoding, added));
    }
}

TEST_F(EveryEncodingTest, ATypedTextTheFileCannotHoldLeavesItUnchanged) {
    struct Case {
        Encoding encoding;
        const char* find;
        const char* with;
    };
    // The first two needles cannot occur in such a file at all, yet the call must refuse and not
    // report a search without matches. In the third the needle is there and the replacement text
    // is what cannot be encoded.
    const Case cases[] = {
        {Encoding::Gbk, "𠀀", "x"},        // beyond GBK
        {Encoding::Big5, "这", "x"},       // Simplified, not in Big5
        {Encoding::Gb18030, "a", "\xFF"},  // no UTF-8 at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)));
        const std::string bytes = *In(c.encoding, "abc一");
        const FsPath path(dir.Write("held.txt", bytes));
        std::optional<EditRefusal> refusal =
            ReplaceInFileIn(path, c.encoding, Utf8Text(c.find), Utf8Text(c.with));
        ASSERT_TRUE(refusal);
        // The message must name both the file and its encoding, so that in a batch the user can
        // tell which file was left alone and why.
        EXPECT_NE(refusal->message.find(path.Bytes()), std::string::npos);
        EXPECT_NE(refusal->message.find(platform::EncodingLabel(c.encoding)), std::string::npos);
        EXPECT_EQ(ReadFile(path.Bytes()), bytes);
    }
}

TEST_F(EveryEncodingTest, ABatchOfMixedEncodingsIsRewrittenFileByFile) {
    const FsPath gbk(dir.Write("gbk.txt", *In(Encoding::Gbk, "第一章 abc")));
    const FsPath utf8(dir.Write("utf8.txt", "第一章 ABC 繁體"));
    const FsPath big5(dir.Write("big5.txt", *In(Encoding::Big5, "第一章 繁體")));
    const std::vector<FsPath> files = {gbk, utf8, big5};
    // Big5 has no 这 (Simplified only): that file alone is left as it was.
    EncodedReplaceRequest request{files, Utf8Text(" 第一章 "), Utf8Text("这章"), {}};
    Verdict<ReplaceFocus, EncodedReplaceTexts> verdict = CheckEncodedReplaceRequest(request);
    ASSERT_TRUE(verdict.Passed());
    // The blanks round the needle must be gone before the search. The files start with 第, so a
    // needle with its leading blank would match nothing in them.
    EXPECT_EQ(verdict.accepted.source, Utf8Text("第一章"));
    const std::vector<EditRefusal> refusals = ReplaceInFiles(
        files, verdict.accepted.encodings, verdict.accepted.source, verdict.accepted.target);
    // A refusal concerns one file and does not stop the batch; the refused file comes last here
    // and the two before it are still written.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].message.find(big5.Bytes()), std::string::npos);
    // The source had no line end; a rewritten file gains CR LF after its last line. The Big5 file
    // below has none, which shows that it was not rewritten.
    EXPECT_EQ(ReadFile(gbk.Bytes()), *In(Encoding::Gbk, "这章 abc\r\n"));
    EXPECT_EQ(ReadFile(utf8.Bytes()), "这章 ABC 繁體\r\n");
    EXPECT_EQ(ReadFile(big5.Bytes()), *In(Encoding::Big5, "第一章 繁體"));
}

TEST_F(EveryEncodingTest, AGbkBatchKeepsItsChecksBeforeAnyFile) {
    const FsPath gbk(dir.Write("gbk.txt", *In(Encoding::Gbk, "abc")));
    EncodedReplaceRequest request{{gbk}, Utf8Text("𠀀"), Utf8Text("x"), {}};
    Verdict<ReplaceFocus, EncodedReplaceTexts> verdict = CheckEncodedReplaceRequest(request);
    ASSERT_FALSE(verdict.Passed());
    EXPECT_EQ(verdict.refusal->message, BatchMessages::SourceNotAnsi);
    // One file in another encoding changes the rule: the same needle is no longer refused up
    // front, since UTF-8 can hold 𠀀, and the decision is left to each file.
    request.files.push_back(FsPath(dir.Write("utf8.txt", "一二三")));
    EXPECT_TRUE(CheckEncodedReplaceRequest(request).Passed());
}

// Every character boundary of `text` in `encoding`, by a walk from its start.
std::vector<std::size_t> Boundaries(std::string_view text, Encoding encoding) {
    const TextCodec codec = TextCodec::Of(encoding);
    std::vector<std::size_t> boundaries;
    // The walk moves on by the length of each character, so CharLength must never be 0 here.
    // Offsets come out in rising order, which the binary search in the split test depends on.
    for (std::size_t i = 0; i < text.size(); i += codec.CharLength(text, i)) {
        boundaries.push_back(i);
    }
    // The end of the text counts as a boundary too, so that the last part passes the check.
    boundaries.push_back(text.size());
    return boundaries;
}

TEST_F(EveryEncodingTest, ASplitNeverCutsACharacterAndJoinsBack) {
    std::mt19937 random(3);
    // Characters of one to four bytes in every encoding that holds them.
    const std::string pieces[] = {"a", "\r\n", "第", "章", "風", "é", "𠀀", "😀", "丂", "。"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (Encoding encoding : OtherEncodings) {
        std::string text;
        while (text.size() < 20000) {
            // A piece the encoding lacks is passed over and another is drawn. The loop ends
            // because pieces such as "a" fit every encoding.
            if (std::optional<std::string> c = In(encoding, pieces[pick(random)])) {
                text += *c;
            }
        }
        // With an odd part size, a cut at exactly that many bytes would fall inside a UTF-16 unit.
        // With 2048 it could still separate the two halves of a surrogate pair or cut a character
        // of three bytes.
        for (std::uint64_t partSize : {2048u, 2049u, 4095u, 7001u}) {
            SCOPED_TRACE(std::string(platform::EncodingName(encoding)) + " part size " +
                         std::to_string(partSize));
            const std::string folder =
                dir / (std::string(platform::EncodingName(encoding)) + std::to_string(partSize));
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            const FsPath source(dir.Write("novel.txt", text));
            ASSERT_TRUE(TCommonCut::SplitFile(source, partSize, FsPath(folder), nullptr, encoding));
            const std::vector<std::size_t> boundaries = Boundaries(text, encoding);
            std::string joined;
            // The running sum is the offset in the text at which a part ends, which holds only
            // when the parts are listed in the order they were cut.
            for (const std::string& name : ListFolder(folder)) {
                std::string part = ReadFile(folder + "/" + name);
                EXPECT_LE(part.size(), partSize);
                joined += part;
                if (joined.size() < text.size()) {
                    // The longest character has four bytes, so a cut moves back by three at most:
                    // a part size of 2048 allows parts of 2045 to 2048 bytes. A shorter part would
                    // mean that room was wasted.
                    EXPECT_GT(part.size(), partSize - 4) << name;  // only the last is short
                }
                EXPECT_TRUE(std::binary_search(boundaries.begin(), boundaries.end(), joined.size()))
                    << name << " ends inside a character";
                if (joined.size() == text.size()) {
                    // Once the whole text is back, anything else the folder lists is not a part
                    // and must not be joined on.
                    break;
                }
            }
            EXPECT_EQ(joined, text);
        }
    }
}

TEST_F(EveryEncodingTest, UndecodableBytesAreRefusedWithNothingWritten) {
    struct Case {
        Encoding encoding;
        std::string bytes;
        std::size_t position;  // of the first bad byte
    };
    // Positions count bytes: 第一章 and a blank are 3 * 3 + 1 = 10 in UTF-8. A character cut short is
    // reported at its first byte, not where the bytes run out. The strings with NUL bytes are
    // given a length, as they would otherwise end at the first NUL.
    const Case cases[] = {
        {Encoding::Utf8, "第一章 \xB5\xDA", 10},              // GBK bytes in UTF-8
        {Encoding::Utf8, "ab\xE4\xB8", 2},                    // cut short at the end
        {Encoding::Utf8, "a\xC0\x80", 1},                     // an over-long NUL
        {Encoding::Utf16LE, std::string("a\0\0\xD8", 4), 2},  // a lone high surrogate
        {Encoding::Utf16BE, std::string("\0a\0", 3), 2},      // half a code unit
        {Encoding::Big5, "\xB2\xC4\x81\x20", 2},              // no Big5 pair
        {Encoding::Gb18030, "\xB5\xDA\x81\x30\x20", 2},       // four bytes cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)) + " at " +
                     std::to_string(c.position));
        EXPECT_EQ(FirstUndecodable(c.bytes, c.encoding), c.position);
        const FsPath path(dir.Write("bad.txt", c.bytes));
        // Built from the expected position, so the comparison in the catch block checks that the
        // conversion reports the same place.
        const std::string message = UndecodableMessage(path, c.encoding, c.position);
        ConvertOptions options;
        // The encoding is fixed because detection could read such bytes as another encoding, and
        // then nothing would be undecodable.
        options.from.fixed = c.encoding;
        options.to = ConvertTarget::Utf8;
        const FsPath target(dir / "converted.txt");
        try {
            ConvertFileTo(path, target, options);
            // Reached only if nothing was thrown; without it a conversion that accepted the bad
            // bytes would pass this block.
            ADD_FAILURE() << "converted";
        } catch (const TxtError& error) {
            EXPECT_EQ(error.what(), message);
        }
        EXPECT_FALSE(platform::FileExists(target));
        EXPECT_EQ(ReadFile(path.Bytes()), c.bytes);
        const std::string folder = dir / "chapters";
        // The result is not checked, since from the second case on the folder is already there. It
        // can be shared because every case must leave it empty.
        mkdir(folder.c_str(), 0755);
        EXPECT_THROW(TChapterCut::SplitByChapters(path, FsPath(folder), nullptr, c.encoding),
                     TxtError);
        EXPECT_TRUE(ListFolder(folder).empty());
    }
}

TEST_F(EveryEncodingTest, ConversionWritesTheTargetEncodingAndCountsWhatBecameQuestionMarks) {
    struct Case {
        const char* name;
        std::string source;
        ConvertOptions options;
        std::string expected;
        std::size_t replaced;
    };
    const std::string utf8 = "第一章 𠀀\nab\r";
    // Empty options mean GBK with CR LF, as the first case shows, and an empty first member leaves
    // the source encoding to detection. With CrLf or Lf a last line without an end gets one (b
    // becomes b and LF); with Keep it stays without. A mark in the source is not carried over as
    // text: the target gets its own or none.
    const Case cases[] = {
        {"utf-8 to gbk", utf8, {}, *In(Encoding::Gbk, "第一章 ?\r\nab\r\n"), 1},
        {"utf-8 to gb18030",
         utf8,
         {{}, ConvertTarget::Gb18030, LineEnding::CrLf},
         *In(Encoding::Gb18030, "第一章 𠀀\r\nab\r\n"),
         0},
        {"utf-8 to utf-16le, lf",
         utf8,
         {{}, ConvertTarget::Utf16LE, LineEnding::Lf},
         "\xFF\xFE" + *In(Encoding::Utf16LE, "第一章 𠀀\nab\n"),
         0},
        {"gbk to utf-8 with a mark",
         *In(Encoding::Gbk, "第一章\r\n"),
         {{}, ConvertTarget::Utf8Bom, LineEnding::CrLf},
         "\xEF\xBB\xBF第一章\r\n",
         0},
        {"gbk to gbk, lf",
         *In(Encoding::Gbk, "第一章\r\nb"),
         {{}, ConvertTarget::Gbk, LineEnding::Lf},
         *In(Encoding::Gbk, "第一章\nb\n"),
         0},
        {"big5 chosen to utf-8",
         *In(Encoding::Big5, "風雲\r\n"),
         {{Encoding::Big5}, ConvertTarget::Utf8, LineEnding::CrLf},
         "風雲\r\n",
         0},
        {"line ends kept",
         *In(Encoding::Gbk, "一\r\n二\r三\n四"),
         {{}, ConvertTarget::Utf8, LineEnding::Keep},
         "一\r\n二\r三\n四",
         0},
        {"gbk to gbk, line ends kept",
         *In(Encoding::Gbk, "一\r\n二\r三\n四"),
         {{}, ConvertTarget::Gbk, LineEnding::Keep},
         *In(Encoding::Gbk, "一\r\n二\r三\n四"),
         0},
        {"utf-8 to utf-16le, line ends kept",
         "\xEF\xBB\xBF一\r\n二\r三\n",
         {{}, ConvertTarget::Utf16LE, LineEnding::Keep},
         "\xFF\xFE" + *In(Encoding::Utf16LE, "一\r\n二\r三\n"),
         0},
        {"utf-8 to gbk, line ends kept",
         "一\r\n二\r三\n四",
         {{}, ConvertTarget::Gbk, LineEnding::Keep},
         *In(Encoding::Gbk, "一\r\n二\r三\n四"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FsPath source(dir.Write("source.txt", c.source));
        // The same target is used for each case, so from the second on the conversion has to
        // replace an existing file completely.
        const FsPath target(dir / "target.txt");
        const ConvertOutcome outcome = ConvertFileTo(source, target, c.options);
        EXPECT_EQ(ReadFile(target.Bytes()), c.expected);
        EXPECT_EQ(outcome.replaced, c.replaced);
        // Comparing the two truth values checks both directions: the plain success message appears
        // when nothing was lost, and a different one when a character became a question mark.
        EXPECT_EQ(ConvertedMessage(outcome, c.options.to) == "转换成功!", c.replaced == 0);
    }
}

TEST_F(EveryEncodingTest, ConversionOfRandomTextIsTheLineListsTextDecoded) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // GBK with broken pairs (written as "?"), lone CR and LF, to UTF-8; a NUL now and
        // then, which is refused.
        std::string gbk = test::RandomGbk(random, 3000, true);
        // The place is a byte offset and may fall inside a pair, which merely makes one more
        // broken pair. The four bytes bring CR LF, a lone LF and a lone CR together.
        gbk.insert(gbk.size() / 3, "\r\n\n\r");
        if (round % 4 == 0) {
            gbk.insert(gbk.size() / 2, 1, '\0');
        }
        // LineList serves as the reference: its text view gives the same lines with CR LF ends,
        // which the conversion has to match after decoding.
        LineList lines;
        lines.SetText(gbk);
        const FsPath source(dir.Write("gbk.txt", gbk));
        const FsPath target(dir / "utf8.txt");
        ConvertOptions options{{Encoding::Gbk}, ConvertTarget::Utf8, LineEnding::CrLf};
        // Lets bytes that form no character through as question marks. A NUL is still refused, as
        // rounds 0, 4, 8, 12 and 16 check.
        options.lossy = true;
        if (round % 4 == 0) {
            EXPECT_THROW(ConvertFileTo(source, target, options), TxtError);
        } else {
            ConvertFileTo(source, target, options);
            EXPECT_EQ(ReadFile(target.Bytes()), ToUtf8(Encoding::Gbk, lines.TextView()));
        }

        // UTF-8 with characters GB18030 holds in two and four bytes, to GB18030, LF.
        const std::string utf8 = ToUtf8(Encoding::Gbk, test::RandomGbk(random, 3000)) + "𠀀é\r";
        lines.SetText(utf8);
        std::string expected = std::string(lines.TextView());
        // The reference text ends its lines with CR LF, so dropping every CR leaves the LF form
        // that the conversion below is asked for.
        std::erase(expected, '\r');
        const FsPath utf8Source(dir.Write("utf8-source.txt", utf8));
        ConvertFileTo(utf8Source, target, {{}, ConvertTarget::Gb18030, LineEnding::Lf});
        EXPECT_EQ(ReadFile(target.Bytes()), *In(Encoding::Gb18030, expected));
    }
}

// Every double-byte character of the code pages, to UTF-8: what the code page's own decoder
// gives, whether the character is one, two or three bytes of UTF-8.
TEST_F(EveryEncodingTest, EveryPairOfACodePageConvertsToUtf8AsItsDecoderReadsIt) {
    for (const Encoding encoding : {Encoding::Gbk, Encoding::Gb18030, Encoding::Big5}) {
        SCOPED_TRACE(platform::EncodingLabel(encoding));
        const TextCodec codec = TextCodec::Of(encoding);
        std::string text;
        std::size_t pairs = 0;
        std::size_t lengths[4] = {};
        // Tries 126 lead bytes with 191 trail bytes, 24,066 pairs, and leaves it to the codec to
        // say which of them are characters.
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
                const std::string decoded = codec.ToUtf8(pair);
                // EF BF BD is U+FFFD, the replacement character that stands for undecodable input.
                // Pairs that give it, or that the codec does not take as one two-byte character,
                // are left out so that the file is valid throughout.
                if (codec.CharLength(pair, 0) != 2 ||
                    decoded.find("\xEF\xBF\xBD") != std::string::npos) {
                    continue;
                }
                // Counts characters by their length in UTF-8. Longer results go into the last
                // slot, which keeps the index inside the four entries.
                ++lengths[std::min<std::size_t>(decoded.size(), 3)];
                text += pair;
                // A line end after every 64 pairs keeps the lines at 128 bytes.
                if (++pairs % 64 == 0) {
                    text += "\r\n";
                }
            }
        }
        // Guards against an empty test: if the codec decoded next to nothing, the comparison at
        // the end would hold for a nearly empty file.
        EXPECT_GT(lengths[2], 0u);
        EXPECT_GT(lengths[3], 10000u);
        const FsPath source(dir.Write("pairs.txt", text));
        const FsPath target(dir / "pairs-utf8.txt");
        // Removes the output of the previous code page, so that it cannot be taken for the result
        // of this one.
        std::remove(target.Bytes().c_str());
        // With the line ends kept, the output must equal the decoded text as a whole, with nothing
        // added at its end. The encoding is named because the same pairs can be valid in more than
        // one code page.
        ConvertFileTo(source, target, {{encoding}, ConvertTarget::Utf8, LineEnding::Keep});
        // Compared with == so that a mismatch does not print two texts of tens of thousands of
        // characters.
        EXPECT_TRUE(ReadFile(target.Bytes()) == codec.ToUtf8(text));
    }
}

TEST_F(EveryEncodingTest, MarkedAndGbkFilesConvertWithTheDefaultsAsTheyAlwaysDid) {
    const std::string cases[] = {
        "\xEF\xBB\xBF第一章 𠀀\nab\r\rc",
        "\xFF\xFE" + *In(Encoding::Utf16LE, "第一章\r\n€\n"),
        "\xFE\xFF" + *In(Encoding::Utf16BE, "ΩЯ\r"),
        *In(Encoding::Gbk, "第一章 开端\n正文"),
        *In(Encoding::Gbk, "第一章 开端\r正文") + "\x81",  // a lone lead byte at the end
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const FsPath source(dir.Write("source.txt", bytes));
        const Encoding detected = ResolveEncoding(source, {});
        // Checks the cases themselves: only files with a mark or read as GBK are compared with
        // LoadDecodedText here.
        ASSERT_TRUE(ReadsAsGbk(detected) || MarkLengthOf(bytes, detected) != 0);
        LineList lines;
        EncodingKind kind = ekAnsi;
        ASSERT_TRUE(TFileConvert::LoadDecodedText(source, lines, kind));
        const FsPath target(dir / "target.txt");
        ConvertFileTo(source, target, {});
        EXPECT_EQ(ReadFile(target.Bytes()), lines.TextView());
    }
}

TEST_F(EveryEncodingTest, AFileIsReadInTheEncodingItCanBe) {
    struct Case {
        const char* name;
        std::string bytes;
        Encoding expected;
    };
    // An odd number of bytes cannot be UTF-16, so the half code unit falls back to GBK although
    // the rest of the text looks like UTF-16.
    const Case cases[] = {
        {"utf-16le without a mark", *In(Encoding::Utf16LE, "第一章 开端\r\n正文\r\n"),
         Encoding::Utf16LE},
        {"utf-16be without a mark", *In(Encoding::Utf16BE, "第一章 开端\r\n正文\r\n"),
         Encoding::Utf16BE},
        // GBK whose CR LF are bytes of their own, however UTF-16-like the rest looks.
        {"gbk with control characters", *In(Encoding::Gbk, "第1章 a\tb\bc\x7F\r\n正文"),
         Encoding::Gbk},
        {"half a code unit", *In(Encoding::Utf16LE, "第一章 开端") + "x", Encoding::Gbk},
        // 上 (U+4E0A) puts an LF byte in the low half of its unit.
        {"utf-16le with an LF byte in a character", *In(Encoding::Utf16LE, "第一章 上山\r\n上"),
         Encoding::Utf16LE},
        {"utf-16be with an LF byte in a character", *In(Encoding::Utf16BE, "第一章 上山\r\n上"),
         Encoding::Utf16BE},
        {"utf-8", "第一章 开端\r\n", Encoding::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveEncoding(FsPath(dir.Write("file.txt", c.bytes)), {}), c.expected);
    }
    // A pipe is not read ahead of the tool that reads it (this would wait for a writer).
    const std::string pipe = dir / "pipe.txt";
    // Nothing ever writes to this pipe, so a call that opened it for reading would hang the test
    // and not just fail it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ResolveEncoding(FsPath(pipe), {}), Encoding::Gbk);
    // A chosen encoding wins over the GBK that an unread pipe gets by default.
    EXPECT_EQ(ResolveEncoding(FsPath(pipe), {Encoding::Big5}), Encoding::Big5);
    // A chosen encoding is sure however thin the text; a detected one says how sure it is.
    const FsPath phrase(dir.Write("phrase.txt", *In(Encoding::Gbk, "北京")));
    // The bytes are GBK, yet the choice of Big5 stands: it is not checked against the text, and no
    // alternatives are offered.
    const Detection chosen = ResolveDetection(phrase, {Encoding::Big5});
    EXPECT_EQ(chosen.encoding, Encoding::Big5);
    EXPECT_TRUE(chosen.sure);
    EXPECT_TRUE(chosen.others.empty());
    const Detection detected = ResolveDetection(phrase, {});
    EXPECT_EQ(detected.encoding, Encoding::Gbk);
    // Two characters are four bytes, and these pairs can be read as Big5 as well, so GBK is only
    // the likelier answer and Big5 is listed as the other.
    EXPECT_FALSE(detected.sure);
    EXPECT_EQ(detected.others, std::vector<Encoding>{Encoding::Big5});
    // A pipe that was not read counts as sure, so the default raises no doubt about it.
    EXPECT_TRUE(ResolveDetection(FsPath(pipe), {}).sure);
}

TEST_F(EveryEncodingTest, AMergeOfMixedEncodingsIsWarnedOf) {
    const std::string gbk = dir.Write("gbk.txt", *In(Encoding::Gbk, "第一章 开端，正文在此"));
    const std::string gb18030 = dir.Write("gb18030.txt", *In(Encoding::Gb18030, "第一章 𠀀𠀁"));
    const std::string utf8 = dir.Write("utf8.txt", "第一章 开端，正文在此");
    const std::string ascii = dir.Write("ascii.txt", "chapter one");
    // Two short GBK parts of one split whose pairs read as Chinese in Big5 too.
    const std::string beijing = dir.Write("part1.txt", *In(Encoding::Gbk, "北京\r\n"));
    const std::string market = dir.Write("part2.txt", *In(Encoding::Gbk, "市场\r\n"));
    struct Case {
        std::vector<std::string> files;
        std::optional<std::string> warning;
    };
    // ASCII goes with any encoding, and GB18030 contains GBK, so neither pairing is a mixture. The
    // short parts must not count as Big5 next to a longer GBK file. In the last case the message
    // names the encodings in the order of the files and passes over the ASCII one.
    const Case cases[] = {
        {{gbk, ascii, gbk}, std::nullopt},
        {{beijing, market, gbk}, std::nullopt},
        {{gbk, gb18030}, std::nullopt},
        {{ascii, utf8}, std::nullopt},
        {{utf8, ascii, gbk}, "所选文件的编码不一致(UTF-8、GBK)，合并后的文件将混有不同的编码。"},
    };
    for (const Case& c : cases) {
        std::vector<FsPath> files;
        for (const std::string& file : c.files) {
            files.emplace_back(file);
        }
        EXPECT_EQ(CheckMergeEncodings(files), c.warning);
    }
}

}  // namespace
}  // namespace txt
