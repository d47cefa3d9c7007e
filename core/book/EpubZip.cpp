/*
 * Compresses the members of a zip archive on worker threads while libzip writes them out in one
 * pass. MemberPress runs rendering jobs and deflates their output, and its Take and Release hold
 * back how far the workers run ahead of the writer. ZipWriter collects members and produces the
 * archive in Close, when libzip calls back into Pressed for finished deflate data and into Target
 * to put bytes in the file. The press, its jobs' data and the target file must therefore last
 * until Close returns. Exceptions raised inside a callback are parked in the writer and thrown
 * again by Close.
 */
#include "core/book/EpubZip.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "core/common/Errors.h"

namespace txt::book {

// Makes a raw deflate stream: the negative window bits leave out the zlib header and trailer,
// which a zip member must not have. The CRC is taken over the uncompressed bytes, as the zip
// format wants.
DeflatedMember Deflate(std::string_view bytes, int level) {
    DeflatedMember member;
    member.size = bytes.size();
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::bad_alloc();
    }
    // With room for deflateBound bytes, a single deflate call with Z_FINISH can reach
    // Z_STREAM_END, so no output loop is needed.
    member.data.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(member.data.data());
    stream.avail_out = static_cast<uInt>(member.data.size());
    const int result = deflate(&stream, Z_FINISH);
    member.data.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::bad_alloc();
    }
    member.data.shrink_to_fit();
    member.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    return member;
}

