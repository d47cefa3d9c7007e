#pragma once

// The new files of a split, written into one folder from bytes that stay in memory until
// the split ends (a mapped source), and put in place in the order they are added.
//
// Making a small file costs the system far more than its bytes: a new inode, its pages,
// the folder's new entry. The folder takes one new entry at a time, whoever adds it, but
// the rest can be done side by side: a file is made unnamed in the folder (O_TMPFILE) and
// written by one of a few worker threads, and the thread that adds the files names each
// one in turn once it is whole. A file never stands under its name half-written, and
// whatever ends the split early (a failure, a stop, the end of the program) leaves exactly
// the files before that point.
//
// The direct way (create the name, write, close) serves where the unnamed one cannot or
// should not: a name the folder already held (a file there is written over as before, a
// link replaced), a file of ProgressSlice bytes or more (written in slices, each a safe
// point), a file system that makes no unnamed files, a machine with one processor.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/common/Progress.h"
#include "platform/files/FileServices.h"
#include "platform/text/TextTypes.h"

namespace txt {

class NewFileWriter {
public:
    /// Files written into `folder`. `checkRead(bytes)` is called once a file's bytes are
    /// written, before the file is put in place; it raises when they were not what the
    /// source held (a source shortened meanwhile). `progress` counts the bytes of the files
    /// put in place and the files; it is stopped at the safe point before each file.
    NewFileWriter(const FsPath& folder, Progress* progress,
                  std::function<void(std::string_view)> checkRead);
    /// The files added and not yet put in place never appear.
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    /// Adds the next file, `path` in the folder with the content `bytes`; may first put
    /// earlier files in place. Raises TxtError naming a file that could not be made (it is
    /// not left behind) and Cancelled at a stop.
    void Add(FsPath path, std::string_view bytes);
    /// Puts every file added in place; raises as Add.
    void Finish();

private:
    struct Job {
        FsPath path;
        std::string_view bytes;
        bool direct = false;   ///< written the direct way when its turn comes
        bool written = false;  ///< a worker is done with it
        platform::File file;   ///< the unnamed file, when it could be made
        int error = 0;         ///< of its write
    };

    void StartWorkers();
    void Work();
    void WriteUnnamed(Job& job);
    void PutOldestInPlace();
    void WriteDirect(const FsPath& path, std::string_view bytes);

    const FsPath folder_;
    Progress* const progress_;
    const std::function<void(std::string_view)> checkRead_;
    std::unordered_set<std::string> existing_;  ///< the names the folder held
    const std::size_t workerCount_;
    const std::size_t filesAhead_;  ///< files written ahead of the next to be put in place
    const std::size_t wakeAfter_;   ///< files waiting for the workers before they are woken

    std::mutex mutex_;
    std::condition_variable work_;     ///< a job was added, or the workers are to stop
    std::condition_variable written_;  ///< a worker is done with a job
    std::deque<Job> jobs_;             ///< added and not yet in place, oldest first
    std::size_t added_ = 0;            ///< jobs added so far
    std::size_t taken_ = 0;            ///< jobs taken by the workers so far
    std::size_t placed_ = 0;           ///< jobs put in place (left jobs_) so far
    bool stop_ = false;
    bool waiting_ = false;      ///< the adding thread waits for a worker
    bool unnamedWorks_ = true;  ///< no unnamed file failed to be made yet
    std::vector<std::thread> workers_;
};

namespace detail {

/// While it lives, each NewFileWriter made starts `workers` worker threads instead of the
/// default (two, none on a single processor); 0 sends every file the direct way. For tests.
class NewFileWorkers {
public:
    explicit NewFileWorkers(std::size_t workers);
    ~NewFileWorkers();
    NewFileWorkers(const NewFileWorkers&) = delete;
    NewFileWorkers& operator=(const NewFileWorkers&) = delete;

private:
    std::size_t before_;
};

}  // namespace detail

}  // namespace txt
