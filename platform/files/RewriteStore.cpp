/*
 * Keeps the previous content of files on disk for two uses: taking back a rewrite in place that
 * was cut off, and undoing a tool's last run. For the first, JournalEntry::Begin() stores a copy
 * and then a locked record before the target is touched, and RecoverRewrites() later puts back the
 * copies whose record nobody holds locked. For the second, the thread's current UndoRecording
 * numbers the kept versions in a folder per tool and lists the state each rewrite left, which
 * UndoLastRun() compares before it restores. Both live below StateFolder(), so a later run finds
 * them only if its environment leads to the same folder.
 */
#include "platform/files/RewriteStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/files/CopyBytes.h"
#include "platform/files/InterruptCleanup.h"
#include "platform/files/ReplacementFile.h"
#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// Makes each prefix of the path in turn. The search starts after the leading slash, so "/a/b"
// makes "/a" and then "/a/b", the last round being the one where no slash is found. Mode 0700
// keeps the copied file contents readable by their owner only.
bool MakeFolders(const std::string& path) {
    std::string made;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        made = path.substr(0, at);
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also what a plain file or a folder closed to writing gives, so only this check
    // tells whether the path is usable.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

// A relative or empty value counts as unset, so that the state never depends on the folder the
// program was started in.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? std::string(value) : std::string();
}

// A flush of a folder's entries (a new name made durable).
void FlushFolder(const std::string& folder) {
    // Best effort: a folder that cannot be opened or flushed is not reported to the caller.
    int fd = sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        sys::fsync(fd);
        sys::close(fd);
    }
}

