#pragma once

// One encoding's bytes and characters, alike for the code pages (GBK, GB18030, Big5) and
// the Unicode forms (UTF-8, UTF-16LE/BE): what a tool needs to work on a file in the
// file's own encoding: character boundaries, decoding, encoding typed text into the file's
// encoding, and the upper-case rules of code page 936 applied to that encoding's
// characters. The code pages' answers are CodePage's, byte for byte. There is one codec
// for each shape of the table of encodings (code page, UTF-8, UTF-16LE, UTF-16BE).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Encoding.h"

namespace txt::platform {

class CodePage;

/// One character of a text, as the heading rule and its relatives look at it.
struct TextChar {
    std::size_t length = 1;  ///< its bytes (at least 1)
    char32_t code = 0;       ///< the code point; U+FFFD for bytes that decode to none
};

class TextCodec {
public:
    /// The codec of `encoding`; a small value (its code page's tables are built once).
    /// Ascii reads as the ANSI code page (936) always did, Gbk as 936. Raises
    /// std::invalid_argument for a value that is no encoding of the table.
    static TextCodec Of(Encoding encoding);

    Encoding GetEncoding() const { return encoding_; }
    EncodingShape Shape() const { return shape_; }
    /// The code page of a byte encoding; nullptr for UTF-8 and UTF-16.
    const CodePage* Page() const { return page_; }

    /// 1 for the byte encodings and UTF-8, 2 for UTF-16: characters start at multiples of
    /// it from the start of the text.
    std::size_t UnitSize() const;
    /// The byte length of the character at `position` (< bytes.size()); more than the
    /// bytes left when the text ends inside the character. Code pages: CodePage's rule.
    /// UTF-8: by the lead byte (1 to 4), shortened to the continuation bytes that follow
    /// it when they are too few (so "\xE4\xB8" followed by "A" is one bad character of
    /// two bytes); 1 for a byte that begins no character. UTF-16: 2, or 4 for a high
    /// surrogate followed by a low one (or by the end of the text).
    std::size_t CharLength(std::string_view bytes, std::size_t position) const;
    /// The start of the character that holds the byte at `position` (<= bytes.size(),
    /// which is the end), for cutting a text without reading it from its start. `bytes`
    /// begins at a character boundary; only the bytes back to the nearest byte that can
    /// only stand alone (below 0x40, in GB18030 below 0x30: a line end does) are read, and
    /// at most 3 back in UTF-8, 2 in UTF-16. The answer agrees with a walk by CharLength
    /// from the start, for any bytes in UTF-8 and UTF-16 and for every text whose lead
    /// bytes are followed by a byte that can be their second (a broken pair such as GBK
    /// "\x81\n" counts as one character walking forward).
    std::size_t CharStart(std::string_view bytes, std::size_t position) const;
    /// The character at `position` (< bytes.size(), a character boundary), its length
    /// within the bytes left. What decodes to no character is U+FFFD: a bad UTF-8
    /// sequence (as long as CharLength says), the odd last byte of UTF-16, a code-page
    /// pair the code page lacks, and a lead byte cut off by a line end (alone, so that the
    /// line end after it is read as one); a lone surrogate of UTF-16 is its own code.
    TextChar CharAt(std::string_view bytes, std::size_t position) const;

    /// The text's characters as UTF-16. What forms no character becomes U+FFFD (one per
    /// bad UTF-8 sequence, one for the odd last byte of UTF-16); lone surrogates of a
    /// UTF-16 text stay as they are.
    std::u16string ToUtf16(std::string_view bytes) const;
    /// As ToUtf16, as UTF-8 (lone surrogates become U+FFFD).
    std::string ToUtf8(std::string_view bytes) const;

    /// UTF-16 to this encoding. A character the encoding cannot hold becomes '?' and is
    /// counted in `replaced` (only the code pages lack characters; a lone surrogate
    /// becomes '?' in UTF-8 and stays as it is in UTF-16).
    std::string FromUtf16(std::u16string_view text, std::size_t& replaced) const;
    /// As FromUtf16, or nothing when a character would become '?'.
    std::optional<std::string> FromUtf16Exact(std::u16string_view text) const;
    /// Typed text (UTF-8) in this encoding, or nothing when it is not UTF-8 or holds a
    /// character this encoding cannot (the text is refused rather than changed).
    std::optional<std::string> FromUtf8Exact(std::string_view text) const;

    /// The letters that code page 936's upper-case mapping folds (ASCII, full-width, Greek,
    /// Cyrillic, Roman numerals, ...) in upper case, character by character; every
    /// character keeps its byte length, so positions in the copy are positions in
    /// `bytes`. The code pages: CodePage::ToUpper.
    std::string ToUpper(std::string_view bytes) const;

    /// The byte-order mark of the Unicode forms ("\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF");
    /// empty for the byte encodings (ByteOrderMarkOf).
    std::string_view ByteOrderMark() const { return ByteOrderMarkOf(encoding_); }

    /// The codec of `encoding` reading its bytes with `page` (a code-page encoding only;
    /// nullptr for the Unicode forms). Raises std::invalid_argument for a value that is no
    /// encoding of the table or a page that does not fit its shape.
    TextCodec(Encoding encoding, const CodePage* page);

private:
    /// Calls `op` with the codec of this encoding's shape.
    template <typename Op>
    decltype(auto) Visit(Op&& op) const;

    Encoding encoding_;
    EncodingShape shape_;
    const CodePage* page_;
};

}  // namespace txt::platform
