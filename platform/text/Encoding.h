#pragma once

// The encodings a text file comes in, with the names the command line uses and the code
// page behind each byte encoding.

#include <cstdint>
#include <optional>
#include <string_view>

namespace txt::platform {

class CodePage;

/// A text file's encoding. Ascii is text of bytes below 0x80 only: the GBK rules read
/// it exactly as they always did.
enum class Encoding : std::uint8_t { Ascii, Gbk, Gb18030, Big5, Utf8, Utf16LE, Utf16BE };

/// Every encoding, in the order of the choices shown to the user.
inline constexpr Encoding AllEncodings[] = {Encoding::Ascii,  Encoding::Gbk,  Encoding::Gb18030,
                                            Encoding::Big5,   Encoding::Utf8, Encoding::Utf16LE,
                                            Encoding::Utf16BE};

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
/// The value of `--encoding`: "auto" or one of the names of EncodingFromName except
/// "ascii" (reading a file as ASCII is reading it as GBK); nothing for another text.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view text);

/// The code page that reads a byte encoding: the ANSI code page (936) for Ascii, 936 for
/// Gbk, 54936 for Gb18030,
/// 950 for Big5; nullptr for the Unicode encodings.
const CodePage* CodePageOf(Encoding encoding);

/// True for UTF-8, UTF-16LE and UTF-16BE.
inline bool IsUnicode(Encoding encoding) {
    return encoding == Encoding::Utf8 || encoding == Encoding::Utf16LE ||
           encoding == Encoding::Utf16BE;
}

}  // namespace txt::platform
