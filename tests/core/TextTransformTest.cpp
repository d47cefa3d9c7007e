// The text transform in conversion and in the batch rewrites, with a transform that changes
// characters and lengths: the bytes written in several encodings, the pieces it is handed,
// and a file left unchanged when its encoding cannot hold what it gives.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchMessages.h"
#include "core/batch/EncodedEdit.h"
#include "core/convert/EncodedConvert.h"
#include "core/convert/TextTransform.h"
#include "platform/files/FileServices.h"
#include "platform/text/TextCodec.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using platform::TextCodec;
using test::ReadFile;
using test::TempDirTest;

// Encodes a UTF-8 literal as the bytes a test file holds or should hold. No byte order mark is
// added, so cases that need one put it in front themselves. A character the encoding lacks fails
// the test here, and the empty string returned lets the test run on.
std::string In(Encoding encoding, std::string_view utf8) {
    std::optional<std::string> bytes = TextCodec::Of(encoding).FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << "not held: " << utf8;
    return bytes.value_or("");
}

// Reads the length of a character from its first byte: 后 starts with 0xE5, so 3, and 𠀀 with 0xF0,
// so 4. The argument must be a lead byte; a continuation byte such as 0x80 would give 2.
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Maps a few characters to others, longer, shorter or none: 后 -> 後, 們 -> 们, x -> xyz,
// 丂 -> 𠀀 (beyond U+FFFF: GBK and Big5 lack it), 了 -> nothing. Records the pieces it is
// handed.
class TestTransform : public TextTransform {
public:
    // Works character by character and looks at no neighbours, so transforming a text in pieces
    // gives the same result as transforming it whole, provided no character is cut. The tests rely
    // on this when they compute what they expect with a single call.
    std::string Apply(std::string_view lines) const override {
        {
            // Apply is const, so the record and its lock are mutable; the lock keeps the record
            // whole if calls overlap. The tests read the record without it, once the call they
            // check has returned.
            std::lock_guard lock(mutex_);
            pieces.emplace_back(lines);
        }
        // The transparent comparison std::less<> lets find take a string_view without building a
        // string for each character.
        static const std::map<std::string, std::string, std::less<>> map = {
            {"后", "後"}, {"們", "们"}, {"x", "xyz"}, {"丂", "𠀀"}, {"了", ""}};
        std::string out;
        for (std::size_t i = 0; i < lines.size();) {
            const std::size_t length = Utf8Length(static_cast<unsigned char>(lines[i]));
            // substr stops at the end of the text, so a character cut short there is copied as it
            // stands rather than read past.
            const std::string_view c = lines.substr(i, length);
            const auto found = map.find(c);
            out += found == map.end() ? std::string(c) : found->second;
            i += length;
        }
        return out;
    }

    // Grows with every call on the same object, so a test that checks the pieces of a single run
    // needs a fresh transform.
    mutable std::vector<std::string> pieces;

private:
    mutable std::mutex mutex_;
};

// Every piece but the last ends with a line end.
void ExpectWholeLines(const std::vector<std::string>& pieces) {
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty record from wrapping round.
    // A lone CR counts as a line end here, so a CR LF cut in two has to be checked separately.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const char last = pieces[i].back();
        EXPECT_TRUE(last == '\n' || last == '\r') << "piece " << i << " ends inside a line";
    }
}

// The text is 22 bytes long and mixes CR LF, CR, LF, an empty line and a last line without an end.
// All pairs of cuts are tried, so some fall inside a character, some between CR and LF, and equal
// cuts put an empty piece in the middle.
TEST(TransformedLinesTest, HandsWholeLinesWhereverTheTextIsCut) {
    const std::string text = "后x\r\n們了\r丂\n\nx后";
    const TestTransform transform;
    const std::string expected = transform.Apply(text);
    ASSERT_EQ(expected, "後xyz\r\n们\r𠀀\n\nxyz後");
    for (std::size_t first = 0; first <= text.size(); ++first) {
        for (std::size_t second = first; second <= text.size(); ++second) {
            SCOPED_TRACE("cut at " + std::to_string(first) + " and " + std::to_string(second));
            const TestTransform recording;
            std::string out;
            TransformedLines lines(recording, [&](std::string_view piece) { out += piece; });
            lines.Put(std::string_view(text).substr(0, first));
            lines.Put(std::string_view(text).substr(first, second - first));
            lines.Put(std::string_view(text).substr(second));
            // The last line has no line end to show that it is complete, so the output is compared
            // only after Finish.
            lines.Finish();
            EXPECT_EQ(out, expected);
            ExpectWholeLines(recording.pieces);
            for (std::size_t i = 1; i < recording.pieces.size(); ++i) {
                // A CR LF is never cut in two.
                EXPECT_FALSE(recording.pieces[i - 1].back() == '\r' &&
                             recording.pieces[i].front() == '\n');
            }
        }
    }
}

