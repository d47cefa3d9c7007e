#pragma once

// The Simplified/Traditional tool on many files in place: its check, for the dialog
// (TFrmChinese::BtnConvertClick) and the command line (txtsplitter-cli chinese), and the
// walk that rewrites each file in its own encoding with the guarantees of the replace tool.

#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/chinese/ChineseTransform.h"
#include "core/common/Refusal.h"

namespace txt {

/// Where the focus goes after a refusal.
enum class ChineseFocus { Unchanged, BtnAddFiles };

struct ChineseRequest {
    std::vector<FsPath> files;          ///< the rows of the list, or the files named, in order
    platform::EncodingChoice encoding;  ///< every file's: detected unless chosen
};

/// What the check accepted: each file's encoding and the files whose encoding is unsure,
/// as the replace tool's checks find them (EncodedReplaceTexts).
struct ChineseFiles {
    std::vector<platform::Encoding> encodings;
    std::vector<UnsureReading> unsure;
};

/// No files is refused (BatchMessages::NoFiles, warning, focus to BtnAddFiles).
Verdict<ChineseFocus, ChineseFiles> CheckChineseRequest(const ChineseRequest& request);

/// Converts each of `files` in place by `transform`, each read in its encoding
/// (`encodings[i]` for `files[i]`), as the batch rewrites do: held while rewritten, its
/// identity kept, the rewrites put in place durably in groups, a file changed meanwhile
/// left alone, its lines ended by CR LF. A file whose encoding cannot hold the converted
/// text is left unchanged and its refusal returned (in order); the others go on. Bytes
/// that decode to no character are kept as they are and warned of in `warnings`. An
/// error ends the walk as the batch walks end; so does a stop asked of `progress`
/// (Cancelled).
std::vector<EditRefusal> ConvertChineseInFiles(const std::vector<FsPath>& files,
                                               const std::vector<platform::Encoding>& encodings,
                                               const ChineseTransform& transform,
                                               Progress* progress = nullptr,
                                               std::vector<EditWarning>* warnings = nullptr);

}  // namespace txt
