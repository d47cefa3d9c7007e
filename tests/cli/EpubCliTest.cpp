// txtsplitter-cli epub: the book beside the novel by default, the smart rule unless
// another is chosen, the options, the refusals that leave nothing behind, wrong usage.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/book/BookMessages.h"
#include "tests/cli/RunCli.h"
#include "tests/core/EpubReading.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt::test {
namespace {

// Headings the standard pattern finds (第一章 …) and one only the smart rule reads (第二回).
const std::string Novel = Gbk(
    "第一卷 风起\r\n　　卷首。\r\n第一章 开端\r\n　　正文一。\r\n第二回 回目\r\n　　正文二。\r\n"
    "第二卷 云涌\r\n　　卷二。\r\n第三章 结束\r\n　　正文三。\r\n");

// Turns the book's navigation document into strings of level and title, such as "2 第二回 回目", so
// that nesting and order are checked in a single comparison.
std::vector<std::string> Titles(const EpubFile& book) {
    std::vector<std::string> titles;
    for (const ContentsEntry& entry : NavContents(book["OEBPS/nav.xhtml"])) {
        titles.push_back(std::to_string(entry.level) + " " + entry.title);
    }
    return titles;
}

TEST(EpubCli, WritesTheBookBesideTheNovelByTheSmartRule) {
    TempDir dir;
    const std::string novel = dir.Write("风云.txt", Novel);
    // With no --output, the book takes the novel's name with the extension .epub, in the same
    // folder; it is read from there below.
    const CliResult result = RunCli({"epub", novel});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, std::string(BookMessages::Made) + "\n");
    EXPECT_EQ(result.err, "");
    // The contents are the chapter list the smart rule gives: volumes, then their chapters.
    const CliResult listing = RunCli({"chapters", "--rule", "smart", "--details", novel});
    ASSERT_EQ(listing.status, 0);
    std::vector<std::string> listed;
    // Stays true once a volume has been seen. Volumes are at level 1, and chapters at level 2
    // after the first volume but at level 1 before it, since they have nothing to stand under.
    bool volume = false;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        // The heading is the last field. If a line had no tab, npos + 1 would wrap to 0 and the
        // whole line would be taken.
        const std::size_t heading = line.rfind('\t');
        volume = volume || line.find("\tvolume\t") != std::string::npos;
        const bool isVolume = line.find("\tvolume\t") != std::string::npos;
        listed.push_back((isVolume || !volume ? "1 " : "2 ") + line.substr(heading + 1));
    }
    // Two empty lists would be equal too, so the comparison below needs this floor.
    EXPECT_GE(listed.size(), 4u);
    const EpubFile book = ReadEpub(dir / "风云.epub");
    EXPECT_EQ(Titles(book), listed);
    EXPECT_EQ(listed[2], "2 第二回 回目");
    // The standard rule reads no volumes, and no 回.
    const CliResult standard =
        RunCli({"epub", "--rule", "standard", "--output", dir / "标准.epub", novel});
    EXPECT_EQ(standard.status, 0) << standard.err;
    // The first volume's heading and text come before the first chapter this rule finds, so they
    // become 前言. 第二回 gets no entry, and without volumes every entry is at level 1.
    EXPECT_EQ(Titles(ReadEpub(dir / "标准.epub")),
              (std::vector<std::string>{"1 前言", "1 第一章 开端", "1 第三章 结束"}));
}

