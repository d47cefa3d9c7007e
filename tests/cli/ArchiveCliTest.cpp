// Zip archives as Windows makes them (GBK names, no UTF-8 flag), hostile archives, and
// mending names that unzip and other archivers left in the wrong encoding.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/archive/NameEncodings.h"
#include "platform/text/TextCodec.h"
#include "tests/cli/RunCli.h"
#include "tests/core/EpubReading.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

namespace txt::test {
namespace {

// Gives the bytes `utf8` has in `encoding`. value() insists on a conversion that succeeded, so
// tests must pass text the encoding can hold; the simplified 风, for one, has no place in Big5.
std::string InEncoding(std::string_view utf8, platform::Encoding encoding) {
    return platform::TextCodec::Of(encoding).FromUtf8Exact(utf8).value();
}

// Every path under `folder`, relative, sorted.
std::set<std::string> Tree(const std::string& folder, const std::string& prefix = "") {
    std::set<std::string> paths;
    for (const std::string& name : ListFolder(folder)) {
        paths.insert(prefix + name);
        struct stat info {};
        // lstat looks at the entry itself, so a symbolic link to a folder is listed as a name and
        // not walked; stat would lead the walk out of the folder. An entry that cannot be examined
        // stays in the set.
        if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            for (const std::string& below : Tree(folder + "/" + name, prefix + name + "/")) {
                paths.insert(below);
            }
        }
    }
    return paths;
}

using platform::Encoding;

// Packs four files three ways and expects a readable tree from each. Backslashes in the stored
// names become folders just as slashes do, and the parent folders, which have no members of their
// own, are made on the way.
TEST(ArchiveCliTest, WindowsNamesListAndExtractRight) {
    struct Case {
        const char* what;
        Encoding encoding;  ///< of the stored names; Utf8 with the flag
        std::vector<std::string> names;
        std::set<std::string> extracted;
    };
    // A short name alone reads in GBK and Big5 alike: the archive's names together tell.
    const Case cases[] = {
        {"GBK, no flag",
         Encoding::Gbk,
         {"小说\\第一卷 风起.txt", "小说\\第二卷 云涌.txt", "说明.txt", "目录/番外 少年时.txt"},
         {"小说", "小说/第一卷 风起.txt", "小说/第二卷 云涌.txt", "说明.txt", "目录",
          "目录/番外 少年时.txt"}},
        {"Big5, no flag",
         Encoding::Big5,
         {"小說\\第一卷 風起.txt", "小說\\第二卷 雲湧.txt", "說明.txt", "目錄/番外 少年時.txt"},
         {"小說", "小說/第一卷 風起.txt", "小說/第二卷 雲湧.txt", "說明.txt", "目錄",
          "目錄/番外 少年時.txt"}},
        {"UTF-8 with the flag",
         Encoding::Utf8,
         {"小说/第一卷 风起.txt", "小说/第二卷 云涌.txt", "说明.txt", "目录/番外 少年时.txt"},
         {"小说", "小说/第一卷 风起.txt", "小说/第二卷 云涌.txt", "说明.txt", "目录",
          "目录/番外 少年时.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<ZipMember> members;
        for (const std::string& name : c.names) {
            // The text inside is GBK in all three cases: names are converted, contents are not,
            // and the ReadFile check below would notice a conversion.
            const bool utf8 = c.encoding == Encoding::Utf8;
            members.push_back({utf8 ? name : InEncoding(name, c.encoding),
                               InEncoding("第一章 开端\r\n", Encoding::Gbk), utf8});
        }
        MakeZip(dir / "novels.zip", members);
        const std::string out = dir.MakeFolder("out");
        const CliResult result = RunCli({"extract", dir / "novels.zip", out});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "解压完成，共 4 个文件。\n");
        EXPECT_EQ(Tree(out), c.extracted);
        // The last path in byte order is 说明.txt, or 說明.txt in the Big5 case: its first character
        // begins with E8 in UTF-8, against E5 for 小 and E7 for 目. New cases need a file in that
        // place too, as a folder has no text to read.
        EXPECT_EQ(ReadFile(out + "/" + *c.extracted.rbegin()),
                  InEncoding("第一章 开端\r\n", Encoding::Gbk));
        EXPECT_EQ(Tree(dir.Path()).size(), c.extracted.size() + 2);  // out and the archive
    }
}

// Runs extract on one bad archive per case and wants a refusal that names the trouble and leaves
// nothing on disk. A member that must not be written gives status 1, an archive that cannot be
// read gives 2.
TEST(ArchiveCliTest, HostileArchivesAreRefusedAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::string&)> make;
        int status;
        const char* named;  ///< in the refusal
    };
    // Builds a maker for a plain list of members. The list is captured by value because the maker
    // runs in the loop below, when the argument of this call is gone.
    auto one = [](std::vector<ZipMember> members) {
        return [members](const TempDir&, const std::string& path) { MakeZip(path, members); };
    };
    // Comes first in every archive made by `one`. A tool that checked each member just before
    // writing it would have put good.txt on disk by the time it met the bad one, and the
    // empty-tree check would fail.
    const ZipMember good = {"good.txt", "ok"};
    const Case cases[] = {
        {"parent folder", one({good, {"../evil.txt", "x"}}), 1, "../evil.txt"},
        {"deeper parent", one({good, {"a/../../evil.txt", "x"}}), 1, "a/../../evil.txt"},
        {"backslashes", one({good, {"..\\evil.txt", "x"}}), 1, "..\\evil.txt"},
        {"absolute", one({good, {"/tmp/evil.txt", "x"}}), 1, "/tmp/evil.txt"},
        {"drive letter", one({good, {"C:\\evil.txt", "x"}}), 1, "C:\\evil.txt"},
        {"symbolic link", one({good, {"link.txt", "/etc/passwd", false, ZipMember::UnixLink}}), 1,
         "link.txt"},
        {"bomb", one({good, {"zeros.txt", std::string(8 << 20, '\0')}}), 1, "zeros.txt"},
        {"truncated",
         [](const TempDir& dir, const std::string& path) {
             // The zip format keeps its directory of members at the end, so the first half of the
             // bytes lacks the record that every listing starts from.
             MakeZip(path, {{"a.txt", std::string(100000, 'a')}, {"b.txt", "b"}});
             const std::string bytes = ReadFile(path);
             WriteFile(path, bytes.substr(0, bytes.size() / 2));
             (void)dir;
         },
         2, "zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir, dir / "bad.zip");
        const std::string out = dir.MakeFolder("out");
        const CliResult result = RunCli({"extract", dir / "bad.zip", out});
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(Tree(out).empty());
        // From `out`, both ../evil.txt and a/../../evil.txt lead to evil.txt beside it, which the
        // check of `out` alone would not see.
        EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"bad.zip", "out"}));
        EXPECT_NE(access("/tmp/evil.txt", F_OK), 0);
    }
}

