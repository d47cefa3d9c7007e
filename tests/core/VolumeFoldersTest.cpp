// A chapter split with a folder per volume: which folder each chapter goes to, the names
// of the folders and files, the bytes, the ticks, and the split's guarantees.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/chapters/ChapterMessages.h"
#include "core/chapters/UChapterCut.h"
#include "core/chapters/VolumeFolders.h"
#include "core/common/Errors.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::Gbk;
using test::ReadFile;

namespace fs = std::filesystem;

// Splits small made-up novels into temporary folders and compares what lies on disk with what is
// expected. Novel builds a text with this line under each heading; Split opens it, lists its
// chapters, unticks rows and writes the folders; Tree and Joined read the result back. Two orders
// are in play: Tree sorts by bytes so that names can be compared, while Joined needs the order of
// the book to give the novel back. Later tests cover padding, folder names, refusals and a split
// stopped part-way.
const std::string Body = "　　故事在这里继续。\r\n";

// Every file and folder under `root`, as paths relative to it ("01 第一卷 风起/1第一章.txt"),
// each folder followed by a "/".
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        // The slash tells a folder from a file, and the tests that want files alone filter on it.
        names.push_back(entry.is_directory() ? name + "/" : name);
    }
    // The directory iterator gives entries in no fixed order, so without the sort a comparison
    // could fail by chance.
    std::sort(names.begin(), names.end());
    return names;
}

// Expected lists are written for the reader and sorted here to match Tree. Byte order differs from
// what one might write: "01 第一卷 风起/" comes before "0前言.txt", because "1" is below the first byte
// of 前.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The files of `names` (as Tree gives them, folders left out) read in reading order: the
// top folder's files before the first volume's folder, then each folder's.
std::string Joined(const std::string& root, const std::vector<std::string>& files) {
    std::string joined;
    // The order is the caller's. Tree's own order would not give the novel back, since the folder
    // "01 …" sorts before "1第一章 序幕.txt", which comes earlier in the book.
    for (const std::string& name : files) {
        joined += ReadFile(root + "/" + name);
    }
    return joined;
}

// A title line, then the headings as lines of UTF-8, ended by CR LF, each followed by a
// line of text.
std::string Novel(const std::vector<std::string>& lines) {
    // This line stands before the first heading, so it ends up in "0前言.txt" and adds one file to
    // the count of headings.
    std::string text = "书名\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n" + Body;
    }
    return text;
}

class VolumeFoldersTest : public test::TempDirTest {
protected:
    // Splits `novel` under the smart rule, the rows `unticked` (from 1) unticked.
    void Split(const std::string& novel, const std::string& out, Encoding encoding,
               const std::vector<std::size_t>& unticked = {}, bool pad = false,
               Progress* progress = nullptr) {
        NovelSource source = NovelSource::Open(FsPath(novel), {encoding});
        // The list is made from the same open source that is split below, and the ticks are
        // changed in between, on the list alone.
        ChapterList list = TChapterCut::ListChapters(source, ChapterRule::Smart(encoding));
        for (std::size_t row : unticked) {
            // Rows count from 1 as the cases give them, so row 3 is entry 2; a row past the end,
            // or row 0, throws instead of touching other memory.
            list.Entries.at(row - 1).Ticked = false;
        }
        SplitByVolumes(source, FsPath(out), list, {.PadNumbers = pad}, progress);
    }

    // The tests rely on these positions: rows 2 and 5 are the volumes, row 1 is a chapter before
    // the first volume, and rows 3 and 6 are the first chapters of their volumes. Seven rows and
    // the text before them make eight files.
    const std::vector<std::string> headings = {"第一章 序幕", "第一卷 风起", "第二章 开端",
                                               "第三章 风云", "第二卷 云涌", "第四章 惊变",
                                               "第五章 归来"};
};

