// The rewrite machinery under failing system calls: an old file (renamed over, or rewritten
// in place when it has a second name) gets a new content while the seam makes one call of
// the input's choice fail or come up short. Whatever fails, the file is wholly old or
// wholly new (old after a failure, new after success; a rewrite in place whose undoing the
// disk refused too is put back by the next run's recovery), the folder holds nothing else,
// and an undo of a successful run gives the old content back.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/files/ReplacementFile.h"
#include "platform/files/RewriteStore.h"
#include "platform/files/Sys.h"

namespace {

using txt::fuzz::Check;
using namespace txt::platform;

const std::filesystem::path& Root() {
    static const std::filesystem::path root = [] {
        // In memory where the machine has it: every rewrite flushes, and a disk makes that slow.
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/txtsplitter-fuzz-rewrite-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        Check(made != nullptr, "a working folder can be made");
        std::filesystem::path path(made);
        std::filesystem::create_directories(path / "state");
        setenv("XDG_STATE_HOME", (path / "state").c_str(), 1);
        return path;
    }();
    return root;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Not close: a close the seam fails is not made, and its descriptor would hold its lock past
// the run, which no real close does.
constexpr sys::Call Calls[] = {
    sys::Call::Open,   sys::Call::Read,      sys::Call::PRead,    sys::Call::Write,
    sys::Call::Fsync,  sys::Call::Rename,    sys::Call::Unlink,   sys::Call::CopyFileRange,
    sys::Call::Fstat,  sys::Call::Stat,      sys::Call::Lstat,    sys::Call::Ftruncate,
    sys::Call::Lseek,  sys::Call::MakeTemp,  sys::Call::Link,     sys::Call::SyncFileRange,
    sys::Call::Fchmod, sys::Call::ListXattr, sys::Call::RealPath,
};
constexpr int Errors[] = {EIO, ENOSPC, EACCES, EINTR, EFBIG, EPERM, ENOENT, EXDEV};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::filesystem::path folder = Root() / "files";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const bool inPlace = input.ConsumeBool();
    const bool undoable = input.ConsumeBool();
    const bool durable = input.ConsumeBool();
    const std::string old = input.ConsumeRandomLengthString(1 << 14);
    const std::string made = input.ConsumeRandomLengthString(1 << 14);
    sys::Fault fault;
    fault.call = Calls[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Calls) - 1)];
    fault.nth = input.ConsumeIntegralInRange<int>(1, 12);
    fault.times = input.ConsumeIntegralInRange<int>(0, 3);
    if (input.ConsumeBool()) {
        // Nothing at all, or a piece (a byte at a time would only make the run slow).
        fault.limit =
            input.ConsumeBool() ? 0 : input.ConsumeIntegralInRange<std::size_t>(512, 4096);
    } else {
        fault.error = Errors[input.ConsumeIntegralInRange<std::size_t>(0, std::size(Errors) - 1)];
    }
    if (fault.error == EINTR && fault.times == 0) {
        fault.times = 3;  // interrupted for ever is no system's behaviour: a retry would spin
    }
    const std::filesystem::path target = folder / "novel.txt";
    Write(target, old);
    if (inPlace) {
        std::filesystem::create_hard_link(target, folder / "second-name.txt");
    }

    bool done = false;
    {
        std::optional<UndoRecording> recording;
        if (undoable) {
            recording.emplace("replace");
        }
        sys::FaultScope scope{fault};
        ReplacementFile replacement =
            ReplacementFile::Begin(txt::FsPath(target.string()), Share::None);
        if (replacement.IsOpen() && replacement.Content().WriteAll(made.data(), made.size())) {
            done = replacement.Commit(durable);
        }
    }
    // The next run of the program first puts back a rewrite in place whose undoing the disk
    // refused too.
    RecoverRewrites();
    const std::string now = Read(target);
    Check(now == (done ? made : old),
          "the file is wholly new after success, wholly old after a failure");
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (fault.call == sys::Call::Unlink && name.starts_with(".novel.txt.txtsplitter-")) {
            continue;  // a failed unlink leaves the swapped-out old file under its hidden name
        }
        Check(name == "novel.txt" || (inPlace && name == "second-name.txt"),
              "nothing is left beside the file");
        ++entries;
    }
    Check(entries == (inPlace ? 2u : 1u), "the file keeps its names");
    if (inPlace) {
        Check(Read(folder / "second-name.txt") == now, "the second name shows the same file");
    }
    Check(RecoverRewrites().empty(), "no record is left behind");
    if (done && undoable) {
        // The undo record is kept on the way (a failure there only loses the undo).
        const UndoOutcome undo = UndoLastRun("replace");
        Check(undo.left.empty(), "an undo right after the run leaves no file");
        Check(Read(target) == (undo.restored.empty() ? made : old),
              "an undo gives the old content back");
    }
    return 0;
}
