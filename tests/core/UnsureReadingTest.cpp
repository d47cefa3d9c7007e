// Which files a writing tool may not write with detection's answer, and what the user is
// shown to tell the readings apart: the first line beyond ASCII in each candidate.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/UBatchRequest.h"
#include "core/convert/UnsureReading.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::Gbk;

// Checks how a file whose encoding is in doubt is sampled, reported and kept out of a rewrite. The
// fixture's temporary folder lets the tests write raw bytes and ask for a sample line or a
// verdict. The verdicts then feed the walk, which drops doubtful files unless a reading was
// picked, and the last test puts the same rules through a batch of 300 entries. Where detection
// would be sure, a scoped override makes it unsure, so the check of the sure answer has to run
// before that override.
class UnsureReadingTest : public test::TempDirTest {};

TEST_F(UnsureReadingTest, TheSampleIsTheFirstLineBeyondAsciiInTheReadingAskedFor) {
    // Each 字 takes three bytes in UTF-8, so a cut that counted bytes would stop after 13
    // characters and one stray byte; the case below expects 40 whole characters and then the
    // ellipsis.
    std::string fifty;
    for (int i = 0; i < 50; ++i) {
        fifty += "字";
    }
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "字";
    }
    // The expected sample is UTF-8 whatever the encoding of the bytes. The UTF-16LE bytes hold
    // zeros, so their length of 10 is given, or the string would end after "a". The literal "\xFF"
    // is kept apart from the "a" after it because "a" is a hex digit and would be read as part of
    // the escape.
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
        std::string sample;
    } cases[] = {
        {"after the mark and ASCII lines, trimmed",
         "\xEF\xBB\xBF"
         "Title\r\n\r\n  第一章 开端\t\r\n第二行",
         Encoding::Utf8, "第一章 开端"},
        {"GBK", "TODO\n" + Gbk("北京 TODO") + "\n" + Gbk("第二行"), Encoding::Gbk, "北京 TODO"},
        {"a CR alone ends a line", "a\r" + Gbk("中文") + "\rb", Encoding::Gbk, "中文"},
        {"UTF-16LE",
         std::string("\xFF\xFE"
                     "a\0\n\0\x2D\x4E\x87\x65",
                     10),
         Encoding::Utf16LE, "中文"},
        {"what does not decode",
         "x\n\xFF"
         "a",
         Encoding::Utf8,
         "\xEF\xBF\xBD"
         "a"},
        {"cut after 40 characters", fifty, Encoding::Utf8, forty + "…"},
        {"ASCII only", "abc\r\ndef", Encoding::Gbk, ""},
        {"empty", "", Encoding::Big5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SampleLine(FsPath(dir.Write("f.txt", c.bytes)), c.encoding), c.sample);
    }
    // A file that is not there gives an empty sample, the same as one with nothing beyond ASCII,
    // and no exception.
    EXPECT_EQ(SampleLine(FsPath(dir / "gone.txt"), Encoding::Gbk), "");
}

TEST_F(UnsureReadingTest, OnlyAnUnchosenEncodingThatDetectionIsNotSureOfIsUnsure) {
    const FsPath file(dir.Write("b.txt", Gbk("第一章 北京的春天\r\n我们一起去看花，说了很多话。")));
    const FsPath gone(dir / "gone.txt");
    // This has to come before the override of the same file below, after which the same call gives
    // a value.
    EXPECT_EQ(UnsureReadingOf(file, {}), std::nullopt) << "GBK is sure";
    EXPECT_TRUE(UnsureReadingOf(FsPath(dir.Write("short.txt", Gbk("北京 TODO"))), {}))
        << "a short text that reads as Chinese in GBK and Big5";
    ScopedUnsureDetection guess(file, {Encoding::Gbk, Encoding::Big5});
    // The missing file is made unsure too, so that the empty answer for it further down comes from
    // its absence and not from a sure detection.
    ScopedUnsureDetection missing(gone, {Encoding::Gbk, Encoding::Big5});

    const std::optional<UnsureReading> unsure = UnsureReadingOf(file, {});
    ASSERT_TRUE(unsure);
    EXPECT_EQ(unsure->file, file);
    EXPECT_EQ(unsure->candidates, (std::vector<Encoding>{Encoding::Gbk, Encoding::Big5}));
    EXPECT_EQ(CandidateLabels(*unsure), "GBK、Big5");
    // The batch lists name a file with a doubled separator.
    EXPECT_TRUE(UnsureReadingOf(FsPath(dir.Path() + "//b.txt"), {}));

    // An encoding chosen by the user settles the matter even while the override still calls the
    // file unsure.
    EXPECT_EQ(UnsureReadingOf(file, {Encoding::Big5}), std::nullopt);
    const Detection chosen = ReadingOf(file, {Encoding::Big5});
    EXPECT_TRUE(chosen.sure);
    EXPECT_EQ(chosen.encoding, Encoding::Big5);
    EXPECT_EQ(UnsureReadingOf(gone, {}), std::nullopt) << "the walk passes it over";

    // Detection's answer is not named twice.
    Detection detection;
    detection.encoding = Encoding::Big5;
    detection.sure = false;
    // Big5 is both the answer and one of the others. Joined as they stand they would read
    // "Big5、Big5、UTF-8".
    detection.others = {Encoding::Big5, Encoding::Utf8};
    const std::optional<UnsureReading> named = UnsureOf(file, detection);
    ASSERT_TRUE(named);
    EXPECT_EQ(CandidateLabels(*named), "Big5、UTF-8");
}

