// The command line's encoding options: every subcommand that reads text takes
// --encoding, convert takes --to and --eol; their statuses and messages.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encodings/TextEncodings.h"
#include "platform/files/FileServices.h"
#include "tests/cli/RunCli.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ReadFile;
using test::RunCli;

class EncodingCliTest : public test::TempDirTest {};

TEST_F(EncodingCliTest, WrongNamesAreWrongUsage) {
    const std::string novel = dir.Write("novel.txt", "第一章 开端\n");
    const std::string out = dir / "out";
    // The folder has to exist beforehand, so that its absence cannot be the reason for a refusal,
    // and so that it can be checked for stray output afterwards.
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    // Each call is complete except for one bad value, and both ways of passing it occur, as a
    // separate word and after "=". Near misses such as "utf8" for "utf-8" must be refused too, not
    // corrected. The trace below reads the first three words, so a row needs at least that many.
    const std::vector<std::vector<std::string>> calls = {
        {"split", "--encoding", "latin1", "--size", "2", novel, out},
        {"chapters", "--encoding=ascii", novel},  // ASCII is read as GBK: no choice of its own
        {"chapter-split", "--encoding", "", novel, out},
        {"convert", "--to", "big5-hkscs", novel, out + "/c.txt"},
        {"convert", "--eol", "cr", novel, out + "/c.txt"},
        {"replace", "--encoding", "utf8", "--find", "a", novel},
        {"add", "--encoding", "gb2312", "--head", "x", novel},
    };
    for (const std::vector<std::string>& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[1] + " " + call[2]);
        test::CliResult run = RunCli(call);
        EXPECT_EQ(run.status, 64);
        EXPECT_NE(run.err.find("Usage: txtsplitter-cli " + call[0]), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // The names it takes, listed as they always were.
    EXPECT_EQ(RunCli(calls[0]).err.rfind("txtsplitter-cli split: unknown encoding latin1 (auto, "
                                         "gbk, gb18030, big5, utf-8, utf-16le, utf-16be)\n",
                                         0),
              0u);
    // Checked once after all the calls: split and convert were given this folder to write to, and
    // replace and add would have rewritten the novel itself.
    EXPECT_TRUE(ListFolder(out).empty());
    EXPECT_EQ(ReadFile(novel), "第一章 开端\n");
}

TEST_F(EncodingCliTest, AUtf8NovelIsReadInItsOwnEncoding) {
    const std::string novel =
        dir.Write("novel.txt", "序\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n完");
    test::CliResult listed = RunCli({"chapters", novel});
    EXPECT_EQ(listed.status, 0);
    // The novel's lines end in CR LF, but the listing shows the headings without the CR and ends
    // its own lines in LF.
    EXPECT_EQ(listed.out, "1\t第一章 开端\n2\t第二章 风云\n");

    const std::string out = dir / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    test::CliResult split = RunCli({"chapter-split", "--encoding", "utf-8", novel, out});
    EXPECT_EQ(split.status, 0);
    EXPECT_EQ(split.out, "恭喜，小说文件分割完成！\n");
    // The text before the first heading gets a file of its own, numbered 0, so the chapters'
    // numbers agree with the listing above.
    EXPECT_EQ(ListFolder(out),
              (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt"}));
    EXPECT_EQ(ReadFile(out + "/1第一章 开端.txt"), "第一章 开端\r\n正文\r\n");

    // Read as GBK, the same bytes hold no heading, as they always did.
    test::CliResult asGbk = RunCli({"chapters", "--encoding", "gbk", novel});
    EXPECT_EQ(asGbk.status, 1);
    EXPECT_EQ(asGbk.err, "此小说文件不能按章节分割!\n");
}

TEST_F(EncodingCliTest, ConvertWritesTheChosenTargetAndSaysWhatBecameQuestionMarks) {
    // Both of the last two characters lie outside the Basic Multilingual Plane, where each takes
    // two UTF-16 units. The expected count of 2 and the two question marks show that characters
    // are counted, not units.
    const std::string source = dir.Write("utf8.txt", "第一章 𠀀𠀁\n");
    struct Case {
        std::vector<std::string> options;
        std::string expected;
        const char* message;
    };
    // The row without options fixes the defaults: GBK, with the source's LF written as CR LF. In
    // the last row only the target is chosen, so the line ends still become CR LF.
    const Case cases[] = {
        {{}, Gbk("第一章 ??\r\n"), "转换成功!有 2 个字符在GBK中没有，已写成“?”。\n"},
        {{"--to", "gb18030", "--eol", "lf"},
         "\xB5\xDA\xD2\xBB\xD5\xC2 \x95\x32\x82\x36\x95\x32\x82\x37\n",
         "转换成功!\n"},
        {{"--to=utf-8-bom"}, "\xEF\xBB\xBF第一章 𠀀𠀁\r\n", "转换成功!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> call = {"convert"};
        call.insert(call.end(), c.options.begin(), c.options.end());
        // The rows share one target, so from the second on convert has to replace an existing file
        // entirely.
        const std::string target = dir / "target.txt";
        call.push_back(source);
        call.push_back(target);
        test::CliResult run = RunCli(call);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.message);
        EXPECT_EQ(ReadFile(target), c.expected);
    }
}

TEST_F(EncodingCliTest, AnUndecodableByteInAChosenEncodingIsRefusedWithNothingWritten) {
    const std::string gbk = dir.Write("gbk.txt", Gbk("第一章 开端\r\n"));
    // Of the twelve bytes of the five Chinese characters, only D2 BB forms a valid UTF-8 pair. The
    // other bytes count one by one: B5, DA, D5, C2, BF, AA, B6 and CB make 8, and the first of
    // them is byte 1 of the file.
    const std::string message = "文件 \"" + gbk +
                                "\" 有 8 处无法按UTF-8解码的字节（第一处在第 1 字节），"
                                "未写入任何内容；可用 --lossy 将其写成“?”\n";
    const std::string target = dir / "target.txt";
    test::CliResult convert = RunCli({"convert", "--encoding", "utf-8", gbk, target});
    EXPECT_EQ(convert.status, 1);
    EXPECT_EQ(convert.err, message);
    EXPECT_EQ(convert.out, "");
    // Besides proving the refusal wrote nothing, this makes sure that the content checked below
    // comes from the --lossy run.
    EXPECT_FALSE(platform::FileExists(FsPath(target)));
    // --lossy writes each of them as "?" and says how many.
    test::CliResult lossy = RunCli({"convert", "--lossy", "--encoding", "utf-8", gbk, target});
    EXPECT_EQ(lossy.status, 0);
    // (D2 BB of 一 is also U+04BB in UTF-8, which GBK lacks.)
    EXPECT_EQ(lossy.out,
              "转换成功!有 1 个字符在GBK中没有，已写成“?”。有 8 处无法解码的字节，已写成“?”。\n");
    // Nine question marks: eight for the undecodable bytes and one for U+04BB. The blank and the
    // line end are ASCII and pass through.
    EXPECT_EQ(ReadFile(target), "????? ????\r\n");
}

TEST_F(EncodingCliTest, AChosenEncodingKeepsTheBytesItCannotDecodeWarnsAndGoesOn) {
    // The first line is GBK and the second UTF-8, so with UTF-8 chosen exactly one line cannot be
    // decoded.
    const std::string bytes = Gbk("第一章 开端\r\n") + "ab 开端\r\n";
    const std::string file = dir.Write("gbk.txt", bytes);
    const std::string warning =
        "文件 \"" + file + "\" 有 1 行含有无法按UTF-8解码的字节，已原样保留\n";
    // The search text is in capitals while the file has "ab", so the replacement also shows that
    // letter case is ignored.
    test::CliResult replace =
        RunCli({"replace", "--encoding", "utf-8", "--find", "AB 开端", "--with", "x", file});
    EXPECT_EQ(replace.status, 0);
    EXPECT_EQ(replace.err, warning);
    EXPECT_EQ(replace.out, "替换字符成功！\n");
    EXPECT_EQ(ReadFile(file), Gbk("第一章 开端\r\n") + "x\r\n");

    test::CliResult add =
        RunCli({"add", "--encoding", "utf-8", "--head", "头", "--tail", "尾", file});
    EXPECT_EQ(add.status, 0);
    EXPECT_EQ(add.err, warning);
    EXPECT_EQ(add.out, "添加字符成功！\n");
    // The head gets a line of its own and the tail follows the last line end without adding
    // another. Both are written in the chosen UTF-8, while the GBK line between them keeps its
    // bytes.
    EXPECT_EQ(ReadFile(file), "头\r\n" + Gbk("第一章 开端\r\n") + "x\r\n尾");
}

TEST_F(EncodingCliTest, ADetectedUtf8NovelWithAGbkLineIsRewrittenAroundIt) {
    std::string novel;
    for (int i = 0; i < 8; ++i) {
        novel += "第" + std::to_string(i) + "章 风云变幻，天下大势\r\n";
    }
    const std::string advert = Gbk("本书由某某网站整理") + "\r\n";
    // The file stops after E4 B8, the first two bytes of a three-byte character. Together with the
    // GBK line that makes the two undecodable lines in the warning.
    const std::string file = dir.Write("mixed.txt", novel + advert + "风云再起\xE4\xB8");
    test::CliResult detect = RunCli({"detect", file});
    ASSERT_EQ(detect.status, 0);
    // The replace below is given no --encoding, so its expected result holds only if the file is
    // detected as UTF-8.
    ASSERT_EQ(detect.out, "utf-8\n");
    test::CliResult replace = RunCli({"replace", "--find", "风云", "--with", "雷电", file});
    EXPECT_EQ(replace.status, 0);
    EXPECT_EQ(replace.err, "文件 \"" + file + "\" 有 2 行含有无法按UTF-8解码的字节，已原样保留\n");
    std::string expected;
    for (int i = 0; i < 8; ++i) {
        expected += "第" + std::to_string(i) + "章 雷电变幻，天下大势\r\n";
    }
    // A line that cannot be decoded whole is still searched: 风云 before the cut character is
    // replaced and the stray bytes stay. The last line also gains the line end it lacked.
    EXPECT_EQ(ReadFile(file), expected + advert + "雷电再起\xE4\xB8\r\n");
}

TEST_F(EncodingCliTest, AMixedBatchRewritesWhatItCanAndNamesTheRest) {
    const std::string gbk = dir.Write("gbk.txt", Gbk("第一章 abc"));
    const std::string utf8 = dir.Write("utf8.txt", "第一章 ABC 𠀀");
    // Both files contain the search text, but GBK has no 𠀀. The first file is left alone and named
    // in the message, the second is still rewritten, and the status 1 reports the partial result.
    test::CliResult replace = RunCli({"replace", "--find", "Abc", "--with", "𠀀", gbk, utf8});
    EXPECT_EQ(replace.status, 1);
    EXPECT_EQ(replace.out, "");
    EXPECT_EQ(replace.err, "文件 \"" + gbk + "\" 的编码(GBK)不能表示替换为的字符，未作修改\n");
    EXPECT_EQ(ReadFile(gbk), Gbk("第一章 abc"));
    EXPECT_EQ(ReadFile(utf8), "第一章 𠀀 𠀀\r\n");

    // A batch of GBK files alone keeps the check before any file, as it always did.
    test::CliResult gbkOnly = RunCli({"add", "--head", "𠀀", gbk});
    EXPECT_EQ(gbkOnly.status, 1);
    EXPECT_EQ(gbkOnly.err, "文件开头字符含有GBK编码不能表示的字符，请重新输入！\n");

    test::CliResult add = RunCli({"add", "--quiet", "--tail", "完", gbk, utf8});
    EXPECT_EQ(add.status, 0);
    // The file had no line end, so one is added before the tail. The UTF-8 file already got one
    // from the replace above, and no second one may appear.
    EXPECT_EQ(ReadFile(gbk), Gbk("第一章 abc\r\n完"));
    EXPECT_EQ(ReadFile(utf8), "第一章 𠀀 𠀀\r\n完");
}

TEST_F(EncodingCliTest, SplitAndMergeOfAUtf8Novel) {
    std::string novel;
    // Each line has 31 bytes, so the loop stops after 323 lines at 10013 bytes. With characters of
    // one, three and four bytes, a cut at a fixed size can easily fall inside one.
    while (novel.size() < 10000) {
        novel += "第一章 开端，正文𠀀\r\n";
    }
    const std::string source = dir.Write("novel.txt", novel);
    const std::string out = dir / "out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    test::CliResult split = RunCli({"split", "--size", "2", source, out});
    EXPECT_EQ(split.status, 0);
    std::vector<std::string> parts;
    for (const std::string& name : ListFolder(out)) {
        parts.push_back(out + "/" + name);
        const std::string part = ReadFile(parts.back());
        // Every part is whole UTF-8: it neither begins nor ends inside a character.
        EXPECT_EQ(FirstUndecodable(part, platform::Encoding::Utf8), std::nullopt) << name;
    }
    ASSERT_GE(parts.size(), 5u);
    std::vector<std::string> merge = {"merge", "--output", dir / "joined.txt"};
    // The parts are merged in the order ListFolder gave them. The result equals the novel only if
    // that is the order of the text and the merge puts nothing between them.
    merge.insert(merge.end(), parts.begin(), parts.end());
    test::CliResult joined = RunCli(merge);
    EXPECT_EQ(joined.status, 0);
    EXPECT_EQ(joined.err, "");
    EXPECT_EQ(ReadFile(dir / "joined.txt"), novel);

    const std::string gbk = dir.Write("gbk.txt", Gbk("第一章 开端，正文在此"));
    test::CliResult mixed = RunCli({"merge", "--output", dir / "mixed.txt", parts[0], gbk});
    EXPECT_EQ(mixed.status, 0);
    EXPECT_EQ(mixed.out, "恭喜，文件合并成功！\n");
    EXPECT_EQ(mixed.err, "所选文件的编码不一致(UTF-8、GBK)，合并后的文件将混有不同的编码。\n");
    // Differing encodings bring a warning, not a refusal: the status stays 0 and the bytes are
    // joined as they are, without conversion.
    EXPECT_EQ(ReadFile(dir / "mixed.txt"), ReadFile(parts[0]) + ReadFile(gbk));
}

}  // namespace
}  // namespace txt
