// A walk of batch rewrites: what is on disk, and what the user is told, when a file fails
// or is changed by another program while it is rewritten.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchEdit.h"
#include "core/files/LineList.h"
#include "core/merge/UFileMerge.h"
#include "platform/files/FileServices.h"
#include "platform/files/Sys.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::sys::Call;
using platform::sys::Fault;
using platform::sys::FaultScope;

class RewriteWalkTest : public test::TempDirTest {};

// Returns the text of the TxtError that `run` raises, or "" if it raises nothing; another
// exception passes through and fails the test.
std::string Told(const std::function<void()>& run) {
    try {
        run();
    } catch (const TxtError& error) {
        return error.what();
    }
    return "";
}

void ReplaceAll(const std::vector<std::string>& paths) {
    std::vector<FsPath> walked(paths.begin(), paths.end());
    WalkRewrites(walked, [](const FsPath& path) {
        TBatchEdit::ReplaceInFile(path, CodePageText("a"), CodePageText("b"));
    });
}

TEST_F(RewriteWalkTest, AFailureSaysWhichFilesWereDoneAndLeavesTheRestAsTheyWere) {
    const std::string eio = std::strerror(EIO);
    const std::string eacces = std::strerror(EACCES);
    // In the last case 2.txt is passed over and needs no rename, so the second rename is that of
    // 3.txt: 1.txt is rewritten, 3.txt and 4.txt are not. A failure ends the walk, while a NUL
    // byte skips just its own file: with 3.txt skipped, 4.txt is still rewritten. The sentence on
    // finished files is absent when the failure came before a file was finished.
    struct Case {
        const char* name;
        Fault fault;
        // Counts from 0 while the file names count from 1: nulAt = 2 means 3.txt, which is {3} in
        // `told`.
        int nulAt;               // the file that holds a NUL byte (passed over), or -1
        std::vector<bool> made;  // which files are rewritten
        std::string told;        // with {1}...{4} for the paths
    } cases[] = {
        // The first use for a file starts its write-back, the second waits for it.
        {"the second file cannot be written out",
         {.call = Call::SyncFileRange, .error = EIO, .nth = 2, .path = "/.2.txt."},
         -1,
         {true, false, false, false},
         "File \"{2}\": I/O error 5: " + eio +
             "\n已修改完成 1 个文件（最后一个为 \"{1}\"），\"{2}\" 及其后的文件未作修改"},
        {"the first rename fails",
         {.call = Call::Rename, .error = EACCES},
         -1,
         {false, false, false, false},
         "File \"{1}\": I/O error 13: " + eacces},
        {"the flush of the group fails",
         {.call = Call::Fsync, .error = EIO},
         -1,
         {false, false, false, false},
         "File \"{1}\": I/O error 5: " + eio},
        {"the third file holds a NUL byte",
         {.call = Call::Fsync, .error = 0},  // no failure of the system
         2,
         {true, true, false, true},
         "文件 \"{3}\" 含有空字符(NUL)，为避免丢失内容未作修改"},
        {"a file is passed over, then a later one fails",
         {.call = Call::Rename, .error = EACCES, .nth = 2},
         1,
         {true, false, false, false},
         "File \"{3}\": I/O error 13: " + eacces +
             "\n已修改完成 1 个文件（最后一个为 \"{1}\"），\"{3}\" "
             "及其后的文件未作修改\n文件 \"{2}\" 含有空字符(NUL)，为避免丢失内容未作修改"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::vector<std::string> paths;
        for (int i = 0; i < 4; ++i) {
            // The length 3 is needed, as a string made from the literal alone would end at the NUL
            // byte and hold just "a".
            paths.push_back(folder.Write(std::to_string(i + 1) + ".txt",
                                         i == c.nulAt ? std::string("a\0a", 3) : "a"));
        }
        // Made after the files are written, so that setting them up does not use up the counted
        // calls.
        FaultScope scope{c.fault};
        std::string told = Told([&] { ReplaceAll(paths); });
        std::string expected = c.told;
        for (int i = 0; i < 4; ++i) {
            std::string mark = "{" + std::to_string(i + 1) + "}";
            // A mark can occur twice in one text, as {2} does in the first case, so it is replaced
            // until none is found. This ends because a path does not contain the mark.
            for (auto at = expected.find(mark); at != std::string::npos; at = expected.find(mark)) {
                expected.replace(at, mark.size(), paths[i]);
            }
        }
        EXPECT_EQ(told, expected);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::string old = static_cast<int>(i) == c.nulAt ? std::string("a\0a", 3) : "a";
            // A rewritten "a" becomes "b\r\n": the rewrite ends the last line even where the file
            // had no line end.
            EXPECT_EQ(test::ReadFile(paths[i]), c.made[i] ? "b\r\n" : old) << i;
        }
        EXPECT_EQ(test::ListFolder(folder.Path()).size(), paths.size());
    }
}

