#pragma once

// Tells a text file's encoding from its first bytes: a byte-order mark, the shape of
// UTF-16 code units, ASCII, and among GBK, GB18030, Big5 and UTF-8 the bytes that each can
// read followed by how common the characters they give are in real Chinese text (or, for
// UTF-8's letters of other scripts, how much they look like words of their script). Thin
// evidence goes GBK's way, the code page of the tools.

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
/// How far a file's detection reads on when its first DetectionPrefixSize bytes are ASCII
/// but for a few (an English preface, a licence, markup): until a thousand bytes beyond
/// ASCII have turned up, or this many bytes.
inline constexpr std::size_t DetectionReadOnSize = 4 * 1024 * 1024;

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
/// - strict UTF-8 with 32 characters or more beyond ASCII and no NUL: Utf8;
/// - otherwise the best of GBK, GB18030 (only when the text holds a four-byte character),
///   Big5, UTF-8 (with at most one bad sequence for every four good characters beyond
///   ASCII: a UTF-8 text with a line pasted from a GBK one, or a broken byte, is UTF-8),
///   UTF-16LE and UTF-16BE: bytes a candidate cannot read cost most, then each character
///   costs by how rare it is in real Chinese text (a control character costs as a very
///   rare one, a unit of a script Chinese is not written in more). A letter of UTF-8's
///   two-byte range beside a letter of its own script costs as a word of that script, and
///   beside a two-byte character of another kind (a Cyrillic letter before a tone mark:
///   what pairs of GBK bytes read as) as a foreign one. GB18030, Big5 and UTF-8 must win
///   by a margin to replace GBK. A text is no UTF-16 when its length is odd, when it holds
///   a surrogate without its other half (but for a high one cut by the end), when a CR
///   or LF byte stands as a unit's high byte (a code page's CR LF always puts one there),
///   or when it is NUL bytes only.
/// The answer is unsure when another candidate comes close and is plausible on its own:
/// it reads every byte, as characters the tables know, none of a foreign script.
/// "\xB5\xDA\xD2\xBB\xD5\xC2" (第一章 in GBK) -> Gbk, sure; "\xB1\xB1\xBE\xA9" (北京 in
/// GBK) -> Gbk, unsure, others Big5.
Detection DetectEncoding(std::string_view prefix);

/// DetectEncoding of the first DetectionPrefixSize bytes of a whole `text` (a file read or
/// mapped), which is no UTF-16 when its length is odd: what DetectFileEncodingOf gives for
/// the file that holds `text`.
Detection DetectTextEncoding(std::string_view text);

/// DetectEncoding of the first DetectionPrefixSize bytes of the file at `path`, opened for
/// reading and shared with readers; a file of an odd length is no UTF-16. When those bytes
/// hold no NUL and fewer than a thousand bytes beyond ASCII, detection reads on (at most
/// DetectionReadOnSize bytes) and tells the encoding from the lines that hold bytes beyond
/// ASCII. Raises "Cannot open file ..." when the file cannot be opened and an I/O error
/// when it cannot be read.
Detection DetectFileEncodingOf(const FsPath& path);

}  // namespace txt