TEST(TransformedLinesTest, ALineLongerThanAPieceIsCutBetweenCharacters) {
    std::string line;
    // More than twice MaxPiece without a line end, so pieces within the limit must number at least
    // three.
    while (line.size() < 2 * TransformedLines::MaxPiece + 10) {
        line += "后x丂";
    }
    const TestTransform transform;
    std::string out;
    TransformedLines lines(transform, [&](std::string_view piece) { out += piece; });
    // One round of 后x丂 is 7 bytes and 4099 is not a multiple of 7, so the cuts drift through the
    // characters: the first falls after 后x, the second (8198 = 7 * 1171 + 1) inside a 后.
    for (std::size_t at = 0; at < line.size(); at += 4099) {
        lines.Put(std::string_view(line).substr(at, 4099));
    }
    lines.Finish();
    EXPECT_GT(transform.pieces.size(), 2u);
    for (const std::string& piece : transform.pieces) {
        EXPECT_LE(piece.size(), TransformedLines::MaxPiece);
        // Continuation bytes have 10 as their top two bits. A piece that began with one would show
        // that the cut before it had split a character.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80);  // a whole character
    }
    // A separate transform computes the expected text, so the record checked above holds nothing
    // but the run's pieces.
    EXPECT_EQ(out, TestTransform().Apply(line));
}

class TransformTest : public TempDirTest {};

