// Simplified/Traditional conversion on OpenCC's library: the text given is the text
// OpenCC's own program writes for each configuration, however the text is cut up and on
// however many threads; the conversion in every encoding; the in-place tool's walk.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/BatchMessages.h"
#include "core/chinese/ChineseConfigs.h"
#include "core/chinese/ChineseConvert.h"
#include "core/chinese/ChineseMessages.h"
#include "core/chinese/ChineseTransform.h"
#include "core/chinese/UChineseRequest.h"
#include "core/common/Errors.h"
#include "core/convert/EncodedConvert.h"
#include "platform/text/TextCodec.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using platform::TextCodec;
using test::ReadFile;
using test::TempDirTest;

// Words whose conversion depends on the phrase around a character (头发/发展, 干燥/干部,
// 里面/公里), Taiwan's and Hong Kong's own words (鼠标, 软件, 信息), characters beyond
// U+FFFF, and the ways lines end.
constexpr std::string_view Simplified =
    "第一章 头发\r\n他的头发干燥，发展了一个软件。\n鼠标在里面，走了一公里。\r"
    "这些信息很重要，涌现出来的𠀀字也在。\n\n"
    "“你们好吗？”她问道，后来又说：“我们回去吧。”\n";
// This is sample input in its own right, not the expected conversion of Simplified: it has no 𠀀,
// and it uses corner quotes and Taiwan's words such as 軟體 and 滑鼠.
constexpr std::string_view Traditional =
    "第一章 頭髮\r\n他的頭髮乾燥，發展了一個軟體。\n滑鼠在裡面，走了一公里。\r"
    "這些資訊很重要，湧現出來的字也在。\n\n"
    "「你們好嗎？」她問道，後來又說：「我們回去吧。」\n";

// Appends whole copies, so the result ends on a character boundary and may run past `size` by less
// than one copy. `text` must not be empty when `size` is above zero, or the loop would never end.
std::string Repeated(std::string_view text, std::size_t size) {
    std::string out;
    while (out.size() < size) {
        out += text;
    }
    return out;
}

// Real texts in either script from Debian's documentation packages, where installed.
std::vector<std::string> DebianTexts() {
    std::vector<std::string> texts;
    for (const char* path : {"/usr/share/doc/debian/FAQ/debian-faq.zh-cn.txt.gz",
                             "/usr/share/doc/maint-guide-zh-tw/maint-guide.zh-tw.txt.gz"}) {
        // A document that is not installed simply adds no text; the tests still have their own
        // samples.
        if (access(path, R_OK) != 0) {
            continue;
        }
        test::TempDir dir;
        const test::ProgramOutcome unpacked = test::RunProgram(dir, "/bin/gzip", {"-dc", path});
        // Output from a failed or empty unpacking is dropped, so that half a document is not taken
        // for a sample.
        if (unpacked.status == 0 && !unpacked.out.empty()) {
            texts.push_back(unpacked.out);
        }
    }
    return texts;
}

bool HaveOpenccProgram() {
    return access("/usr/bin/opencc", X_OK) == 0;
}

// What OpenCC's program writes for `text` with `config`.
std::string ByOpenccProgram(const test::TempDir& dir, const ChineseConfig& config,
                            std::string_view text) {
    // Both file names are fixed, so calls sharing a `dir` must run one after another, and each
    // call's result must be read before the next.
    const std::string in = dir.Write("in.txt", text);
    const std::string out = dir / "out.txt";
    const test::ProgramOutcome run = test::RunProgram(
        dir, "/usr/bin/opencc", {"-c", std::string(config.file), "-i", in, "-o", out});
    // A fatal ASSERT cannot be used in a function that returns a value. The expectation marks the
    // test as failed and the function still returns what it reads from out.txt.
    EXPECT_EQ(0, run.status) << run.err;
    return ReadFile(out);
}

