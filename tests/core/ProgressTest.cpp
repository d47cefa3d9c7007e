/*
 * Runs the split, chapter, merge, batch and conversion operations with a Progress that can ask for
 * a stop, then checks what is left on disk or in memory together with the final counts. A row of a
 * case table supplies a StopRule, StopWhen tries it at each reported change, and RunsToStop turns
 * the Cancelled that ends the operation into a bool to compare with the row. The progress object
 * outlives the operation, so its State() can still be read after a stop. The later tests look at
 * what a user would see instead: Recording gathers percentages and texts during a real batch, and
 * the last test formats states built by hand.
 */
#include "core/common/Progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchList.h"
#include "core/chapters/UChapterCut.h"
#include "core/convert/UFileConvert.h"
#include "core/files/LineList.h"
#include "core/merge/UFileMerge.h"
#include "core/split/UCommonCut.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using test::Gbk;
using test::ListFolder;
using test::ReadFile;

using StopRule = std::function<bool(const ProgressState&)>;

// Asks for a stop the first time `rule` holds of the reported state, as a click on the
// stop button at that moment would.
class StopWhen : public Progress {
public:
    explicit StopWhen(StopRule rule) : rule_(std::move(rule)) {}

protected:
    // The order of the checks matters: calling an empty std::function throws, so rule_ is tested
    // first, and once a stop has been requested the rule is not consulted again. Cancel() only
    // leaves a request that the operation acts on later, which is why a stop asked for after the
    // last part can still end in a normal return.
    void Changed() override {
        if (rule_ && !CancelRequested() && rule_(State())) {
            Cancel();
        }
    }

private:
    // Empty when the case is never to be stopped; Changed() then does nothing.
    StopRule rule_;
};

// The null pointer becomes an empty StopRule, which StopWhen tests for before calling.
StopRule Never() {
    return nullptr;
}
// The comparison is for equality, so AfterFiles(0) holds at the first report, before a file is
// finished, while AfterFiles(2) waits until two are counted. The number is captured by value
// because the returned rule outlives this call.
StopRule AfterFiles(std::uint64_t files) {
    return [files](const ProgressState& state) { return state.filesDone == files; };
}
// Once the first bytes of the first file are written, before it is whole.
StopRule WithinFirstFile() {
    // This suits operations that count bytes. In a batch `done` counts files and equals filesDone,
    // so the two conditions could not hold together.
    return [](const ProgressState& state) { return state.done > 0 && state.filesDone == 0; };
}

// Runs `operation`; true when it stopped with Cancelled.
bool RunsToStop(const std::function<void()>& operation) {
    // Only Cancelled is caught; another exception passes through and fails the test. A result the
    // operation assigns from its call keeps its earlier value when Cancelled is thrown, so callers
    // set it to false beforehand.
    try {
        operation();
    } catch (const Cancelled&) {
        return true;
    }
    return false;
}

// The folder's files and their contents.
std::map<std::string, std::string> Contents(const std::string& folder) {
    // Keyed by name, so one comparison finds a missing file, an extra file and a wrong content
    // alike, whatever order the folder is listed in.
    std::map<std::string, std::string> contents;
    for (const std::string& name : ListFolder(folder)) {
        contents[name] = ReadFile(folder + "/" + name);
    }
    return contents;
}

// Bigger than one slice between safe points, so a stop can fall inside one file.
std::string SeveralSlices() {
    // The 1000 bytes past the slice are what keep the file unfinished when its first slice is
    // reported.
    return std::string(static_cast<std::size_t>(ProgressSlice) + 1000, 'a');
}

class ProgressTest : public test::TempDirTest {
protected:
    // An existing folder is no error to create_directory and keeps its files, so each case needs a
    // name of its own or it would find the output of an earlier one.
    std::string Folder(const std::string& name) {
        std::string path = dir / name;
        std::filesystem::create_directory(path);
        return path;
    }
};