TEST(ArchiveCliTest, ExtractNeverWritesOverNorThroughWhatStands) {
    TempDir dir;
    // sub/new.txt stands before the clash and could be written by itself. The tree check after the
    // run shows that one taken name stops the whole archive and not just its own member.
    MakeZip(dir / "a.zip", {{"sub/new.txt", "new"}, {"kept.txt", "from the archive"}});
    const std::string out = dir.MakeFolder("out");
    WriteFile(out + "/kept.txt", "mine");
    CliResult result = RunCli({"extract", dir / "a.zip", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("kept.txt\" 已存在"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(out + "/kept.txt"), "mine");
    EXPECT_EQ(Tree(out), std::set<std::string>{"kept.txt"});
    // A link in the folder where the archive has a folder leads outside: refused.
    unlink((out + "/kept.txt").c_str());
    // With kept.txt still in place the run would be refused for that name, and the link would go
    // untested.
    const std::string elsewhere = dir.MakeFolder("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/sub").c_str()), 0);
    result = RunCli({"extract", dir / "a.zip", out});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Tree(elsewhere).empty());
}

// Names made as the folks who wrote them meant them, in GBK: common characters, a number, an
// extension, as novels are named.
std::vector<std::string> ChineseNames(std::size_t count) {
    static const std::u32string common =
        U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过"
        U"家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本"
        U"见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明神气山剑仙魔"
        U"风云龙凤血火雪花江湖城王朝帝皇宫夜梦春秋黑白青红金玉";
    // A fixed seed, with the remainder taken directly: the standard fixes the numbers mt19937
    // gives but not how its distributions use them, so the same names are drawn with every
    // library.
    std::mt19937 random(20240523);
    // Two equal names would be one file in a folder and spoil the test's counts. A repeated name
    // is dropped and the loop draws again.
    std::set<std::string> seen;
    std::vector<std::string> names;
    while (names.size() < count) {
        std::u32string name = U"第" + std::u32string(1, common[random() % common.size()]) + U"卷 ";
        const std::size_t length = 2 + random() % 6;
        for (std::size_t i = 0; i < length; ++i) {
            name += common[random() % common.size()];
        }
        std::string utf8;
        // Writes UTF-8 by hand, in one byte or three. 第 is U+7B2C: 0xE0 | 7, 0x80 | 0x2C and 0x80
        // | 0x2C give E7 AC AC. Three bytes suit U+0800 to U+FFFF, where the Chinese characters
        // used here lie; one from U+0080 to U+07FF or above U+FFFF would need a branch of its own.
        for (char32_t code : name) {
            if (code < 0x80) {
                utf8 += static_cast<char>(code);
            } else {
                utf8 += static_cast<char>(0xE0 | (code >> 12));
                utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (code & 0x3F));
            }
        }
        utf8 += names.size() % 3 == 0 ? ".txt" : " (" + std::to_string(names.size()) + ").txt";
        if (seen.insert(utf8).second) {
            names.push_back(utf8);
        }
    }
    return names;
}