// OpenCC's own program is the reference here, so the test holds no expected text and is skipped
// where the program is missing. Each text is compared three ways: converted on one thread, on
// seven, and line by line.
TEST(ChineseTransformTest, EveryConfigurationGivesWhatOpenccsProgramWrites) {
    if (!HaveOpenccProgram()) {
        GTEST_SKIP() << "OpenCC's program is not installed";
    }
    std::vector<std::string> texts = {
        std::string(Simplified), std::string(Traditional),
        // large enough to be converted on several threads
        Repeated(std::string(Simplified) + std::string(Traditional), 300 * 1024)};
    for (std::string& text : DebianTexts()) {
        texts.push_back(std::move(text));
    }
    test::TempDir dir;
    for (const ChineseConfig& config : ChineseConfigs) {
        SCOPED_TRACE(config.name);
        // Both transforms are built once for each configuration and used again for every text, so
        // a result that depended on an earlier Apply would show up as a difference.
        const ChineseTransform onOne(config, 1);
        const ChineseTransform onSeven(config, 7);
        for (const std::string& text : texts) {
            const std::string expected = ByOpenccProgram(dir, config, text);
            EXPECT_EQ(expected, onOne.Apply(text));
            EXPECT_EQ(expected, onSeven.Apply(text));
            // Whole lines handed over one at a time give the same text.
            std::string lineByLine;
            // The size limit stands in the loop condition, so the 300 KB text makes no pass at all
            // and is compared only as a whole.
            for (std::size_t at = 0; at < text.size() && text.size() < 200 * 1024;) {
                std::size_t end = text.find('\n', at);
                // `end` lies one past the LF, so each piece keeps its line end, and a last line
                // without one runs to the end of the text. For "a\nb" the pieces are bytes 0 to 2
                // and 2 to 3. A CR alone does not end a piece.
                end = end == std::string::npos ? text.size() : end + 1;
                lineByLine += onOne.Apply(std::string_view(text).substr(at, end - at));
                at = end;
            }
            // The same limit as in the loop: for a longer text lineByLine is still empty and could
            // not match.
            if (text.size() < 200 * 1024) {
                EXPECT_EQ(expected, lineByLine);
            }
        }
    }
}

TEST(ChineseTransformTest, KnownWordsAndANulPassedThrough) {
    const ChineseTransform s2t(*ChineseConfigFromName("s2t"));
    // The capitals are deliberate: a configuration's name is found whatever its case.
    const ChineseTransform s2twp(*ChineseConfigFromName("S2TWP"));
    const ChineseTransform t2s(*ChineseConfigFromName("t2s"));
    // The same character goes two ways by its neighbours: 发 becomes 髮 in 头发 but 發 in 发展, and 干
    // becomes 乾 in 干燥 but 幹 in 干部. In the NUL case the length is given as 13, two words of 6 bytes
    // and the NUL between them, because a view made from the bare literal would stop at the NUL.
    struct Case {
        // A reference, so the cases share the three transforms above, which must outlive them.
        const ChineseTransform& transform;
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {s2t, "头发和发展", "頭髮和發展"},
        {s2t, "干燥的干部", "乾燥的幹部"},
        {s2twp, "鼠标和软件", "滑鼠和軟體"},
        {t2s, "頭髮和發展", "头发和发展"},
        {s2t, std::string_view("头发\0发展", 13), std::string_view("頭髮\0發展", 13)},
        {s2t, "", ""},
        {s2t, "plain ASCII\r\n", "plain ASCII\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, c.transform.Apply(c.in));
    }
}

TEST(ChineseTransformTest, ConfigurationsByNameAndAMissingOneRaises) {
    // A configuration added or removed must be matched here and in the list of names below, which
    // also fixes their order.
    ASSERT_EQ(12u, std::size(ChineseConfigs));
    for (const ChineseConfig& config : ChineseConfigs) {
        std::optional<ChineseConfig> found = ChineseConfigFromName(config.name);
        // Fatal, because the next line reads through the optional.
        ASSERT_TRUE(found);
        EXPECT_EQ(config.file, found->file);
        EXPECT_NE(std::string_view::npos, config.label.find("→")) << config.name;
    }
    EXPECT_FALSE(ChineseConfigFromName("s2x"));
    EXPECT_FALSE(ChineseConfigFromName(""));
    EXPECT_EQ("s2t, t2s, s2tw, tw2s, s2twp, tw2sp, s2hk, hk2s, t2tw, tw2t, t2hk, hk2t",
              ChineseConfigNames());
    try {
        // The file is loaded by the constructor, so the error comes here and not at the first
        // Apply.
        ChineseTransform missing({"none", "无", "no-such-config.json"});
        FAIL() << "loaded a configuration that does not exist";
    } catch (const TxtError& error) {
        // Only the file's name is looked for, which leaves the rest of the wording free to change.
        EXPECT_NE(std::string::npos, std::string(error.what()).find("no-such-config.json"))
            << error.what();
    }
}

TEST(ChineseTransformTest, SimplifiedTextIsToldFromTraditional) {
    EXPECT_TRUE(LooksSimplified(Simplified));
    EXPECT_FALSE(LooksSimplified(Traditional));
    // Text that holds no Chinese at all, or nothing, must not count as Simplified.
    EXPECT_FALSE(LooksSimplified("plain ASCII"));
    EXPECT_FALSE(LooksSimplified(""));
}

// Gives the bytes of a file in `encoding`, with its byte order mark in front where it has one. The
// tests use it both to write sources and to build the expected targets, so a text given to it must
// be one the encoding can hold.
std::string In(Encoding encoding, std::string_view utf8) {
    const TextCodec codec = TextCodec::Of(encoding);
    std::optional<std::string> bytes = codec.FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << "not held in " << platform::EncodingName(encoding) << ": " << utf8;
    // value_or keeps a failed encoding from reading an empty optional; the expectation above has
    // already reported it.
    return std::string(platform::ByteOrderMarkOf(encoding)) + bytes.value_or("");
}

// The text OpenCC writes, with every line ended by CR LF as the conversion ends them.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF is one line end, so its LF is skipped; otherwise "a\r\nb" would come out with
            // an empty line between. Working byte by byte is sound in UTF-8, where no byte of a
            // longer character equals CR or LF.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

class ChineseConvertTest : public TempDirTest {};

TEST_F(ChineseConvertTest, EachEncodingIsWrittenAsOpenccsTextInTheTarget) {
    // Text without characters beyond U+FFFF, which GBK and Big5 lack.
    const std::string simplified = "他的头发干燥，发展了一个软件。\n鼠标在里面。\r\n“你们好”\n";
    const std::string traditional = "他的頭髮乾燥，發展了一個軟件。\n鼠標在裏面。\r\n“你們好”\n";
    const ChineseTransform s2t(*ChineseConfigFromName("s2t"));
    const ChineseTransform t2s(*ChineseConfigFromName("t2s"));
    // GBK to Big5 passes only if the text is converted before it is encoded: Big5 lacks such
    // Simplified forms as 头 and 发, but holds 頭 and 髮.
    struct Case {
        Encoding from;
        ConvertTarget to;
        const ChineseTransform& transform;
        // Refers to one of the two strings above, while `expected` is a text of its own with its
        // line ends changed.
        const std::string& text;
        std::string expected;  // UTF-8, CR LF
    } cases[] = {
        {Encoding::Utf8, ConvertTarget::Utf8, s2t, simplified, WithCrLf(traditional)},
        {Encoding::Gbk, ConvertTarget::Gbk, s2t, simplified, WithCrLf(traditional)},
        {Encoding::Gb18030, ConvertTarget::Gb18030, s2t, simplified, WithCrLf(traditional)},
        {Encoding::Big5, ConvertTarget::Utf8, t2s, traditional, WithCrLf(simplified)},
        {Encoding::Utf16LE, ConvertTarget::Utf16BE, s2t, simplified, WithCrLf(traditional)},
        {Encoding::Utf16BE, ConvertTarget::Utf16LE, t2s, traditional, WithCrLf(simplified)},
        {Encoding::Gbk, ConvertTarget::Big5, s2t, simplified, WithCrLf(traditional)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::EncodingName(c.from)) + " to " +
                     std::string(platform::EncodingName(c.to.encoding)));
        const std::string source = dir.Write("source.txt", In(c.from, c.text));
        ConvertOptions options;
        // The source's encoding is stated, so these cases do not depend on detection.
        options.from.fixed = c.from;
        options.to = c.to;
        options.transform = &c.transform;
        const ConvertOutcome outcome =
            ConvertFileTo(FsPath(source), FsPath(dir / "target.txt"), options);
        // Nothing may have been replaced on the way; a replaced character would mean that the
        // target could not hold the converted text.
        EXPECT_EQ(0u, outcome.replaced);
        std::string expected = In(c.to.encoding, c.expected);
        // In always puts the mark on, so it is taken off again for a target that is written
        // without one.
        if (!c.to.mark) {
            expected.erase(0, platform::ByteOrderMarkOf(c.to.encoding).size());
        }
        EXPECT_EQ(expected, ReadFile(dir / "target.txt"));
    }
}