TEST_F(UnsureReadingTest, TheWalkTakesTheSureFilesAndThoseAReadingWasPickedFor) {
    const FsPath a("/x/a.txt"), b("/x/b.txt"), c("/x/c.txt");
    // The file b is listed twice but stands once in the unsure list, so one entry there has to act
    // on both places.
    const std::vector<FsPath> files = {a, b, c, b};
    const std::vector<Encoding> encodings = {Encoding::Ascii, Encoding::Gbk, Encoding::Utf8,
                                             Encoding::Gbk};
    const std::vector<UnsureReading> unsure = {{b, {Encoding::Gbk, Encoding::Big5}}};

    // Files and encodings are parallel lists and must lose the same places: 1 and 3 go, 0 and 2
    // stay.
    const BatchFiles left = FilesToRewrite(files, encodings, unsure);
    EXPECT_EQ(left.files, (std::vector<FsPath>{a, c}));
    EXPECT_EQ(left.encodings, (std::vector<Encoding>{Encoding::Ascii, Encoding::Utf8}));

    // With a reading picked, b stays at both places, and Big5 replaces the GBK that was passed in
    // for it.
    const BatchFiles picked = FilesToRewrite(files, encodings, unsure, {{b, Encoding::Big5}});
    EXPECT_EQ(picked.files, files);
    EXPECT_EQ(picked.encodings, (std::vector<Encoding>{Encoding::Ascii, Encoding::Big5,
                                                       Encoding::Utf8, Encoding::Big5}));

    EXPECT_EQ(FilesToRewrite(files, encodings, {}).encodings, encodings);
}

// A long batch is detected on several threads: each file still gets its own reading, in list
// order, a missing one counts as GBK, and a file detection is unsure of is named once however
// often it is listed.
TEST_F(UnsureReadingTest, ALongBatchGetsEachFilesOwnReadingInOrder) {
    const std::string gbk = Gbk("第一章 北京的春天\r\n我们一起去看花，说了很多话。");
    const std::string utf8 = "第一章 北京的春天\r\n我们一起去看花，说了很多话。";
    const std::string utf16 = std::string("\xFF\xFE\x2D\x4E\x87\x65", 6);
    const FsPath unsure(dir.Write("unsure.txt", Gbk("北京 TODO")));
    std::vector<FsPath> files;
    std::vector<Encoding> expected;
    // The remainder by 5 mixes five kinds of entry, 60 of each, so a result stored at the wrong
    // place shows up as a wrong encoding.
    for (int i = 0; i < 300; ++i) {
        const std::string name = std::to_string(i) + ".txt";
        switch (i % 5) {
            case 0:
                files.emplace_back(dir.Write(name, gbk));
                expected.push_back(Encoding::Gbk);
                break;
            case 1:
                files.emplace_back(dir.Write(name, utf8));
                expected.push_back(Encoding::Utf8);
                break;
            case 2:
                files.emplace_back(dir.Write(name, utf16));
                expected.push_back(Encoding::Utf16LE);
                break;
            case 3:
                // The path is listed but no file is written, which makes this the missing one.
                files.emplace_back(dir / name);
                expected.push_back(Encoding::Gbk);
                break;
            default:
                files.push_back(unsure);
                // The expected value is the first candidate of the single-file check, so the batch
                // has to agree with it.
                expected.push_back(UnsureReadingOf(unsure, {})->candidates.front());
        }
    }
    const BatchReadings readings = BatchReadingsOf(files, {});
    EXPECT_EQ(readings.encodings, expected);
    // The unsure file was listed 60 times and is reported once.
    ASSERT_EQ(readings.unsure.size(), 1u);
    EXPECT_EQ(readings.unsure[0].file, unsure);

    // A chosen encoding goes to all 300 entries, including the missing files and those with a
    // UTF-16 mark, and leaves nothing unsure.
    const BatchReadings chosen = BatchReadingsOf(files, {Encoding::Big5});
    EXPECT_EQ(chosen.encodings, std::vector<Encoding>(files.size(), Encoding::Big5));
    EXPECT_TRUE(chosen.unsure.empty());
}

}  // namespace
}  // namespace txt
