/*
 * Tests the layer that system calls pass through, where a FaultScope can make them fail, fall
 * short or take longer and records each one, and then uses it to drive File, CopyBytes() and
 * ReplacementFile through failures that a real disk seldom gives. A scope works from its
 * construction to its end, and a nested one takes the place of the outer. Where a scope is opened
 * therefore decides which calls are counted, recorded and hit. The tests then compare the result,
 * the error and the files left behind.
 */
#include "platform/files/Sys.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/support/TempDir.h"

namespace txt::platform {
namespace {

using sys::Call;
using sys::Event;
using sys::Fault;
using sys::FaultScope;

class SysTest : public test::TempDirTest {};

// Builds a text in which misplaced pieces show. Letters advance by 7 and wrap at 26: a, h, o, v,
// then 28 % 26 = 2 gives c. As 7 and 26 have no common factor, all 26 letters come before the
// pattern repeats, so only a shift by a multiple of 26 would go unseen.
std::string Content(std::size_t size) {
    std::string content;
    for (std::size_t i = 0; i < size; ++i) {
        content += static_cast<char>('a' + i * 7 % 26);
    }
    return content;
}

// ---------------------------------------------------------------- the seam itself

TEST_F(SysTest, AFaultHitsTheChosenUsesOfItsCallOnly) {
    std::string path = dir.Write("file", "");
    struct Case {
        const char* name;
        // nth is the first matching use to be hit, counted from 1, and times the number of uses
        // hit from there, 0 meaning without end. With nth 2 and times 2, uses 2 and 3 fail. Left
        // out, they hit the first use once. A path needs to be only a part of the call's path.
        Fault fault;
        std::vector<bool> succeeded;  // the outcome of five writes in a row
    } cases[] = {
        {"the first use", {.call = Call::Write, .error = EIO}, {false, true, true, true, true}},
        {"the third use",
         {.call = Call::Write, .error = EIO, .nth = 3},
         {true, true, false, true, true}},
        {"two uses from the second",
         {.call = Call::Write, .error = EIO, .nth = 2, .times = 2},
         {true, false, false, true, true}},
        {"every use from the fourth",
         {.call = Call::Write, .error = EIO, .nth = 4, .times = 0},
         {true, true, true, false, false}},
        {"another call", {.call = Call::Fsync, .error = EIO}, {true, true, true, true, true}},
        {"another path",
         {.call = Call::Write, .error = EIO, .path = "elsewhere"},
         {true, true, true, true, true}},
        {"this path",
         {.call = Call::Write, .error = EIO, .path = "/file"},
         {false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultScope scope{c.fault};
        // Cutting the file on opening removes what the case before wrote, so the size checked at
        // the end comes from this case alone.
        int fd = sys::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        std::vector<bool> succeeded;
        for (int i = 0; i < 5; ++i) {
            // Cleared so that an EIO left from an earlier write cannot pass for the error of this
            // one.
            errno = 0;
            ssize_t n = sys::write(fd, "xy", 2);
            succeeded.push_back(n == 2);
            if (n < 0) {
                EXPECT_EQ(errno, EIO);
            }
        }
        sys::close(fd);
        EXPECT_EQ(succeeded, c.succeeded);
        // A failed write is not made: only the others reach the file.
        std::size_t written = 0;
        // Two bytes for each write that succeeded: a single failure among five leaves 4 * 2 = 8.
        for (bool ok : succeeded) {
            written += ok ? 2 : 0;
        }
        EXPECT_EQ(test::ReadFile(path).size(), written);
    }
}

TEST_F(SysTest, AShortTransferIsMadeForAtMostTheLimit) {
    std::string path = dir.Write("file", "");
    // A limit without an error makes the call for fewer bytes. It strikes once: of the six bytes
    // asked for first, "abc" is written, and the second write goes through whole, which gives
    // "abcghi".
    FaultScope scope{{.call = Call::Write, .limit = 3}};
    int fd = sys::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sys::write(fd, "abcdef", 6), 3);
    EXPECT_EQ(sys::write(fd, "ghi", 3), 3);
    sys::close(fd);
    EXPECT_EQ(test::ReadFile(path), "abcghi");
    std::vector<Event> writes = scope.Events(Call::Write);
    ASSERT_EQ(writes.size(), 2u);
    // The shortened call is marked as injected although it succeeded, because its outcome is not
    // the one the kernel would have given.
    EXPECT_TRUE(writes[0].injected);
    EXPECT_FALSE(writes[1].injected);
}

TEST_F(SysTest, ASlowCallIsMadeAsUsual) {
    std::string path = dir.Write("file", "abc");
    // A fault with a delay alone changes the time a call takes and not its outcome.
    FaultScope scope{{.call = Call::Read, .delay = std::chrono::milliseconds(1), .times = 0}};
    File file = File::Open(FsPath(path), Access::Read, Share::Read);
    ASSERT_TRUE(file);
    char bytes[8] = {};
    // Read() asks for eight bytes, gets three and asks again until the end of the file, which is
    // why two calls are recorded below.
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    std::vector<Event> reads = scope.Events(Call::Read);
    ASSERT_EQ(reads.size(), 2u);  // the bytes, then the end of the file
    // A delayed call counts as a hit of its fault, yet is not marked as injected, as its result is
    // the kernel's own.
    EXPECT_EQ(scope.Hits(), 2);
    EXPECT_FALSE(reads[0].injected);
    EXPECT_EQ(reads[0].result, 3);
}

TEST_F(SysTest, TheRecordNamesEachCallWithItsPathAndOutcome) {
    std::string from = dir.Write("from", "x");
    std::string to = dir / "to";
    // Only the unlink fails; the calls before it are made and recorded as usual.
    FaultScope scope{{.call = Call::Unlink, .error = EPERM}};
    int fd = sys::open(from.c_str(), O_RDONLY);
    char byte = 0;
    ASSERT_EQ(sys::read(fd, &byte, 1), 1);
    sys::close(fd);
    ASSERT_EQ(sys::rename(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(sys::unlink(to.c_str()), -1);
    std::vector<Event> events = scope.Events();
    // The loop below indexes expected by the events, so the count has to match before it runs.
    ASSERT_EQ(events.size(), 5u);
    struct Expected {
        Call call;
        std::string path, to;
        // Read and close are given only a descriptor, yet their records carry the path the
        // descriptor was opened with. The second path is filled for a rename alone.
        int error;
        bool injected;
    } expected[] = {
        {Call::Open, from, "", 0, false},    {Call::Read, from, "", 0, false},
        {Call::Close, from, "", 0, false},   {Call::Rename, from, to, 0, false},
        {Call::Unlink, to, "", EPERM, true},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(sys::CallName(expected[i].call));
        EXPECT_EQ(events[i].call, expected[i].call);
        EXPECT_EQ(events[i].path, expected[i].path);
        EXPECT_EQ(events[i].to, expected[i].to);
        EXPECT_EQ(events[i].error, expected[i].error);
        EXPECT_EQ(events[i].injected, expected[i].injected);
    }
    EXPECT_EQ(scope.Hits(), 1);
    EXPECT_TRUE(test::ReadFile(to) == "x");  // the unlink was not made
}

TEST_F(SysTest, ScopesNestAndTheOuterOneIsBackAfterwards) {
    std::string path = dir.Write("file", "");
    FaultScope outer{{.call = Call::Stat, .error = ENOENT, .times = 0}};
    struct stat info {};
    {
        FaultScope inner;
        EXPECT_EQ(sys::stat(path.c_str(), &info), 0);  // the inner scope plans nothing
        // A call is recorded by the innermost scope only, so the outer one has a single event at
        // the end, its own stat.
        EXPECT_EQ(inner.Events().size(), 1u);
    }
    // The outer scope's fault is in force again as soon as the inner scope ends; its times of 0
    // keeps it from being used up.
    EXPECT_EQ(sys::stat(path.c_str(), &info), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(outer.Events().size(), 1u);
}

// ---------------------------------------------------------------- reading and writing

TEST_F(SysTest, InterruptedAndShortTransfersAreRetried) {
    // Long enough for the limits to need many rounds: 10000 bytes in writes of at most 777 take
    // 13, in reads of at most 333 take 31.
    const std::string content = Content(10000);
    std::string source = dir.Write("source", content);
    struct Case {
        const char* name;
        Fault fault;
    } cases[] = {
        {"a write interrupted once", {.call = Call::Write, .error = EINTR}},
        {"every write short", {.call = Call::Write, .limit = 777, .times = 0}},
        {"a read interrupted once", {.call = Call::Read, .error = EINTR}},
        {"every read short", {.call = Call::Read, .limit = 333, .times = 0}},
        {"a pread interrupted once", {.call = Call::PRead, .error = EINTR}},
        {"every pread short", {.call = Call::PRead, .limit = 1, .times = 0}},
        {"an open interrupted once", {.call = Call::Open, .error = EINTR}},
        {"an fsync interrupted once", {.call = Call::Fsync, .error = EINTR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the files are, so that the interrupted open is met too.
        FaultScope scope{c.fault};
        File in = File::Open(FsPath(source), Access::Read, Share::Read);
        ASSERT_TRUE(in);
        std::string read(content.size(), '\0');
        ASSERT_EQ(in.Read(read.data(), read.size()), static_cast<std::int64_t>(content.size()));
        // Ten bytes fewer, as this read starts at offset 10. After each short piece the offset has
        // to move on with the buffer, or the text compared below would repeat itself.
        std::string readAt(content.size() - 10, '\0');
        ASSERT_EQ(in.ReadAt(readAt.data(), readAt.size(), 10),
                  static_cast<std::int64_t>(readAt.size()));
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out.WriteAll(read.data(), read.size()));
        EXPECT_TRUE(out.Sync());
        EXPECT_TRUE(out.Close());
        EXPECT_TRUE(read == content);
        EXPECT_TRUE(readAt == content.substr(10));
        EXPECT_TRUE(test::ReadFile(dir / "target") == content);
        // Shows that the fault was met at all; without it a case whose call is never used would
        // pass untested.
        EXPECT_GE(scope.Hits(), 1);
    }
}

TEST_F(SysTest, AWriteThatFailsOrTakesNothingIsAFailureWithItsError) {
    struct Case {
        const char* name;
        Fault fault;
        // What WriteAll() has to report. Where nothing is taken the kernel gives no error, so
        // ENOSPC is chosen by the code under test.
        int error;
    } cases[] = {
        {"full disk", {.call = Call::Write, .error = ENOSPC}, ENOSPC},
        {"input/output error", {.call = Call::Write, .error = EIO}, EIO},
        {"after a short write", {.call = Call::Write, .error = EIO, .nth = 2}, EIO},
        // A write that takes no byte and gives no error would be retried for ever.
        {"nothing taken", {.call = Call::Write, .limit = 0, .times = 0}, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        // The file is opened before the scope begins, so the scope sees only what is done with the
        // open file.
        ASSERT_TRUE(out);
        // The first fault that hits a use decides it; the second makes the first use short.
        FaultScope scope{c.fault, {.call = Call::Write, .limit = 5}};
        // In the case with nth 2 the first write takes five of the ten bytes and the second fails.
        // The result is false although part of the data has reached the file, so a caller cannot
        // take a failure to mean that nothing was written.
        EXPECT_FALSE(out.WriteAll("0123456789", 10));
        EXPECT_EQ(out.Error(), c.error);
    }
}

// ---------------------------------------------------------------- copying

TEST_F(SysTest, TheCopyFallsBackToReadingAndWritingWhereTheKernelCopyIsRefused) {
    const std::string content = Content(3 * 1024 * 1024 + 17);
    std::string source = dir.Write("source", content);
    struct Case {
        const char* name;
        int error;
        int nth;  // the kernel copy refuses from this use on
    } cases[] = {
        {"across file systems", EXDEV, 1},           {"an old kernel", ENOSYS, 1},
        {"a file system without it", EOPNOTSUPP, 1}, {"arguments the kernel refuses", EINVAL, 1},
        {"refused after a first piece", EXDEV, 2},
    };
    // One source handle serves all the cases, so every copy has to start from the offset it is
    // given and not from where the last one ended.
    File in = File::Open(FsPath(source), Access::Read, Share::Read);
    ASSERT_TRUE(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        ASSERT_TRUE(out);
        // The first piece short, so that a second use exists.
        FaultScope scope{{.call = Call::CopyFileRange, .limit = 4096},
                         {.call = Call::CopyFileRange, .error = c.error, .nth = c.nth, .times = 0}};
        int error = 0;
        // After a first piece of 4096 bytes the fallback has to go on at byte 4096 in both files.
        // Starting again or leaving a gap would show in the comparison of the whole content.
        EXPECT_TRUE(CopyBytes(in, 0, static_cast<std::int64_t>(content.size()), out, &error));
        EXPECT_TRUE(out.Close());
        EXPECT_TRUE(test::ReadFile(dir / "target") == content);
        // A correct copy alone would not show which way was taken; the reads and writes in the
        // record show that the fallback did the work.
        EXPECT_FALSE(scope.Events(Call::PRead).empty());
        EXPECT_FALSE(scope.Events(Call::Write).empty());
    }
}

TEST_F(SysTest, ACopyThatCannotGoOnReportsTheFailingSidesError) {
    const std::string content = Content(300000);
    std::string source = dir.Write("source", content);
    struct Case {
        const char* name;
        // The cases for the fallback need two faults: one to refuse the kernel copy with an error
        // that leads to the fallback, and one to make the fallback itself fail. EIO and ENOSPC
        // from the kernel copy are no reason to fall back and are reported as they are.
        std::vector<Fault> faults;
        // From offset 3 the copy goes through Write without any fault in the kernel copy, so one
        // fault is enough in that case.
        std::int64_t offset;
        int error;
    } cases[] = {
        {"the kernel copy fails", {{.call = Call::CopyFileRange, .error = EIO}}, 0, EIO},
        {"the kernel copy finds no room",
         {{.call = Call::CopyFileRange, .error = ENOSPC}},
         0,
         ENOSPC},
        {"the fallback's write fails",
         {{.call = Call::CopyFileRange, .error = ENOSYS}, {.call = Call::Write, .error = ENOSPC}},
         0,
         ENOSPC},
        {"the fallback's read fails",
         {{.call = Call::CopyFileRange, .error = EXDEV}, {.call = Call::PRead, .error = EIO}},
         0,
         EIO},
        {"a mapped window's write fails", {{.call = Call::Write, .error = EIO}}, 3, EIO},
    };
    File in = File::Open(FsPath(source), Access::Read, Share::Read);
    ASSERT_TRUE(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        ASSERT_TRUE(out);
        FaultScope scope;
        for (const Fault& fault : c.faults) {
            scope.Add(fault);
        }
        int error = 0;
        // The length is what remains after the offset, 299997 bytes from offset 3, so that the
        // copy ends exactly at the end of the source.
        EXPECT_FALSE(CopyBytes(in, c.offset, static_cast<std::int64_t>(content.size()) - c.offset,
                               out, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(SysTest, AnInterruptedOrShortCopyGoesOn) {
    // 2097157 bytes: in pieces of at most 100000 the kernel copy needs at least 21 calls, each
    // going on where the last one stopped.
    const std::string content = Content(2 * 1024 * 1024 + 5);
    std::string source = dir.Write("source", content);
    struct Case {
        const char* name;
        Fault fault;
        std::int64_t offset;  // an odd offset is read through a buffer, not copied in the kernel
    } cases[] = {
        {"interrupted once", {.call = Call::CopyFileRange, .error = EINTR}, 0},
        {"every piece short", {.call = Call::CopyFileRange, .limit = 100000, .times = 0}, 0},
        {"a buffered read interrupted once", {.call = Call::PRead, .error = EINTR}, 3},
        {"every buffered read short", {.call = Call::PRead, .limit = 4093, .times = 0}, 3},
    };
    File in = File::Open(FsPath(source), Access::Read, Share::Read);
    ASSERT_TRUE(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File out = File::Open(FsPath(dir / "target"), Access::Write, Share::None,
                              Disposition::CreateAlways);
        ASSERT_TRUE(out);
        FaultScope scope{c.fault};
        // The place for the error may be left out, as it is here.
        EXPECT_TRUE(
            CopyBytes(in, c.offset, static_cast<std::int64_t>(content.size()) - c.offset, out));
        EXPECT_TRUE(out.Close());
        EXPECT_TRUE(test::ReadFile(dir / "target") == content.substr(c.offset));
        // A hit also shows that the offset led to the intended way of copying, since each fault
        // names a call that belongs to one of them.
        EXPECT_GE(scope.Hits(), 1);
    }
}

// ---------------------------------------------------------------- replacing a file

TEST_F(SysTest, AReplacementThatCannotBeFinishedLeavesTheTargetAndNoTemporaryFile) {
    struct Case {
        const char* name;
        // The close fault names a part of the temporary file's name; without it the first close of
        // any file would be hit. Flush, close and rename are each made to fail in turn, as every
        // one of them comes before the target is replaced.
        Fault fault;
        int error;
    } cases[] = {
        {"the flush fails", {.call = Call::Fsync, .error = EIO}, EIO},
        {"the close fails", {.call = Call::Close, .error = EIO, .path = ".txtsplitter-"}, EIO},
        {"the rename fails", {.call = Call::Rename, .error = EACCES}, EACCES},
        {"the rename finds no room", {.call = Call::Rename, .error = ENOSPC}, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir.Write("target.txt", "old");
        // In force from before Begin() until the end of the case, so it also covers whatever the
        // replacement does to clean up.
        FaultScope scope{c.fault};
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
        ASSERT_TRUE(replacement.IsOpen());
        ASSERT_TRUE(replacement.Content().WriteAll("new", 3));
        EXPECT_FALSE(replacement.Commit());
        EXPECT_EQ(replacement.Error(), c.error);
        EXPECT_EQ(test::ReadFile(target), "old");
        // The replacement still exists at this point, so the temporary file was removed by the
        // failed Commit() and not by the destructor.
        EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"target.txt"});
    }
}

TEST_F(SysTest, AReplacementReachesTheDiskBeforeItTakesTheTargetsPlace) {
    std::string target = dir.Write("target.txt", "old");
    FaultScope scope;
    ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
    ASSERT_TRUE(replacement.IsOpen());
    ASSERT_TRUE(replacement.Content().WriteAll("new", 3));
    ASSERT_TRUE(replacement.Commit());
    std::vector<Event> events = scope.Events();
    std::string temporary;
    // Positions in the record, -1 for not seen. The last flush of the temporary file is kept, so
    // the rename has to come after all of them.
    std::ptrdiff_t flushed = -1;
    std::ptrdiff_t renamed = -1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].call == Call::MakeTemp) {
            // A flush counts below only if it is of this file; one of another file or a folder
            // would say nothing about the new content.
            temporary = events[i].path;
        } else if (events[i].call == Call::Fsync && events[i].path == temporary) {
            flushed = static_cast<std::ptrdiff_t>(i);
        } else if (events[i].call == Call::Rename) {
            renamed = static_cast<std::ptrdiff_t>(i);
            EXPECT_EQ(events[i].path, temporary);
            EXPECT_EQ(events[i].to, target);
        }
    }
    // Fails as well when no temporary file was made, as the name is then still empty.
    EXPECT_NE(temporary.find(".txtsplitter-"), std::string::npos);
    EXPECT_GE(flushed, 0);
    // Together with the line above this also demands that a rename took place: the position of a
    // missing one, -1, is not greater than that of any flush.
    EXPECT_GT(renamed, flushed);
    EXPECT_EQ(test::ReadFile(target), "new");
}

TEST_F(SysTest, AReplacementThatCannotStartWritesNothing) {
    struct Case {
        const char* name;
        // Each fault hits a different step of Begin(). The last one matters because a rename asks
        // for rights on the folder only: a target that may not be written has to be refused by
        // trying to open it, or it would be replaced all the same.
        Fault fault;
        int error;
    } cases[] = {
        {"the folder is full", {.call = Call::MakeTemp, .error = ENOSPC}, ENOSPC},
        {"the target cannot be asked about", {.call = Call::Stat, .error = EIO}, EIO},
        {"the target cannot be opened for writing", {.call = Call::Open, .error = EACCES}, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = dir.Write("target.txt", "old");
        FaultScope scope{c.fault};
        ReplacementFile replacement = ReplacementFile::Begin(FsPath(target));
        // The failure shows in Begin() already, with the error of the call that failed, so a
        // caller learns of it before producing any content.
        EXPECT_FALSE(replacement.IsOpen());
        EXPECT_EQ(replacement.Error(), c.error);
        EXPECT_EQ(test::ReadFile(target), "old");
        EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"target.txt"});
    }
}

}  // namespace
}  // namespace txt::platform
