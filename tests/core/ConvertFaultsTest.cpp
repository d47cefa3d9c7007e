// The conversion fed what it cannot convert faithfully or raced by another program: a NUL,
// bytes that decode to no character, a source changed meanwhile, a kill. Nothing is lost
// silently and no target stands under its name half-written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/convert/EncodedConvert.h"
#include "platform/files/FileServices.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::ListFolder;
using test::ReadFile;

class ConvertFaultsTest : public test::TempDirTest {};

// Calls `hook` with the bytes done at every change the conversion reports.
class HookedProgress : public Progress {
public:
    explicit HookedProgress(std::function<void(std::uint64_t)> hook) : hook_(std::move(hook)) {}
    // Every reported value in the order it came, repeats included.
    std::vector<std::uint64_t> seen;

protected:
    // Runs inside the conversion, at the point where it reports, so a hook can change the source
    // or kill the process while the work is half done. The value is recorded before the hook is
    // called.
    void Changed() override {
        const ProgressState state = State();
        seen.push_back(state.done);
        hook_(state.done);
    }

private:
    std::function<void(std::uint64_t)> hook_;
};

// A novel of `size` bytes or a little more, in GBK with CR LF.
std::string GbkNovel(std::size_t size) {
    // Only whole lines are added, so no character is cut and every byte decodes. A line is 14
    // two-byte characters and CR LF, 30 bytes: for 3 MiB (3145728) that makes 104858 lines, or
    // 3145740 bytes.
    std::string novel;
    while (novel.size() < size) {
        novel += test::Gbk("　　他说：“第一章的开端。”\r\n");
    }
    return novel;
}

TEST_F(ConvertFaultsTest, ASourceHoldingNulIsRefusedNamingItsByteAndNothingIsCut) {
    struct Case {
        const char* name;
        std::string bytes;
        ConvertOptions options;
        // Counted from zero at the start of the file, with any mark included. In the marked
        // UTF-16LE case the mark takes bytes 0 and 1 and "a" takes 2 and 3, so the NUL is at 4;
        // the zero in byte 3 is only the upper half of "a".
        std::size_t offset;
    };
    const Case cases[] = {
        {"gbk to gbk", test::Gbk("第一章\r\n") + std::string("\0tail", 5), {}, 8},
        {"utf-8 to gb18030", std::string("一\0二", 7), {{}, ConvertTarget::Gb18030, {}}, 3},
        {"marked utf-16le",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0",
                     8),
         {},
         4},
        {"utf-16be chosen",
         std::string("\0a\0\0", 4),
         {{Encoding::Utf16BE}, ConvertTarget::Utf8, {}},
         2},
        {"all nul", std::string(4096, '\0'), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("nul.txt", c.bytes);
        // The message counts bytes from one: after 第一章 and CR LF, which take 8 bytes, the NUL at
        // offset 8 is named as byte 9.
        const std::string message = "文件 \"" + path + "\" 第 " + std::to_string(c.offset + 1) +
                                    " 字节是空字符（NUL），不是文本，未写入任何内容";
        for (const std::string& target : {dir / "new.txt", path}) {  // convert F F too
            try {
                ConvertFileTo(FsPath(path), FsPath(target), c.options);
                // Not fatal, so the checks of the files below still run after a conversion that
                // should have failed.
                ADD_FAILURE() << "converted";
            } catch (const TxtError& error) {
                EXPECT_EQ(error.what(), message);
            }
            EXPECT_EQ(ReadFile(path), c.bytes);
            EXPECT_FALSE(platform::FileExists(FsPath(dir / "new.txt")));
        }
    }
}

