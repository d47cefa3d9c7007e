#pragma once

// Tells a text file's encoding from its first bytes: a byte-order mark, the shape of
// UTF-16 code units, strict UTF-8, ASCII, and among GBK, GB18030 and Big5 the bytes that
// each can read followed by how common the characters they give are in real Chinese text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// How many bytes of a file detection reads: the answer for a 1 GiB file costs what the
/// answer for a 64 KiB one does.
inline constexpr std::size_t DetectionPrefixSize = 64 * 1024;

/// What detection found.
struct Detection {
    platform::Encoding encoding = platform::Encoding::Ascii;
    /// How sure, from 0.5 (a guess between two) to 0.999; 1 for a byte-order mark and for
    /// ASCII bytes only.
    double confidence = 1;
    /// Bytes of the byte-order mark that named the encoding (3 for UTF-8, 2 for UTF-16),
    /// 0 when there was none; the text starts after them.
    std::size_t markLength = 0;
    /// False when another reading is as plausible as `encoding` (a short text that reads
    /// as Chinese in GBK and in Big5 or UTF-8): a tool that writes text it decoded does not
    /// write with such a reading.
    bool sure = true;
    /// The other plausible readings, likeliest first; empty when `sure`.
    std::vector<platform::Encoding> others;
};

/// The encoding of a text whose first bytes are `prefix` (the whole text, or its first
/// DetectionPrefixSize bytes; a prefix that ends inside a character is not taken as
/// invalid for it):
/// - a byte-order mark, read as the converter reads one: EF BB BF -> Utf8, FF FE ->
///   Utf16LE, FE FF -> Utf16BE;
/// - bytes below 0x80 only and no NUL: Ascii (the empty text too);
/// - strict UTF-8 with some character beyond ASCII and no NUL: Utf8;
/// - otherwise the best of UTF-16LE, UTF-16BE, GBK, GB18030 (only when the text holds a
///   four-byte character) and Big5: bytes a candidate cannot read cost most, then each
///   character costs by how rare it is in real Chinese text (a control character costs
///   as a very rare one, a unit of a script Chinese is not written in more). A text is no
///   UTF-16 when its length is odd, when it holds a surrogate without its other half
///   (but for a high one cut by the end), or when a CR or LF byte stands as a unit's high
///   byte (a code page's CR LF always puts one there).
/// "\xB5\xDA\xD2\xBB\xD5\xC2" (第一章 in GBK) -> Gbk.
Detection DetectEncoding(std::string_view prefix);

/// DetectEncoding of the first DetectionPrefixSize bytes of a whole `text` (a file read or
/// mapped), which is no UTF-16 when its length is odd: what DetectFileEncodingOf gives for
/// the file that holds `text`.
Detection DetectTextEncoding(std::string_view text);

/// DetectEncoding of the first DetectionPrefixSize bytes of the file at `path`, opened for
/// reading and shared with readers; a file of an odd length is no UTF-16. Raises "Cannot open file
/// ..." when the file cannot be opened and an I/O error when it cannot be read.
Detection DetectFileEncodingOf(const FsPath& path);

}  // namespace txt
