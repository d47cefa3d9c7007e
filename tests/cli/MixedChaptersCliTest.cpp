// The chapter tools and the size split on novels of one encoding but for a few bytes of
// no character in it: a UTF-8 novel with a GBK line or a broken byte, UTF-16 with a lone
// surrogate, Big5 with a pair the code page does not hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/chapters/NovelSource.h"
#include "core/encodings/TextEncodings.h"
#include "core/split/UCommonCut.h"
#include "platform/text/TextCodec.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::Gbk;
using test::ListFolder;
using test::ReadFile;
using test::RunCli;

// A chapter's body: enough characters beyond ASCII that a few bad bytes stay few.
const std::string Body = [] {
    std::string body;
    // Each round adds nine characters beyond ASCII, 108 in all. At the limit of one bad sequence
    // per four good ones, a single body makes up for 27 bad sequences.
    for (int i = 0; i < 12; ++i) {
        body += "这是正文的一句话，";
    }
    return body + "\n";
}();

// The body of a Big5 chapter.
const std::string Traditional = [] {
    std::string body;
    // Traditional characters are needed here: Big5 has no code for simplified ones such as 这 and
    // 话, and In() needs text that can be encoded whole.
    for (int i = 0; i < 12; ++i) {
        body += "這是正文的一句話，";
    }
    return body + "\n";
}();

// The result is dereferenced unchecked, so `utf8` must be wholly encodable in `encoding`. Callers
// put the UTF-16 byte order mark in front themselves, once, and join pieces around raw bytes.
std::string In(Encoding encoding, const std::string& utf8) {
    return *platform::TextCodec::Of(encoding).FromUtf8Exact(utf8);
}

// A Big5 pair that decodes to no character of the code page.
std::string UndecodableBig5Pair() {
    // The pair is searched for and not written down, so the cases follow the decoder in use. Both
    // bytes lie above 7F, so neither can pass for a line end.
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
            // No value means that the pair decodes, while offset 0 is a hit, so the result is
            // compared with 0 and not tested as true or false.
            if (FirstUndecodable(pair, Encoding::Big5) == std::size_t{0}) {
                return pair;
            }
        }
    }
    ADD_FAILURE() << "Big5 holds every pair";
    return {};
}

struct MixedNovel {
    const char* name;
    std::string bytes;
    std::vector<std::string> options;   // the encoding chosen, if any
    std::vector<std::string> headings;  // as listed (UTF-8)
    // Counts lines, not bytes; zero means that no warning is expected.
    std::size_t keptLines;
    const char* label;
};

std::vector<MixedNovel> MixedNovels() {
    const std::string one = "第一章 开端\n" + Body;
    const std::string two = "第二章 发展\n" + Body;
    const std::string three = "第三章 结局\n" + Body;
    const std::vector<std::string> all = {"第一章 开端", "第二章 发展", "第三章 结局"};
    const std::string big5 = UndecodableBig5Pair();
    const std::string le = "\xFF\xFE";
    // A line with undecodable bytes is not listed, even when it begins like a heading. In
    // utf8-byte-in-a-heading the second and fourth headings hold a bad byte, so two lines are kept
    // and only the first and third chapters are listed. The lone surrogate is given an explicit
    // length of 2 because its first byte is zero. The gbk novel is the control, with nothing to
    // warn of.
    return {
        {"utf8-gbk-line", one + Gbk("第九章 本站首发广告\n") + two + three, {}, all, 1, "UTF-8"},
        {"utf8-gbk-line-chosen",
         one + Gbk("第九章 本站首发广告\n") + two + three,
         {"--encoding", "utf-8"},
         all,
         1,
         "UTF-8"},
        {"utf8-byte-at-start", "\xFF书名\n" + one + two + three, {}, all, 1, "UTF-8"},
        {"utf8-byte-in-a-heading",
         one + "第二章 发\xFF展\n" + Body + three + "第四章 尾\x80声\n",
         {},
         {"第一章 开端", "第三章 结局"},
         2,
         "UTF-8"},
        {"utf8-cut-at-end", one + two + three + "\xE4\xB8", {}, all, 1, "UTF-8"},
        {"utf16le-lone-surrogate",
         le + In(Encoding::Utf16LE, one + "第九章 孤") + std::string("\x00\xD8", 2) +
             In(Encoding::Utf16LE, "\n" + two + three),
         {},
         all,
         1,
         "UTF-16LE"},
        {"big5-undecodable-pair",
         In(Encoding::Big5, "第一章 開端\n" + Traditional + "第九章 ") + big5 +
             In(Encoding::Big5, "\n第二章 發展\n" + Traditional),
         {"--encoding", "big5"},
         {"第一章 開端", "第二章 發展"},
         1,
         "Big5"},
        {"gbk", Gbk(one + two + three), {"--encoding", "gbk"}, all, 0, "GBK"},
    };
}

// The files of `folder` joined in the order of their leading numbers.
std::string Joined(const std::string& folder) {
    std::vector<std::string> names = ListFolder(folder);
    // stoi stops at the first character that is no digit, so "1第一章 开端.txt" gives 1. By number 2
    // comes before 10, which it would not by name. A name without a leading number makes stoi
    // throw.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    });
    std::string joined;
    for (const std::string& name : names) {
        joined += ReadFile(folder + "/" + name);
    }
    return joined;
}