bool HaveConvmv() {
    return std::system("command -v convmv >/dev/null 2>&1") == 0;
}

// Mends a thousand garbled names with `names --apply` in one folder and with convmv in another,
// then compares both with the names that were meant, as the two could also go wrong alike.
TEST(ArchiveCliTest, UnzippedNamesComeBackAsTwoPassesOfConvmvGive) {
    if (!HaveConvmv()) {
        GTEST_SKIP() << "convmv is not installed";
    }
    TempDir dir;
    const std::string ours = dir.MakeFolder("ours");
    const std::string theirs = dir.MakeFolder("theirs");
    std::set<std::string> meant;
    // What unzip makes of a name stored in GBK without the flag: its bytes read as code
    // page 437.
    for (const std::string& name : ChineseNames(1000)) {
        const std::string unzipped = Cp437ToUtf8(InEncoding(name, Encoding::Gbk));
        // Each file holds the name it should end up with, so two files mixed up would show even if
        // the set of names came out right.
        WriteFile(ours + "/" + unzipped, name);
        WriteFile(theirs + "/" + unzipped, name);
        meant.insert(name);
    }
    // The order matters: the first pass turns the code page 437 symbols back into the stored
    // bytes, the second reads those bytes as GBK and writes UTF-8. Without --notest convmv just
    // reports what it would do.
    for (const char* pass :
         {"convmv -f utf8 -t cp437 --notest -r ", "convmv -f gbk -t utf8 --notest -r "}) {
        const std::string command = std::string(pass) + "'" + theirs + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const CliResult listed = RunCli({"names", ours});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1000);
    const CliResult applied = RunCli({"names", "--apply", ours});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "已修正 1000 个文件名。\n");
    EXPECT_EQ(Tree(ours), Tree(theirs));
    EXPECT_EQ(Tree(ours), meant);
    for (const std::string& name : {*meant.begin(), *meant.rbegin()}) {
        EXPECT_EQ(ReadFile(ours + "/" + name), name);
    }
}