TEST_F(VolumeFoldersTest, WritesAFolderPerVolumeInGbkAndUtf8) {
    const std::string utf8 = Novel(headings);
    // Chapter numbers start again at 1 in each volume's folder, where 0 is the volume's own
    // heading and text. The top folder counts separately, with 0 for the text before the first
    // heading.
    const std::vector<std::string> tree = {
        "0前言.txt",
        "01 第一卷 风起/",
        "01 第一卷 风起/0第一卷 风起.txt",
        "01 第一卷 风起/1第二章 开端.txt",
        "01 第一卷 风起/2第三章 风云.txt",
        "02 第二卷 云涌/",
        "02 第二卷 云涌/0第二卷 云涌.txt",
        "02 第二卷 云涌/1第四章 惊变.txt",
        "02 第二卷 云涌/2第五章 归来.txt",
        "1第一章 序幕.txt",
    };
    // The same files in the order of the book. Joined in this order they must equal the novel byte
    // for byte, so a lost or doubled line fails the test.
    const std::vector<std::string> reading = {
        "0前言.txt",
        "1第一章 序幕.txt",
        "01 第一卷 风起/0第一卷 风起.txt",
        "01 第一卷 风起/1第二章 开端.txt",
        "01 第一卷 风起/2第三章 风云.txt",
        "02 第二卷 云涌/0第二卷 云涌.txt",
        "02 第二卷 云涌/1第四章 惊变.txt",
        "02 第二卷 云涌/2第五章 归来.txt",
    };
    struct Case {
        const char* name;
        Encoding encoding;
        std::string text;
        std::string volumeText;  ///< the first volume's file, in the novel's encoding
    } cases[] = {
        {"GBK", Encoding::Gbk, Gbk(utf8), Gbk("第一卷 风起\r\n" + Body)},
        {"UTF-8", Encoding::Utf8, utf8, "第一卷 风起\r\n" + Body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string novel = dir.Write(std::string(c.name) + ".txt", c.text);
        // The output has a folder of its own, apart from the novel, so Tree lists nothing but what
        // the split wrote.
        const test::TempDir out;
        Split(novel, out.Path(), c.encoding);
        // The expected names are the same UTF-8 for both novels; it is the content of the files
        // that keeps the novel's encoding.
        EXPECT_EQ(Tree(out.Path()), Sorted(tree));
        EXPECT_EQ(Joined(out.Path(), reading), c.text);
        EXPECT_EQ(ReadFile(out / "01 第一卷 风起/0第一卷 风起.txt"), c.volumeText);
    }
}

TEST_F(VolumeFoldersTest, UntickedRowsStayWithWhatComesBeforeThemAcrossAVolume) {
    const std::string text = Gbk(Novel(headings));
    const std::string novel = dir.Write("novel.txt", text);
    // Numbers follow the rows still ticked. Without row 5, chapters four and five become 3 and 4
    // in the first folder. Without row 2, the second volume's folder is 01, and the chapters of
    // the first count on in the top folder as 2 and 3. Without row 1, its text joins "0前言.txt".
    struct Case {
        const char* name;
        std::vector<std::size_t> unticked;
        std::vector<std::string> reading;  ///< the files in reading order
    } cases[] = {
        {"the chapter before a volume: it stays in the top folder",
         {1},
         {"0前言.txt", "01 第一卷 风起/0第一卷 风起.txt", "01 第一卷 风起/1第二章 开端.txt",
          "01 第一卷 风起/2第三章 风云.txt", "02 第二卷 云涌/0第二卷 云涌.txt",
          "02 第二卷 云涌/1第四章 惊变.txt", "02 第二卷 云涌/2第五章 归来.txt"}},
        {"a volume: its text and chapters go on in the folder before",
         {5},
         {"0前言.txt", "1第一章 序幕.txt", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第二章 开端.txt", "01 第一卷 风起/2第三章 风云.txt",
          "01 第一卷 风起/3第四章 惊变.txt", "01 第一卷 风起/4第五章 归来.txt"}},
        {"the first volume: its chapters stay in the top folder, the second is number 1",
         {2},
         {"0前言.txt", "1第一章 序幕.txt", "2第二章 开端.txt", "3第三章 风云.txt",
          "01 第二卷 云涌/0第二卷 云涌.txt", "01 第二卷 云涌/1第四章 惊变.txt",
          "01 第二卷 云涌/2第五章 归来.txt"}},
        {"the first chapter of a volume: it stays in the volume's own file",
         {3, 6},
         {"0前言.txt", "1第一章 序幕.txt", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第三章 风云.txt", "02 第二卷 云涌/0第二卷 云涌.txt",
          "02 第二卷 云涌/1第五章 归来.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir out;
        Split(novel, out.Path(), Encoding::Gbk, c.unticked);
        std::vector<std::string> files = Tree(out.Path());
        // The reading lists name files alone, so the folders are taken out before comparing.
        std::erase_if(files, [](const std::string& name) { return name.ends_with("/"); });
        EXPECT_EQ(files, Sorted(c.reading));
        // Unticking moves text into the file before it and drops none, so the joined files still
        // equal the whole novel.
        EXPECT_EQ(Joined(out.Path(), c.reading), text);
    }
    // The first volume's file holds the unticked chapter after it.
    const test::TempDir out;
    // Row 3 is 第二章, the first chapter of volume one, so its heading and text follow those of the
    // volume in file 0.
    Split(novel, out.Path(), Encoding::Gbk, {3});
    EXPECT_EQ(ReadFile(out / "01 第一卷 风起/0第一卷 风起.txt"),
              Gbk("第一卷 风起\r\n" + Body + "第二章 开端\r\n" + Body));
}

TEST_F(VolumeFoldersTest, ABookWithoutVolumesIsSplitAsWithoutFolders) {
    const std::string text =
        Gbk(Novel({"第一章 开端", "第二章 风云", "第三章 归来", "第四章 远行"}));
    const std::string novel = dir.Write("novel.txt", text);
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad);
        const test::TempDir plain;
        const test::TempDir volumes;
        // One source and one list serve both splits, so a difference between the two folders can
        // come only from the way they are split.
        NovelSource source = NovelSource::Open(FsPath(novel), {Encoding::Gbk});
        const ChapterList list = TChapterCut::ListChapters(source, ChapterRule::Smart());
        TChapterCut::SplitByChapters(source, FsPath(plain.Path()), list, {.PadNumbers = pad});
        SplitByVolumes(source, FsPath(volumes.Path()), list, {.PadNumbers = pad});
        const std::vector<std::string> files = Tree(plain.Path());
        EXPECT_EQ(Tree(volumes.Path()), files);
        // Four chapters and the text before them.
        EXPECT_EQ(files.size(), 5u);
        for (const std::string& name : files) {
            EXPECT_EQ(ReadFile(volumes / name), ReadFile(plain / name)) << name;
        }
    }
    // The standard rule reads no levels: its volume headings are chapters of the top folder.
    const std::string standard = dir.Write("standard.txt", Gbk(Novel(headings)));
    const test::TempDir out;
    NovelSource source = NovelSource::Open(FsPath(standard), {Encoding::Gbk});
    SplitByVolumes(source, FsPath(out.Path()),
                   TChapterCut::ListChapters(source, ChapterRule::Standard()));
    const std::vector<std::string> files = Tree(out.Path());
    // Six is the text before the first heading and the five 第…章 headings. A file for each of the
    // seven headings would have made eight.
    EXPECT_EQ(files.size(), 6u);
    EXPECT_TRUE(std::none_of(files.begin(), files.end(),
                             [](const std::string& name) { return name.ends_with("/"); }));
}

TEST_F(VolumeFoldersTest, PadsTheNumbersOfEachFolderToItsOwnWidth) {
    // The first volume holds ten chapters and the second one, so a width taken from the whole book
    // would show as an extra zero in the second folder.
    std::vector<std::string> lines = {"第一卷 风起"};
    for (int i = 1; i <= 10; ++i) {
        lines.push_back("第" + std::to_string(i) + "章 x");
    }
    lines.push_back("第二卷 云涌");
    lines.push_back("第11章 y");
    const std::string novel = dir.Write("novel.txt", Gbk(Novel(lines)));
    const test::TempDir out;
    Split(novel, out.Path(), Encoding::Gbk, {}, true);
    const std::vector<std::string> files = Tree(out.Path());
    EXPECT_EQ(std::count(files.begin(), files.end(), "0前言.txt"), 1);
    // The highest number in this folder is 10, so its file 0 is padded to 00. The second folder
    // goes no further than 1 and keeps one digit. The folders' own numbers have two digits in both
    // cases.
    EXPECT_EQ(std::count(files.begin(), files.end(), "01 第一卷 风起/00第一卷 风起.txt"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "01 第一卷 风起/10第10章 x.txt"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "02 第二卷 云涌/0第二卷 云涌.txt"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "02 第二卷 云涌/1第11章 y.txt"), 1);
}

TEST_F(VolumeFoldersTest, NamesAFolderAfterItsCleanedHeading) {
    const FsPath out("out");
    // The number is 1 throughout, and digits is the width it is padded to: 2 gives 01 and 3 gives
    // 001. Characters a file name may not hold are dropped, not replaced, so "风/起?" becomes "风起".
    // A heading with nothing left gives the bare number, without a space after it.
    struct Case {
        const char* name;
        std::string heading;  ///< UTF-8
        Encoding encoding;
        std::size_t digits;
        std::string folder;
    } cases[] = {
        {"as it is", "第一卷 风起", Encoding::Gbk, 2, "out/01 第一卷 风起"},
        {"padded wider", "卷一", Encoding::Gbk, 3, "out/001 卷一"},
        {"cleaned as a chapter file", "第一卷 风/起?", Encoding::Gbk, 2, "out/01 第一卷 风起"},
        {"UTF-8", "卷一・周文", Encoding::Utf8, 2, "out/01 卷一・周文"},
        {"nothing left of it", "???", Encoding::Gbk, 2, "out/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The heading is passed in the encoding of the case, while the folder name is compared as
        // UTF-8.
        const CodePageText heading(c.encoding == Encoding::Gbk ? Gbk(c.heading) : c.heading);
        EXPECT_EQ(MakeVolumeFolderName(out, 1, heading, c.encoding, c.digits).Bytes(), c.folder);
    }
    // A long heading is shortened to what the file system takes.
    std::string longHeading = "第一卷 ";
    // 200 characters of three bytes make 600 bytes in UTF-8, well past the 255 that Linux file
    // systems commonly take for one name.
    for (int i = 0; i < 200; ++i) {
        longHeading += "风";
    }
    const std::string name =
        MakeVolumeFolderName(out, 1, CodePageText(Gbk(longHeading)), Encoding::Gbk, 2)
            .FileName()
            .Bytes();
    EXPECT_LE(name.size(), MaxFileNameBytes);
    // The cut comes off the end, so the number and the start of the heading survive.
    EXPECT_TRUE(name.starts_with("01 第一卷 风风"));
}

TEST_F(VolumeFoldersTest, RefusesToWriteOverTheNovelOrAFileBeforeWritingAnything) {
    const std::string text = Gbk(Novel(headings));
    {
        SCOPED_TRACE("a file where a volume's folder goes");
        const test::TempDir out;
        const std::string novel = dir.Write("novel.txt", text);
        // The name taken is that of the second volume. A split that looked at its targets one by
        // one while writing would by then have left "0前言.txt" and the first folder behind, which
        // the check of the tree would show.
        test::WriteFile(out / "02 第二卷 云涌", "x");
        EXPECT_THROW(Split(novel, out.Path(), Encoding::Gbk), TxtError);
        EXPECT_EQ(Tree(out.Path()), std::vector<std::string>{"02 第二卷 云涌"});
    }
    {
        SCOPED_TRACE("the novel where a chapter of a volume goes");
        const test::TempDir out;
        const std::string folder = out.MakeFolder("01 第一卷 风起");
        // The novel lies at the very path its own second chapter would be written to.
        const std::string novel = folder + "/1第二章 开端.txt";
        test::WriteFile(novel, text);
        try {
            Split(novel, out.Path(), Encoding::Gbk);
            // Reached when the split does not throw; without it the test would pass with no
            // refusal at all.
            ADD_FAILURE() << "no refusal";
        } catch (const TxtError& error) {
            EXPECT_STREQ(error.what(), ChapterMessages::ChapterIsNovel);
        }
        EXPECT_EQ(Tree(out.Path()), Sorted({"01 第一卷 风起/", "01 第一卷 风起/1第二章 开端.txt"}));
        // The refusal must come before the target is opened for writing, or the novel would
        // already be cut short.
        EXPECT_EQ(ReadFile(novel), text);
    }
}

// Stops the split once `after` files are written.
class StopAfter : public Progress {
public:
    explicit StopAfter(std::uint64_t after) : after_(after) {}

protected:
    void Changed() override {
        // The count is compared with "at least", so the condition stays true if another change is
        // reported after the stop.
        if (State().filesDone >= after_) {
            Cancel();
        }
    }

private:
    std::uint64_t after_;
};

TEST_F(VolumeFoldersTest, AStopKeepsTheFilesWrittenAndNoEmptyFolder) {
    const std::string text = Gbk(Novel(headings));
    const std::string novel = dir.Write("novel.txt", text);
    // Eight files: 0前言, 1第一章, then three in each volume's folder.
    struct Case {
        // Files are written in the order of the book. After 2, the top folder is done and no
        // volume folder may exist yet. After 4, the first folder holds two of its three files.
        // After 5 it is complete, and the second folder must not be there.
        std::uint64_t after;
        std::vector<std::string> tree;
    } cases[] = {
        {2, {"0前言.txt", "1第一章 序幕.txt"}},
        {4,
         {"0前言.txt", "01 第一卷 风起/", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第二章 开端.txt", "1第一章 序幕.txt"}},
        {5,
         {"0前言.txt", "01 第一卷 风起/", "01 第一卷 风起/0第一卷 风起.txt",
          "01 第一卷 风起/1第二章 开端.txt", "01 第一卷 风起/2第三章 风云.txt",
          "1第一章 序幕.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const test::TempDir out;
        StopAfter stop(c.after);
        // The stop reaches the caller as a Cancelled exception, not as a normal return with fewer
        // files.
        EXPECT_THROW(Split(novel, out.Path(), Encoding::Gbk, {}, false, &stop), Cancelled);
        EXPECT_EQ(Tree(out.Path()), Sorted(c.tree));
        const ProgressState state = stop.State();
        // The total is that of the whole split, even when it is stopped early.
        EXPECT_EQ(state.filesTotal, 8u);
        // No further file is finished once the stop is asked for, so the count is exactly the one
        // it was asked at.
        EXPECT_EQ(state.filesDone, c.after);
    }
}

}  // namespace
}  // namespace txt