class MixedChaptersCliTest : public test::TempDirTest {};

TEST_F(MixedChaptersCliTest, ChaptersAreFoundAroundUndecodableLinesAndSplitByteForByte) {
    for (const MixedNovel& c : MixedNovels()) {
        SCOPED_TRACE(c.name);
        const std::string novel = dir.Write(std::string(c.name) + ".txt", c.bytes);
        const std::string warning =
            c.keptLines == 0 ? std::string()
                             : "文件 \"" + novel + "\" 有 " + std::to_string(c.keptLines) +
                                   " 行含有无法按" + c.label + "解码的字节，已原样保留\n";

        std::vector<std::string> list = {"chapters", novel};
        list.insert(list.end(), c.options.begin(), c.options.end());
        test::CliResult listed = RunCli(list);
        EXPECT_EQ(listed.status, 0);
        std::string expected;
        for (std::size_t i = 0; i < c.headings.size(); ++i) {
            // The numbers count the headings listed and are not read from the text: where the
            // second chapter's heading is damaged, 第三章 is listed as number 2.
            expected += std::to_string(i + 1) + "\t" + c.headings[i] + "\n";
        }
        EXPECT_EQ(listed.out, expected);
        EXPECT_EQ(listed.err, warning);

        for (const char* rule : {"standard", "smart"}) {
            SCOPED_TRACE(rule);
            // Each rule gets its own folder, since Joined() reads whatever files are there and
            // would mix the two splits.
            const std::string folder = dir.MakeFolder(std::string(c.name) + "-" + rule);
            std::vector<std::string> split = {"chapter-split", novel, folder, "--rule", rule};
            split.insert(split.end(), c.options.begin(), c.options.end());
            test::CliResult written = RunCli(split);
            EXPECT_EQ(written.status, 0);
            EXPECT_EQ(written.err, warning);
            EXPECT_EQ(Joined(folder), c.bytes);
            if (std::string(rule) == "standard") {
                // The preface (when there is one) and one file per heading listed.
                const std::size_t preface = std::string(c.name) == "utf8-byte-at-start";
                // The comparison adds 1 for the one novel with a line, 书名, before its first
                // heading. The byte order mark of the UTF-16 novel makes no preface: three files
                // are expected for its three headings.
                EXPECT_EQ(ListFolder(folder).size(), c.headings.size() + preface);
            }
        }
    }
}

TEST_F(MixedChaptersCliTest, AGbkNovelReadAsUtf8IsStillRefused) {
    const std::string bytes = Gbk("第一章 开端\n" + Body + "第二章 发展\n" + Body);
    const std::string novel = dir.Write("gbk.txt", bytes);
    // The message counts bytes from one. The first byte is already bad: B5, the lead of 第 in GBK,
    // cannot start a UTF-8 character.
    const std::string message =
        "文件 \"" + novel + "\" 不是有效的UTF-8文本（第 1 字节无法解码），未作任何修改.\n";
    test::CliResult listed = RunCli({"chapters", novel, "--encoding", "utf-8"});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, message);
    const std::string folder = dir.MakeFolder("out");
    test::CliResult written = RunCli({"chapter-split", novel, folder, "--encoding", "utf-8"});
    EXPECT_EQ(written.status, 2);
    EXPECT_EQ(written.err, message);
    EXPECT_TRUE(ListFolder(folder).empty());
    EXPECT_EQ(ReadFile(novel), bytes);
}

// The refusal's threshold: more than one undecodable sequence per four decoded characters
// beyond ASCII.
TEST(UndecodableBytesTest, CountsTheLinesAndRefusesPastOneBadPerFourGood) {
    struct Case {
        std::string text;
        Encoding encoding;
        std::size_t lines, bad, decoded;
        bool mostly;
    };
    // The rows stand on both sides of the limit. The two long ones have four bad bytes, FF, FE, FF
    // and 80, on two lines: 4 times 4 is 16, which is more than 12 decoded characters but not more
    // than 16. The ASCII letters are not counted as decoded.
    const Case cases[] = {
        {"中中中中\xFF", Encoding::Utf8, 1, 1, 4, false},
        {"中中中\xFF", Encoding::Utf8, 1, 1, 3, true},
        {"a\n\xFF\xFE x\xFF\r\nb\n中中中中中中中中中中中中\n\x80", Encoding::Utf8, 2, 4, 12, true},
        {"a\n\xFF\xFE x\xFF\r\nb\n中中中中中中中中中中中中中中中中\n\x80", Encoding::Utf8, 2, 4, 16,
         false},
        {"\xFF\xFE\xFF", Encoding::Gbk, 0, 0, 0, false},
        {"中文", Encoding::Utf8, 0, 0, 0, false},
        {"\xEF\xBF\xBD", Encoding::Utf8, 0, 0, 0, false},  // U+FFFD is a character of UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const UndecodableBytes found = FindUndecodableBytes(c.text, c.encoding);
        EXPECT_EQ(found.lines.size(), c.lines);
        // Where no bad line is expected, FirstUndecodable has no value to dereference, so only the
        // number of lines and Mostly() are compared.
        if (c.lines != 0) {
            EXPECT_EQ(found.bad, c.bad);
            EXPECT_EQ(found.decoded, c.decoded);
            EXPECT_EQ(found.first, *FirstUndecodable(c.text, c.encoding));
        }
        EXPECT_EQ(found.Mostly(), c.mostly);
    }
    // The lines are those that hold the bytes, up to their line ends.
    const std::string text = "ab\n\xFF\xFE x\xFF\r\nb\n\x80";
    const UndecodableBytes found = FindUndecodableBytes(text, Encoding::Utf8);
    using Line = std::pair<std::size_t, std::size_t>;
    // The ranges are half open and leave out the CR at 8. Meets() goes by lines, not by bad bytes:
    // 5 to 6 is a plain space in a bad line and meets it, 8 to 12 only touches both lines and does
    // not, and the empty range at 12 does.
    EXPECT_EQ(found.lines, (std::vector<Line>{{3, 8}, {12, 13}}));
    EXPECT_FALSE(found.Meets(0, 3));
    EXPECT_TRUE(found.Meets(2, 4));
    EXPECT_TRUE(found.Meets(5, 6));
    EXPECT_FALSE(found.Meets(8, 12));
    EXPECT_TRUE(found.Meets(12, 12));
}

