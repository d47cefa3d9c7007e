#pragma once

// The tidy tool over a batch of files: its checks (files, a step, rules that compile, each
// file's encoding as detected or chosen), and the walk that tidies each file in its own
// encoding, by the batch rewrite (held, identity kept, durable, a file changed meanwhile left
// alone, bytes that decode to nothing kept), or only reports what it would change.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/common/Progress.h"
#include "core/common/Refusal.h"
#include "core/convert/UnsureReading.h"
#include "core/tidy/TidyText.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal of the tidy dialog.
enum class TidyFocus { Unchanged, BtnAddFiles, Steps, Rules };

struct TidyRequest {
    std::vector<FsPath> files;  ///< in order
    TidyOptions options;
    platform::EncodingChoice encoding;  ///< every file's: detected unless chosen
};

struct TidyAccepted {
    std::vector<platform::Encoding> encodings;  ///< each file's, in order
    std::vector<UnsureReading> unsure;          ///< those detection is not sure of
};

/// No files (focus to BtnAddFiles), no step (to the steps), a rule that does not compile
/// (to the rules, its message naming which and where): each warns.
Verdict<TidyFocus, TidyAccepted> CheckTidyRequest(const TidyRequest& request);

/// What tidying one file changed (or would change).
struct TidiedFile {
    FsPath path;
    TidyCounts counts;
    std::vector<TidyChange> changes;  ///< the first ones
};

struct TidyOutcome {
    std::vector<TidiedFile> files;      ///< each file read, in order
    std::vector<EditRefusal> refusals;  ///< files left unchanged, and why
    std::vector<EditWarning> warnings;  ///< files rewritten with bytes of no character kept
    TidyCounts total;
};

/// Tidies each of `files` (those that no longer exist passed over) read in `encodings[i]`,
/// rewriting those that change when `write`, else writing nothing, and adds to `outcome` what
/// each changed. An error ends the walk as the replace tool's does, and so does a stop asked of
/// `progress` (Cancelled), `outcome` then holding what was done before. `shown` is the most
/// changes kept per file. A file is read a stretch of about `stretch` bytes at a time (what
/// it holds besides does not depend on its size), but for one with bytes of no character.
void TidyFiles(const std::vector<FsPath>& files, const std::vector<platform::Encoding>& encodings,
               const Tidier& tidier, bool write, TidyOutcome& outcome, Progress* progress = nullptr,
               std::size_t shown = 20, std::size_t stretch = TidyStretch);

}  // namespace txt
