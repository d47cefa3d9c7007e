#pragma once

// The converter for every encoding: a file read in its encoding (detected or chosen) is
// written in GBK (as the conversion always did), GB18030, UTF-8 with or without a mark or
// UTF-16LE, its lines ended by CR LF or LF, with the count of the characters the target
// could not hold (which became "?").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "platform/text/Encoding.h"

namespace txt {

/// The encodings a file can be converted to.
enum class ConvertTarget { Gbk, Gb18030, Utf8, Utf8Bom, Utf16LE };
/// "gbk", "gb18030", "utf-8", "utf-8-bom", "utf-16le" (any case); nothing for another.
std::optional<ConvertTarget> ConvertTargetFromName(std::string_view name);

enum class LineEnding { CrLf, Lf };
/// "crlf" or "lf" (any case); nothing for another.
std::optional<LineEnding> LineEndingFromName(std::string_view name);

struct ConvertOptions {
    platform::EncodingChoice from;  ///< the source's encoding: detected unless chosen
    ConvertTarget to = ConvertTarget::Gbk;
    LineEnding lineEnding = LineEnding::CrLf;
};

/// What a conversion did.
struct ConvertOutcome {
    platform::Encoding from = platform::Encoding::Gbk;  ///< the encoding the source was read in
    std::size_t replaced = 0;  ///< characters the target could not hold, written as "?"
};

/// Reads `source` (shared with readers) in its encoding and writes `target` (replaced
/// safely, as the line list saves) as its lines, each followed by the line end (the line
/// list's rules: CR LF, CR and LF end lines, a NUL ends the text), in the target encoding,
/// with a byte-order mark for utf-8-bom and utf-16le only. The defaults (detection, GBK,
/// CR LF) give exactly what the conversion always gave for a GBK or ASCII file or a file
/// with a UTF-8 or UTF-16 mark. Raises "Cannot open file" for a source that cannot be
/// read, an error naming the first undecodable byte when the source's bytes do not decode
/// in its encoding, and the line list's save errors; nothing is written then.
/// `progress` is asked at safe points whether to stop (Cancelled: nothing written).
ConvertOutcome ConvertFileTo(const FsPath& source, const FsPath& target,
                             const ConvertOptions& options, Progress* progress = nullptr);

/// The completion message: "转换成功!" when nothing became "?", else
/// "转换成功!有 N 个字符在GBK中没有，已写成“?”。" (the target's name).
std::string ConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target);

}  // namespace txt