// The jobs are all in place before the first thread starts, and jobs_ is not resized afterwards,
// so workers may hold references into it.
MemberPress::MemberPress(std::vector<Render> jobs, int level, std::size_t workers,
                         std::size_t ahead)
    : level_(level), ahead_(std::max<std::size_t>(ahead, 1)) {
    jobs_.resize(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs_[i].render = std::move(jobs[i]);
    }
    // Never more threads than jobs, and at least one: 8 workers asked for 3 jobs gives 3, while
    // for no jobs a single thread waits until the destructor stops it.
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(jobs_.size(), 1));
    for (std::size_t i = 0; i < workers; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

// A worker finishes the job it has in hand before it sees stop_; jobs not yet begun are dropped.
MemberPress::~MemberPress() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    more_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void MemberPress::Work() {
    for (;;) {
        std::size_t i = 0;
        {
            std::unique_lock lock(mutex_);
            // A job may start inside the window of ahead_ jobs past released_, or when Take has
            // asked for it or a later one. With ahead_ 4 and nothing released, jobs 0 to 3 start;
            // Take(6) sets wanted_ to 7 and lets 4 to 6 start too. Without wanted_, that Take
            // would wait for ever.
            more_.wait(lock, [&] {
                return stop_ ||
                       (next_ < jobs_.size() && (next_ < released_ + ahead_ || next_ < wanted_));
            });
            if (stop_) {
                return;
            }
            // Claiming the index under the lock gives each job to one worker, which can then
            // render and deflate it unlocked.
            i = next_++;
        }
        Job& job = jobs_[i];
        std::optional<DeflatedMember> result;
        std::exception_ptr error;
        try {
            const std::string bytes = job.render();
            result = Deflate(bytes, level_);
        } catch (...) {
            // An exception leaving a thread would end the program, so it is kept with the job for
            // Take to throw on the caller's thread.
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            job.result = std::move(result);
            job.error = error;
            job.done = true;
        }
        done_.notify_all();
    }
}

// Blocks until job i is done, then throws its error or returns its result. The reference holds
// only until Release(i). The index is not checked and must be below the number of jobs.
const DeflatedMember& MemberPress::Take(std::size_t i) {
    std::unique_lock lock(mutex_);
    if (i + 1 > wanted_) {
        wanted_ = i + 1;
        more_.notify_all();
    }
    done_.wait(lock, [&] { return jobs_[i].done; });
    if (jobs_[i].error) {
        std::rethrow_exception(jobs_[i].error);
    }
    return *jobs_[i].result;
}

// Frees a job's result and whatever its render function holds, so call it only after Take(i) has
// returned. The emptied render also marks the job as released: after Release(1) alone released_
// stays 0, and Release(0) then moves it to 2.
void MemberPress::Release(std::size_t i) {
    {
        std::lock_guard lock(mutex_);
        jobs_[i].result.reset();
        jobs_[i].render = nullptr;
        while (released_ < jobs_.size() && !jobs_[released_].render && jobs_[released_].done) {
            ++released_;
        }
    }
    more_.notify_all();
}

// The archive's own file: libzip writes it through these callbacks, buffered, at the
// places it seeks to (it goes back to finish a member's local header).
class ZipWriter::Target {
public:
    explicit Target(platform::File& file) : file_(file) { zip_error_init(&error_); }
    ~Target() { zip_error_fini(&error_); }

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        return static_cast<Target*>(self)->Command(data, length, cmd);
    }
    int WriteError() const { return writeError_; }

private:
    // A threshold for flushing, not a cap: the write that reaches 1 MiB is appended whole first.
    static constexpr std::size_t BufferSize = 1 << 20;

    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                    ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                    ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
            // libzip takes a read error with ENOENT to mean that the archive does not exist, which
            // with ZIP_CREATE makes it start an empty one.
            case ZIP_SOURCE_STAT:
                // A new archive: there is nothing to read yet.
                zip_error_set(&error_, ZIP_ER_READ, ENOENT);
                return -1;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, length);
            case ZIP_SOURCE_BEGIN_WRITE:
                start_ = 0;
                buffer_.clear();
                return 0;
            case ZIP_SOURCE_WRITE:
                // Success here means only that the bytes are buffered; a disk error may show up in
                // a later write, seek or commit.
                buffer_.append(static_cast<const char*>(data), length);
                if (buffer_.size() >= BufferSize && !Flush()) {
                    return -1;
                }
                return static_cast<zip_int64_t>(length);
            case ZIP_SOURCE_SEEK_WRITE: {
                // Pending bytes belong at start_, so they must go out before it moves. Flushing
                // also brings end_ up to date for seeks relative to the end.
                if (!Flush()) {
                    return -1;
                }
                const zip_int64_t at =
                    zip_source_seek_compute_offset(start_, end_, data, length, &error_);
                if (at < 0) {
                    return -1;
                }
                start_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(start_ + buffer_.size());
            case ZIP_SOURCE_COMMIT_WRITE:
                return Flush() ? 0 : -1;
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_REMOVE:
            case ZIP_SOURCE_FREE:
                return 0;
            default:
                zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

    // Writes the buffer at start_ and moves start_ past it. On failure writeError_ is always
    // non-zero, with EIO standing in when the file reports no code, so Close can tell that writing
    // failed.
    bool Flush() {
        if (buffer_.empty()) {
            return true;
        }
        if (!file_.Seek(static_cast<std::int64_t>(start_)) ||
            !file_.WriteAll(buffer_.data(), buffer_.size())) {
            writeError_ = file_.Error() != 0 ? file_.Error() : EIO;
            zip_error_set(&error_, ZIP_ER_WRITE, writeError_);
            return false;
        }
        start_ += buffer_.size();
        // Going back to patch a header must not shrink the length: with end_ at 100, writing 4
        // bytes at 14 leaves start_ at 18 and end_ at 100.
        end_ = std::max(end_, start_);
        buffer_.clear();
        return true;
    }

    platform::File& file_;
    zip_error_t error_;
    std::string buffer_;  // bytes from start_ on, not yet written
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;  // the file's length so far
    int writeError_ = 0;
};

// A member deflated by the press, handed to libzip as it stands (its stat names the
// method, so libzip copies it).
struct ZipWriter::Pressed {
    ZipWriter* writer;
    MemberPress* press;
    std::size_t job;
    std::function<void()> written;
    const DeflatedMember* member = nullptr;
    std::size_t offset = 0;
    zip_error_t error;
    bool released = false;
    std::uint64_t size = 0;  // of the member, kept for a stat after it is released
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;

