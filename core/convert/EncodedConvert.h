#pragma once

// The converter for every encoding: a file read in its encoding (detected or chosen) is
// written in GBK (as the conversion always did), GB18030, UTF-8 with or without a mark or
// UTF-16LE, its lines ended by CR LF or LF, its text changed on the way by a transform if
// one is given, with the count of the characters the target could not hold (which became
// "?"). One pipeline: read, decode, transform, encode, write; without a transform, the
// pairs of encodings that need less take shorter ways to the same bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "core/convert/TextTransform.h"
#include "platform/text/Encoding.h"

namespace txt {

/// What a file is converted to: an encoding, and whether the file starts with the
/// encoding's byte-order mark.
struct ConvertTarget {
    platform::Encoding encoding = platform::Encoding::Gbk;
    bool mark = false;

    bool operator==(const ConvertTarget&) const = default;

    /// The targets offered (ConvertTargets).
    static const ConvertTarget Gbk, Gb18030, Utf8, Utf8Bom, Utf16LE;
    static const ConvertTarget Big5, Utf16BE;
};
inline constexpr ConvertTarget ConvertTarget::Gbk{platform::Encoding::Gbk, false};
inline constexpr ConvertTarget ConvertTarget::Gb18030{platform::Encoding::Gb18030, false};
inline constexpr ConvertTarget ConvertTarget::Utf8{platform::Encoding::Utf8, false};
inline constexpr ConvertTarget ConvertTarget::Utf8Bom{platform::Encoding::Utf8, true};
inline constexpr ConvertTarget ConvertTarget::Utf16LE{platform::Encoding::Utf16LE, true};
inline constexpr ConvertTarget ConvertTarget::Big5{platform::Encoding::Big5, false};
inline constexpr ConvertTarget ConvertTarget::Utf16BE{platform::Encoding::Utf16BE, true};

/// A target as the user chooses it: its command-line name and the dialog's label.
struct ConvertTargetEntry {
    ConvertTarget target;
    std::string_view name;   ///< --to
    std::string_view label;  ///< the dialog's CmbTarget
};
/// Every target, GBK first: the conversion's default, as it always wrote.
inline constexpr ConvertTargetEntry ConvertTargets[] = {
    {ConvertTarget::Gbk, "gbk", "GBK"},
    {ConvertTarget::Gb18030, "gb18030", "GB18030"},
    {ConvertTarget::Utf8, "utf-8", "UTF-8"},
    {ConvertTarget::Utf8Bom, "utf-8-bom", "UTF-8 带BOM"},
    {ConvertTarget::Utf16LE, "utf-16le", "UTF-16LE"},
    {ConvertTarget::Big5, "big5", "Big5"},
    {ConvertTarget::Utf16BE, "utf-16be", "UTF-16BE"},
};
/// A name of ConvertTargets ("utf-8-bom", any case); nothing for another.
std::optional<ConvertTarget> ConvertTargetFromName(std::string_view name);
/// The names of ConvertTargets in order: "gbk, gb18030, utf-8, utf-8-bom, utf-16le, big5,
/// utf-16be".
std::string ConvertTargetNames();

/// The target's line ends: CR LF, LF, or those of the source exactly as they stand (Keep:
/// CR LF, CR and LF each written as it is, a last line without a break left without one).
enum class LineEnding { CrLf, Lf, Keep };
/// "crlf", "lf" or "keep" (any case); nothing for another.
std::optional<LineEnding> LineEndingFromName(std::string_view name);

struct ConvertOptions {
    platform::EncodingChoice from;  ///< the source's encoding: detected unless chosen
    ConvertTarget to = ConvertTarget::Gbk;
    LineEnding lineEnding = LineEnding::CrLf;
    /// Applied to the decoded text before it is encoded; nothing: the text as it is.
    const TextTransform* transform = nullptr;
    /// Bytes of the source that decode to no character (an invalid sequence, a lone
    /// surrogate, the odd last byte of UTF-16) are written as "?" (as the replacement
    /// character U+FFFD where the target holds it: UTF-8, UTF-16, GB18030) and counted; otherwise
    /// they refuse the conversion (UndecodableSource) with nothing written.
    bool lossy = false;
};

/// What a conversion did.
struct ConvertOutcome {
    platform::Encoding from = platform::Encoding::Gbk;  ///< the encoding the source was read in
    std::size_t replaced = 0;     ///< characters the target could not hold, written as "?"
    std::size_t undecodable = 0;  ///< places of the source that decoded to no character
};

/// A conversion refused because its source holds bytes that decode to no character:
/// `count` places, the first at byte `first` of the file. what() is UndecodableMessage.
class UndecodableSource : public TxtError {
public:
    UndecodableSource(const FsPath& path, platform::Encoding encoding, std::size_t count,
                      std::size_t first);
    platform::Encoding encoding;
    std::size_t count;
    std::size_t first;
};

/// Reads `source` (shared with readers) in its encoding and writes `target` as its lines, each
/// followed by the line end (the line list's rules: CR LF, CR and LF end lines, a NUL ends the
/// text), in the target encoding, with a byte-order mark for utf-8-bom, utf-16le and utf-16be only.
/// The defaults (detection, GBK, CR LF) give exactly what the conversion always gave for a GBK or
/// ASCII file or a file with a UTF-8 or UTF-16 mark. Raises "Cannot open file" for a source that
/// cannot be read, an error naming the first undecodable byte when the source's bytes do not decode
/// in its encoding, and the line list's save errors; nothing is written then. A transform is handed
/// the decoded text (UTF-8) after the line rules, whole lines at a time; with one, every source is
/// read strictly in its encoding (bytes that do not decode are the error above, for a marked file
/// too). The target stands under its name only once it is whole: a new one is written unnamed (or
/// under a temporary name) and named at the end, an existing one replaced as the line list saves; a
/// failure, a stop or the end of the program before then leaves no new target and an existing one
/// as it was. A source holding a NUL character is refused (ConvertMessages::NulInSource, naming its
/// byte), as is one whose bytes decode to no character unless `options.lossy`
/// (UndecodableSource), and one that another program changes during the conversion
/// (ConvertMessages::SourceChanged); nothing is written then.
/// `progress` counts the source's bytes as they are converted and is asked at safe points
/// whether to stop (Cancelled: nothing written).
ConvertOutcome ConvertFileTo(const FsPath& source, const FsPath& target,
                             const ConvertOptions& options, Progress* progress = nullptr);

/// The completion message (ConvertMessages::SucceededWithReplaced with the label of the
/// target's encoding).
std::string ConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target);

}  // namespace txt