TEST_F(TransformTest, ConversionWritesTheTransformedTextInTheTargetEncoding) {
    struct Case {
        const char* name;
        std::string source;
        // Left empty, it names no encoding, and the conversion has to settle on one from the
        // bytes.
        platform::EncodingChoice from;
        ConvertTarget to;
        LineEnding ending;
        std::string expected;
        // Counts characters written as "?" because the target lacks them, judged after the
        // transform: GBK holds 丂 but not the 𠀀 it becomes, so that case counts 1.
        std::size_t replaced;
    };
    // Line ends of every kind become the chosen one, and a last line without an end gets one, so
    // "丂了" at the end of a source gives "?" and a line end in GBK.
    const Case cases[] = {
        {"gbk to utf-8",
         In(Encoding::Gbk, "后来x们\n丂。\r\n"),
         {},
         ConvertTarget::Utf8,
         LineEnding::CrLf,
         "後来xyz们\r\n𠀀。\r\n",
         0},
        {"gbk to gbk",
         In(Encoding::Gbk, "后来x\r丂了"),
         {},
         ConvertTarget::Gbk,
         LineEnding::CrLf,
         In(Encoding::Gbk, "後来xyz\r\n?\r\n"),
         1},
        {"utf-8 to gbk, lf",
         "后来x\r\n丂",
         {},
         ConvertTarget::Gbk,
         LineEnding::Lf,
         In(Encoding::Gbk, "後来xyz\n?\n"),
         1},
        {"marked utf-8 with the defaults",
         "\xEF\xBB\xBF后x\n丂",
         {},
         ConvertTarget::Gbk,
         LineEnding::CrLf,
         In(Encoding::Gbk, "後xyz\r\n?\r\n"),
         1},
        {"utf-16le to gb18030, lf",
         "\xFF\xFE" + In(Encoding::Utf16LE, "后x\r\n丂了。"),
         {},
         ConvertTarget::Gb18030,
         LineEnding::Lf,
         In(Encoding::Gb18030, "後xyz\n𠀀。\n"),
         0},
        {"big5 chosen to utf-16le",
         In(Encoding::Big5, "們x了\n風"),
         {Encoding::Big5},
         ConvertTarget::Utf16LE,
         LineEnding::CrLf,
         "\xFF\xFE" + In(Encoding::Utf16LE, "们xyz\r\n風\r\n"),
         0},
        {"gb18030 to utf-8 with a mark, the last line ended",
         In(Encoding::Gb18030, "𠀀x\r\n后"),
         {Encoding::Gb18030},
         ConvertTarget::Utf8Bom,
         LineEnding::CrLf,
         "\xEF\xBB\xBF𠀀xyz\r\n後\r\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names are reused, so from the second case on the target already exists and its old
        // content must be replaced entirely.
        const FsPath source(dir.Write("source.txt", c.source));
        const FsPath target(dir / "target.txt");
        const TestTransform transform;
        ConvertOptions options{c.from, c.to, c.ending, &transform};
        const ConvertOutcome outcome = ConvertFileTo(source, target, options);
        EXPECT_EQ(ReadFile(target.Bytes()), c.expected);
        EXPECT_EQ(outcome.replaced, c.replaced);
        EXPECT_FALSE(transform.pieces.empty());
    }
}

// The source is a mark, "a", the unit 0xD800 and "b", little-endian. Its length of 8 is passed
// because the text holds NUL bytes, and the literal is split so that the letters a and b are not
// read as further hex digits of the escapes before them.
TEST_F(TransformTest, ConversionWithATransformRefusesBytesThatDoNotDecode) {
    // Without a transform the lone surrogate is refused too, unless written as "?".
    const FsPath source(dir.Write("bad.txt", std::string("\xFF\xFE"
                                                         "a\0\0\xD8"
                                                         "b\0",
                                                         8)));  // a lone surrogate
    const FsPath target(dir / "target.txt");
    const TestTransform transform;
    EXPECT_THROW(
        ConvertFileTo(source, target, {{}, ConvertTarget::Gbk, LineEnding::CrLf, &transform}),
        TxtError);
    // Checked after each refusal and before the lossy run, which does create the target.
    EXPECT_FALSE(platform::FileExists(target));
    EXPECT_THROW(ConvertFileTo(source, target, {}), UndecodableSource);
    EXPECT_FALSE(platform::FileExists(target));
    // With lossy set and no transform, the surrogate becomes a single "?" and is counted once, and
    // the last line still gets its end.
    ConvertOptions lossy;
    lossy.lossy = true;
    EXPECT_EQ(ConvertFileTo(source, target, lossy).undecodable, 1U);
    EXPECT_EQ(ReadFile(target.Bytes()), "a?b\r\n");
}

// A novel of many pieces: every one handed to the transform is whole lines, and the
// converted file is the whole text transformed.
TEST_F(TransformTest, ALargeNovelStreamsThroughTheTransformInWholeLines) {
    // 丂 may appear here because UTF-16, GB18030 and UTF-8 can all hold the 𠀀 it becomes. The three
    // line ends take turns, and a lone CR is always followed by 第 or the end, never by a LF.
    std::string novel;
    for (int line = 0; novel.size() < 3 * 1024 * 1024; ++line) {
        novel += "第" + std::to_string(line) + "章 后来x們了丂";
        novel += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
    }
    std::string lines = novel;  // as the line rules give it: CR LF after every line
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Scanning bytes is sound in UTF-8: CR and LF never occur inside a longer character.
        if (lines[i] == '\r' || lines[i] == '\n') {
            expected += "\r\n";
            if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') {
                ++i;
            }
        } else {
            expected += lines[i];
        }
    }
    expected = TestTransform().Apply(expected);
    const struct {
        Encoding from;
        ConvertTarget to;
    } cases[] = {{Encoding::Utf8, ConvertTarget::Utf16LE},
                 {Encoding::Utf16LE, ConvertTarget::Gb18030},
                 {Encoding::Gb18030, ConvertTarget::Utf8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.from)) + " to " +
                     std::string(platform::EncodingName(c.to.encoding)));
        const FsPath source(dir.Write("novel.txt", In(c.from, novel)));
        const FsPath target(dir / "converted.txt");
        const TestTransform transform;
        // The source is written without a mark, so its encoding is named rather than left to be
        // found.
        ConvertFileTo(source, target, {{c.from}, c.to, LineEnding::CrLf, &transform});
        EXPECT_EQ(ReadFile(target.Bytes()),
                  std::string(c.to.mark ? TextCodec::Of(c.to.encoding).ByteOrderMark() : "") +
                      In(c.to.encoding, expected));
        // Several pieces show that the text was streamed and not handed over in one go.
        EXPECT_GT(transform.pieces.size(), 3u);
        ExpectWholeLines(transform.pieces);
    }
}

