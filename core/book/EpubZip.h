#pragma once

// The zip container of a book, written with libzip into a file the caller holds open (the
// temporary file of a ReplacementFile), and the press that renders and deflates its large
// members on worker threads a few ahead of the one the archive writes, so that the book
// is compressed on every processor while only those few members are held in memory.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/common/Progress.h"
#include "platform/files/File.h"

struct zip;
struct zip_source;

namespace txt::book {

/// A member's bytes, deflated (raw deflate, as a zip member holds them).
struct DeflatedMember {
    std::string data;
    std::uint64_t size = 0;  ///< of the bytes before deflating
    std::uint32_t crc = 0;
};

/// Raw deflate of `bytes` at `level` (1 to 9), with their size and CRC-32.
DeflatedMember Deflate(std::string_view bytes, int level);

/// Renders and deflates members on worker threads, in order, at most a few ahead of the
/// oldest one not yet released.
class MemberPress {
public:
    /// Makes a member's bytes; called on a worker thread, it may raise.
    using Render = std::function<std::string()>;

    /// `workers` threads (at least one) deflating at `level`; `ahead` members may be
    /// rendered beyond the oldest one not released.
    MemberPress(std::vector<Render> jobs, int level, std::size_t workers, std::size_t ahead);
    /// Stops the workers; what they hold goes.
    ~MemberPress();
    MemberPress(const MemberPress&) = delete;
    MemberPress& operator=(const MemberPress&) = delete;

    std::size_t Size() const { return jobs_.size(); }
    /// Member `i`, once it is deflated; raises what its rendering raised.
    const DeflatedMember& Take(std::size_t i);
    /// Member `i` is written: its bytes go and a further member may be rendered.
    void Release(std::size_t i);

private:
    struct Job {
        Render render;
        std::optional<DeflatedMember> result;
        std::exception_ptr error;
        bool done = false;
    };
    void Work();

    std::vector<Job> jobs_;
    const int level_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable more_;  // a job may be taken, or the workers stop
    std::condition_variable done_;  // a job is done
    std::size_t next_ = 0;          // the job a worker takes next
    std::size_t released_ = 0;      // jobs released, oldest first
    std::size_t wanted_ = 0;        // one beyond the newest job asked for
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

/// A zip archive written into `target` (an open, empty file) by libzip when Close() is
/// called; members are added in the order they are to stand in it.
class ZipWriter {
public:
    explicit ZipWriter(platform::File& target, const FsPath& name);
    /// An archive not closed writes nothing more.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    /// A member stored as it is, with no extra field (the mimetype of an EPUB, an image).
    void AddStored(const std::string& name, std::string bytes);
    /// A member libzip deflates.
    void AddDeflated(const std::string& name, std::string bytes);
    /// Member `job` of `press`, deflated by it; `written()` is called once it is in the
    /// archive.
    void AddPressed(const std::string& name, MemberPress& press, std::size_t job,
                    std::function<void()> written);
    /// Writes the archive into the target. Raises what a member's rendering raised,
    /// Cancelled when `progress` was stopped, or TxtError naming the target when it could
    /// not be written.
    void Close(Progress* progress);

private:
    struct Pressed;
    void Add(const std::string& name, zip_source* source, bool stored);

    class Target;
    std::unique_ptr<Target> target_;
    FsPath name_;
    zip* archive_ = nullptr;
    std::deque<std::string> buffers_;
    std::deque<std::unique_ptr<Pressed>> pressed_;
    Progress* progress_ = nullptr;
    std::exception_ptr error_;  // raised by a member while libzip wrote
};

}  // namespace txt::book
