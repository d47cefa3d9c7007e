#include "core/files/NewFileWriter.h"
#include "platform/files/ReplacementFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include "core/common/Errors.h"

namespace txt {

namespace {

// Files written ahead of the one to be put in place next, each an open file: enough to
// keep the workers busy while the folder takes a name and to wake them seldom, and a
// quarter at most of the open files the process may have. The workers are woken when a
// quarter of that many files wait for them (or the next one to be put in place does): a
// wake-up costs a system call on each side, dear on a virtual machine. Measured at 160,000
// files of 6.7 KB, alternating runs: 64 files ahead, woken by 16, 6.9 s; 128 by 32,
// 5.4-6.0 s; 256 by 64, 5.1-5.3 s; 512 by 128, 4.8-5.3 s.
constexpr std::size_t MostFilesAhead = 256;

std::size_t FilesAheadAllowed() {
    return std::clamp<std::size_t>(platform::OpenFilesAllowed() / 4, 8, MostFilesAhead);
}

// The workers: two keep the folder's new names coming one after another (measured on ext4:
// 160,000 chapter files of 6.7 KB, 2.9 s with two, 3.3 s with one, no faster with more),
// one processor is left for the thread that names them.
std::size_t DefaultWorkerCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors < 2 ? 0 : std::min<std::size_t>(2, processors - 1);
}

std::atomic<std::size_t> workerCount{DefaultWorkerCount()};

// Writes `bytes` to `out`, in slices between safe points when there is progress to report.
bool WriteSlices(platform::File& out, std::string_view bytes, Progress* progress) {
    if (progress == nullptr) {
        return out.WriteAll(bytes.data(), bytes.size());
    }
    while (!bytes.empty()) {
        std::size_t slice = std::min(bytes.size(), static_cast<std::size_t>(ProgressSlice));
        if (!out.WriteAll(bytes.data(), slice)) {
            return false;
        }
        bytes.remove_prefix(slice);
        progress->Advance(slice);
        if (!bytes.empty()) {
            progress->CheckCancel();
        }
    }
    return true;
}

}  // namespace

NewFileWriter::NewFileWriter(const FsPath& folder, Progress* progress,
                             std::function<void(std::string_view)> checkRead)
    : folder_(folder),
      progress_(progress),
      checkRead_(std::move(checkRead)),
      workerCount_(workerCount.load()),
      filesAhead_(FilesAheadAllowed()),
      wakeAfter_(filesAhead_ / 4) {
    for (std::string& name : platform::FolderEntries(folder)) {
        existing_.insert(std::move(name));
    }
}

NewFileWriter::~NewFileWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void NewFileWriter::Add(FsPath path, std::string_view bytes) {
    bool direct = workerCount_ == 0 || bytes.size() >= ProgressSlice ||
                  existing_.contains(path.FileName().Bytes());
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        direct = direct || !unnamedWorks_;
        jobs_.push_back(Job{.path = std::move(path), .bytes = bytes, .direct = direct, .file = {}});
        ++added_;
        wake = added_ - std::max(taken_, placed_) >= wakeAfter_;
    }
    if (!direct && workers_.empty()) {
        StartWorkers();
    }
    if (wake) {
        work_.notify_all();
    }
    while (jobs_.size() > filesAhead_) {
        PutOldestInPlace();
    }
}

void NewFileWriter::Finish() {
    while (!jobs_.empty()) {
        PutOldestInPlace();
    }
}

void NewFileWriter::StartWorkers() {
    for (std::size_t i = 0; i < workerCount_; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

void NewFileWriter::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A job written the direct way may have been put in place before any worker came to it.
        work_.wait(lock, [this] { return stop_ || std::max(taken_, placed_) < added_; });
        if (stop_) {
            return;
        }
        taken_ = std::max(taken_, placed_);
        // The deque's elements stay where they are while others are added and removed.
        Job& job = jobs_[taken_++ - placed_];
        if (job.direct) {
            continue;
        }
        lock.unlock();
        WriteUnnamed(job);
        lock.lock();
        job.written = true;
        if (!job.file && job.error == 0) {
            unnamedWorks_ = false;  // the rest goes the direct way
        }
        if (waiting_) {
            written_.notify_one();
        }
    }
}

void NewFileWriter::WriteUnnamed(Job& job) {
    platform::File file = platform::File::CreateUnnamed(folder_);
    if (file && !file.WriteAll(job.bytes.data(), job.bytes.size())) {
        job.error = file.Error();
    }
    job.file = std::move(file);
}

void NewFileWriter::PutOldestInPlace() {
    CheckCancel(progress_);
    Job& job = jobs_.front();
    ProgressFile(progress_, job.path);
    if (!job.direct) {
        std::unique_lock lock(mutex_);
        if (!job.written) {
            work_.notify_all();
            waiting_ = true;
            written_.wait(lock, [&] { return job.written; });
            waiting_ = false;
        }
    }
    if (job.direct || !job.file) {
        // Where no unnamed file could be made the direct way tells why.
        WriteDirect(job.path, job.bytes);
    } else if (job.error != 0) {
        checkRead_(job.bytes);  // a write from a source shortened meanwhile says so
        RaiseIoError(job.path, job.error);
    } else {
        checkRead_(job.bytes);
        if (!job.file.LinkAs(job.path)) {
            // A name taken meanwhile (or refused): the direct way writes over a file there,
            // replaces a link, or tells why it cannot.
            job.file.Close();
            WriteDirect(job.path, job.bytes);
        } else if (!job.file.Close()) {
            platform::RemoveFile(job.path);
            RaiseIoError(job.path, job.file.Error());
        } else {
            ProgressAdvance(progress_, job.bytes.size());
        }
    }
    ProgressFileDone(progress_);
    std::lock_guard lock(mutex_);
    jobs_.pop_front();
    ++placed_;
}

// A link or a hard link planted under the name is replaced, never written through. The
// file is written unnamed (or under a temporary name) and named only when whole: a failure,
// a stop, a source that another program shortened meanwhile or a kill leaves the name as it
// was.
void NewFileWriter::WriteDirect(const FsPath& path, std::string_view bytes) {
    platform::ReplacementFile out = platform::ReplacementFile::Begin(
        path, platform::Share::None, {}, platform::Identity::ReplaceName);
    if (!out.IsOpen()) {
        RaiseCannotCreate(path, out.Error() == EOPNOTSUPP ? platform::NotRegularFile : out.Error());
    }
    const bool written = bytes.empty() || WriteSlices(out.Content(), bytes, progress_);
    checkRead_(bytes);
    if (!written) {
        if (out.Content().Error() != 0) {
            RaiseIoError(path, out.Content().Error());
        }
        RaiseWriteError(path);
    }
    if (!out.Commit(false)) {
        RaiseIoError(path, out.Error());
    }
}

namespace detail {

NewFileWorkers::NewFileWorkers(std::size_t workers) : before_(workerCount.exchange(workers)) {}

NewFileWorkers::~NewFileWorkers() {
    workerCount.store(before_);
}

}  // namespace detail

}  // namespace txt
