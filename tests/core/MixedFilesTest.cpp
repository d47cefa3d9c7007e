// Replace and add on a file that is one encoding but for some bytes that decode to no
// character of it (a UTF-8 novel with a line pasted from a GBK one, a broken or cut byte, a
// lone surrogate of UTF-16, a pair the code page lacks): those bytes stay exactly as they
// were, no occurrence holds or spans them, a transform never sees them, and the lines that
// held them are counted in a warning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/batch/BatchMessages.h"
#include "core/batch/EncodedEdit.h"
#include "core/convert/TextTransform.h"
#include "core/encodings/TextEncodings.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextCodec.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::ReadFile;
using test::TempDirTest;

// A stretch of a fixture: text (UTF-8, put into the file's encoding) or raw bytes.
struct Part {
    // UTF-8 when `raw` is false, otherwise the bytes exactly as they go into the file.
    std::string text;
    bool raw = false;
};

// Bytes that include a zero must come as a std::string with an explicit length, since a plain
// literal would end at the zero.
Part Raw(std::string bytes) {
    return {std::move(bytes), true};
}

// The bytes of `parts` in `encoding`; `text` maps each text part first.
template <typename Map>
std::string BytesOf(Encoding encoding, const std::vector<Part>& parts, Map&& text) {
    std::string bytes;
    for (const Part& part : parts) {
        if (part.raw) {
            // Raw bytes go past both the map and the encoder, so the expected file holds them
            // unchanged.
            bytes += part.text;
            continue;
        }
        std::optional<std::string> encoded =
            platform::TextCodec::Of(encoding).FromUtf8Exact(text(part.text));
        // A text that the encoding cannot hold is a mistake in the fixture; it fails here and adds
        // nothing.
        EXPECT_TRUE(encoded) << part.text;
        bytes += encoded.value_or("");
    }
    return bytes;
}

// The plain form, whose map gives each text back unchanged.
std::string BytesOf(Encoding encoding, const std::vector<Part>& parts) {
    return BytesOf(encoding, parts, [](const std::string& text) { return text; });
}

std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        // Only a to z change. The bytes of longer UTF-8 characters are all above 0x7F, so they
        // pass through whole.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Upper-cases ASCII letters, and records that every piece it was given was UTF-8.
class UpperTransform : public TextTransform {
public:
    std::string Apply(std::string_view lines) const override {
        // Once false the flag stays false, so a single piece with an undecodable byte is
        // remembered to the end.
        allUtf8 = allUtf8 && !FirstUndecodable(lines, Encoding::Utf8);
        return AsciiUpper(std::string(lines));
    }
    // Mutable because Apply is const and still has to record what it saw.
    mutable bool allUtf8 = true;
};

struct Case {
    const char* name;
    Encoding encoding;
    std::vector<Part> file;
    // Matched without regard to ASCII case: "Ab" finds "aB", "ab" and "AB" in the first case.
    const char* find;
    const char* with;
    std::vector<Part> replaced;  // the file after the replacement
    // When false, both replacing and adding give the old text a final line end, which the expected
    // bytes must include.
    bool endsLine;               // the file ends with a line end
    // Counts lines, not stretches of bytes. The case of cut sequences has four raw stretches, but
    // two of them share the third line, so it expects 3.
    std::size_t keptLines;
};

