#pragma once

// The checks of the two batch dialogs, for the dialogs (TFrmReplace::BtnReplaceClick,
// TFrmAdd::BtnAddClick) and the command line (txtsplitter-cli replace and add). The
// dialogs and the command line hand the Encoded checks the texts as typed (UTF-8); those
// put them into GBK and run the GBK checks when every file reads as GBK, and otherwise
// run the same checks on the UTF-8 texts. The texts they show: BatchMessages.h.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/batch/BatchMessages.h"
#include "core/common/Refusal.h"
#include "core/convert/UnsureReading.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal of the replace dialog.
enum class ReplaceFocus { Unchanged, BtnAddFiles, TxtSource, TxtTarget };

struct ReplaceRequest {
    std::size_t fileCount = 0;           ///< rows of the list, or files named
    std::optional<CodePageText> source;  ///< TxtSource in the code page, as typed
    std::optional<CodePageText> target;  ///< TxtTarget in the code page, as typed
};

/// What the replace checks accepted: both texts trimmed.
struct ReplaceTexts {
    CodePageText source;
    CodePageText target;
};

/// No files (focus to BtnAddFiles), a source the code page cannot hold, an empty trimmed
/// source, a target the code page cannot hold: each warns. A NUL in either text counts as
/// a character the code page cannot hold (a rewritten file would end at it).
Verdict<ReplaceFocus, ReplaceTexts> CheckReplaceRequest(const ReplaceRequest& request);

/// The replace dialog's inputs with the texts as typed (UTF-8), for files in any encoding.
struct EncodedReplaceRequest {
    std::vector<FsPath> files;          ///< the rows of the list, or the files named, in order
    Utf8Text source;                    ///< TxtSource as typed
    Utf8Text target;                    ///< TxtTarget as typed
    platform::EncodingChoice encoding;  ///< every file's: detected unless chosen
};

/// What the checks accepted: both texts trimmed, still UTF-8; each file gets them in its
/// own encoding (ReplaceInFiles).
struct EncodedReplaceTexts {
    Utf8Text source;
    Utf8Text target;
    /// Each listed file's encoding, in list order, as the checks found it (detected once).
    std::vector<platform::Encoding> encodings;
    /// The listed files whose encoding detection is not sure of (none when an encoding is
    /// chosen), each once, in list order: no walk rewrites them with a guess
    /// (FilesToRewrite).
    std::vector<UnsureReading> unsure;
};

/// True when every listed file reads as GBK (or ASCII) in `choice`, each counted as
/// BatchEncodings counts it: the batch then keeps the GBK tool's checks exactly, a typed
/// text that GBK cannot hold refused before any file is touched.
bool BatchReadsAsGbk(const std::vector<FsPath>& files, platform::EncodingChoice choice);
/// Each file's encoding in `choice`: the chosen one for every file, or what detection finds;
/// under detection a file that is missing or cannot be read counts as GBK (the walk passes
/// it over or reports it, as it always did).
std::vector<platform::Encoding> BatchEncodings(const std::vector<FsPath>& files,
                                               platform::EncodingChoice choice);

/// Each file's encoding in `choice` as BatchEncodings gives them, and the files whose reading
/// detection is not sure of, each once, in list order. A long list is detected on several
/// threads, a file at a time each.
struct BatchReadings {
    std::vector<platform::Encoding> encodings;
    std::vector<UnsureReading> unsure;
};
BatchReadings BatchReadingsOf(const std::vector<FsPath>& files, platform::EncodingChoice choice);

/// The files a batch walk rewrites, each with its encoding (ReplaceInFiles, AddTextToFiles).
struct BatchFiles {
    std::vector<FsPath> files;
    std::vector<platform::Encoding> encodings;
};

/// `files` with their `encodings` (in list order) less the files of `unsure`, each time
/// they are listed, but for those a reading was `picked` for: they keep their places and are
/// read in the encoding picked.
BatchFiles FilesToRewrite(const std::vector<FsPath>& files,
                          const std::vector<platform::Encoding>& encodings,
                          const std::vector<UnsureReading>& unsure,
                          const std::vector<PickedReading>& picked = {});

/// The message that names a file of `unsure` on the command line
/// (BatchMessages::UnsureEncoding).
std::string UnsureMessage(const UnsureReading& unsure);

/// CheckReplaceRequest's checks in its order. When the batch reads as GBK, exactly those
/// (the texts put into GBK first); otherwise a text that is no UTF-8 or holds a NUL is
/// refused in the same places, and a text that some file's encoding cannot hold is
/// refused later, for that file alone.
Verdict<ReplaceFocus, EncodedReplaceTexts> CheckEncodedReplaceRequest(
    const EncodedReplaceRequest& request);

/// Where the focus goes after a refusal of the add-text dialog.
enum class AddFocus { Unchanged, BtnAddFiles, Memo1, Memo2 };

struct AddRequest {
    std::size_t fileCount = 0;                          ///< rows of the list, or files named
    std::optional<std::vector<CodePageText>> leading;   ///< Memo1's lines in the code page
    std::optional<std::vector<CodePageText>> trailing;  ///< Memo2's lines in the code page
};

/// What the add-text checks accepted: the lines to put before and after each file.
struct AddLines {
    std::vector<CodePageText> leading;
    std::vector<CodePageText> trailing;
};

/// No files (focus to BtnAddFiles), leading lines the code page cannot hold (focus to
/// Memo1), trailing lines it cannot hold (focus to Memo2): each warns.
Verdict<AddFocus, AddLines> CheckAddRequest(const AddRequest& request);

/// The add-text dialog's inputs with the lines as typed (UTF-8), for files in any
/// encoding.
struct EncodedAddRequest {
    std::vector<FsPath> files;
    std::vector<Utf8Text> leading;   ///< Memo1's lines
    std::vector<Utf8Text> trailing;  ///< Memo2's lines
    platform::EncodingChoice encoding;
};

struct EncodedAddLines {
    std::vector<Utf8Text> leading;
    std::vector<Utf8Text> trailing;
    std::vector<platform::Encoding> encodings;  ///< as EncodedReplaceTexts::encodings
    std::vector<UnsureReading> unsure;          ///< as EncodedReplaceTexts::unsure
};

/// CheckAddRequest's checks in its order, as CheckEncodedReplaceRequest keeps those of the
/// replace dialog.
Verdict<AddFocus, EncodedAddLines> CheckEncodedAddRequest(const EncodedAddRequest& request);

}  // namespace txt
