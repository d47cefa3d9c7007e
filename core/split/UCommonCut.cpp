#include "core/split/UCommonCut.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/NumberedFileName.h"
#include "platform/files/CopyBytes.h"
#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/Paths.h"
#include "platform/files/ReplacementFile.h"
#include "platform/files/Sys.h"
#include "platform/text/CodePage.h"

namespace txt {

namespace {

using platform::File;

// The run of lead bytes before a cut is read backwards in windows of this size: a run
// longer than a few bytes only occurs in broken text, so one window nearly always does.
constexpr std::size_t RunWindow = 4096;

// A file name's bytes before its last dot and from it on.
struct PartNameParts {
    std::string base;
    std::string extension;
};

PartNameParts SplitName(const FsPath& source) {
    std::string name = platform::ExtractFileName(source).Bytes();
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// The number as a part name writes it: "%.2d", or padded to `digits`.
std::string PartNumberText(std::int32_t partNumber, std::size_t digits = 2) {
    std::string number = std::to_string(partNumber);
    if (number.size() < std::max<std::size_t>(digits, 2)) {
        number.insert(0, std::max<std::size_t>(digits, 2) - number.size(), '0');
    }
    return number;
}

// The line end is looked for backwards from a cut in windows of this size.
constexpr std::size_t LineEndWindow = 64 * 1024;

// Walks the source block by block as the one-buffer algorithm does (read up to part size,
// give the last byte back when the block ends inside a double-byte character), but reads
// only the bytes the double-byte rule looks at; in an encoding other than GBK, only the
// bytes around the cut that tell where its last character starts.
class Cutter {
public:
    Cutter(File& source, std::int64_t size, std::uint64_t partSize,
           platform::Encoding encoding = platform::Encoding::Gbk, bool atLineEnd = false)
        : source_(source),
          size_(size),
          partSize_(partSize),
          encoding_(encoding),
          codec_(platform::TextCodec::Of(encoding)),
          atLineEnd_(atLineEnd) {}

    /// The next block as [offset, offset + count), or nothing at the end of the source.
    std::optional<std::int64_t> Next() {
        if (position_ >= size_) {
            return std::nullopt;
        }
        std::int64_t count =
            static_cast<std::int64_t>(std::min<std::uint64_t>(partSize_, size_ - position_));
        if (!ReadsAsGbk(encoding_)) {
            // A block of one byte too: a character longer than the block is kept whole.
            std::optional<std::int64_t> cut = CharacterCut(position_, count);
            if (!cut) {
                return std::nullopt;
            }
            count = *cut;
        } else if (count >= 2) {
            std::optional<std::int64_t> run = LeadRun(position_, count);
            if (!run) {
                return std::nullopt;  // the read failed or yielded nothing: the end
            }
            if (*run % 2 == 1) {
                --count;  // the last byte starts a character that goes on beyond the block
            }
        } else if (!ByteAt(position_)) {
            return std::nullopt;
        }
        if (atLineEnd_ && position_ + count < size_) {
            std::optional<std::int64_t> line = LineEndCut(position_, count);
            if (!line) {
                return std::nullopt;
            }
            count = *line;
        }
        offset_ = position_;
        position_ += count;
        return count;
    }

    std::int64_t Offset() const { return offset_; }

private:
    // Reads the byte at `offset`; nothing when it cannot be read (the file shrank).
    std::optional<unsigned char> ByteAt(std::int64_t offset) {
        unsigned char byte = 0;
        if (source_.ReadAt(&byte, 1, offset) != 1) {
            return std::nullopt;
        }
        return byte;
    }

    // The number of lead bytes that end the block [start, start + count), the last byte
    // included, stopping at the block's first byte.
    std::optional<std::int64_t> LeadRun(std::int64_t start, std::int64_t count) {
        std::int64_t end = start + count;
        std::int64_t run = 0;
        unsigned char window[RunWindow];
        while (end - run > start) {
            std::int64_t length = std::min<std::int64_t>(RunWindow, end - run - start);
            std::int64_t from = end - run - length;
            std::int64_t read = source_.ReadAt(window, static_cast<std::size_t>(length), from);
            if (read != length) {
                return std::nullopt;
            }
            for (std::int64_t i = length - 1; i >= 0; --i) {
                if (!TUtils::IsLeadByte(window[i])) {
                    return run;
                }
                ++run;
            }
        }
        return run;
    }

    // The length of the block [start, start + count) shortened to the last character
    // boundary of the encoding in it; a character longer than the whole block is kept whole.
    // Only the bytes near the cut are read: back to a byte that stands alone in a code
    // page, a few bytes in UTF-8 and UTF-16.
    std::optional<std::int64_t> CharacterCut(std::int64_t start, std::int64_t count) {
        const std::int64_t end = start + count;
        if (end >= size_) {
            return count;
        }
        const platform::CodePage* page = codec_.Page();
        const unsigned char alone = page && page->MaxCharLength() == 4 ? 0x30 : 0x40;
        std::int64_t back = 4;
        std::string window;
        for (;;) {
            // UTF-16 windows start on a code unit, as the block does.
            std::int64_t from = std::max(start, end - back);
            from -= (from - start) % static_cast<std::int64_t>(codec_.UnitSize());
            std::int64_t to = std::min(size_, end + 4);
            window.resize(static_cast<std::size_t>(to - from));
            if (source_.ReadAt(window.data(), window.size(), from) !=
                static_cast<std::int64_t>(window.size())) {
                return std::nullopt;
            }
            const std::size_t cutAt = static_cast<std::size_t>(end - from);
            bool anchored = from == start || page == nullptr;
            for (std::size_t i = 0; !anchored && i < cutAt; ++i) {
                anchored = static_cast<unsigned char>(window[i]) < alone;
            }
            if (!anchored) {
                back *= 16;
                continue;
            }
            std::int64_t cut = from + static_cast<std::int64_t>(codec_.CharStart(window, cutAt));
            if (cut <= start) {
                std::size_t length =
                    codec_.CharLength(window, static_cast<std::size_t>(start - from));
                cut = std::min(size_, start + static_cast<std::int64_t>(length));
            }
            return cut - start;
        }
    }

    // The length of the block [start, start + count) shortened to end after its last line
    // feed (a LF code unit in UTF-16), or `count` when it holds none. A LF byte is never
    // part of another character in the code pages, so the cut is a character boundary.
    std::optional<std::int64_t> LineEndCut(std::int64_t start, std::int64_t count) {
        const std::int64_t unit = static_cast<std::int64_t>(codec_.UnitSize());
        const bool bigEndian = encoding_ == platform::Encoding::Utf16BE;
        std::string window;
        // Windows start on a code unit counted from the block's start, as the block does.
        std::int64_t end = start + count - count % unit;
        while (end > start) {
            std::int64_t length = std::min<std::int64_t>(LineEndWindow, end - start);
            length -= length % unit;
            const std::int64_t from = end - length;
            window.resize(static_cast<std::size_t>(length));
            if (source_.ReadAt(window.data(), window.size(), from) != length) {
                return std::nullopt;
            }
            for (std::int64_t i = length - unit; i >= 0; i -= unit) {
                const auto at = static_cast<std::size_t>(i);
                const bool lineFeed =
                    unit == 1 ? window[at] == '\n'
                              : (bigEndian ? window[at] == '\0' && window[at + 1] == '\n'
                                           : window[at] == '\n' && window[at + 1] == '\0');
                if (lineFeed) {
                    return from + i + unit - start;
                }
            }
            end = from;
        }
        return count;
    }

    File& source_;
    std::int64_t size_;
    std::uint64_t partSize_;
    platform::Encoding encoding_;
    platform::TextCodec codec_;
    bool atLineEnd_;
    std::int64_t position_ = 0;
    std::int64_t offset_ = 0;
};

// The part numbers whose part name (shortened or not) is `name`: every run of digits in it
// that reads as a part number is tried against the name that number gives.
std::vector<std::int32_t> PartNumbersNamed(std::string_view name, const FsPath& source,
                                           std::size_t width) {
    std::vector<std::int32_t> numbers;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t begin = 0; begin < name.size(); ++begin) {
        for (std::size_t end = begin;
             end < name.size() && end - begin < 10 && isDigit(name[end]);) {
            ++end;
            std::string_view digits = name.substr(begin, end - begin);
            if (digits.size() < 2) {
                continue;
            }
            long long number = std::stoll(std::string(digits));
            if (number < 1 || number > INT32_MAX ||
                PartNumberText(static_cast<std::int32_t>(number), width) != digits) {
                continue;
            }
            auto partNumber = static_cast<std::int32_t>(number);
            if (TCommonCut::MakePaddedPartName(source, FsPath(), partNumber, width)
                    .View()
                    .substr(1) == name) {
                numbers.push_back(partNumber);
            }
        }
    }
    return numbers;
}

// The numbers of the parts whose path names the source itself (a link in the output
// folder), found by name before anything is written.
std::vector<std::int32_t> PartsThatAreTheSource(const FsPath& source, const FsPath& folder,
                                                std::size_t width) {
    std::vector<std::int32_t> numbers;
    for (const std::string& entry : platform::FolderEntries(folder)) {
        std::string_view name = entry;
        std::vector<std::int32_t> named = PartNumbersNamed(name, source, width);
        if (!named.empty() && platform::SameFile(folder + FsPath("/" + entry), source)) {
            numbers.insert(numbers.end(), named.begin(), named.end());
        }
    }
    return numbers;
}

// The source as it was when the split began: a part read from it after another program
// shortened or rewrote it is of neither version. `Check` raises naming the source then.
class SourceWatch {
public:
    SourceWatch(const FsPath& path, File& file)
        : path_(path), file_(file), start_(platform::IdentityOf(file)) {}