TEST(ArchiveCliTest, RightNamesGetNoProposal) {
    TempDir dir;
    const std::string folder = dir.MakeFolder("right");
    // Names that are right as they stand but resemble damage. ÀÁ would be the bytes C0 C1 in
    // Latin-1, which also form a valid GBK pair, so being decodable cannot be reason enough for a
    // proposal.
    for (const char* name :
         {"第一卷 风起.txt", "說明.txt", "readme.txt", "Café crème.txt", "naïve résumé.txt",
          "Ñoño.txt", "Übergröße.txt", "Москва.txt", "日本語のファイル.txt", "Ελληνικά.txt",
          "emoji 😀.txt", "ÀÁ.txt", "µ.txt", "╔═╗ box.txt", "½ price.txt"}) {
        WriteFile(folder + "/" + name, "x");
    }
    dir.MakeFolder("right/第二卷");
    WriteFile(folder + "/第二卷/章节.txt", "x");
    const CliResult result = RunCli({"names", folder});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "没有需要修正的文件名。\n");
}

// Puts several kinds of damage into one folder, then lists, applies and undoes the renames. The
// steps build on each other: undo takes back what the apply run did.
TEST(ArchiveCliTest, NamesMendsEveryWrongFormAndUndoes) {
    TempDir dir;
    const std::string folder = dir.MakeFolder("mixed");
    struct Case {
        const char* what;
        std::string stored;
        const char* meant;
    };
    const std::vector<Case> cases = {
        {"GBK bytes", InEncoding("第一卷 风起.txt", Encoding::Gbk), "第一卷 风起.txt"},
        {"Big5 bytes", InEncoding("第二卷 雲湧.txt", Encoding::Big5), "第二卷 雲湧.txt"},
        {"code page 437", Cp437ToUtf8(InEncoding("第三卷 山河.txt", Encoding::Gbk)),
         "第三卷 山河.txt"},
        {"Latin-1",
         platform::TextCodec::Of(Encoding::Gbk).ToUtf8("") +
             [] {
                 std::string utf8;
                 for (char c : InEncoding("第四卷 天下.txt", Encoding::Gbk)) {
                     // Through unsigned char, as a plain char may be signed: B5 would then be
                     // negative, pass for less than 0x80 and be copied unchanged.
                     const auto byte = static_cast<unsigned char>(c);
                     if (byte < 0x80) {
                         utf8 += c;
                     } else {
                         // Takes the byte as the Latin-1 character of the same number and writes
                         // that in UTF-8. 第 is B5 DA in GBK: B5 becomes C2 B5 and DA becomes C3
                         // 9A.
                         utf8 += static_cast<char>(0xC0 | (byte >> 6));
                         utf8 += static_cast<char>(0x80 | (byte & 0x3F));
                     }
                 }
                 return utf8;
             }(),
         "第四卷 天下.txt"},
    };
    for (const Case& c : cases) {
        WriteFile(folder + "/" + c.stored, c.what);
    }
    // A folder of a wrong name with a wrong name in it: both mended.
    const std::string sub = folder + "/" + InEncoding("番外", Encoding::Gbk);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    WriteFile(sub + "/" + InEncoding("少年时.txt", Encoding::Gbk), "inner");
    // A rename whose new name is taken is passed over and named, the file kept.
    WriteFile(folder + "/" + InEncoding("重名.txt", Encoding::Gbk), "wrong");
    WriteFile(folder + "/重名.txt", "right");

    // The apply and undo runs are separate, so what undo needs has to outlast the first. The cache
    // home given here lies outside `folder`, where it does not disturb the tree comparisons.
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    const std::set<std::string> before = Tree(folder);
    const CliResult listed = RunCli({"names", folder});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Bytes that are not UTF-8 are shown as \xNN: B7 AC CD E2 is 番外 in GBK. The right side still
    // has the folder's old bytes, since the folder is a rename of its own.
    EXPECT_NE(listed.out.find("\\xB7\\xAC\\xCD\\xE2/\\xC9\\xD9\\xC4\\xEA\\xCA\\xB1.txt -> "
                              "\\xB7\\xAC\\xCD\\xE2/少年时.txt\n"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(Tree(folder), before);

    const CliResult applied = RunCli({"names", "--apply", folder});
    EXPECT_EQ(applied.status, 1);
    EXPECT_NE(applied.err.find("重名.txt\" 已存在"), std::string::npos) << applied.err;
    std::set<std::string> after = {"番外", "番外/少年时.txt", "重名.txt",
                                   InEncoding("重名.txt", Encoding::Gbk)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        after.insert(c.meant);
        EXPECT_EQ(ReadFile(folder + "/" + c.meant), c.what);
    }
    EXPECT_EQ(Tree(folder), after);
    EXPECT_EQ(ReadFile(folder + "/重名.txt"), "right");

    const CliResult undone = RunCli({"names", "--undo"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    // Four cases, the folder and the file in it make six; the rename that was passed over is not
    // among them.
    EXPECT_EQ(undone.out, "已撤销 6 个改名。\n");
    EXPECT_EQ(Tree(folder), before);
    EXPECT_EQ(RunCli({"names", "--undo"}).out, "没有可撤销的改名。\n");
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace txt::test

namespace txt::test {
namespace {

// Gives archives to commands that read and to commands that rewrite. detect and size treat each
// text member as a file of its own; the rewriters turn down the whole run.
TEST(ArchiveCliTest, ReadingToolsTakeTheTextMembersAndRewritingOnesRefuse) {
    TempDir dir;
    const std::string novel =
        InEncoding("第一章 开端\r\n正文\r\n第二章 风起\r\n正文\r\n", Encoding::Gbk);
    const std::string other(2048, 'a');
    MakeZip(dir / "novels.zip", {{InEncoding("第一卷 风起.txt", Encoding::Gbk), novel},
                                 {"cover.jpg", "\xFF\xD8"},
                                 {"notes.TXT", other}});
    MakeZip(dir / "one.zip", {{InEncoding("第一卷 风起.txt", Encoding::Gbk), novel}});
    WriteFile(dir / "plain.txt", novel);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // cover.jpg yields no line, while notes.TXT counts despite its capitals. The novel has 38
    // bytes and shows as 1 KB, so sizes round up; 2048 bytes are 2 KB. chapters takes a single
    // text and answers two members with the usage status 64.
    const std::vector<Case> cases = {
        {{"detect", dir / "novels.zip", dir / "plain.txt"}, 0, "gbk\nascii\ngbk\n"},
        {{"size", dir / "novels.zip"}, 0, "1 KB\n2 KB\n"},
        {{"chapters", dir / "one.zip"}, 0, "1\t第一章 开端\n2\t第二章 风起\n"},
        {{"chapters", dir / "novels.zip"}, 64, ""},
        {{"replace", "--find", "a", "--with", "b", dir / "novels.zip"}, 1, ""},
        {{"add", "--head", "x", dir / "plain.txt", dir / "novels.zip"}, 1, ""},
        {{"chinese", "--config", "s2twp", dir / "novels.zip"}, 1, ""},
        {{"tidy", "--join", dir / "plain.txt", dir / "novels.zip"}, 1, ""},
    };
    const std::string archiveBytes = ReadFile(dir / "novels.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.status == 1) {
            EXPECT_NE(result.err.find("novels.zip"), std::string::npos) << result.err;
        }
    }
    EXPECT_EQ(ReadFile(dir / "novels.zip"), archiveBytes);
    // plain.txt stands before the archive in the add and tidy cases, so finding it unchanged shows
    // that the refusal comes ahead of the first write.
    EXPECT_EQ(ReadFile(dir / "plain.txt"), novel);
}

// The nav's entries, "level title" each.
std::vector<std::string> Contents(const EpubFile& book) {
    std::vector<std::string> titles;
    for (const ContentsEntry& entry : NavContents(book["OEBPS/nav.xhtml"])) {
        titles.push_back(std::to_string(entry.level) + " " + entry.title);
    }
    return titles;
}

TEST(ArchiveCliTest, EpubTakesTheMembersInNaturalOrderAndIsNamedAfterTheArchive) {
    TempDir dir;
    const std::string tmp = dir.MakeFolder("tmp");
    const char* oldTmp = std::getenv("TMPDIR");
    // A copy, since the pointer from getenv may no longer hold once setenv changes the variable.
    const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    // Stored out of order, under GBK names without the flag, beside a member that is no text.
    const std::string archive = dir / "《风云》作者：某某.zip";
    // Stored as 10, 2, 1. Plain string order would give 1, 10, 2; the contents expected below, 上,
    // 中, 尾, need the numbers compared as numbers.
    MakeZip(archive, {{InEncoding("卷/10 终卷.txt", Encoding::Gbk),
                       InEncoding("第一章 尾\r\n　　正文。\r\n", Encoding::Gbk)},
                      {InEncoding("卷/2 中卷.txt", Encoding::Gbk),
                       InEncoding("第一章 中\r\n　　正文。\r\n", Encoding::Gbk)},
                      {"cover.jpg", "\xFF\xD8\xFF"},
                      {InEncoding("卷/1 上卷.txt", Encoding::Gbk),
                       InEncoding("第一章 上\r\n　　正文。\r\n", Encoding::Gbk)}});
    const std::string archiveBytes = ReadFile(archive);

    const CliResult result = RunCli({"epub", archive});
    ASSERT_EQ(result.status, 0) << result.err;
    // Without --output the book lies beside the archive under its name. Its title comes from
    // between 《 and 》, its author from after 作者：.
    const EpubFile book = ReadEpub(dir / "《风云》作者：某某.epub");
    EXPECT_EQ(Contents(book),
              (std::vector<std::string>{"1 第一章 上", "1 第一章 中", "1 第一章 尾"}));
    const std::string& package = book["OEBPS/content.opf"];
    EXPECT_NE(package.find("<dc:title>风云</dc:title>"), std::string::npos) << package;
    EXPECT_NE(package.find("<dc:creator>某某</dc:creator>"), std::string::npos) << package;

    // --output names the book; the title given wins over the archive's name.
    const CliResult named =
        RunCli({"epub", "--title", "别名", "--output", dir / "书.epub", archive});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_NE(ReadEpub(dir / "书.epub")["OEBPS/content.opf"].find("<dc:title>别名</dc:title>"),
              std::string::npos);

    // An archive without a text member, and a bomb among the members, are refused.
    MakeZip(dir / "images.zip", {{"cover.jpg", "\xFF\xD8\xFF"}});
    const CliResult none = RunCli({"epub", dir / "images.zip"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("images.zip"), std::string::npos) << none.err;
    MakeZip(dir / "bomb.zip", {{"a.txt", "第一章\r\n"}, {"zeros.txt", std::string(8 << 20, '\0')}});
    const CliResult bomb = RunCli({"epub", dir / "bomb.zip"});
    EXPECT_EQ(bomb.status, 2);
    EXPECT_NE(bomb.err.find("zeros.txt"), std::string::npos) << bomb.err;

    EXPECT_EQ(ReadFile(archive), archiveBytes);
    EXPECT_EQ(ListFolder(tmp), std::vector<std::string>{});  // the copies are gone
    // No images.epub and no bomb.epub: a refused book leaves no file, not even a partial one.
    EXPECT_EQ(Tree(dir.Path()),
              (std::set<std::string>{"tmp", "《风云》作者：某某.zip", "《风云》作者：某某.epub",
                                     "书.epub", "images.zip", "bomb.zip"}));
    // An empty TMPDIR is not the same as none, so a variable that was unset is unset again.
    if (oldTmp != nullptr) {
        setenv("TMPDIR", keptTmp.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
}  // namespace txt::test