TEST_F(ProgressTest, SplitStoppedKeepsTheWholePartsOnly) {
    struct Case {
        const char* name;
        StopRule stop;
        bool stopped;
        std::map<std::string, std::string> parts;
    };
    // Ten bytes cut by three give parts of 3, 3, 3 and 1 bytes. In the last row the rule holds
    // only when the fourth part is already counted, so nothing remains to be stopped and the split
    // returns as if no one had asked.
    const std::vector<Case> cases = {
        {"never stopped",
         Never(),
         false,
         {{"a01.txt", "012"}, {"a02.txt", "345"}, {"a03.txt", "678"}, {"a04.txt", "9"}}},
        {"stopped before the first part", AfterFiles(0), true, {}},
        {"stopped after two parts", AfterFiles(2), true, {{"a01.txt", "012"}, {"a02.txt", "345"}}},
        {"a stop after the last part comes too late",
         AfterFiles(4),
         false,
         {{"a01.txt", "012"}, {"a02.txt", "345"}, {"a03.txt", "678"}, {"a04.txt", "9"}}},
    };
    const std::string source = dir.Write("a.txt", "0123456789");
    // One part at a time, and two at a time (each copied on a thread, named in order).
    for (const std::int64_t aheadFrom : {std::int64_t{1} << 40, std::int64_t{1}})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(aheadFrom == 1 ? "two at a time" : "one at a time");
            // The source has 10 bytes, below 1 << 40 but not below 1, so the two values choose the
            // two ways of copying. The object has a name so that it lives through the split; a
            // temporary would be gone before it began.
            const detail::CopiesAheadFrom way(aheadFrom);
            // Each case runs once for each way of copying, so the folder's name holds both; with
            // the case name alone the second run would start among the first one's parts.
            const std::string out =
                Folder(std::string("out ") + c.name + std::to_string(aheadFrom));
            StopWhen progress(c.stop);
            // Stays false if SplitFile throws before returning, so the later check covers both a
            // stop and a split that reports failure.
            bool split = false;
            EXPECT_EQ(RunsToStop([&] {
                          split = TCommonCut::SplitFile(FsPath(source), 3, FsPath(out), &progress);
                      }),
                      c.stopped);
            EXPECT_EQ(split, !c.stopped);
            EXPECT_EQ(Contents(out), c.parts);
            const ProgressState state = progress.State();
            EXPECT_EQ(state.unit, ProgressUnit::Bytes);
            EXPECT_EQ(state.total, 10u);
            EXPECT_EQ(state.filesDone, c.parts.size());
            // Only the parts kept are counted as done: a stop after two parts leaves done at 3 + 3
            // = 6, while the total remains 10.
            std::uint64_t written = 0;
            for (const auto& part : c.parts) {
                written += part.second.size();
            }
            EXPECT_EQ(state.done, written);
        }
}

