#pragma once

// The two batch rewrites: every occurrence of a text replaced (letters compared without
// regard to case), and lines added at the start and the end of a file. Both rewrite a
// file in place through a replacement file beside it, so a failure at any point leaves
// the original whole. Class-level only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "platform/files/FileServices.h"

namespace txt {

class TBatchEdit {
public:
    TBatchEdit() = delete;

    /// The text without the bytes <= 0x20 at both ends (" ab\t" -> "ab").
    static CodePageText Trim(std::string_view text);

    /// `text` with every occurrence of `source` replaced by `target`, found in upper-case
    /// copies made with the code page's mapping: scanning from the left, never starting
    /// inside a double-byte character, never scanning the inserted text
    /// ("aaaa", "aa", "b" -> "bb"; "Abc", "abc", "x" -> "x"). An empty source changes nothing.
    static CodePageText ReplaceAllIgnoreCase(std::string_view text, std::string_view source,
                                             std::string_view target);

    /// Rewrites the file as its lines (as the line list reads them) each followed by CR LF,
    /// with every occurrence of `source` replaced by `target`. Raises the line list's
    /// "Cannot open file" / "Cannot create file" errors (the latter for a file that may not
    /// be written), "Stream write error" for a failed write, an input/output error when the
    /// new content cannot be flushed or put in place, and an error naming the file when it
    /// holds a NUL byte; the file is then exactly as it was. A stop asked of `progress`
    /// while the file is rewritten throws Cancelled and leaves it exactly as it was.
    static void ReplaceInFile(const FsPath& path, const CodePageText& source,
                              const CodePageText& target, const Progress* progress = nullptr);

    /// Rewrites the file as L1 CR LF ... Lm CR LF, its own lines each followed by CR LF,
    /// then T1 CR LF ... Tn with nothing after the last. Raises "Cannot open file" when it
    /// cannot be read, an input/output error naming the cause when it cannot be written,
    /// and an error naming the file when it holds a NUL byte; the file is then exactly as
    /// it was. A stop asked of `progress` while the file is rewritten throws Cancelled and
    /// leaves it exactly as it was.
    static void AddTextToFile(const FsPath& path, const std::vector<CodePageText>& leadingLines,
                              const std::vector<CodePageText>& trailingLines,
                              const Progress* progress = nullptr);

    /// The lines of a text given on the command line: split at LF, less a last empty line
    /// ("T" and "T\n" -> {"T"}; "T\n\n" -> {"T", ""}; "\n" -> {""}; "" -> {}).
    static std::vector<CodePageText> SplitGivenLines(std::string_view text);

    /// The error for a file that holds a NUL byte, which the line list would cut short.
    [[noreturn]] static void RaiseHoldsNul(const FsPath& path);
};

/// Calls `perFile` as WalkBatch does (files passed over, progress, a stop), and puts the rewrites
/// that ReplaceInFile and AddTextToFile make meanwhile (on this thread) in place in groups: each
/// stays durable, its new content on the disk before it takes the file's place, with one wait for
/// the disk per group. When a file fails, the rewrites before it are put in place and the ones
/// after are not started: every file is wholly old or wholly new, and the error says how many were
/// done, the last of them, and the first that was not.
void WalkRewrites(const std::vector<FsPath>& paths,
                  const std::function<void(const FsPath&)>& perFile, Progress* progress = nullptr);
/// WalkRewrites as the run of the batch tool `tool` ("replace", "add", ...): the previous
/// version of each file it rewrites is kept in the undo store until the tool's next run, for
/// platform::UndoLastRun to put back.
void WalkRewrites(const std::vector<FsPath>& paths,
                  const std::function<void(const FsPath&)>& perFile, Progress* progress,
                  const char* tool);

/// Which errors a rewrite raises: the replace tool's ("Cannot create file" for a file that may
/// not be written, "Stream write error" for a failed write) or the add-text tool's (an
/// input/output error naming its cause for both). Both name the file.
enum class RewriteErrors { Replace, AddText };

/// Rewrites `path` exactly as ReplaceInFile and AddTextToFile do, for a new content made
/// another way: held without sharing until the end; refused before anything is written when
/// it may not be written, another handle holds it, or it is no longer the file whose state
/// was `identity` when its content was read; rewritten in place where a rename would change
/// what the file is; and put in place at once, or with its group inside a WalkRewrites.
/// `write` is handed the function that takes the new content, piece by piece. A stop asked of
/// `progress` while it is written throws Cancelled and leaves the file exactly as it was.
void RewriteFile(const FsPath& path, const platform::FileIdentity& identity, RewriteErrors errors,
                 const Progress* progress,
                 const std::function<void(const std::function<void(std::string_view)>&)>& write);

}  // namespace txt