    ~Pressed() { zip_error_fini(&error); }

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        return static_cast<Pressed*>(self)->Command(data, length, cmd);
    }

    zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        try {
            switch (cmd) {
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                          ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                case ZIP_SOURCE_STAT: {
                    // The sizes and CRC are known only once the job is done, so a first stat may
                    // wait for the press. After release the kept copies answer, since Get would
                    // throw.
                    if (!released) {
                        Get();
                    }
                    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
                    if (st == nullptr) {
                        return -1;
                    }
                    zip_stat_init(st);
                    st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC |
                                ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
                    st->size = size;
                    st->comp_size = compressedSize;
                    st->crc = crc;
                    st->comp_method = ZIP_CM_DEFLATE;
                    st->encryption_method = ZIP_EM_NONE;
                    return sizeof(*st);
                }
                case ZIP_SOURCE_OPEN:
                    Get();
                    offset = 0;
                    return 0;
                case ZIP_SOURCE_READ: {
                    // Checked at every read so that a stop takes effect in the middle of a member.
                    // A read at the end copies nothing and returns 0, which libzip takes as the
                    // end of the data.
                    CheckCancel(writer->progress_);
                    const std::size_t n =
                        std::min<std::size_t>(length, member->data.size() - offset);
                    std::copy_n(member->data.data() + offset, n, static_cast<char*>(data));
                    offset += n;
                    return static_cast<zip_int64_t>(n);
                }
                case ZIP_SOURCE_CLOSE:
                    // Only a member read to its end is released; after a partial read it stays,
                    // and the next open starts again from offset 0. The pointer is cleared first
                    // because Release destroys what it points to.
                    if (member != nullptr && offset == member->data.size()) {
                        member = nullptr;
                        released = true;
                        press->Release(job);
                        written();
                    }
                    return 0;
                case ZIP_SOURCE_ERROR:
                    return zip_error_to_data(&error, data, length);
                case ZIP_SOURCE_FREE:
                    return 0;
                default:
                    zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
                    return -1;
            }
        } catch (...) {
            // Exceptions must not pass through libzip's C code. The first one is kept for Close,
            // and libzip sees just a failed command.
            if (!writer->error_) {
                writer->error_ = std::current_exception();
            }
            zip_error_set(&error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
    }

    void Get() {
        if (member == nullptr) {
            if (released) {
                throw std::logic_error("a zip member read again after it was written");
            }
            CheckCancel(writer->progress_);
            member = &press->Take(job);
            size = member->size;
            compressedSize = member->data.size();
            crc = member->crc;
        }
    }
};

ZipWriter::ZipWriter(platform::File& target, const FsPath& name)
    : target_(std::make_unique<Target>(target)), name_(name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&Target::Callback, target_.get(), &error);
    if (source != nullptr) {
        archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            // libzip takes over the source only when the open succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
        }
    }
    zip_error_fini(&error);
    if (archive_ == nullptr) {
        throw std::bad_alloc();
    }
}

// Discards an archive that was not closed successfully, without writing it. Target is still alive
// here, as members are destroyed after this body.
ZipWriter::~ZipWriter() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

// Takes ownership of the source: the archive owns it once added, and it is freed here if adding
// fails.
void ZipWriter::Add(const std::string& name, zip_source* source, bool stored) {
    if (source == nullptr) {
        throw std::bad_alloc();
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw std::bad_alloc();
    }
    if (stored) {
        zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
}

void ZipWriter::AddStored(const std::string& name, std::string bytes) {
    // The source only points at the bytes (its last argument, 0, leaves them to us), and libzip
    // reads them during Close, so the writer keeps them.
    buffers_.push_back(std::move(bytes));
    Add(name, zip_source_buffer(archive_, buffers_.back().data(), buffers_.back().size(), 0), true);
}

void ZipWriter::AddDeflated(const std::string& name, std::string bytes) {
    buffers_.push_back(std::move(bytes));
    Add(name, zip_source_buffer(archive_, buffers_.back().data(), buffers_.back().size(), 0),
        false);
}

void ZipWriter::AddPressed(const std::string& name, MemberPress& press, std::size_t job,
                           std::function<void()> written) {
    // Held by pointer so that the address given to libzip stays the same as pressed_ grows.
    pressed_.push_back(std::make_unique<Pressed>());
    Pressed& member = *pressed_.back();
    member.writer = this;
    member.press = &press;
    member.job = job;
    member.written = std::move(written);
    zip_error_init(&member.error);
    Add(name, zip_source_function(archive_, &Pressed::Callback, &member), false);
}

void ZipWriter::Close(Progress* progress) {
    // Set before zip_close, because the Pressed callbacks that run inside it check for a stop
    // through progress_.
    progress_ = progress;
    if (zip_close(archive_) == 0) {
        // A successful zip_close has freed the archive, so the destructor must not discard it.
        // After a failure it is still there for the destructor.
        archive_ = nullptr;
        return;
    }
    // A parked exception, such as a stop or a failed render, is the real cause and goes before the
    // general I/O error.
    if (error_) {
        std::rethrow_exception(error_);
    }
    const int cause = target_->WriteError() != 0 ? target_->WriteError() : EIO;
    RaiseIoError(name_, cause);
}

}  // namespace txt::book