// The size split never ends a part inside a character that decodes, beside bytes that do
// not: every cut falls between characters of the encoding read from the start.
TEST_F(MixedChaptersCliTest, TheSizeSplitNeverCutsInsideACharacterNextToUndecodableBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        Encoding encoding;
    };
    const std::string le = "\xFF\xFE";
    // Bad bytes stand right against whole characters. In UTF-8, E4 B8 breaks off just before 字. In
    // UTF-16 a lone D800 precedes the true pair D800 DC00, and x leaves half a unit at the end.
    // Big5 and GB18030 end in a lone lead byte.
    const Case cases[] = {
        {"utf8", "\xFF中\x80\x80文\xE4\xB8字𠀀\xF0\x9F\xE4\xB8\xAD\xC0\x80末\xE4", Encoding::Utf8},
        {"utf16",
         le + In(Encoding::Utf16LE, "中") + std::string("\x00\xD8\x00\xD8\x00\xDC", 6) +
             In(Encoding::Utf16LE, "文𠀀") + std::string("\x00\xDC", 2) + "x",
         Encoding::Utf16LE},
        {"big5",
         In(Encoding::Big5, "中") + UndecodableBig5Pair() + In(Encoding::Big5, "文a字") +
             UndecodableBig5Pair() + "\xA4",
         Encoding::Big5},
        {"gb18030",
         In(Encoding::Gb18030, "中𠀀") + "\x81\x30\xFF" + In(Encoding::Gb18030, "文") + "\x81",
         Encoding::Gb18030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(FirstUndecodable(c.bytes, c.encoding));
        // Where the characters that decode lie.
        const platform::TextCodec codec = platform::TextCodec::Of(c.encoding);
        std::vector<std::pair<std::size_t, std::size_t>> characters;
        for (std::size_t i = 0; i < c.bytes.size();) {
            const platform::TextChar ch = codec.CharAt(c.bytes, i);
            // A length of zero would hold the loop in place, so it moves on by at least one byte.
            // Only pieces that decode are recorded below; a cut inside a bad sequence is allowed.
            const std::size_t length = std::max<std::size_t>(1, ch.length);
            if (!FirstUndecodable(std::string_view(c.bytes).substr(i, length), c.encoding)) {
                characters.emplace_back(i, i + length);
            }
            i += length;
        }
        const std::string source = dir.Write(std::string(c.name) + ".txt", c.bytes);
        // The sizes start below the length of a character: at size 1 a part has to outgrow the
        // size to hold 中 whole, three bytes in UTF-8.
        for (std::uint64_t size = 1; size < c.bytes.size(); ++size) {
            SCOPED_TRACE(size);
            const std::string folder = dir.MakeFolder(std::string(c.name) + std::to_string(size));
            ASSERT_TRUE(
                TCommonCut::SplitFile(FsPath(source), size, FsPath(folder), nullptr, c.encoding));
            std::vector<std::string> parts = ListFolder(folder);
            // Part names begin with the source's name, so stoi in Joined() would throw on them.
            // Sorting by name gives the right order as long as the part numbers are equally wide.
            std::sort(parts.begin(), parts.end());
            std::string joined;
            for (const std::string& part : parts) {
                joined += ReadFile(folder + "/" + part);
                const std::size_t cut = joined.size();
                for (const auto& [begin, end] : characters) {
                    // The cut is the offset in the source where this part ends. Both bounds are
                    // strict: 中 at 1 to 4 in the UTF-8 case may have a cut at 1 or 4, but not at 2
                    // or 3.
                    EXPECT_FALSE(begin < cut && cut < end) << "cut at " << cut;
                }
            }
            EXPECT_EQ(joined, c.bytes);
        }
    }
}

}  // namespace
}  // namespace txt
