#pragma once

// The store of previous versions, in a folder of the user's: the journal that keeps the
// original of a file rewritten in place until the rewrite is whole (so that a rewrite cut
// short by a kill or a power cut is put back by the next run of either program), and the
// undo record of the last run of each batch tool (the previous versions of the files it
// rewrote, kept until that tool's next run).
//
// Layout under StateFolder(): journal/N.orig (the kept original, flushed) and journal/N.intent
// (which file, its identity and size; held locked by the rewriting process while it lives);
// undo/TOOL/N.orig with undo/TOOL/records (one line a file), and undo/last (the tool run
// last).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"

namespace txt::platform {

/// $XDG_STATE_HOME/txtsplitter (else ~/.local/state/txtsplitter, else
/// $XDG_CACHE_HOME/txtsplitter or ~/.cache/txtsplitter), made (mode 0700) when missing;
/// empty when none can be made.
std::string StateFolder();

/// The original of a file about to be rewritten in place, kept as a named copy in the
/// journal with the record of the rewrite, both flushed (file and folder), until End().
class JournalEntry {
public:
    /// Copies the first `identity.size` bytes of `original` into the journal and records
    /// the rewrite of `target`. Not open when that failed (Error()); nothing is then left.
    static JournalEntry Begin(const std::string& target, const FileIdentity& identity,
                              File& original);

    JournalEntry() = default;
    ~JournalEntry();
    JournalEntry(JournalEntry&& other) noexcept;
    JournalEntry& operator=(JournalEntry&& other) noexcept;

    bool IsOpen() const { return copy_.IsOpen(); }
    int Error() const { return error_; }
    /// The kept copy, open for reading.
    File& Copy() { return copy_; }
    /// The rewrite is whole, or the old content is back: the record and the copy go.
    void End();
    /// Leaves the record and the copy for RecoverRewrites (the old content could not be
    /// written back), closing them.
    void Abandon();
    /// As End(), but the copy is moved to `path` (in the same store) instead of removed;
    /// false when that failed (the copy is then removed).
    bool EndKeepingCopy(const std::string& path);

private:
    void Clear();

    std::string copyPath_;
    std::string intentPath_;
    File copy_;
    File intent_;  // locked while the rewrite runs
    int error_ = 0;
};

/// A rewrite in place that an earlier run left unfinished, as RecoverRewrites found it.
struct RecoveredRewrite {
    std::string target;  ///< the file
    bool restored;       ///< it holds its previous content again
    std::string keptAt;  ///< otherwise: where its previous content is kept
    std::string cause;   ///< otherwise: why it could not be put back
    /// The sentence the command line prints.
    std::string Message() const;
};

/// Finds the rewrites in place that an earlier run left unfinished (killed, or the machine
/// stopped) and puts each file's original back where the file is still the one that was
/// being rewritten; otherwise keeps the original in the journal folder. Rewrites of a
/// program still running are left alone.
std::vector<RecoveredRewrite> RecoverRewrites();

/// The undo record of one run of a batch tool, made while an UndoRecording lives on the
/// thread that puts the rewrites in place. The previous run's record of the same tool is
/// dropped when the first file of this run is kept.
class UndoRecording {
public:
    explicit UndoRecording(std::string tool);
    ~UndoRecording();
    UndoRecording(const UndoRecording&) = delete;
    UndoRecording& operator=(const UndoRecording&) = delete;

    /// The recording of this thread, or nullptr.
    static UndoRecording* Current();

    /// A path in the store where the previous version of a file may be moved or linked
    /// (a file system of its own may refuse: then Copy()); empty when the store is unusable.
    std::string NextPath();
    /// Records that `kept` (a path NextPath() gave, now holding the previous version)
    /// belongs to `target`, which is now in the state `now`.
    void Record(const std::string& kept, const std::string& target, const FileIdentity& now);
    /// Copies the first `size` bytes of `old` to NextPath() and records it as Record does.
    void Copy(File& old, std::int64_t size, const std::string& target, const FileIdentity& now);
    /// Flushes the record and the names of the store's files made so far (once for many
    /// Record calls: a batch calls it when it flushes the names of its renames).
    void Flush();

private:
    bool Open();

    std::string tool_;
    std::string folder_;
    File records_;
    int next_ = 0;
    bool failed_ = false;
    UndoRecording* outer_ = nullptr;
};

/// What an undo did.
struct UndoOutcome {
    std::string tool;                   ///< the tool whose run was taken back ("" for none)
    std::vector<std::string> restored;  ///< the files given their previous version
    /// The files left as they are, each with why ("changed since", "no longer there", or
    /// the error of its restore).
    std::vector<std::pair<std::string, std::string>> left;
};

/// The batch tool run last, or "" when none left an undo record.
std::string LastUndoableTool();
/// Gives the files that the last run of `tool` rewrote their previous versions, where each
/// is still as that run left it; the record is then dropped.
UndoOutcome UndoLastRun(const std::string& tool);

}  // namespace txt::platform