TEST_F(ProgressTest, StopWithinAFileRemovesThatFile) {
    // One file bigger than a slice, stopped after its first slice.
    const std::string big = SeveralSlices();
    // The heading comes first, so there is no text ahead of it to be written as a separate file,
    // and the first file is the big chapter itself.
    const std::string novel = Gbk("第一章 开端\r\n") + big;
    struct Case {
        const char* name;
        std::function<void(const std::string& out, Progress*)> run;
    };
    // The part size in the first row is the whole size of the source, so the split has a single
    // part and the stop must fall inside it.
    const std::vector<Case> cases = {
        {"one part of a split",
         [&](const std::string& out, Progress* progress) {
             const std::string source = dir.Write("big.txt", big);
             TCommonCut::SplitFile(FsPath(source), big.size(), FsPath(out), progress);
         }},
        {"one chapter",
         [&](const std::string& out, Progress* progress) {
             TChapterCut::SplitByChapters(FsPath(dir.Write("novel.txt", novel)), FsPath(out),
                                          progress);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Folder(std::string("out ") + c.name);
        StopWhen progress(WithinFirstFile());
        EXPECT_TRUE(RunsToStop([&] { c.run(out, &progress); }));
        EXPECT_EQ(ListFolder(out), std::vector<std::string>{});
        // Exactly one slice is counted, which shows that the stop took effect at the first safe
        // point after the request and not after the remaining 1000 or so bytes. The count is not
        // taken back when the unfinished file is removed.
        EXPECT_EQ(progress.State().done, static_cast<std::uint64_t>(ProgressSlice));
    }
}

TEST_F(ProgressTest, ChapterSplitStoppedKeepsTheWholeChaptersOnly) {
    const std::string novel = dir.Write(
        "novel.txt", Gbk("序\r\n第一章 开端\r\n甲\r\n第二章 发展\r\n乙\r\n第三章 结局\r\n丙\r\n"));
    // The text before the first heading goes to number 0 and the chapters count from 1, each file
    // named by its number and heading. A chapter's content begins with its heading line, so the
    // four files together hold the novel's bytes.
    const std::map<std::string, std::string> all = {
        {"0前言.txt", Gbk("序\r\n")},
        {"1第一章 开端.txt", Gbk("第一章 开端\r\n甲\r\n")},
        {"2第二章 发展.txt", Gbk("第二章 发展\r\n乙\r\n")},
        {"3第三章 结局.txt", Gbk("第三章 结局\r\n丙\r\n")},
    };
    struct Case {
        const char* name;
        StopRule stop;
        bool stopped;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"never stopped",
         Never(),
         false,
         {"0前言.txt", "1第一章 开端.txt", "2第二章 发展.txt", "3第三章 结局.txt"}},
        {"stopped before the first file", AfterFiles(0), true, {}},
        {"stopped after two files", AfterFiles(2), true, {"0前言.txt", "1第一章 开端.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Folder(std::string("out ") + c.name);
        StopWhen progress(c.stop);
        EXPECT_EQ(RunsToStop(
                      [&] { TChapterCut::SplitByChapters(FsPath(novel), FsPath(out), &progress); }),
                  c.stopped);
        std::map<std::string, std::string> expected;
        for (const std::string& name : c.kept) {
            // at() throws for a name missing from `all`, so a mistyped row fails instead of
            // quietly expecting an empty file.
            expected[name] = all.at(name);
        }
        EXPECT_EQ(Contents(out), expected);
        const ProgressState state = progress.State();
        EXPECT_EQ(state.filesDone, c.kept.size());
        // The total is 4 in the stopped rows too, even where no file was kept: it tells how many
        // files the novel has, not how many were written.
        EXPECT_EQ(state.filesTotal, 4u);
    }
}

TEST_F(ProgressTest, ChapterSplitCountsTheFilesOfANovelOfAnySize) {
    // A large novel's files are counted beside the writing; the count is there at the end.
    for (std::size_t body : {std::size_t{100}, std::size_t{18} << 20}) {
        SCOPED_TRACE(body);
        std::string text = Gbk("序\r\n");
        for (const char* heading : {"第一章 开端", "第二章 发展", "第三章 结局"}) {
            // Each chapter takes a third of `body`: 33 letters for the small novel and 6 MiB for
            // the large one, which is 18 MiB in all.
            text += Gbk(heading) + "\r\n" + std::string(body / 3, 'x') + "\r\n";
        }
        const std::string novel = dir.Write("novel.txt", text);
        const std::string out = Folder("out " + std::to_string(body));
        StopWhen progress(Never());
        TChapterCut::SplitByChapters(FsPath(novel), FsPath(out), &progress);
        const ProgressState state = progress.State();
        EXPECT_EQ(state.filesTotal, 4u);
        EXPECT_EQ(state.filesDone, 4u);
        // The cut neither drops nor adds a byte, so the bytes written add up to the size of the
        // novel, headings and line ends included.
        EXPECT_EQ(state.done, text.size());
        EXPECT_EQ(ListFolder(out).size(), 4u);
    }
}

TEST_F(ProgressTest, MergeStoppedLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        StopRule stop;
        const char* target;  // a file name; "a.txt" is the first source
        bool targetExists;
        bool stopped;
        std::string expected;  // the target afterwards; "" and !targetExists: absent
    };
    const std::vector<Case> cases = {
        {"never stopped", Never(), "out.txt", true, false, "ABCDEF"},
        {"stopped after one file", AfterFiles(1), "out.txt", true, true, "old"},
        {"no target before, stopped after one file", AfterFiles(1), "out.txt", false, true, ""},
        {"stopped before the first file", AfterFiles(0), "out.txt", true, true, "old"},
        {"target that is a source", AfterFiles(2), "a.txt", true, true, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, because a merge may rewrite a source and the whole listing
        // is compared below.
        test::TempDir folder;
        const std::vector<FsPath> sources =
            test::FsPaths({folder.Write("a.txt", "AB"), folder.Write("b.txt", "CD"),
                           folder.Write("c.txt", "EF")});
        const std::string target = folder / c.target;
        // When the target is a.txt it already exists as a source and must keep "AB"; writing "old"
        // there would change the input of the merge.
        if (c.targetExists && !std::filesystem::exists(target)) {
            folder.Write(c.target, "old");
        }
        StopWhen progress(c.stop);
        EXPECT_EQ(RunsToStop([&] { TFileMerge::MergeFiles(FsPath(target), sources, &progress); }),
                  c.stopped);
        std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
        // The target is absent only when it did not exist before and the merge was stopped. That
        // row reads nothing here; the listing below, which lacks the target's name, proves the
        // absence. A target that is a source is already among the names and must not be added
        // twice.
        if (c.targetExists || !c.stopped) {
            EXPECT_EQ(ReadFile(target), c.expected);
            if (std::string(c.target) != "a.txt") {
                names.push_back(c.target);
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListFolder(folder.Path()), names);  // no temporary file is left
        const ProgressState state = progress.State();
        // Three sources of two bytes make 6, and both totals are expected even when the stop comes
        // before the first file.
        EXPECT_EQ(state.total, 6u);
        EXPECT_EQ(state.filesTotal, 3u);
    }
}

TEST_F(ProgressTest, BatchStoppedLeavesTheFilesNotReachedAsTheyWere) {
    const std::string before = "x a x\r\n";
    const std::string replaced = "x b x\r\n";
    const std::string added = "head\r\nx a x\r\n";
    struct Case {
        const char* name;
        bool replace;  // else add a first line
        StopRule stop;
        bool stopped;
        std::vector<bool> rewritten;  // of the three files
        std::uint64_t filesDone;
    };
    // Holds from the first report that names 2.txt, so that file has been entered but not yet
    // replaced when the stop is asked for.
    auto inSecondFile = [](const ProgressState& state) {
        return state.currentFile.View().ends_with("2.txt");
    };
    // Four paths are listed but only three files exist. A stop within 2.txt therefore leaves
    // filesDone at 2, for 1.txt and the missing file, though just one file was rewritten.
    const std::vector<Case> cases = {
        {"replace, never stopped", true, Never(), false, {true, true, true}, 4},
        {"replace, stopped after one file", true, AfterFiles(1), true, {true, false, false}, 1},
        {"replace, stopped within the second file",
         true,
         inSecondFile,
         true,
         {true, false, false},
         2},
        {"add, stopped within the second file", false, inSecondFile, true, {true, false, false}, 2},
        {"add, stopped after the last file", false, AfterFiles(4), false, {true, true, true}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        // A missing file among the listed ones is passed over and counted as handled.
        const std::vector<std::string> paths = {folder.Write("1.txt", before), folder / "gone.txt",
                                                folder.Write("2.txt", before),
                                                folder.Write("3.txt", before)};
        StopWhen progress(c.stop);
        const bool stopped = RunsToStop([&] {
            WalkBatch(
                test::FsPaths(paths),
                [&](const FsPath& path) {
                    if (c.replace) {
                        TBatchEdit::ReplaceInFile(path, CodePageText("a"), CodePageText("b"),
                                                  &progress);
                    } else {
                        TBatchEdit::AddTextToFile(path, test::CodePageLines({"head"}), {},
                                                  &progress);
                    }
                },
                &progress);
        });
        EXPECT_EQ(stopped, c.stopped);
        const std::string after = c.replace ? replaced : added;
        // paths[1] is the missing file, so from the second entry on `rewritten` lies one behind
        // `paths`: rewritten[1] belongs to paths[2], which is 2.txt.
        EXPECT_EQ(ReadFile(paths[0]), c.rewritten[0] ? after : before);
        EXPECT_EQ(ReadFile(paths[2]), c.rewritten[1] ? after : before);
        EXPECT_EQ(ReadFile(paths[3]), c.rewritten[2] ? after : before);
        // Neither a temporary file nor a newly made gone.txt may appear, whether or not the batch
        // was stopped.
        EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
        const ProgressState state = progress.State();
        EXPECT_EQ(state.unit, ProgressUnit::Files);
        EXPECT_EQ(state.filesDone, c.filesDone);
        EXPECT_EQ(state.done, c.filesDone);
        EXPECT_EQ(state.total, 4u);
    }
}

// A batch list's row gives its path with a doubled separator ("/books//a.txt"); the
// progress window shows each file with single separators, as the error texts do.
TEST_F(ProgressTest, BatchShowsEachFileWithSingleSeparators) {
    test::TempDir folder;
    const std::string file = folder.Write("1.txt", "x\r\n");
    struct Case {
        const char* name;
        FsPath path;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a list row", PathOfRow(RowOfPath(FsPath(file))), file},
        {"a path as given", FsPath(file), file},
        {"a missing file of a list row", PathOfRow(RowOfPath(FsPath(folder / "gone.txt"))),
         folder / "gone.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StopWhen progress(Never());
        std::vector<std::string> shown;
        // The path is read inside the callback, while its file is the current one, and once more
        // after the walk, when the last file shown must still be there.
        WalkBatch(
            {c.path}, [&](const FsPath&) { shown.push_back(progress.State().currentFile.Bytes()); },
            &progress);
        // For the missing file nothing is asserted about the callback; its path is checked only
        // through the state left after the walk.
        if (std::filesystem::exists(c.shown)) {
            EXPECT_EQ(shown, std::vector<std::string>{c.shown});
        }
        EXPECT_EQ(progress.State().currentFile.Bytes(), c.shown);
    }
}

TEST_F(ProgressTest, ConversionStoppedWhileReadingLeavesTheLinesAsTheyWere) {
    struct Case {
        const char* name;
        std::string bytes;
        StopRule stop;
        bool stopped;
        std::string text;  // the lines afterwards
    };
    // The UTF-8 byte order mark. It is part of the bytes read but not of the decoded lines, so the
    // first row's text is "a\r\n" without it.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string big = mark + SeveralSlices();
    const std::vector<Case> cases = {
        {"never stopped", mark + "a\r\n", Never(), false, "a\r\n"},
        {"stopped before reading", mark + "a\r\n",
         [](const ProgressState& state) { return state.done == 0; }, true, "kept\r\n"},
        {"stopped after the first slice", big,
         [](const ProgressState& state) { return state.done > 0; }, true, "kept\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("u.txt", c.bytes);
        LineList lines;
        // Text set beforehand makes a half-finished load visible: after a stop the lines must
        // still read "kept", with the line end that Text() adds.
        lines.SetText(std::string_view("kept"));
        EncodingKind kind = ekAnsi;
        StopWhen progress(c.stop);
        bool loaded = false;
        EXPECT_EQ(RunsToStop([&] {
                      loaded = TFileConvert::LoadDecodedText(FsPath(path), lines, kind, &progress);
                  }),
                  c.stopped);
        EXPECT_EQ(loaded, !c.stopped);
        EXPECT_EQ(lines.Text(), c.text);
        // The total is the size on disk with the mark included, 3 + 3 = 6 bytes for the small
        // file, and it is known even when the stop comes before reading.
        EXPECT_EQ(progress.State().total, c.bytes.size());
    }
}

// Records what a progress window would show at each change.
class Recording : public Progress {
public:
    std::vector<int> percents;
    std::vector<std::string> amounts;

protected:
    void Changed() override {
        // One copy of the state serves both records, so entries with the same index in the two
        // vectors describe the same moment.
        const ProgressState state = State();
        percents.push_back(ProgressPercent(state));
        amounts.push_back(ProgressAmountText(state));
    }
};

TEST_F(ProgressTest, ABatchOfOneLargeFileShowsItsWayThroughTheFile) {
    // Many times the writing's buffer, in both tools and in more than one encoding.
    std::string text;
    // Gives about 1.6 million bytes. The text is plain ASCII, which has the same bytes in GBK and
    // UTF-8, so one source serves the three cases.
    for (int i = 0; i < 60000; ++i) {
        text += "line a of the novel " + std::to_string(i) + "\r\n";
    }
    struct Case {
        const char* name;
        platform::Encoding encoding;
        bool replace;
    } cases[] = {
        {"replace, GBK", platform::Encoding::Gbk, true},
        {"replace, UTF-8", platform::Encoding::Utf8, true},
        {"add, GBK", platform::Encoding::Gbk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FsPath file(dir.Write("big.txt", text));
        Recording progress;
        if (c.replace) {
            ReplaceInFiles({file}, {c.encoding}, Utf8Text("a"), Utf8Text("b"), &progress);
        } else {
            AddTextToFiles({file}, {c.encoding}, {Utf8Text("head")}, {}, &progress);
        }
        // Values of 0 and 100 are left out, since a batch that reported only the start and end of
        // its file would show those as well.
        const auto within = std::count_if(progress.percents.begin(), progress.percents.end(),
                                          [](int percent) { return percent > 0 && percent < 100; });
        EXPECT_GE(within, 3);
        // The percentage may stand still but not fall back, also where the file's own share gives
        // way to the count of finished files.
        EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
        EXPECT_EQ(progress.percents.back(), 100);
        EXPECT_TRUE(std::any_of(progress.amounts.begin(), progress.amounts.end(),
                                [&](const std::string& amount) {
                                    // Looks for an amount taken partway: no file finished, a byte
                                    // share above zero, and as its total the size before the edit,
                                    // although adding a line makes the result longer. Once the
                                    // file is counted, the text is the file count alone.
                                    return amount.starts_with("0/1 个文件，") &&
                                           !amount.starts_with("0/1 个文件，0 B") &&
                                           amount.ends_with(" / " + ByteAmountText(text.size()));
                                }));
        EXPECT_EQ(progress.amounts.back(), "1/1 个文件");
    }
}

// The state of a batch `done` files of `total` in, `fileDone` bytes of `fileTotal` into
// the current one.
ProgressState Files(std::uint64_t done, std::uint64_t total, std::uint64_t fileDone = 0,
                    std::uint64_t fileTotal = 0) {
    // `done` and filesDone get the same number, as a batch reports them. With the default zeros
    // for the two file amounts, the state stands for a file whose share has not been reported.
    ProgressState state;
    state.begun = true;
    state.unit = ProgressUnit::Files;
    state.done = state.filesDone = done;
    state.total = state.filesTotal = total;
    state.fileDone = fileDone;
    state.fileTotal = fileTotal;
    return state;
}

// The state of a one-file copy `done` bytes of `total` in.
ProgressState Bytes(std::uint64_t done, std::uint64_t total) {
    // Files() has set the counters for one unfinished file, so the byte values must be assigned
    // after it; filesDone stays 0 and filesTotal 1.
    ProgressState state = Files(0, 1);
    state.unit = ProgressUnit::Bytes;
    state.done = done;
    state.total = total;
    return state;
}

// The current file adds its fraction to the finished ones: one file and 512 of 1024 bytes out of
// four files is 1.5 / 4 = 37.5 percent, shown as 37. A last file read to its end gives 100 percent
// while the text still says 0/1, because the file is not yet counted as done. A one-file copy
// shows bytes without a file count.
TEST(ProgressTextTest, AFileCountShowsTheCurrentFilesShare) {
    struct Case {
        const char* name;
        ProgressState state;
        int percent;
        const char* amount;
    } cases[] = {
        {"no share reported", Files(1, 4), 25, "1/4 个文件"},
        {"half the second file", Files(1, 4, 512, 1024), 37, "1/4 个文件，512 B / 1.0 KB"},
        {"all of the last file", Files(0, 1, 1 << 20, 1 << 20), 100, "0/1 个文件，1.0 MB / 1.0 MB"},
        {"bytes are counted as before", Bytes(512, 1024), 50, "512 B / 1.0 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressPercent(c.state), c.percent);
        EXPECT_EQ(ProgressAmountText(c.state), c.amount);
    }
}

}  // namespace
}  // namespace txt