TEST_F(ChineseConvertTest, SimplifiedTextToBig5WithoutAConversionIsToldOfIt) {
    const std::string source =
        dir.Write("source.txt", In(Encoding::Gbk, "这个软件发展了头发。\r\n"));
    // No source encoding is set, so GBK has to be detected; the outcome's `from` is checked for
    // that below.
    ConvertOptions options;
    options.to = ConvertTarget::Big5;
    const ConvertOutcome outcome =
        ConvertFileTo(FsPath(source), FsPath(dir / "target.txt"), options);
    EXPECT_EQ(Encoding::Gbk, outcome.from);
    // Each occurrence counts, not each different character: 发 stands twice in the sentence and
    // adds two to the six.
    EXPECT_EQ(6u, outcome.replaced);  // 这 个 软 发 头 发 have no place in Big5
    const std::string dialog = ChineseConvertedMessage(outcome, ConvertTarget::Big5, false,
                                                       FsPath(source), SuggestionFor::Dialog);
    // The suggestion is added on a line of its own after the usual message, which itself stays
    // unchanged.
    EXPECT_EQ(ConvertedMessage(outcome, ConvertTarget::Big5) + "\n" +
                  ChineseMessages::SuggestForBig5("简体→台湾正体"),
              dialog);
    EXPECT_NE(std::string::npos, ChineseConvertedMessage(outcome, ConvertTarget::Big5, false,
                                                         FsPath(source), SuggestionFor::CommandLine)
                                     .find("--chinese s2tw"));
    // Not with a conversion asked for, nor to another target, nor for Traditional text.
    EXPECT_EQ(ConvertedMessage(outcome, ConvertTarget::Big5),
              ChineseConvertedMessage(outcome, ConvertTarget::Big5, true, FsPath(source),
                                      SuggestionFor::Dialog));
    EXPECT_EQ(ConvertedMessage(outcome, ConvertTarget::Gbk),
              ChineseConvertedMessage(outcome, ConvertTarget::Gbk, false, FsPath(source),
                                      SuggestionFor::Dialog));
    const std::string traditional =
        dir.Write("traditional.txt", In(Encoding::Utf8, "這個軟體發展了頭髮。𠀀\r\n"));
    // The outcome is made by hand and nothing is converted, so this checks the message alone.
    ConvertOutcome fromTraditional{Encoding::Utf8, 1};
    EXPECT_EQ(ConvertedMessage(fromTraditional, ConvertTarget::Big5),
              ChineseConvertedMessage(fromTraditional, ConvertTarget::Big5, false,
                                      FsPath(traditional), SuggestionFor::Dialog));
}