std::vector<Case> Cases() {
    // The UTF-16LE byte order mark. It is written raw, stays first in the file and does not count
    // towards the kept lines.
    const std::string bom16 = "\xFF\xFE";
    // Several raw stretches end in a byte that looks like a letter of the search. The GB18030 one
    // ends in 0x30, a "0", with "a" after it, and the first Big5 one ends in 0x3F, a "?", with "?"
    // after it; a search byte by byte would wrongly match there. In other cases the two halves of
    // an occurrence stand on either side of the raw bytes and must not be joined.
    return {
        {"UTF-8 with a GBK line",
         Encoding::Utf8,
         {{"第一章 aB\r\n"}, Raw(test::Gbk("广告")), {"\r\nab，AB\r\n"}},
         "Ab",
         "Ｘ",
         {{"第一章 Ｘ\r\n"}, Raw(test::Gbk("广告")), {"\r\nＸ，Ｘ\r\n"}},
         true,
         1},
        {"UTF-8 with a broken byte inside an occurrence",
         Encoding::Utf8,
         {{"xa"}, Raw("\xFF"), {"b ab\r\n第二行 AB\r\n"}},
         "ab",
         "Ｘ",
         {{"xa"}, Raw("\xFF"), {"b Ｘ\r\n第二行 Ｘ\r\n"}},
         true,
         1},
        {"UTF-8 cut at the very end",
         Encoding::Utf8,
         {{"ab\r\n末"}, Raw("\xE4\xB8")},
         "AB",
         "节",
         {{"节\r\n末"}, Raw("\xE4\xB8"), {"\r\n"}},
         false,
         1},
        {"UTF-8 with cut sequences before a letter and a line end",
         Encoding::Utf8,
         {{"a"},
          Raw("\xE4\xB8"),
          {"b\r\nAb"},
          Raw("\xE6\x96"),
          {"\r\n中"},
          Raw("\xC0\xAF"),
          {"ab"},
          Raw("\xFF"),
          {"\r\n"}},
         "ab",
         "",
         {{"a"},
          Raw("\xE4\xB8"),
          {"b\r\n"},
          Raw("\xE6\x96"),
          {"\r\n中"},
          Raw("\xC0\xAF"),
          {""},
          Raw("\xFF"),
          {"\r\n"}},
         true,
         3},
        {"UTF-16LE with lone surrogates",
         Encoding::Utf16LE,
         {Raw(bom16),
          {"第a"},
          Raw(std::string("\x00\xD8", 2)),
          {"b ab\r\nAB"},
          Raw(std::string("\x3D\xDC", 2)),
          {"\r\n"}},
         "aB",
         "節",
         {Raw(bom16),
          {"第a"},
          Raw(std::string("\x00\xD8", 2)),
          {"b 節\r\n節"},
          Raw(std::string("\x3D\xDC", 2)),
          {"\r\n"}},
         true,
         2},
        {"UTF-16LE cut by the end",
         Encoding::Utf16LE,
         {{"ab\r\n第"}, Raw(std::string("\x00\xD8", 2)), Raw("x")},
         "ab",
         "Ｘ",
         {{"Ｘ\r\n第"}, Raw(std::string("\x00\xD8", 2)), Raw("x"), {"\r\n"}},
         false,
         1},
        {"GB18030 with a four-byte character it lacks",
         Encoding::Gb18030,
         {{"第一章 "}, Raw("\x84\x31\xA5\x30"), {"ab 0A\r\n"}},
         "0a",
         "〇",
         {{"第一章 "}, Raw("\x84\x31\xA5\x30"), {"ab 〇\r\n"}},
         true,
         1},
        {"Big5 with a pair it lacks",
         Encoding::Big5,
         {{"第一章 ?"}, Raw("\xA1\x3F"), {"?b ??\r\n開"}, Raw("\xC6\x7F"), {"\r\n"}},
         "??",
         "問",
         {{"第一章 ?"}, Raw("\xA1\x3F"), {"?b 問\r\n開"}, Raw("\xC6\x7F"), {"\r\n"}},
         true,
         2},
        {"Big5 letters of either case around a pair it lacks",
         Encoding::Big5,
         {{"Ab"}, Raw("\x81\x20"), {"aB\r\n"}},
         "ba",
         "x",
         {{"Ab"}, Raw("\x81\x20"), {"aB\r\n"}},
         true,
         1},
    };
}

// Built by the same function as the real message, so it checks path, encoding and count; the
// wording itself is compared with literal text in the test of several files.
std::string Warning(const std::string& path, Encoding encoding, std::size_t lines) {
    return BatchMessages::KeptUndecodable(path, platform::EncodingLabel(encoding), lines);
}