// Paths are kept as hexadecimal digits: a name may hold any byte but NUL and "/".
std::string Hex(const std::string& bytes) {
    // The digits hold no space or line break, so a record can separate its fields by whitespace
    // and read them back with >>.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        // The high half goes first: "/" is byte 47, 2 * 16 + 15, and becomes "2f".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The reverse of Hex(). An odd length or any character outside 0-9 and a-f, capitals included,
// gives nothing; an empty text gives an empty string.
std::optional<std::string> Unhex(const std::string& text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto value = [](char c) -> int {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        int high = value(text[i]);
        int low = value(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

bool WriteText(File& file, const std::string& text) {
    return file.WriteAll(text.data(), text.size());
}

// A file that cannot be opened gives an empty text, and a read error ends the text like the end of
// the file does. Callers therefore check the content they get, not an error.
std::string ReadText(const std::string& path) {
    File file = File::Adopt(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file) {
        return text;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = sys::read(file.Descriptor(), buffer, sizeof buffer);
        if (got <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Collects the names before returning, so the caller may remove files while it goes through them.
// A folder that is missing gives an empty list, and a name that consists of the ending alone is
// left out.
std::vector<std::string> FolderNames(const std::string& folder, const std::string& ending) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    // Sorted as text for a repeatable order, not by age: "10-0" comes before "9-0".
    std::sort(names.begin(), names.end());
    return names;
}

// A name no other process or thread makes: the process id and a counter.
std::string UniqueStem() {
    // The counter is shared by all threads of the process. The time is added because a later
    // process may get the same id and starts counting from 0 again.
    static std::atomic<unsigned> counter{0};
    return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
           std::to_string(::time(nullptr));
}

// Makes the folder when needed; an empty result means that no journal can be kept.
std::string JournalFolder() {
    std::string state = StateFolder();
    if (state.empty() || !MakeFolders(state + "/journal")) {
        return {};
    }
    return state + "/journal";
}

// Only names the folder. UndoRecording::Open() makes it when there is something to keep.
std::string UndoFolder() {
    std::string state = StateFolder();
    return state.empty() ? std::string() : state + "/undo";
}

// The innermost recording of this thread; another thread does not see it.
thread_local UndoRecording* currentRecording = nullptr;

// The path from the root: the next run may start in another folder.
std::string Absolute(const std::string& path) {
    // Only puts the current folder in front: links and ".." stay as they are. If the current
    // folder cannot be found, the relative path is returned unchanged.
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) {
        return path;
    }
    std::string absolute = std::string(here) + "/" + path;
    std::free(here);
    return absolute;
}

// Copies `size` bytes of `from` over the start of `to` and cuts `to` there, flushed.
bool CopyOver(File& from, std::int64_t size, File& to, int* error) {
    // Writes first, cuts afterwards: 100 old bytes over a file left at 140 replace the first 100,
    // and Truncate() drops the other 40. The flush comes last because the caller deletes the copy
    // once this returns true.
    if (!to.Seek(0) || !CopyBytes(from, 0, size, to, error)) {
        return false;
    }
    if (!to.Truncate(size) || !to.Sync()) {
        *error = to.Error();
        return false;
    }
    return true;
}

// Subfolders and the folder itself stay, since unlink() does not remove a folder.
void RemoveFolderFiles(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink((folder + "/" + name).c_str());
            }
        }
        ::closedir(dir);
    }
}

}  // namespace

// Tries the state folder first and the cache folder second, and returns the first that can be made
// and written, or an empty string. A variable that is set replaces the candidate below HOME and
// does not add to it: with only HOME=/home/u the candidates are /home/u/.local/state/txtsplitter
// and /home/u/.cache/txtsplitter.
std::string StateFolder() {
    std::string home = Environment("HOME");
    std::vector<std::string> candidates;
    if (std::string state = Environment("XDG_STATE_HOME"); !state.empty()) {
        candidates.push_back(state + "/txtsplitter");
    } else if (!home.empty()) {
        candidates.push_back(home + "/.local/state/txtsplitter");
    }
    if (std::string cache = Environment("XDG_CACHE_HOME"); !cache.empty()) {
        candidates.push_back(cache + "/txtsplitter");
    } else if (!home.empty()) {
        candidates.push_back(home + "/.cache/txtsplitter");
    }
    for (const std::string& candidate : candidates) {
        if (MakeFolders(candidate)) {
            return candidate;
        }
    }
    return {};
}

// To be called before the first byte of the target is overwritten. The order is copy, flush,
// record, rename, flush of the folder, so that at every moment a visible record has a whole copy
// beside it. On failure error_ is set and the files made so far are removed.
JournalEntry JournalEntry::Begin(const std::string& target, const FileIdentity& identity,
                                 File& original) {
    JournalEntry entry;
    const std::string folder = JournalFolder();
    if (folder.empty()) {
        entry.error_ = errno != 0 ? errno : ENOENT;
        return entry;
    }
    const std::string stem = folder + "/" + UniqueStem();
    entry.copyPath_ = stem + ".orig";
    entry.copy_ = File::Adopt(
        sys::open(entry.copyPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    int error = 0;
    // Locked while the rewrite runs, as the record is: a copy found unlocked without its
    // record is what a kill left before the record was made.
    if (entry.copy_) {
        ::flock(entry.copy_.Descriptor(), LOCK_EX | LOCK_NB);
    }
    // Recovery checks no more of the copy than its size, so the copy must be on the disk before a
    // record can name it.
    if (!entry.copy_ || !CopyBytes(original, 0, identity.size, entry.copy_, &error) ||
        !entry.copy_.Sync()) {
        // Falls back to EIO so that a failed entry never carries the error 0.
        entry.error_ = error != 0 ? error : (entry.copy_.Error() != 0 ? entry.copy_.Error() : EIO);
        entry.Clear();
        return entry;
    }
    // The record is written under a name of its own and takes its name when whole: a record
    // found is always complete.
    const std::string writing = stem + ".writing";
    // The lock belongs to the open file, not to its name, so after the rename the record appears
    // under ".intent" already locked and a recovery running meanwhile passes it by.
    entry.intent_ =
        File::Adopt(sys::open(writing.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    std::ostringstream record;
    // RecoverRewrites() reads these fields by position and ignores the key words, so order and
    // number of fields must change in both places together.
    record << "target " << Hex(Absolute(target)) << "\ndevice " << identity.device << "\ninode "
           << identity.inode << "\nsize " << identity.size << "\n";
    if (!entry.intent_ || ::flock(entry.intent_.Descriptor(), LOCK_EX | LOCK_NB) != 0 ||
        !WriteText(entry.intent_, record.str()) || !entry.intent_.Sync() ||
        ::rename(writing.c_str(), (stem + ".intent").c_str()) != 0) {
        // Taken before unlink(), which may set errno itself.
        entry.error_ = errno != 0 ? errno : EIO;
        ::unlink(writing.c_str());
        entry.Clear();
        return entry;
    }
    // Set only after the rename succeeded, so End() never looks for a record that was not made.
    entry.intentPath_ = stem + ".intent";
    // The rewrite starts after this returns; without the flush a power loss could keep the
    // half-written target and lose the name of the record.
    FlushFolder(folder);
    return entry;
}

// An entry that goes out of scope drops its record and copy, unless Abandon() or EndKeepingCopy()
// gave them up before.
JournalEntry::~JournalEntry() {
    End();
}

// The paths are exchanged for empty ones so that the destructor of the moved-from entry does not
// delete the files now owned here.
JournalEntry::JournalEntry(JournalEntry&& other) noexcept
    : copyPath_(std::exchange(other.copyPath_, {})),
      intentPath_(std::exchange(other.intentPath_, {})),
      copy_(std::move(other.copy_)),
      intent_(std::move(other.intent_)),
      error_(other.error_) {}

JournalEntry& JournalEntry::operator=(JournalEntry&& other) noexcept {
    if (this != &other) {
        // The entry held so far is ended first; its files would otherwise stay behind with no
        // owner.
        End();
        copyPath_ = std::exchange(other.copyPath_, {});
        intentPath_ = std::exchange(other.intentPath_, {});
        copy_ = std::move(other.copy_);
        intent_ = std::move(other.intent_);
        error_ = other.error_;
    }
    return *this;
}

// Removes the copy and closes both files, which gives up their locks. It leaves the record's path
// alone, so a caller with a published record must remove that first.
void JournalEntry::Clear() {
    copy_.Close();
    if (!copyPath_.empty()) {
        ::unlink(copyPath_.c_str());
        copyPath_.clear();
    }
    intent_.Close();
}

void JournalEntry::End() {
    if (!intentPath_.empty()) {
        // The record goes first: a copy without its record is never put back.
        ::unlink(intentPath_.c_str());
        intentPath_.clear();
    }
    Clear();
}

// Forgets the paths without deleting the files and gives up the locks, so the next
// RecoverRewrites() finds the record free and takes the rewrite back.
void JournalEntry::Abandon() {
    intentPath_.clear();
    copyPath_.clear();
    copy_.Close();
    intent_.Close();
}

// Ends the entry but moves the copy to `path`, without copying a byte. An empty path, or a rename
// that fails (across file systems, for example), returns false and the copy is deleted by Clear().
bool JournalEntry::EndKeepingCopy(const std::string& path) {
    if (!intentPath_.empty()) {
        ::unlink(intentPath_.c_str());
        intentPath_.clear();
    }
    bool kept =
        !path.empty() && !copyPath_.empty() && ::rename(copyPath_.c_str(), path.c_str()) == 0;
    if (kept) {
        copyPath_.clear();
    }
    Clear();
    return kept;
}

std::string RecoveredRewrite::Message() const {
    if (restored) {
        return "An interrupted rewrite of \"" + target +
               "\" was taken back: the file holds its previous content again.";
    }
    return "An interrupted rewrite of \"" + target + "\" could not be taken back (" + cause +
           "): its previous content is kept in \"" + keptAt + "\".";
}

// Runs in two passes: first the leftovers without a record are removed, then each record that can
// be locked is acted on. Returns one entry for every rewrite taken back or given up.
std::vector<RecoveredRewrite> RecoverRewrites() {
    std::vector<RecoveredRewrite> messages;
    const std::string state = StateFolder();
    if (state.empty()) {
        return messages;
    }
    const std::string folder = state + "/journal";
    // What a kill left before a record was made whole: a copy or a record being written,
    // nobody's any more (unlocked), without the record that would name its file.
    for (const std::string& ending : {std::string(".orig"), std::string(".writing")}) {
        for (const std::string& name : FolderNames(folder, ending)) {
            const std::string path = folder + "/" + name;
            const std::string stem = path.substr(0, path.size() - ending.size());
            struct stat info {};
            // With a record beside it, the file belongs to the second pass and must not be deleted
            // here.
            if (::stat((stem + ".intent").c_str(), &info) == 0) {
                continue;
            }
            File left = File::Adopt(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            // flock() conflicts between separate opens even within one process, so a rewrite
            // running in another thread is passed by too.
            if (left && ::flock(left.Descriptor(), LOCK_EX | LOCK_NB) == 0) {
                ::unlink(path.c_str());
            }
        }
    }
    for (const std::string& name : FolderNames(folder, ".intent")) {
        const std::string intentPath = folder + "/" + name;
        // 7 is the length of ".intent"; what is left is the path shared by the record and its
        // copy.
        const std::string stem = intentPath.substr(0, intentPath.size() - 7);
        File intent = File::Adopt(sys::open(intentPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!intent || ::flock(intent.Descriptor(), LOCK_EX | LOCK_NB) != 0) {
            continue;  // a rewrite still running
        }
        std::istringstream record(ReadText(intentPath));
        std::string key;
        std::string hexTarget;
        FileIdentity identity;
        // `key` takes each label and is thrown away. A record that ends early leaves the stream
        // failed, which the check below catches.
        record >> key >> hexTarget >> key >> identity.device >> key >> identity.inode >> key >>
            identity.size;
        std::optional<std::string> target = Unhex(hexTarget);
        const std::string copyPath = stem + ".orig";
        File copy = File::Adopt(sys::open(copyPath.c_str(), O_RDONLY | O_CLOEXEC));
        // Only the record is removed here; its copy, now without one, is cleared by the first pass
        // of a later call.
        if (!record || !target || !copy || copy.Size() != identity.size) {
            ::unlink(intentPath.c_str());  // not a record this program wrote whole
            continue;
        }
        File file;
        // Opened without O_CREAT or O_TRUNC: a missing target is not made anew, and an existing
        // one keeps its bytes until it is known to be the right file.
        int fd = sys::open(target->c_str(), O_WRONLY | O_CLOEXEC);
        struct stat info {};
        // The size is not compared, because a rewrite that was cut off may have left any size.
        bool same = fd >= 0 && sys::fstat(fd, &info) == 0 &&
                    static_cast<std::uint64_t>(info.st_dev) == identity.device &&
                    static_cast<std::uint64_t>(info.st_ino) == identity.inode;
        if (fd >= 0) {
            file = File::Adopt(fd);
        }
        int error = 0;
        if (same) {
            // Holds back the ending signals until the files of the journal are gone too. The
            // record is removed only after the flush in CopyOver(); a kill in between merely makes
            // the next run copy the same bytes again.
            HoldFatalSignals hold;
            if (CopyOver(copy, identity.size, file, &error)) {
                ::unlink(intentPath.c_str());
                ::unlink(copyPath.c_str());
                messages.push_back({*target, true, {}, {}});
                continue;
            }
        }
        // The file cannot be given its content back: the original stays, under a name
        // that says what it is.
        const std::string base = target->substr(target->rfind('/') + 1);
        // For /d/a.txt and the stem 4711-0-99 the name is "a.txt.4711-0-99". It ends in none of
        // the journal's own endings, so later recoveries leave it alone.
        const std::string kept = folder + "/" + base + "." + stem.substr(folder.size() + 1);
        ::unlink(intentPath.c_str());
        const bool moved = ::rename(copyPath.c_str(), kept.c_str()) == 0;
        messages.push_back(
            {*target, false, moved ? kept : copyPath,
             same ? SystemErrorText(error) : std::string("the file is no longer there")});
    }
    return messages;
}

// Recordings nest: the new one becomes current and remembers the one before, which the destructor
// puts back. They must therefore end in reverse order, on the thread that started them.
UndoRecording::UndoRecording(std::string tool)
    : tool_(std::move(tool)), outer_(std::exchange(currentRecording, this)) {}

UndoRecording::~UndoRecording() {
    currentRecording = outer_;
}

UndoRecording* UndoRecording::Current() {
    return currentRecording;
}

// Called from NextPath(), not from the constructor, so a run that keeps nothing leaves the tool's
// previous undo data in place.
bool UndoRecording::Open() {
    if (records_.IsOpen()) {
        return true;
    }
    if (failed_) {
        return false;
    }
    // Set in advance so that every early return below leaves it set and later calls do not try
    // again; cleared only at the end.
    failed_ = true;
    const std::string undo = UndoFolder();
    if (undo.empty()) {
        return false;
    }
    folder_ = undo + "/" + tool_;
    if (!MakeFolders(folder_)) {
        return false;
    }
    // The previous run of this tool is no longer to be taken back.
    RemoveFolderFiles(folder_);
    records_ = File::Adopt(sys::open((folder_ + "/records").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    if (!records_) {
        return false;
    }
    File last = File::Adopt(
        sys::open((undo + "/last").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (last) {
        WriteText(last, tool_ + "\n");
    }
    failed_ = false;
    return true;
}

// The number is used up even if nothing is kept under it. Gaps do no harm, since the records name
// the files. An empty result is what EndKeepingCopy() takes as nothing to keep.
std::string UndoRecording::NextPath() {
    if (!Open()) {
        return {};
    }
    return folder_ + "/" + std::to_string(next_++) + ".orig";
}

// `now` is the target's identity after the rewrite, so that an undo can tell whether anything
// changed the file later.
void UndoRecording::Record(const std::string& kept, const std::string& target,
                           const FileIdentity& now) {
    if (!records_.IsOpen()) {
        return;
    }
    // A list row's path doubles its separator ("/a//b.txt"): the record names the file plainly.
    std::string plain;
    // UndoLastRun() compares targets as text, so two spellings of one path have to give the same
    // record.
    for (char c : Absolute(target)) {
        if (c != '/' || plain.empty() || plain.back() != '/') {
            plain += c;
        }
    }
    std::ostringstream line;
    // Only the last part of the kept path is written: UndoLastRun() adds the tool's folder and
    // skips a name with a slash in it. It reads the fields in this same order.
    line << Hex(plain) << ' ' << Hex(kept.substr(kept.rfind('/') + 1)) << ' ' << now.device << ' '
         << now.inode << ' ' << now.size << ' ' << now.changeSeconds << ' ' << now.changeNanoseconds
         << '\n';
    WriteText(records_, line.str());
}

// Keeps a version by copying the first `size` bytes of `old`. The record is added only once the
// copy is complete and closed without error; otherwise the partial file is removed and the rewrite
// simply has no undo.
void UndoRecording::Copy(File& old, std::int64_t size, const std::string& target,
                         const FileIdentity& now) {
    const std::string path = NextPath();
    if (path.empty()) {
        return;
    }
    File copy =
        File::Adopt(sys::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    int error = 0;
    if (copy && CopyBytes(old, 0, size, copy, &error) && copy.Close()) {
        Record(path, target, now);
    } else {
        ::unlink(path.c_str());
    }
}

void UndoRecording::Flush() {
    if (records_.IsOpen()) {
        records_.Sync();
        FlushFolder(folder_);
    }
}

// The name in "last" counts only while that tool's records still exist; otherwise the result is
// empty.
std::string LastUndoableTool() {
    const std::string undo = UndoFolder();
    if (undo.empty()) {
        return {};
    }
    std::string tool = ReadText(undo + "/last");
    while (!tool.empty() && tool.back() == '\n') {
        tool.pop_back();
    }
    struct stat info {};
    if (tool.empty() || ::stat((undo + "/" + tool + "/records").c_str(), &info) != 0) {
        return {};
    }
    return tool;
}

// Each target is judged on its own: one that cannot be restored is listed in `left` with its
// reason and the rest go on. An outcome with an empty tool means there was nothing to undo.
UndoOutcome UndoLastRun(const std::string& tool) {
    UndoOutcome outcome;
    const std::string undo = UndoFolder();
    // The name becomes part of a path, so one with a slash, which could lead out of the undo
    // folder, is refused.
    if (undo.empty() || tool.empty() || tool.find('/') != std::string::npos) {
        return outcome;
    }
    const std::string folder = undo + "/" + tool;
    struct stat info {};
    if (::stat((folder + "/records").c_str(), &info) != 0) {
        return outcome;
    }
    outcome.tool = tool;
    std::istringstream records(ReadText(folder + "/records"));
    // A file rewritten more than once in the run (listed twice) gets the version from before
    // its first rewrite, if it is as the last one left it.
    struct Taken {
        std::string target;
        std::string kept;   // the first previous version
        FileIdentity then;  // the state the last rewrite left
    };
    std::vector<Taken> files;
    std::string line;
    while (std::getline(records, line)) {
        std::istringstream fields(line);
        std::string hexTarget;
        std::string hexKept;
        FileIdentity then;
        fields >> hexTarget >> hexKept >> then.device >> then.inode >> then.size >>
            then.changeSeconds >> then.changeNanoseconds;
        std::optional<std::string> target = Unhex(hexTarget);
        std::optional<std::string> kept = Unhex(hexKept);
        // A line that is cut short or does not decode is skipped, and the other lines still count.
        if (!fields || !target || !kept || kept->find('/') != std::string::npos) {
            continue;
        }
        auto found = std::find_if(files.begin(), files.end(),
                                  [&](const Taken& taken) { return taken.target == *target; });
        if (found == files.end()) {
            files.push_back({*target, *kept, then});
        } else {
            // Only the expected state moves on. With 3.orig listed first and 5.orig later for one
            // target, 3.orig is restored, provided the file is still as the second rewrite left
            // it.
            found->then = then;
        }
    }
    for (const Taken& taken : files) {
        File copy =
            File::Adopt(sys::open((folder + "/" + taken.kept).c_str(), O_RDONLY | O_CLOEXEC));
        File now = File::Adopt(sys::open(taken.target.c_str(), O_RDONLY | O_CLOEXEC));
        std::optional<FileIdentity> identity = now ? IdentityOf(now) : std::nullopt;
        now.Close();
        if (!identity) {
            outcome.left.emplace_back(taken.target, "no longer there");
            continue;
        }
        // A file changed after the run is left alone, so that newer work is not overwritten by the
        // old version.
        if (*identity != taken.then) {
            outcome.left.emplace_back(taken.target, "changed since");
            continue;
        }
        if (!copy) {
            outcome.left.emplace_back(taken.target, SystemErrorText(copy.Error()));
            continue;
        }
        // The recorded state is passed on as the expected one, so a change made between the check
        // above and Commit() is still noticed.
        ReplacementFile replacement =
            ReplacementFile::Begin(FsPath(taken.target), Share::None, taken.then);
        int error = replacement.Error();
        if (replacement.IsOpen()) {
            const std::int64_t size = copy.Size();
            if (!CopyBytes(copy, 0, size, replacement.Content(), &error)) {
                // A failed copy must not end with the error 0, which is taken for success below.
                // Without Commit() the replacement is discarded and the target stays as it was.
                error = error != 0 ? error : EIO;
            } else if (!replacement.Commit()) {
                error = replacement.Error();
            } else {
                error = 0;
            }
        }
        if (error == 0) {
            outcome.restored.push_back(taken.target);
        } else {
            outcome.left.emplace_back(taken.target, error == ReplacementFile::ChangedMeanwhile
                                                        ? std::string("changed since")
                                                        : SystemErrorText(error));
        }
    }
    // A run can be taken back once: all kept versions are deleted, those of the targets in `left`
    // included.
    RemoveFolderFiles(folder);
    ::rmdir(folder.c_str());
    // "last" stays when it names another tool that still has records, and goes when it points to
    // nothing.
    if (LastUndoableTool().empty()) {
        ::unlink((undo + "/last").c_str());
    }
    return outcome;
}

}  // namespace txt::platform