class ChineseFilesTest : public TempDirTest {};

TEST_F(ChineseFilesTest, EachFileInItsEncodingAndOneThatCannotHoldTheTextLeftAlone) {
    // The samples differ in their line ends too: one has no end after its last line, one has a
    // bare LF. The expected texts below have CR LF after every line, the last included.
    const std::string gbk = dir.Write("gbk.txt", In(Encoding::Gbk, "头发\r\n发展"));
    const std::string utf8 = dir.Write("utf8.txt", In(Encoding::Utf8, "头发\n𠀀"));
    const std::string utf16 = dir.Write("utf16.txt", In(Encoding::Utf16LE, "头发\r\n"));
    // Big5 has no place for the Simplified forms t2s gives.
    const std::string big5 = dir.Write("big5.txt", In(Encoding::Big5, "頭髮\r\n"));
    const ChineseTransform t2s(*ChineseConfigFromName("t2s"));
    const ChineseTransform s2t(*ChineseConfigFromName("s2t"));

    const std::vector<FsPath> files = {FsPath(gbk), FsPath(utf8), FsPath(utf16)};
    const Verdict<ChineseFocus, ChineseFiles> verdict = CheckChineseRequest({files, {}});
    ASSERT_TRUE(verdict.Passed());
    EXPECT_EQ((std::vector<Encoding>{Encoding::Gbk, Encoding::Utf8, Encoding::Utf16LE}),
              verdict.accepted.encodings);
    // The encodings found by the check are handed on in the order of the files, each to the file
    // at the same place. An empty list of refusals means that every file was converted.
    EXPECT_TRUE(ConvertChineseInFiles(files, verdict.accepted.encodings, s2t).empty());
    EXPECT_EQ(In(Encoding::Gbk, "頭髮\r\n發展\r\n"), ReadFile(gbk));
    EXPECT_EQ(In(Encoding::Utf8, "頭髮\r\n𠀀\r\n"), ReadFile(utf8));
    EXPECT_EQ(In(Encoding::Utf16LE, "頭髮\r\n"), ReadFile(utf16));

    // Kept to show that a refused file stays the same byte for byte.
    const std::string big5Before = ReadFile(big5);
    // The file that fails comes first, so that the second one shows whether the walk goes on after
    // a refusal. By now gbk.txt holds the Traditional text written by s2t above, and t2s turns it
    // back.
    const std::vector<FsPath> both = {FsPath(big5), FsPath(gbk)};
    const std::vector<EditRefusal> refusals =
        ConvertChineseInFiles(both, {Encoding::Big5, Encoding::Gbk}, t2s);
    // Fatal, because the message of the first refusal is read next.
    ASSERT_EQ(1u, refusals.size());
    EXPECT_EQ(CannotHoldMessage(FsPath(big5), Encoding::Big5, BatchMessages::WhatTransformed),
              refusals[0].message);
    EXPECT_EQ(big5Before, ReadFile(big5));
    EXPECT_EQ(In(Encoding::Gbk, "头发\r\n发展\r\n"), ReadFile(gbk));  // the next one went on
}

TEST_F(ChineseFilesTest, NoFilesIsRefused) {
    const Verdict<ChineseFocus, ChineseFiles> verdict = CheckChineseRequest({});
    // Fatal, because `refusal` holds something to read only when the check has not passed.
    ASSERT_FALSE(verdict.Passed());
    EXPECT_EQ(BatchMessages::NoFiles, verdict.refusal->message);
    EXPECT_EQ(ChineseFocus::BtnAddFiles, verdict.refusal->focus);
}

}  // namespace
}  // namespace txt