class MixedFileTest : public TempDirTest {};

TEST_F(MixedFileTest, ReplaceKeepsTheBytesOfNoCharacterAndCountsTheirLines) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("mixed.txt", BytesOf(c.encoding, c.file));
        // Makes sure the fixture really holds bytes that do not decode; otherwise the test would
        // pass without testing them.
        ASSERT_TRUE(FirstUndecodable(ReadFile(path), c.encoding));
        std::vector<EditWarning> warnings;
        EXPECT_FALSE(ReplaceInFileIn(FsPath(path), c.encoding, Utf8Text(c.find), Utf8Text(c.with),
                                     nullptr, nullptr, &warnings));
        EXPECT_EQ(ReadFile(path), BytesOf(c.encoding, c.replaced));
        // One warning for the file, however many of its lines held kept bytes.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].path.Bytes(), path);
        EXPECT_EQ(warnings[0].lines, c.keptLines);
        EXPECT_EQ(warnings[0].message, Warning(path, c.encoding, c.keptLines));
    }
}

TEST_F(MixedFileTest, ATextWithLineEndsIsReplacedAroundTheKeptBytesToo) {
    for (const Case& c : Cases()) {
        const std::string with = c.with;
        if (with.empty() || with == "x") {
            continue;  // the replacement would not show where the occurrences were
        }
        SCOPED_TRACE(c.name);
        // A replacement holding a line end is saved anew as the line list would save it:
        // its LF becomes CR LF.
        const std::string path = dir.Write("mixed.txt", BytesOf(c.encoding, c.file));
        EXPECT_FALSE(
            ReplaceInFileIn(FsPath(path), c.encoding, Utf8Text(c.find), Utf8Text(with + "\n")));
        std::vector<Part> expected = c.replaced;
        for (Part& part : expected) {
            // Puts CR LF after each replacement in the text parts, then steps over the replacement
            // and the two new bytes. In "b 節\r\n節" the first is found at 2 and is three bytes
            // long, so the break goes in at 5 and the search resumes at 7.
            for (std::size_t at = 0;
                 !part.raw && (at = part.text.find(with, at)) != std::string::npos;
                 at += with.size() + 2) {
                part.text.insert(at + with.size(), "\r\n");
            }
        }
        EXPECT_EQ(ReadFile(path), BytesOf(c.encoding, expected));
    }
}

TEST_F(MixedFileTest, AddPutsTheLinesAroundAFileWithKeptBytes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("mixed.txt", BytesOf(c.encoding, c.file));
        std::vector<EditWarning> warnings;
        EXPECT_FALSE(AddTextToFileIn(FsPath(path), c.encoding, {Utf8Text("首一"), Utf8Text("")},
                                     {Utf8Text("尾"), Utf8Text("end")}, nullptr, nullptr,
                                     &warnings));
        std::vector<Part> expected = c.file;
        const bool marked = expected.front().raw && expected.front().text == "\xFF\xFE";
        // The mark comes off while the new lines are put at the front and goes back on at the end,
        // because the added lines belong after it.
        if (marked) {
            expected.erase(expected.begin());
        }
        // Each line added at the head ends in CR LF, so the empty second one shows as a blank
        // line.
        expected.insert(expected.begin(), Part{"首一\r\n\r\n"});
        // A file without a final line end gets one first, so that the added tail starts on a line
        // of its own.
        if (!c.endsLine) {
            expected.push_back({"\r\n"});
        }
        // The last added line gets no line end after it.
        expected.push_back({"尾\r\nend"});
        if (marked) {
            expected.insert(expected.begin(), Raw("\xFF\xFE"));
        }
        EXPECT_EQ(ReadFile(path), BytesOf(c.encoding, expected));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].lines, c.keptLines);
    }
}