// The pipeline without a transform: a CR LF wherever it falls among the pieces is one line
// end (a long run without a LF makes a piece end between characters).
TEST_F(TransformTest, ACrLfAtAnyPlaceOfALongLineIsOneLineEnd) {
    // Each run is one less than a power of two. With 32767 letters the CR is byte 32768 and the LF
    // opens the next block of that size; in UTF-16 the same happens at 65536 bytes. A reader that
    // forgot the CR at such a border would write two line ends.
    for (std::size_t run : {32767u, 65535u, 131071u, 262143u, 524287u}) {
        SCOPED_TRACE(run);
        // The final CR has nothing after it, so a reader waiting to see whether a LF follows must
        // still write one line end when the input ends.
        const std::string text = std::string(run, 'a') + "\r\n" + std::string(1000, 'b') + "\r";
        const std::string expected = std::string(run, 'a') + "\n" + std::string(1000, 'b') + "\n";
        const FsPath target(dir / "converted.txt");
        const FsPath utf8(dir.Write("utf8.txt", text));
        ConvertFileTo(utf8, target, {{Encoding::Utf8}, ConvertTarget::Utf16LE, LineEnding::Lf});
        EXPECT_EQ(ReadFile(target.Bytes()), "\xFF\xFE" + In(Encoding::Utf16LE, expected));
        const FsPath utf16(dir.Write("utf16.txt", In(Encoding::Utf16LE, text)));
        ConvertFileTo(utf16, target, {{Encoding::Utf16LE}, ConvertTarget::Utf8, LineEnding::Lf});
        EXPECT_EQ(ReadFile(target.Bytes()), expected);
    }
}