    bool Intact() const { return start_ && platform::IdentityOf(file_) == start_; }
    void Check() const {
        if (!Intact()) {
            RaiseChangedWhileRead(path_);
        }
    }

private:
    const FsPath& path_;
    File& file_;
    std::optional<platform::FileIdentity> start_;
};

// Writes one part; false when it cannot be made. A link or a hard link planted under the
// part's name is replaced, never written through. The part is named only when whole: one
// that cannot be completed (or a stop, or a kill) leaves the name as it was, and a failure
// raises an error naming it, or naming the source when that is what changed.
bool WritePart(const FsPath& path, File& source, std::int64_t offset, std::int64_t count,
               Progress* progress, const SourceWatch& watch) {
    platform::ReplacementFile part = platform::ReplacementFile::Begin(
        path, platform::Share::None, {}, platform::Identity::ReplaceName);
    if (!part.IsOpen()) {
        return false;
    }
    int error = 0;
    const bool copied =
        CopyBytesWithProgress(source, offset, count, part.Content(), progress, &error);
    watch.Check();  // a part read from a source that changed meanwhile is never named
    if (!copied) {
        RaiseIoError(path, error != 0                    ? error
                           : part.Content().Error() != 0 ? part.Content().Error()
                                                         : EIO);
    }
    if (!part.Commit(false)) {
        RaiseIoError(path, part.Error());
    }
    return true;
}

// Parts of this size and more are copied two at a time: each on a thread of its own, the
// split's thread checking and naming them in order. Two copies side by side take little
// more than one (measured: 10 MB parts of a cached 512 MiB file cut one byte off the page
// boundary, 0.205 s one at a time, 0.12 s two at a time, no faster with more on a shared
// machine); a smaller part costs less to copy than a thread to start.
constexpr std::int64_t CopiedAheadFrom = 1024 * 1024;
constexpr std::size_t CopiesAtOnce = 2;

std::atomic<std::int64_t> copiedAheadFrom{CopiedAheadFrom};

// One part copied from the source on a thread of its own into its replacement, named by
// Finish() on the split's thread once whole. Destroyed before, the copy stops at its next
// slice and the part never appears.
class PartCopy {
public:
    PartCopy(FsPath path, File& source, std::int64_t offset, std::int64_t count,
             const Progress* progress)
        : path_(std::move(path)), offset_(offset), count_(count), progress_(progress) {
        part_ = platform::ReplacementFile::Begin(path_, platform::Share::None, {},
                                                 platform::Identity::ReplaceName);
        if (!part_.IsOpen()) {
            return;
        }
        // A handle of its own: the reads of the copies and the cutter never share one.
        source_ = File::Adopt(platform::sys::fcntl(source.Descriptor(), F_DUPFD_CLOEXEC, 0));
        if (!source_) {
            error_ = source_.Error();
            done_ = true;
            return;
        }
        thread_ = std::thread([this] { Copy(); });
    }
    ~PartCopy() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    PartCopy(const PartCopy&) = delete;
    PartCopy& operator=(const PartCopy&) = delete;