TEST_F(MixedFileTest, ATransformGetsOnlyTheTextAndTheKeptBytesPassAroundIt) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("mixed.txt", BytesOf(c.encoding, c.file));
        UpperTransform transform;
        EXPECT_FALSE(ReplaceInFileIn(FsPath(path), c.encoding, Utf8Text(c.find), Utf8Text(c.with),
                                     nullptr, &transform));
        EXPECT_TRUE(transform.allUtf8);
        // The map changes the text parts before they are encoded and leaves the raw ones alone.
        // The odd byte "x" that ends one UTF-16 file must therefore stay a small letter.
        EXPECT_EQ(ReadFile(path), BytesOf(c.encoding, c.replaced, AsciiUpper));

        // The replacement changed the file, so it is written afresh before adding is tested.
        dir.Write("mixed.txt", BytesOf(c.encoding, c.file));
        UpperTransform added;
        EXPECT_FALSE(
            AddTextToFileIn(FsPath(path), c.encoding, {Utf8Text("h")}, {}, nullptr, &added));
        EXPECT_TRUE(added.allUtf8);
        std::vector<Part> expected = c.file;
        // The new line goes to index 1 when the first part is the byte order mark, otherwise to 0.
        // It is given as "h" and expected as "H", since added text passes through the transform as
        // well.
        expected.insert(expected.begin() + (expected.front().text == "\xFF\xFE" ? 1 : 0),
                        Part{"h\r\n"});
        // Even with no lines to add at the end, a file lacking its final line end gets one.
        if (!c.endsLine) {
            expected.push_back({"\r\n"});
        }
        EXPECT_EQ(ReadFile(path), BytesOf(c.encoding, expected, AsciiUpper));
    }
}

TEST_F(MixedFileTest, BytesFarApartInALongFileAreAllFound) {
    // Megabytes of text between bad bytes, and characters of several bytes, so that the
    // stretches checked whole end inside a character.
    struct Long {
        Encoding encoding;
        std::string bad;
    } cases[] = {
        {Encoding::Utf8, "\xFF"},
        {Encoding::Utf16LE, std::string("\x00\xDC", 2)},
        {Encoding::Gb18030, "\x84\x31\xA5\x30"},
        {Encoding::Big5, "\xA1\x3F"},
    };
    std::string lines;
    for (int i = 0; i < 40000; ++i) {
        // The growing number varies the length of the lines, so that boundaries between stretches
        // fall at different places within a line.
        lines += "中文ab" + std::to_string(i) + "\r\n";
    }
    std::string replaced = lines;
    // The position need not move on after a replacement: "Ｘ" holds no "ab", so the next search
    // from there finds a later one.
    for (std::size_t at = 0; (at = replaced.find("ab", at)) != std::string::npos;) {
        replaced.replace(at, 2, "Ｘ");
    }
    for (const Long& c : cases) {
        SCOPED_TRACE(platform::EncodingName(c.encoding));
        // The bad bytes stand at the very start, alone on a line in the middle, and at the very
        // end with no line end after them.
        const std::vector<Part> file = {
            Raw(c.bad), {"ab\r\n" + lines}, Raw(c.bad), {"\r\n" + lines + lines}, Raw(c.bad)};
        const std::vector<Part> expected = {Raw(c.bad), {"Ｘ\r\n" + replaced},
                                            Raw(c.bad), {"\r\n" + replaced + replaced},
                                            Raw(c.bad), {"\r\n"}};
        const std::string path = dir.Write("long.txt", BytesOf(c.encoding, file));
        std::vector<EditWarning> warnings;
        EXPECT_FALSE(ReplaceInFileIn(FsPath(path), c.encoding, Utf8Text("AB"), Utf8Text("Ｘ"),
                                     nullptr, nullptr, &warnings));
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(ReadFile(path) == BytesOf(c.encoding, expected));
        ASSERT_EQ(warnings.size(), 1u);
        // The first line, the one between the long stretches and the last: three lines, one for
        // each bad place.
        EXPECT_EQ(warnings[0].lines, 3u);
    }
}

