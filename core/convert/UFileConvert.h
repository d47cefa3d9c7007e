#pragma once

// The encoding of a text file as told by its byte-order mark, and the decoding of a whole
// file into lines in the ANSI code page.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "core/files/LineList.h"

namespace txt {

/// The encoding of a text file, known only by its byte-order mark; 0 is never produced.
enum EncodingKind : std::uint8_t {
    ekAnsi = 1,     ///< no mark known here
    ekUtf8 = 2,     ///< EF BB BF
    ekUtf16LE = 3,  ///< FF FE
    ekUtf16BE = 4,  ///< FE FF
};

class TFileConvert {
public:
    TFileConvert() = delete;

    /// The kind that the first bytes of a file name (at most 3 are looked at):
    /// "\xEF\xBB\xBF" -> ekUtf8, "\xFF\xFE" -> ekUtf16LE (also "\xFF\xFE\0\0"),
    /// "\xFE\xFF" -> ekUtf16BE; anything else, or fewer than 2 bytes, -> ekAnsi.
    static EncodingKind EncodingOfPrefix(std::string_view prefix);

    /// The kind of the file at `path` by its first bytes. Raises "Cannot open file ..."
    /// when it cannot be opened (missing, a folder, held open for writing elsewhere) and
    /// an I/O error when it cannot be read.
    static EncodingKind DetectFileEncoding(const FsPath& path);

    /// Reads the whole file at `path`, decodes it by its mark into the ANSI code page and
    /// sets the text of `lines` from it (the mark dropped; the line rules of LineList, so
    /// the text ends at its first NUL). `kind` is set to the file's kind once its first
    /// bytes are read. Characters the code page cannot represent (and every character
    /// beyond U+FFFF) become '?'; the odd last byte of a UTF-16 file, half a code unit, is
    /// dropped. True on success; false when the file cannot be opened or read, when a
    /// UTF-8 text cannot be decoded, or when anything else fails; `lines` is then as it
    /// was. Shows and raises nothing.
    /// A stop asked of `progress` (which counts the bytes read) while reading or decoding
    /// throws Cancelled and leaves `lines` as it was.
    static bool LoadDecodedText(const FsPath& path, LineList& lines, EncodingKind& kind,
                                Progress* progress = nullptr);

    /// Decodes `piece`, UTF-8 after the mark of a file, in place into the ANSI code page
    /// as LoadDecodedText decodes it (the same bytes when a text is decoded in pieces cut
    /// before a lead byte or an ASCII byte); counts in `lost` the lone surrogates that
    /// became '?'. False when the bytes cannot be decoded (the piece then of no use).
    static bool DecodeUtf8Piece(std::string& piece, std::size_t& lost);

    /// `unit` with its two bytes exchanged: 0x1234 -> 0x3412.
    static std::uint16_t SwapBytes(std::uint16_t unit) {
        return static_cast<std::uint16_t>(unit << 8 | unit >> 8);
    }
};

}  // namespace txt