    const FsPath& Path() const { return path_; }
    /// False when the part could not be made at all.
    bool IsOpen() const { return part_.IsOpen(); }

    /// Waits for the copy, counting its bytes in `progress` slice by slice (each but the
    /// last a safe point: a stop there throws Cancelled and the part never appears), and
    /// names the part once whole. Raises as WritePart does.
    void Finish(Progress* progress, const SourceWatch& watch) {
        std::unique_lock lock(mutex_);
        std::int64_t counted = 0;
        for (;;) {
            changed_.wait_for(lock, std::chrono::milliseconds(100),
                              [&] { return done_ || copied_ != counted; });
            const std::int64_t copied = copied_;
            const bool done = done_;
            lock.unlock();
            // Slice by slice, each but the last a safe point, as a copy on this thread.
            while (counted < copied) {
                const std::int64_t slice = std::min(copied - counted, ProgressSlice);
                ProgressAdvance(progress, static_cast<std::uint64_t>(slice));
                counted += slice;
                if (counted < count_) {
                    CheckCancel(progress);
                }
            }
            if (done) {
                break;
            }
            lock.lock();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        if (stopped_) {
            CheckCancel(progress);
            throw Cancelled();
        }
        watch.Check();  // a part read from a source that changed meanwhile is never named
        if (copied_ != count_) {
            RaiseIoError(path_, error_ != 0                    ? error_
                                : part_.Content().Error() != 0 ? part_.Content().Error()
                                                               : EIO);
        }
        if (!part_.Commit(false)) {
            RaiseIoError(path_, part_.Error());
        }
    }

private:
    // On the copy's thread: the part's bytes in slices, each a point where a stop is seen.
    void Copy() {
        // Reads of the whole stretch start at once, ahead of the copy that takes them.
        platform::sys::posix_fadvise(source_.Descriptor(), offset_, count_, POSIX_FADV_WILLNEED);
        std::int64_t at = offset_;
        std::int64_t left = count_;
        int error = 0;
        bool stopped = false;
        while (left > 0) {
            if (stop_ || (progress_ != nullptr && progress_->CancelRequested())) {
                stopped = true;
                break;
            }
            const std::int64_t slice = std::min(left, ProgressSlice);
            if (!platform::CopyBytes(source_, at, slice, part_.Content(), &error)) {
                break;
            }
            at += slice;
            left -= slice;
            std::lock_guard lock(mutex_);
            copied_ += slice;
            changed_.notify_one();
        }
        std::lock_guard lock(mutex_);
        error_ = error;
        stopped_ = stopped;
        done_ = true;
        changed_.notify_one();
    }

    FsPath path_;
    std::int64_t offset_;
    std::int64_t count_;
    const Progress* progress_;  // asked only whether a stop was asked for
    platform::ReplacementFile part_;
    File source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t copied_ = 0;
    int error_ = 0;
    bool stopped_ = false;
    bool done_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The parts the cutter gives, CopiesAtOnce copied at a time and named in order: false when
// a part cannot be made (the parts before it named, none after it).
bool CopyPartsAhead(Cutter& cutter, const FsPath& source, const FsPath& folder, std::size_t digits,
                    File& file, Progress* progress, const SourceWatch& watch) {
    std::deque<std::unique_ptr<PartCopy>> copies;  // oldest first
    std::int32_t partNumber = 0;
    bool more = true;
    auto startNext = [&] {
        const std::optional<std::int64_t> count = cutter.Next();
        if (!count) {
            more = false;
            return;
        }
        ++partNumber;
        copies.push_back(std::make_unique<PartCopy>(
            TCommonCut::MakePaddedPartName(source, folder, partNumber, digits), file,
            cutter.Offset(), *count, progress));
    };
    while (more && copies.size() < CopiesAtOnce) {
        startNext();
    }
    while (!copies.empty()) {
        CheckCancel(progress);
        PartCopy& part = *copies.front();
        ProgressFile(progress, part.Path());
        if (!part.IsOpen()) {
            return false;
        }
        part.Finish(progress, watch);
        ProgressFileDone(progress);
        copies.pop_front();
        if (more) {
            startNext();
        }
    }
    return true;
}

bool CopiesAhead(std::uint64_t partSize) {
    return std::thread::hardware_concurrency() >= 2 &&
           partSize >= static_cast<std::uint64_t>(copiedAheadFrom.load());
}

}  // namespace

namespace detail {

CopiesAheadFrom::CopiesAheadFrom(std::int64_t partSize)
    : before_(copiedAheadFrom.exchange(partSize)) {}

CopiesAheadFrom::~CopiesAheadFrom() {
    copiedAheadFrom.store(before_);
}

}  // namespace detail

bool TCommonCut::SplitFile(const FsPath& source, std::uint64_t partSize, const FsPath& folder,
                           Progress* progress, platform::Encoding encoding,
                           const CutOptions& options) {
    if (!platform::FileExists(source) || partSize == 0) {
        return false;
    }
    File file = File::Open(source, platform::Access::Read, platform::Share::None);
    if (!file) {
        return false;
    }
    std::int64_t size = file.Size();
    if (size < 0 || partSize > static_cast<std::uint64_t>(size)) {
        return false;
    }

    // A part whose path is the source itself (a link to it in the output folder) would
    // destroy the source: refuse the whole split before any part is written, when the
    // split reaches that part.
    std::size_t digits = 2;
    if (options.PadNumbers) {
        // The number of parts, for the width of their numbers: the cuts alone are read.
        Cutter count(file, size, partSize, encoding, options.AtLineEnd);
        std::int32_t parts = 0;
        while (count.Next()) {
            ++parts;
        }
        digits = std::to_string(parts).size();
    }
    std::vector<std::int32_t> clashes = PartsThatAreTheSource(source, folder, digits);
    if (!clashes.empty()) {
        std::int32_t first = *std::min_element(clashes.begin(), clashes.end());
        Cutter dryRun(file, size, partSize, encoding, options.AtLineEnd);
        for (std::int32_t number = 1; dryRun.Next(); ++number) {
            if (number == first) {
                return false;
            }
        }
    }

    file.AdviseSequential();
    ProgressBegin(progress, ProgressUnit::Bytes, static_cast<std::uint64_t>(size));
    const SourceWatch watch(source, file);
    Cutter cutter(file, size, partSize, encoding, options.AtLineEnd);
    if (CopiesAhead(partSize)) {
        if (!CopyPartsAhead(cutter, source, folder, digits, file, progress, watch)) {
            return false;
        }
        // The cutter ends early where a read finds the source shorter than it was.
        watch.Check();
        return true;
    }
    std::int32_t partNumber = 0;
    while (std::optional<std::int64_t> count = cutter.Next()) {
        CheckCancel(progress);
        ++partNumber;
        const FsPath part = MakePaddedPartName(source, folder, partNumber, digits);
        ProgressFile(progress, part);
        if (!WritePart(part, file, cutter.Offset(), *count, progress, watch)) {
            return false;
        }
        ProgressFileDone(progress);
    }
    // The cutter ends early where a read finds the source shorter than it was.
    watch.Check();
    return true;
}

FsPath TCommonCut::MakePartName(const FsPath& source, const FsPath& folder,
                                std::int32_t partNumber) {
    return MakePaddedPartName(source, folder, partNumber, 2);
}

FsPath TCommonCut::MakePaddedPartName(const FsPath& source, const FsPath& folder,
                                      std::int32_t partNumber, std::size_t digits) {
    const PartNameParts parts = SplitName(source);
    // A name too long for the file system loses the end of its base name, as a chapter
    // name does; the extension is cut only when it alone leaves no room.
    return NumberedFileName(
        folder,
        {{parts.base, true}, {PartNumberText(partNumber, digits)}, {parts.extension, true}});
}

bool TCommonCut::WriteBlock(const FsPath& path, const char* bytes, std::int64_t count) {
    if (bytes == nullptr || count <= 0) {
        return false;
    }
    File file = File::Open(path, platform::Access::Write, platform::Share::None,
                           platform::Disposition::CreateAlways);
    if (!file) {
        return false;
    }
    bool written = file.WriteAll(bytes, static_cast<std::size_t>(count));
    return file.Close() && written;
}

}  // namespace txt
