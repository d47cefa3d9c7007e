#pragma once

// The two batch rewrites for a file in any encoding: the typed texts (UTF-8) are put into
// the file's encoding first. A GBK or ASCII file goes through TBatchEdit exactly as
// before; any other keeps its encoding and its byte-order mark, its lines rewritten with
// CR LF in that encoding, the file rewritten by the same means as a GBK one (RewriteFile,
// and in a walk with its group). A typed text the file's encoding cannot hold is refused
// for that file, which is left unchanged. Bytes that decode to no character of the file's
// encoding are kept exactly as they are, around the work on the rest, and warned of.
//
// A transform, when one is given, is applied to each file's new content (after the
// replacement, or with the added lines) between its decoding and its encoding, a GBK file
// then taking the way of the other encodings; a file whose encoding cannot hold what the
// transform gives is refused and left unchanged.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "core/convert/TextTransform.h"
#include "platform/files/FileServices.h"
#include "platform/text/Encoding.h"

namespace txt {

/// Why a file was left unchanged: a typed text its encoding cannot hold (UTF-8 message
/// naming the file and the encoding).
struct EditRefusal {
    std::string message;
};

/// A file rewritten with some of its bytes left as they were, because they decode to no
/// character of its encoding (a UTF-8 novel with a line pasted from a GBK one, a broken
/// byte, a lone surrogate of UTF-16, a pair the code page lacks).
struct EditWarning {
    FsPath path;
    std::size_t lines = 0;  ///< how many of its lines held such bytes
    std::string message;    ///< BatchMessages::KeptUndecodable
};

/// Replaces every occurrence of `source` by `target` (both typed, trimmed, UTF-8) in the
/// file read in `encoding`, letters compared by the case rules of the GBK tool applied to
/// that encoding's characters, never from inside a character. Nothing when the file was
/// rewritten; a refusal when its encoding cannot hold a text. Raises what
/// TBatchEdit::ReplaceInFile raises. Bytes that decode to no character of `encoding` are
/// kept exactly as they are and never searched (an occurrence neither holds nor spans them),
/// nor transformed: the rest is worked on, and a warning naming how many lines held them is
/// added to `warnings` (when given).
std::optional<EditRefusal> ReplaceInFileIn(const FsPath& path, platform::Encoding encoding,
                                           const Utf8Text& source, const Utf8Text& target,
                                           const Progress* progress = nullptr,
                                           const TextTransform* transform = nullptr,
                                           std::vector<EditWarning>* warnings = nullptr);

/// Adds the typed lines (UTF-8) before and after the file's own lines, as
/// TBatchEdit::AddTextToFile does, in the file's encoding (after its byte-order mark).
/// Nothing when rewritten; a refusal when its encoding cannot hold a line. Bytes that
/// decode to no character are kept and warned of, as ReplaceInFileIn keeps them.
std::optional<EditRefusal> AddTextToFileIn(const FsPath& path, platform::Encoding encoding,
                                           const std::vector<Utf8Text>& leading,
                                           const std::vector<Utf8Text>& trailing,
                                           const Progress* progress = nullptr,
                                           const TextTransform* transform = nullptr,
                                           std::vector<EditWarning>* warnings = nullptr);

/// WalkRewrites as the run of `tool`, handing `perFile` each file with the encoding it is
/// to be read in: `encodings[i]` for `files[i]` (GBK past their end), as the checks found
/// them. The walk hands the files over in list order, so each is found from the one before.
void WalkRewritesIn(const std::vector<FsPath>& files,
                    const std::vector<platform::Encoding>& encodings,
                    const std::function<void(const FsPath&, platform::Encoding)>& perFile,
                    Progress* progress, const char* tool);

/// The batch walk of the replace tool over `files` (those that no longer exist passed
/// over), each file read in its encoding (`encodings[i]` for `files[i]`, as the checks
/// found them). The refusals of the files left unchanged, in order; an error ends the
/// walk as TBatchEdit's do, and so does a stop (Cancelled) asked of `progress`. The files
/// rewritten with bytes kept are added to `warnings` (when given), in order.
std::vector<EditRefusal> ReplaceInFiles(const std::vector<FsPath>& files,
                                        const std::vector<platform::Encoding>& encodings,
                                        const Utf8Text& source, const Utf8Text& target,
                                        Progress* progress = nullptr,
                                        const TextTransform* transform = nullptr,
                                        std::vector<EditWarning>* warnings = nullptr);
/// The batch walk of the add-text tool, as ReplaceInFiles; its run is kept for undo as the
/// run of `tool` (the Simplified/Traditional tool walks as this one, with no lines).
std::vector<EditRefusal> AddTextToFiles(
    const std::vector<FsPath>& files, const std::vector<platform::Encoding>& encodings,
    const std::vector<Utf8Text>& leading, const std::vector<Utf8Text>& trailing,
    Progress* progress = nullptr, const TextTransform* transform = nullptr,
    std::vector<EditWarning>* warnings = nullptr, const char* tool = "add");

/// A file read whole, shared with other readers meanwhile, and its state then (for an edit
/// that rewrites it with RewriteFile). Raises "Cannot open file" when it cannot be read.
struct FileBytes {
    platform::FileIdentity identity;
    std::string bytes;
};
FileBytes ReadFileBytes(const FsPath& path);

/// A file's text decoded whole, for an edit that needs all of it at once (tidy): UTF-8 after
/// the mark, each run of bytes that decode to no character of the file's encoding standing in
/// it as one private-use character (U+F0000 + its index in `kept`), so that the edit moves it
/// with its line and never reads it.
struct DecodedFile {
    platform::FileIdentity identity;  ///< the file's state when it was read
    platform::Encoding encoding;      ///< the file's (GBK for one that reads as GBK)
    std::string mark;                 ///< its byte-order mark, as it was
    std::string text;                 ///< UTF-8
    std::vector<std::string> kept;    ///< the runs of bytes of no character, as the file holds them
    std::size_t keptLines = 0;        ///< how many of its lines held such bytes
    /// The bytes after the mark, for an encoding whose line ends are single bytes (else empty).
    std::string bytes;
};

/// The file read whole (shared with other readers meanwhile) and decoded in `encoding`.
/// Raises "Cannot open file" when it cannot be read; nothing when its text already holds the
/// private-use characters that would stand for its bytes of no character (it cannot then be
/// edited without mixing the two up).
std::optional<DecodedFile> ReadDecodedFile(const FsPath& path, platform::Encoding encoding);

/// Rewrites the file read as `file` with `text` (UTF-8, its stand-ins for kept bytes put back
/// as those bytes), in its encoding after its mark, by the means of RewriteFile (held, its
/// identity kept, durable; refused when it changed since it was read). A refusal, with the file
/// unchanged, when its encoding cannot hold a character of `text`; a warning for kept bytes is
/// added to `warnings` (when given).
std::optional<EditRefusal> RewriteDecodedFile(const FsPath& path, const DecodedFile& file,
                                              std::string_view text, const Progress* progress,
                                              std::vector<EditWarning>* warnings);

/// A line of a file's new text for RewriteDecodedLines: the file's own line `original` (from
/// 0, the file's text cut at its LFs), its bytes as the file holds them less its line end; or,
/// when `original` is npos, `text` (UTF-8, stand-ins for kept bytes put back).
struct DecodedLine {
    std::size_t original;
    std::string_view text;
};

/// As RewriteDecodedFile, for a new text given as lines, each followed by `lineEnd` but for
/// the last when not `endsWithBreak`: the unchanged lines keep their bytes, only the others
/// are encoded.
std::optional<EditRefusal> RewriteDecodedLines(const FsPath& path, const DecodedFile& file,
                                               const std::vector<DecodedLine>& lines,
                                               std::string_view lineEnd, bool endsWithBreak,
                                               const Progress* progress,
                                               std::vector<EditWarning>* warnings);

/// The completion note of a batch: `done` (BatchMessages::ReplaceDone, AddDone; may be
/// empty), then a line for each file whose bytes were kept (the first few of a long list,
/// then how many more).
std::string CompletionNote(const char* done, const std::vector<EditWarning>& warnings);

/// The refusal's text (BatchMessages::CannotHold; `what` one of its What texts).
std::string CannotHoldMessage(const FsPath& path, platform::Encoding encoding, const char* what);

}  // namespace txt