TEST_F(MixedFileTest, TheWalkWarnsOfTheMixedFilesAloneInOrder) {
    const std::string clean = dir.Write("clean.txt", "第一章 ab\r\n");
    const std::string first = dir.Write("first.txt", "ab\xFF\r\nab\r\n");
    // The literal is split because a hex escape takes all the hex digits that follow, and "ab"
    // would be read as part of it.
    const std::string second = dir.Write("second.txt",
                                         "\xFE"
                                         "ab\r\n\xFF\r\n");
    std::vector<EditWarning> warnings;
    // Files and encodings are matched by position, so the two lists must have the same length and
    // order.
    EXPECT_TRUE(ReplaceInFiles({FsPath(first), FsPath(clean), FsPath(second)},
                               {Encoding::Utf8, Encoding::Utf8, Encoding::Utf8}, Utf8Text("ab"),
                               Utf8Text("c"), nullptr, nullptr, &warnings)
                    .empty());
    EXPECT_EQ(ReadFile(clean), "第一章 c\r\n");
    EXPECT_EQ(ReadFile(first), "c\xFF\r\nc\r\n");
    EXPECT_EQ(ReadFile(second),
              "\xFE"
              "c\r\n\xFF\r\n");
    // The clean file stands between the mixed ones and must leave no entry; the other two keep the
    // order in which they were given.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message,
              "文件 \"" + first + "\" 有 1 行含有无法按UTF-8解码的字节，已原样保留");
    EXPECT_EQ(warnings[1].message,
              "文件 \"" + second + "\" 有 2 行含有无法按UTF-8解码的字节，已原样保留");

    // Emptied so that the next check counts only the warnings of the second call.
    warnings.clear();
    EXPECT_TRUE(AddTextToFiles({FsPath(clean), FsPath(first)}, {Encoding::Utf8, Encoding::Utf8},
                               {Utf8Text("头")}, {}, nullptr, nullptr, &warnings)
                    .empty());
    EXPECT_EQ(ReadFile(clean), "头\r\n第一章 c\r\n");
    // The kept byte has been through two edits by now and still stands where it was, after the
    // "c".
    EXPECT_EQ(ReadFile(first), "头\r\nc\xFF\r\nc\r\n");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].path.Bytes(), first);
}

TEST_F(MixedFileTest, AFileThatDecodesWhollyIsNoWarning) {
    // U+FFFD written in the file is a character like any other.
    struct Clean {
        Encoding encoding;
        std::string bytes;
        // The file after both edits: "ab" becomes "c", then the line "h" goes in front. The UTF-16
        // text also gains its missing final line end, so its 6 bytes become 14.
        std::string replaced;
    } cases[] = {
        {Encoding::Utf8, "第一章 ab\r\n\xEF\xBF\xBD\r\n", "h\r\n第一章 c\r\n\xEF\xBF\xBD\r\n"},
        {Encoding::Utf16LE, std::string("a\0b\0\xFD\xFF", 6),
         std::string("h\0\r\0\n\0c\0\xFD\xFF\r\0\n\0", 14)},
    };
    for (const Clean& c : cases) {
        SCOPED_TRACE(platform::EncodingName(c.encoding));
        const std::string path = dir.Write("clean.txt", c.bytes);
        std::vector<EditWarning> warnings;
        EXPECT_FALSE(ReplaceInFileIn(FsPath(path), c.encoding, Utf8Text("ab"), Utf8Text("c"),
                                     nullptr, nullptr, &warnings));
        EXPECT_FALSE(AddTextToFileIn(FsPath(path), c.encoding, {Utf8Text("h")}, {}, nullptr,
                                     nullptr, &warnings));
        EXPECT_EQ(ReadFile(path), c.replaced);
        // Both calls were given the same list, so this covers the replacement and the addition.
        EXPECT_TRUE(warnings.empty());
    }
}

}  // namespace
}  // namespace txt