TEST_F(ConvertFaultsTest, UndecodableBytesAreCountedAndRefusedOrWrittenAsQuestionMarks) {
    struct Case {
        const char* name;
        std::string bytes;
        ConvertOptions options;
        // `first` is the offset of the first bad byte in the file, with any mark included. `count`
        // follows how the decoder divides the bytes: in "x\xE4\xB8y\xC0" the cut-off E4 B8 counts
        // as two and C0 as a third, while the three bytes of the surrogate ED A0 80 count as one.
        // The lossy text has one replacement for each.
        std::size_t count, first;
        std::string lossy;  // what --lossy writes
    };
    const Case cases[] = {
        {"invalid gbk to utf-8",
         "a\x81\x20" + test::Gbk("一") + "\xFF",  // (FF is U+F8F5 in code page 936)
         {{Encoding::Gbk}, ConvertTarget::Utf8, {}},
         1,
         1,
         "a\xEF\xBF\xBD 一\xEF\xA3\xB5\r\n"},
        {"invalid gbk to gb18030",
         "\x81\x7F"
         "b",
         {{Encoding::Gbk}, ConvertTarget::Gb18030, {}},
         1,
         0,
         "\x84\x31\xA4\x37\x7F"
         "b\r\n"},  // U+FFFD, which GB18030 holds
        {"invalid utf-8 to gbk",
         "x\xE4\xB8y\xC0",
         {{Encoding::Utf8}, ConvertTarget::Gbk, {}},
         3,
         1,
         "x??y?\r\n"},
        {"a marked utf-16le lone surrogate and odd last byte, the defaults",
         std::string("\xFF\xFE"
                     "a\0\0\xDC"
                     "b\0c",
                     9),
         {},
         2,
         4,
         "a?b?\r\n"},
        {"a marked utf-8 surrogate, the defaults",
         "\xEF\xBB\xBF"
         "a\xED\xA0\x80"
         "b",
         {},
         1,
         4,
         "a?b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FsPath source(dir.Write("bad.txt", c.bytes));
        const std::string existing = dir.Write("existing.txt", "old");
        // A refusal must neither create a missing target nor touch one that exists, so both are
        // tried.
        for (const std::string& target : {dir / "new.txt", existing}) {
            try {
                ConvertFileTo(source, FsPath(target), c.options);
                ADD_FAILURE() << "converted";
            } catch (const UndecodableSource& error) {
                EXPECT_EQ(error.count, c.count);
                EXPECT_EQ(error.first, c.first);
            }
        }
        EXPECT_FALSE(platform::FileExists(FsPath(dir / "new.txt")));
        EXPECT_EQ(ReadFile(existing), "old");
        // Only `lossy` differs from the refused run, so the same count must come back, this time
        // in the outcome and not in an exception.
        ConvertOptions lossy = c.options;
        lossy.lossy = true;
        const ConvertOutcome outcome = ConvertFileTo(source, FsPath(dir / "new.txt"), lossy);
        EXPECT_EQ(outcome.undecodable, c.count);
        EXPECT_EQ(ReadFile(dir / "new.txt"), c.lossy);
        // Removed so that the next case again starts without new.txt, whose absence it checks.
        platform::RemoveFile(FsPath(dir / "new.txt"));
    }
}

// Another program writes or shortens the source while it is converted: the job fails
// naming the source, no new target stands, an existing one is as it was.
TEST_F(ConvertFaultsTest, ASourceChangedDuringTheConversionFailsTheJob) {
    // Large enough that passing 1 MiB, where the hook acts, still leaves about two thirds of the
    // source to convert.
    const std::string novel = GbkNovel(3 * 1024 * 1024);
    struct Case {
        const char* name;
        ConvertOptions options;
        bool shorten;
    };
    const Case cases[] = {
        {"gbk to gbk, appended", {}, false},
        {"gbk to utf-8, shortened", {{}, ConvertTarget::Utf8, {}}, true},
        {"gbk to utf-16le, appended", {{}, ConvertTarget::Utf16LE, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("novel.txt", novel);
        const std::string existing = dir.Write("existing.txt", "old");
        for (const std::string& target : {dir / "new.txt", existing}) {
            bool changed = false;
            HookedProgress progress([&](std::uint64_t done) {
                // `changed` lets the hook act once only, though reports keep coming after the
                // first MiB.
                if (!changed && done > 1024 * 1024) {
                    changed = true;
                    if (c.shorten) {
                        // Cuts the file to far less than what has already been converted, so the
                        // rest is gone when the conversion gets to it.
                        truncate(path.c_str(), 1024);
                    } else {
                        // The stream is a temporary, closed at the end of the statement, so the
                        // added bytes are in the file before the conversion goes on.
                        std::ofstream(path, std::ios::app) << "more";
                    }
                }
            });
            try {
                ConvertFileTo(FsPath(path), FsPath(target), c.options, &progress);
                ADD_FAILURE() << "converted";
            } catch (const TxtError& error) {
                EXPECT_EQ(error.what(),
                          "文件 \"" + path + "\" 在转换期间被其他程序改动，未写入任何内容");
            }
            // Without this, a conversion that never reported between the limits could fail for
            // another reason and go unnoticed.
            EXPECT_TRUE(changed);
            // Puts the whole novel back for the second target, since the hook has altered the
            // source.
            dir.Write("novel.txt", novel);
        }
        EXPECT_FALSE(platform::FileExists(FsPath(dir / "new.txt")));
        EXPECT_EQ(ReadFile(existing), "old");
    }
}

// The bytes done move on during the conversion, in steps, up to the source's size.
TEST_F(ConvertFaultsTest, ProgressCountsTheBytesAsTheyAreConverted) {
    const std::string novel = GbkNovel(4 * 1024 * 1024);
    const ConvertOptions cases[] = {
        {}, {{}, ConvertTarget::Utf8, {}}, {{}, ConvertTarget::Gb18030, {}}};
    for (const ConvertOptions& options : cases) {
        SCOPED_TRACE(platform::EncodingName(options.to.encoding));
        const FsPath source(dir.Write("novel.txt", novel));
        HookedProgress progress([](std::uint64_t) {});
        ConvertFileTo(source, FsPath(dir / "out.txt"), options, &progress);
        std::vector<std::uint64_t> between;
        for (std::uint64_t done : progress.seen) {
            // The reports of 0 and of the full size are left out, as they would come even if
            // nothing were reported on the way.
            if (done > 0 && done < novel.size()) {
                between.push_back(done);
            }
        }
        EXPECT_GE(between.size(), 3U);
        // Equal neighbours are allowed; only a step backwards fails.
        EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
        EXPECT_EQ(progress.State().done, novel.size());
    }
}

// A conversion killed half-way (SIGKILL: nothing can clean up) leaves no file under the
// target's name, nor any other file in its folder, and an existing target as it was.
TEST_F(ConvertFaultsTest, AKilledConversionLeavesNoPartialTarget) {
    const std::string novel = GbkNovel(4 * 1024 * 1024);
    // A folder for the targets alone: the source lies outside it, so anything else found there was
    // left by the conversion.
    const std::string folder = dir.MakeFolder("out");
    const std::string existing = folder + "/existing.txt";
    const FsPath source(dir.Write("novel.txt", novel));
    for (const std::string& target : {folder + "/new.txt", existing}) {
        SCOPED_TRACE(target);
        std::ofstream(existing) << "old";
        // The conversion runs in a child process, so that the kill ends the child and the test
        // lives on to look at the files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HookedProgress progress([](std::uint64_t done) {
                // Half of the 4 MiB source, so the kill falls well inside the conversion.
                if (done > 2 * 1024 * 1024) {
                    raise(SIGKILL);
                }
            });
            try {
                ConvertFileTo(source, FsPath(target), {{}, ConvertTarget::Utf8, {}}, &progress);
            } catch (...) {
            }
            // Leaves without running the destructors of the copied test, whose temporary folder
            // the parent still uses. A child that finishes or fails before the kill also ends
            // here, and the WIFSIGNALED check then tells that it was never killed.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(ReadFile(existing), "old");
        if (target != existing) {
            // (A replaced target's temporary file is the replacement's own affair.)
            EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"existing.txt"});
        }
    }
}

}  // namespace
}  // namespace txt