TEST(EpubCli, TakesTheTitleAuthorCoverAndABookPerVolume) {
    TempDir dir;
    const std::string novel = dir.Write("风云.txt", Novel);
    // The leading bytes FF D8 FF are enough to be accepted as a JPEG. RefusalsLeaveNothingBehind
    // uses the same file name with plain text and is refused, so the content decides, not the
    // extension.
    const std::string cover = dir.Write("c.jpg", "\xFF\xD8\xFF\xE0 a JPEG image's first bytes");
    // With several books the --output name serves as a pattern: 书.epub becomes 书_01.epub and
    // 书_02.epub, one for each of the two volumes.
    const CliResult result = RunCli({"epub", "--title", "书 & 名", "--author", "某某", "--cover",
                                     cover, "--per-volume", "--output", dir / "书.epub", novel});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, BookMessages::MadeMany(2) + "\n");
    for (const char* name : {"书_01.epub", "书_02.epub"}) {
        SCOPED_TRACE(name);
        const EpubFile book = ReadEpub(dir / name);
        const std::string& package = book["OEBPS/content.opf"];
        // The ampersand must be escaped for the package document to be valid XML. The 第 after the
        // given title shows that each book's title goes on with more text, so the two can be told
        // apart.
        EXPECT_NE(package.find("<dc:title>书 &amp; 名 第"), std::string::npos) << package;
        EXPECT_NE(package.find("<dc:creator>某某</dc:creator>"), std::string::npos);
        EXPECT_NE(package.find("properties=\"cover-image\""), std::string::npos);
        EXPECT_EQ(book["OEBPS/cover.jpg"].substr(0, 3), "\xFF\xD8\xFF");
    }
    EXPECT_EQ(RunCli({"epub", "--quiet", "--every", "2", novel}).out, "");
    // Three chapters, two to a book.
    std::vector<std::string> names = ListFolder(dir.Path());
    // Sorted by bytes, so the expected list has the ASCII name first and 风云.txt before 风云_01.epub,
    // as "." sorts before "_".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.jpg", "书_01.epub", "书_02.epub", "风云.txt",
                                               "风云_01.epub", "风云_02.epub"}));
}

TEST(EpubCli, RefusalsLeaveNothingBehind) {
    TempDir dir;
    const std::string novel = dir.Write("风云.txt", Novel);
    const std::string text = dir.Write("c.jpg", "plain text");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // These command lines are well formed and fail on what they refer to, hence status 1 and not
    // the 64 of wrong usage. In the second row a good novel comes first, and still no book may be
    // made for it.
    const Case cases[] = {
        {"missing novel", {"epub", dir / "无.txt"}, BookMessages::NovelMissing(dir / "无.txt")},
        {"missing among several",
         {"epub", novel, dir / "无.txt"},
         BookMessages::NovelMissing(dir / "无.txt")},
        {"cover not an image", {"epub", "--cover", text, novel}, BookMessages::CoverNotImage},
        {"cover missing",
         {"epub", "--cover", dir / "无.png", novel},
         BookMessages::CoverMissing(dir / "无.png")},
        {"folder missing", {"epub", "--output", dir / "无/书.epub", novel}, BookMessages::NoFolder},
        {"empty pattern", {"epub", "--pattern", "", novel}, "请输入自定义的章节规则！"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CliResult result = RunCli(row.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, row.message + "\n");
        // Checked after every row, so a leftover is reported under the case that made it. It also
        // shows that the missing output folder is not created.
        EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"c.jpg", "风云.txt"}));
    }
}

TEST(EpubCli, WrongUsage) {
    TempDir dir;
    const std::string novel = dir.Write("风云.txt", Novel);
    // The first and third rows combine options that exclude each other, --rule with --pattern and
    // --per-volume with --every. The others give an unknown rule, a count that is zero or not a
    // number, and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"epub", "--rule", "smart", "--pattern", "x", novel},
        {"epub", "--rule", "clever", novel},
        {"epub", "--per-volume", "--every", "3", novel},
        {"epub", "--every", "0", novel},
        {"epub", "--every", "two", novel},
        {"epub", "--colour", novel},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[1] + " " + args[2]);
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 64);
        EXPECT_EQ(result.out, "");
        // The novel exists and is readable, so a book beside it would mean that work had begun
        // before the arguments were fully checked.
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"风云.txt"});
    }
}

}  // namespace
}  // namespace txt::test
