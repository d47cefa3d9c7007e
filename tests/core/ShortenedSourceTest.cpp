// A novel or a listed file that another program shortens while a tool reads it from a
// mapping (a program that ignores the share modes): the tool fails with a message naming
// the file instead of dying of SIGBUS, leaves no temporary file and no chapter file cut
// short, and the program goes on.

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/batch/UBatchEdit.h"
#include "core/chapters/UChapterCut.h"
#include "core/files/NewFileWriter.h"
#include "core/split/UCommonCut.h"
#include "platform/files/Sys.h"
#include "tests/support/GbkText.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using namespace std::chrono_literals;
using platform::sys::Call;
using platform::sys::Fault;
using platform::sys::FaultScope;
using test::Gbk;

// Three chapters of about 120 KB each: many pages to lose, more than one buffer to write.
const std::string Novel = test::LongNovel();
constexpr off_t ShortenedSize = 10;

// Whether /proc/<pid>/maps names `path`. Only system calls and a static buffer: it runs in
// a child of a process that may have threads.
bool MapsName(const char* maps, const char* path) {
    static char buffer[1 << 20];
    int fd = ::open(maps, O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::size_t have = 0;
    for (ssize_t n = 0; have + 1 < sizeof buffer &&
                        (n = ::read(fd, buffer + have, sizeof buffer - 1 - have)) > 0;) {
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer[have] = '\0';
    return std::strstr(buffer, path) != nullptr;
}

// Another program that waits until this one has mapped `path`, pauses, and then cuts the
// file to a few bytes.
class Shortener {
public:
    Shortener(const std::string& path, std::chrono::milliseconds pause) {
        char maps[64];
        std::snprintf(maps, sizeof maps, "/proc/%d/maps", static_cast<int>(getpid()));
        const char* file = path.c_str();
        pid_ = fork();
        if (pid_ == 0) {
            for (int i = 0; i < 10'000 && !MapsName(maps, file); ++i) {
                usleep(1000);
            }
            usleep(static_cast<useconds_t>(pause.count() * 1000));
            _exit(truncate(file, ShortenedSize) == 0 ? 0 : 1);
        }
    }

    /// Waits for the program; true when it cut the file.
    bool Cut() {
        int status = 0;
        return pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
};

class ShortenedSourceTest : public test::TempDirTest {
protected:
    void SetUp() override {
        test::TempDirTest::SetUp();
        std::filesystem::create_directory(dir / "in");
        std::filesystem::create_directory(dir / "out");
        test::WriteFile(novel, Novel);
    }

    const std::string novel = dir / "in/novel.txt";
};

TEST_F(ShortenedSourceTest, EachToolFailsNamingTheFileAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(const std::string& novel, const std::string& out)> run;
        Fault hold;  // holds the tool where the file is to be shortened
        std::chrono::milliseconds pause;
        std::map<std::string, std::string> written;  // what stays in out/
        std::size_t workers = 2;                     // for the chapter files (0: direct)
    } cases[] = {
        {"chapters, while searching",
         [](const std::string& path, const std::string&) {
             TChapterCut::FindChapterHeadings(FsPath(path));
         },
         {.call = Call::Madvise, .delay = 1000ms},
         0ms,
         {}},
        {"chapter split, while searching",
         [](const std::string& path, const std::string& out) {
             TChapterCut::SplitByChapters(FsPath(path), FsPath(out));
         },
         {.call = Call::Madvise, .delay = 1000ms},
         0ms,
         {}},
        // The preface was written whole before; the chapter being written is removed.
        {"chapter split, while writing a chapter file directly",
         [](const std::string& path, const std::string& out) {
             TChapterCut::SplitByChapters(FsPath(path), FsPath(out));
         },
         {.call = Call::MakeTemp, .delay = 1000ms, .path = "/out/.1"},
         200ms,
         {{"0前言.txt", Gbk("序\r\n")}},
         0},
        // The first chapter was written whole before, and is named; the next is never named.
        {"chapter split, while naming a chapter file",
         [](const std::string& path, const std::string& out) {
             TChapterCut::SplitByChapters(FsPath(path), FsPath(out));
         },
         {.call = Call::Link, .delay = 1000ms, .path = "/out/1"},
         200ms,
         {{"0前言.txt", Gbk("序\r\n")}, {"1第一章 开端.txt", test::LongChapter("第一章 开端")}}},
        {"replace, while loading",
         [](const std::string& path, const std::string&) {
             TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("line"), CodePageText("LINE"));
         },
         {.call = Call::Madvise, .delay = 1000ms},
         0ms,
         {}},
        {"replace, while rewriting",
         [](const std::string& path, const std::string&) {
             TBatchEdit::ReplaceInFile(FsPath(path), CodePageText("line"), CodePageText("LINE"));
         },
         {.call = Call::MakeTemp, .delay = 1000ms},
         200ms,
         {}},
        {"add text, while rewriting",
         [](const std::string& path, const std::string&) {
             TBatchEdit::AddTextToFile(FsPath(path), test::CodePageLines({"top"}),
                                       test::CodePageLines({"end"}));
         },
         {.call = Call::MakeTemp, .delay = 1000ms},
         200ms,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(novel, Novel);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        std::string told;
        Shortener shortener(novel, c.pause);
        {
            const detail::NewFileWorkers workers(c.workers);
            FaultScope scope{c.hold};
            try {
                c.run(novel, dir / "out");
            } catch (const TxtError& error) {
                told = error.what();
            }
        }
        ASSERT_TRUE(shortener.Cut());
        EXPECT_EQ(told, "文件 \"" + novel + "\" 在读取期间被其他程序截短，操作已取消");
        // The other program's version stays, with nothing beside it.
        EXPECT_EQ(test::ReadFile(novel), Novel.substr(0, ShortenedSize));
        EXPECT_EQ(test::ListFolder(dir / "in"), std::vector<std::string>{"novel.txt"});
        std::map<std::string, std::string> written;
        for (const std::string& name : test::ListFolder(dir / "out")) {
            written[name] = test::ReadFile(dir / "out/" + name);
        }
        EXPECT_TRUE(written == c.written) << written.size() << " files";
    }
}

TEST_F(ShortenedSourceTest, AFileShortenedBeforeItIsReadIsReadAsItIsNow) {
    // Only a change while the mapping is read counts: the shortened file is simply shorter.
    ASSERT_EQ(truncate(novel.c_str(), static_cast<off_t>(Gbk("序\r\n").size() + 20)), 0);
    TChapterCut::SplitByChapters(FsPath(novel), FsPath(dir / "out"));
    EXPECT_EQ(test::ListFolder(dir / "out"),
              (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt"}));
}

// A split reads its source part by part: another program that shortens or rewrites the
// source meanwhile fails the split naming the source, never a part, and no part read from
// the changed source is left.
TEST_F(ShortenedSourceTest, ASplitFailsNamingTheSourceWhenItChangesMidRun) {
    const std::uint64_t partSize = Novel.size() / 3 + 1;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"cut to a few bytes",
         [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 10), 0); }},
        {"cut to the end of the first part",
         [partSize](const std::string& path) {
             ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(partSize)), 0);
         }},
        {"rewritten at its size",
         [](const std::string& path) { test::WriteFile(path, std::string(Novel.size(), 'x')); }},
    };
    // One part at a time, and two at a time (the second copied while the first is named).
    for (const std::int64_t aheadFrom : {std::int64_t{1} << 40, std::int64_t{1}})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(aheadFrom == 1 ? "two at a time" : "one at a time");
            const detail::CopiesAheadFrom way(aheadFrom);
            test::WriteFile(novel, Novel);
            std::filesystem::remove_all(dir / "out");
            std::filesystem::create_directory(dir / "out");
            const std::string second =
                TCommonCut::MakePartName(FsPath(novel), FsPath(dir / "out"), 2).Bytes();
            // The first part's naming (its content linked to its name once whole) is held
            // while the source changes.
            FaultScope faults({{.call = Call::Link, .delay = 600ms, .path = "/out/novel01"}});
            std::thread other([&] {
                std::this_thread::sleep_for(200ms);
                c.change(novel);
            });
            try {
                TCommonCut::SplitFile(FsPath(novel), partSize, FsPath(dir / "out"));
                ADD_FAILURE() << "the split went on as if nothing had changed";
            } catch (const TxtError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "文件 \"" + novel + "\" 在读取期间被其他程序截短，操作已取消");
            }
            other.join();
            EXPECT_EQ(test::ListFolder(dir / "out"), std::vector<std::string>{"novel01.txt"});
            EXPECT_EQ(test::ReadFile(dir / "out/novel01.txt"),
                      Novel.substr(0, test::ReadFile(dir / "out/novel01.txt").size()));
            EXPECT_FALSE(std::filesystem::exists(second));
        }
}

}  // namespace
}  // namespace txt