TEST_F(TransformTest, ReplaceAndAddWriteTheTransformedTextInTheFilesEncoding) {
    struct Case {
        const char* name;
        Encoding encoding;
        std::string mark;
    };
    const Case cases[] = {
        {"gb18030", Encoding::Gb18030, ""},
        {"utf-8 with a mark", Encoding::Utf8, "\xEF\xBB\xBF"},
        {"utf-8", Encoding::Utf8, ""},
        {"utf-16le", Encoding::Utf16LE, "\xFF\xFE"},
        {"utf-16be", Encoding::Utf16BE, "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestTransform transform;
        const FsPath path(dir.Write("file.txt", c.mark + In(c.encoding, "后来x\r丂了\n们")));
        // The replacement is made first and its result is then transformed: 后来x becomes 后去xx and
        // then 後去xyzxyz. The mark stays in front, and the last line gains a CR LF.
        EXPECT_EQ(
            ReplaceInFileIn(path, c.encoding, Utf8Text("来"), Utf8Text("去x"), nullptr, &transform),
            std::nullopt);
        EXPECT_EQ(ReadFile(path.Bytes()), c.mark + In(c.encoding, "後去xyzxyz\r\n𠀀\r\n们\r\n"));

        // A text with a line end takes the way of the whole text.
        test::WriteFile(path.Bytes(), c.mark + In(c.encoding, "后来\r\nx"));
        EXPECT_EQ(
            ReplaceInFileIn(path, c.encoding, Utf8Text("来"), Utf8Text("\nx"), nullptr, &transform),
            std::nullopt);
        // The LF brought in by the replacement becomes CR LF like the file's own line ends, and
        // the x after it is transformed too.
        EXPECT_EQ(ReadFile(path.Bytes()), c.mark + In(c.encoding, "後\r\nxyz\r\nxyz\r\n"));

        test::WriteFile(path.Bytes(), c.mark + In(c.encoding, "们x"));
        EXPECT_EQ(AddTextToFileIn(path, c.encoding, {Utf8Text("x后"), Utf8Text("")},
                                  {Utf8Text("了丂")}, nullptr, &transform),
                  std::nullopt);
        // The file's own last line is ended so that the added text starts on a new line, but
        // nothing follows the last added line. 了 vanishes, leaving only 𠀀 there.
        EXPECT_EQ(ReadFile(path.Bytes()), c.mark + In(c.encoding, "xyz後\r\n\r\n们xyz\r\n𠀀"));
        // One transform records all three rewrites. Only the add, which comes last, gives a text
        // without a final line end; run earlier, it would leave such a piece in the middle of the
        // record.
        ExpectWholeLines(transform.pieces);
    }
}

// A large file rewritten in place through a transform is handed to it in bounded pieces of
// whole lines, in every encoding, and written as the transform of its whole text.
TEST_F(TransformTest, ALargeFileIsRewrittenThroughTheTransformInBoundedPieces) {
    // Longer than the largest piece allowed below, so it cannot pass in one. It leaves out 丂,
    // whose 𠀀 GBK could not hold, which would have the GBK case refused.
    std::string novel;
    for (int line = 0; novel.size() < 2 * TransformedLines::Stretch + TransformedLines::MaxPiece;
         ++line) {
        novel += "第" + std::to_string(line) + "章 后来x們了";
        novel += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
    }
    std::string expected;  // CR LF after every line, 来 replaced
    for (std::size_t i = 0; i < novel.size(); ++i) {
        if (novel[i] == '\r' || novel[i] == '\n') {
            expected += "\r\n";
            i += novel[i] == '\r' && i + 1 < novel.size() && novel[i + 1] == '\n' ? 1 : 0;
        } else if (novel.compare(i, 3, "来") == 0) {
            expected += "去";
            i += 2;
        } else {
            expected += novel[i];
        }
    }
    expected = TestTransform().Apply(expected);
    const struct {
        Encoding encoding;
        std::string mark;
    } cases[] = {{Encoding::Gbk, ""}, {Encoding::Utf8, ""}, {Encoding::Utf16BE, "\xFE\xFF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.encoding)));
        const FsPath path(dir.Write("novel.txt", c.mark + In(c.encoding, novel)));
        const TestTransform transform;
        ASSERT_EQ(
            ReplaceInFileIn(path, c.encoding, Utf8Text("来"), Utf8Text("去"), nullptr, &transform),
            std::nullopt);
        EXPECT_EQ(ReadFile(path.Bytes()), c.mark + In(c.encoding, expected));
        EXPECT_GT(transform.pieces.size(), 2u);
        for (const std::string& piece : transform.pieces) {
            // The limit is wider than MaxPiece alone, which bounds the pieces of a single overlong
            // line: here a stretch of text may be followed by up to one more piece.
            EXPECT_LE(piece.size(), TransformedLines::Stretch + TransformedLines::MaxPiece);
        }
        ExpectWholeLines(transform.pieces);
    }
}

// A refusal concerns one file only: the other file of the batch is still rewritten, and the
// refused one keeps its old bytes, even the 来 that could have been replaced.
TEST_F(TransformTest, AGbkFileIsTransformedOrLeftUnchangedWhenGbkCannotHoldTheResult) {
    const TestTransform transform;
    const FsPath held(dir.Write("held.txt", In(Encoding::Gbk, "后来x们\n了")));
    const FsPath lacking(dir.Write("lacking.txt", In(Encoding::Gbk, "丂来")));
    const std::vector<FsPath> files = {held, lacking};
    // The second file is listed as ASCII although it holds GBK bytes; it is handled as GBK, which
    // is also the name the refusal gives.
    const std::vector<Encoding> encodings = {Encoding::Gbk, Encoding::Ascii};

    std::vector<EditRefusal> refusals =
        ReplaceInFiles(files, encodings, Utf8Text("来"), Utf8Text("去"), nullptr, &transform);
    // 了 was the whole last line, so dropping it leaves an empty line that still has its CR LF.
    EXPECT_EQ(ReadFile(held.Bytes()), In(Encoding::Gbk, "後去xyz们\r\n\r\n"));
    EXPECT_EQ(ReadFile(lacking.Bytes()), In(Encoding::Gbk, "丂来"));
    ASSERT_EQ(refusals.size(), 1u);
    // Checked against the message builder and then against the literal text, so a change of
    // wording shows up as well.
    EXPECT_EQ(refusals[0].message,
              BatchMessages::CannotHold(lacking.Bytes(), "GBK", BatchMessages::WhatTransformed));
    EXPECT_EQ(refusals[0].message,
              "文件 \"" + lacking.Bytes() + "\" 的编码(GBK)不能表示转换后的字符，未作修改");

    refusals = AddTextToFiles({held}, {Encoding::Gbk}, {Utf8Text("x")}, {Utf8Text("后")}, nullptr,
                              &transform);
    EXPECT_TRUE(refusals.empty());
    // The whole new content is transformed: the file's own text again.
    EXPECT_EQ(ReadFile(held.Bytes()), In(Encoding::Gbk, "xyz\r\n後去xyzyz们\r\n\r\n後"));
    // GBK can hold 丂 itself; the add is refused for the 𠀀 it turns into, and the file keeps what
    // the add before left.
    refusals = AddTextToFiles({held}, {Encoding::Gbk}, {Utf8Text("丂")}, {}, nullptr, &transform);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(ReadFile(held.Bytes()), In(Encoding::Gbk, "xyz\r\n後去xyzyz们\r\n\r\n後"));
}

}  // namespace
}  // namespace txt
