#pragma once

// The encodings a text file comes in: one table that holds, for each, the names the
// command line and the dialogs use, the converter and code page behind it, its
// byte-order mark and the shape of its bytes. Everything that names, lists or tells
// encodings apart reads it.
//
// Adding an encoding: a value of Encoding, its row in Encodings (in the enum's order), and
// then every `switch` on Encoding or EncodingShape that no longer compiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace txt::platform {

class CodePage;

/// A text file's encoding. Ascii is text of bytes below 0x80 only: the GBK rules read
/// it exactly as they always did.
enum class Encoding : std::uint8_t { Ascii, Gbk, Gb18030, Big5, Utf8, Utf16LE, Utf16BE };

/// How an encoding's bytes make characters; each shape has one codec (TextCodec).
enum class EncodingShape : std::uint8_t {
    AnsiCodePage,  ///< the process's ANSI code page (936), whatever the row's own number
    CodePage,      ///< one- and two-byte characters of a code page (GB18030: and four)
    Utf8,
    Utf16LE,
    Utf16BE,
};

/// One row of the table of encodings.
struct EncodingInfo {
    Encoding encoding;
    std::string_view name;     ///< on the command line ("gbk"), matched in any case
    std::string_view label;    ///< in the dialogs and messages ("GBK")
    std::string_view icuName;  ///< ICU's converter ("windows-936-2000")
    int codePage;              ///< the code page's number; 0 for the Unicode forms
    std::string_view mark;     ///< the byte-order mark; empty for the code pages
    std::size_t unitSize;      ///< characters start at multiples of it: 1, or 2 for UTF-16
    EncodingShape shape;
    bool choosable;  ///< offered as a choice (the dialogs' box, --encoding)
};

/// Every encoding, in the enum's order, which is the order of the choices shown to the
/// user.
inline constexpr EncodingInfo Encodings[] = {
    // Reading a file as ASCII is reading it as GBK: no choice of its own.
    {Encoding::Ascii, "ascii", "ASCII", "windows-936-2000", 936, "", 1, EncodingShape::AnsiCodePage,
     false},
    // "windows-936" is an ambiguous alias in ICU 72; this name is the Windows table.
    {Encoding::Gbk, "gbk", "GBK", "windows-936-2000", 936, "", 1, EncodingShape::CodePage, true},
    {Encoding::Gb18030, "gb18030", "GB18030", "gb18030", 54936, "", 1, EncodingShape::CodePage,
     true},
    {Encoding::Big5, "big5", "Big5", "windows-950-2000", 950, "", 1, EncodingShape::CodePage, true},
    {Encoding::Utf8, "utf-8", "UTF-8", "UTF-8", 0, "\xEF\xBB\xBF", 1, EncodingShape::Utf8, true},
    {Encoding::Utf16LE, "utf-16le", "UTF-16LE", "UTF-16LE", 0, "\xFF\xFE", 2,
     EncodingShape::Utf16LE, true},
    {Encoding::Utf16BE, "utf-16be", "UTF-16BE", "UTF-16BE", 0, "\xFE\xFF", 2,
     EncodingShape::Utf16BE, true},
};

/// The number of encodings.
inline constexpr std::size_t EncodingCount = std::size(Encodings);

/// Every encoding, in the order of the choices shown to the user.
inline constexpr std::array<Encoding, EncodingCount> AllEncodings = [] {
    std::array<Encoding, EncodingCount> all{};
    for (std::size_t i = 0; i < EncodingCount; ++i) {
        all[i] = Encodings[i].encoding;
    }
    return all;
}();

/// The row of `encoding`. Raises std::invalid_argument for a value that has none (a
/// number cast to Encoding), so that no codec reads bytes by another encoding's rules.
const EncodingInfo& InfoOf(Encoding encoding);

/// The command line's name: "ascii", "gbk", "gb18030", "big5", "utf-8", "utf-16le",
/// "utf-16be".
std::string_view EncodingName(Encoding encoding);
/// The name shown in the dialogs: "ASCII", "GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE",
/// "UTF-16BE".
std::string_view EncodingLabel(Encoding encoding);
/// The encoding a command-line name stands for (as EncodingName gives it, any case);
/// nothing for another name.
std::optional<Encoding> EncodingFromName(std::string_view name);

/// What the user chose: detection ("auto", the default) or one encoding.
struct EncodingChoice {
    std::optional<Encoding> fixed;  ///< nothing: detect the file's encoding

    bool IsAuto() const { return !fixed; }
    bool operator==(const EncodingChoice&) const = default;
};
/// The value of `--encoding`: "auto" or the name of a choosable encoding (every one but
/// "ascii": reading a file as ASCII is reading it as GBK); nothing for another text.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view text);
/// The names ParseEncodingChoice takes, in the order of the choices: "auto", "gbk",
/// "gb18030", "big5", "utf-8", "utf-16le", "utf-16be" (for help texts and completion).
std::vector<std::string_view> EncodingChoiceNames();
/// EncodingChoiceNames joined by ", ": "auto, gbk, gb18030, big5, utf-8, utf-16le, utf-16be".
std::string EncodingChoiceList();

/// The code page that reads a byte encoding: the ANSI code page (936) for Ascii, 936 for
/// Gbk, 54936 for Gb18030, 950 for Big5; nullptr for the Unicode encodings.
const CodePage* CodePageOf(Encoding encoding);

/// True for UTF-8, UTF-16LE and UTF-16BE.
bool IsUnicode(Encoding encoding);

/// The byte-order mark of `encoding` ("\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"); empty for
/// the code pages.
inline std::string_view ByteOrderMarkOf(Encoding encoding) {
    return InfoOf(encoding).mark;
}
/// The length of the byte-order mark of `encoding` that `text` starts with (3 for UTF-8,
/// 2 for UTF-16), 0 when it starts with none or the encoding has none.
std::size_t MarkLengthOf(std::string_view text, Encoding encoding);
/// The encoding whose byte-order mark `prefix` starts with: EF BB BF -> Utf8, FF FE ->
/// Utf16LE (also FF FE 00 00), FE FF -> Utf16BE; nothing for a text without one.
std::optional<Encoding> EncodingOfMark(std::string_view prefix);

}  // namespace txt::platform