// Another program (which ignores the share modes) changes the file after it was read and
// before the new content takes its place: each rewrite stops and keeps the other's version.
TEST_F(RewriteWalkTest, AFileChangedWhileItIsRewrittenKeepsTheOthersVersion) {
    struct Change {
        const char* name;
        std::function<void(const std::string& path)> meanwhile;
        const char* left;  // nullptr: no file
    } changes[] = {
        {"appended to with >>",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << "added\r\n"; },
         "a\r\nadded\r\n"},
        {"deleted", [](const std::string& path) { ::unlink(path.c_str()); }, nullptr},
    };
    struct Tool {
        const char* name;
        std::function<void(const test::TempDir& dir, const std::string& path)> run;
    } tools[] = {
        {"replace", [](const test::TempDir&, const std::string& path) { ReplaceAll({path}); }},
        {"add text",
         [](const test::TempDir&, const std::string& path) {
             WalkRewrites({FsPath(path)}, [](const FsPath& file) {
                 TBatchEdit::AddTextToFile(file, {CodePageText("top")}, {});
             });
         }},
        {"replace in UTF-8",
         [](const test::TempDir&, const std::string& path) {
             ReplaceInFiles({FsPath(path)}, {platform::Encoding::Utf8}, Utf8Text("a"),
                            Utf8Text("b"));
         }},
        {"add text in UTF-8",
         [](const test::TempDir&, const std::string& path) {
             AddTextToFiles({FsPath(path)}, {platform::Encoding::Utf8}, {Utf8Text("顶")}, {});
         }},
        {"merge onto it",
         [](const test::TempDir& dir, const std::string& path) {
             TFileMerge::MergeFiles(FsPath(path), {FsPath(dir.Write("s1.txt", "1")),
                                                   FsPath(dir.Write("s2.txt", "2"))});
         }},
        {"convert onto it",
         [](const test::TempDir&, const std::string& path) {
             LineList lines;
             lines.SetText(std::string_view("converted"));
             lines.SaveToFile(FsPath(path));
         }},
    };
    for (const Tool& tool : tools) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(tool.name) + ", " + change.name);
            test::TempDir folder;
            std::string path = folder.Write("novel.txt", "a\r\n");
            // The new content is held back a while before its check; the other program
            // acts once the rewrite has made its temporary file.
            FaultScope scope{{.call = Call::Close,
                              .delay = std::chrono::milliseconds(500),
                              .path = ".txtsplitter-"}};
            std::thread other([&] {
                while (scope.Events(Call::MakeTemp).empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                change.meanwhile(path);
            });
            std::string told = Told([&] { tool.run(folder, path); });
            other.join();
            EXPECT_EQ(told,
                      "文件 \"" + path + "\" 在修改期间被其他程序改动，已保留其版本，未作修改");
            if (change.left == nullptr) {
                EXPECT_EQ(platform::KindOf(FsPath(path)), platform::PathKind::Missing);
            } else {
                EXPECT_EQ(test::ReadFile(path), change.left);
            }
            for (const std::string& name : test::ListFolder(folder.Path())) {
                EXPECT_EQ(name.find(".txtsplitter-"), std::string::npos) << name;
            }
        }
    }
}

// A batch in another encoding is kept durable as a GBK one is: no file takes its new content
// before that content's data has been waited for and a flush has made it durable, with one
// flush for the group rather than one a file.
TEST_F(RewriteWalkTest, ABatchReachesTheDiskBeforeItsRenamesWhateverItsEncoding) {
    using platform::Encoding;
    struct Case {
        const char* name;
        std::function<void(const std::vector<FsPath>&, const std::vector<Encoding>&)> run;
        Encoding encoding;
        const char* made;
    } cases[] = {
        {"replace in GBK",
         [](const std::vector<FsPath>& files, const std::vector<Encoding>& encodings) {
             ReplaceInFiles(files, encodings, Utf8Text("a"), Utf8Text("b"));
         },
         Encoding::Gbk, "b\r\n"},
        {"replace in UTF-8",
         [](const std::vector<FsPath>& files, const std::vector<Encoding>& encodings) {
             ReplaceInFiles(files, encodings, Utf8Text("a"), Utf8Text("新"));
         },
         Encoding::Utf8, "新\r\n"},
        {"add text in UTF-8",
         [](const std::vector<FsPath>& files, const std::vector<Encoding>& encodings) {
             AddTextToFiles(files, encodings, {Utf8Text("顶")}, {});
         },
         Encoding::Utf8, "顶\r\na\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        std::vector<std::string> paths;
        std::vector<FsPath> files;
        for (int i = 0; i < 5; ++i) {
            paths.push_back(folder.Write(std::to_string(i + 1) + ".txt", "a"));
            files.emplace_back(paths.back());
        }
        FaultScope scope;
        c.run(files, std::vector<Encoding>(files.size(), c.encoding));
        std::map<std::string, int> writeBacks;  // temporary file -> write-back calls so far
        std::set<std::string> waited;           // written back, not yet flushed
        std::set<std::string> durable;
        int flushes = 0;                          // before the renames: the contents'
        std::map<std::string, int> flushedAfter;  // after the last rename: the names'
        std::vector<std::string> renamed;
        for (const platform::sys::Event& event : scope.Events()) {
            if (event.call == Call::SyncFileRange && event.result == 0 &&
                ++writeBacks[event.path] == 2) {
                waited.insert(event.path);
            } else if (event.call == Call::Fsync && event.result == 0) {
                if (renamed.size() == paths.size()) {
                    ++flushedAfter[event.path];
                    continue;
                }
                ++flushes;
                durable.insert(waited.begin(), waited.end());
                durable.insert(event.path);
                waited.clear();
            } else if (event.call == Call::Rename) {
                EXPECT_EQ(durable.count(event.path), 1u) << event.path << " renamed unflushed";
                renamed.push_back(event.to);
            }
        }
        EXPECT_EQ(renamed, paths);
        EXPECT_EQ(flushes, 1);
        // The walk ends with the folder flushed, once: the new names survive a power cut.
        EXPECT_EQ(flushedAfter[platform::ExtractFilePath(FsPath(paths[0])).Bytes()], 1);
        for (const std::string& path : paths) {
            EXPECT_EQ(test::ReadFile(path), c.made);
        }
        EXPECT_EQ(test::ListFolder(folder.Path()).size(), paths.size());
    }
}

}  // namespace
}  // namespace txt
