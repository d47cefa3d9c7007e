/*
 * Settles which encoding a file is read in, finds the first byte that encoding cannot decode,
 * builds the Chinese messages about bad bytes and doubtful readings, and walks decoded text to its
 * line ends. A tool's encoding choice passes through ResolveDetection, and the encoding it yields
 * then drives FirstUndecodable, which picks a check for each encoding family, and CharReader,
 * which steps by the codec's character lengths. Positions are zero-based byte offsets into the
 * text passed in, so a caller that strips a byte-order mark gets offsets counted from after it.
 */
#include "core/encodings/TextEncodings.h"

#include "core/common/Errors.h"
#include "core/encodings/EncodingDetection.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

using platform::Encoding;

constexpr char16_t Replacement = u'\uFFFD';

std::optional<std::size_t> FirstBadUtf16(std::string_view text, bool big) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // Reads two bytes, so i + 1 must be below n; both the loop condition and the i + 3 test below
    // keep to that.
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
    };
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a whole low one after it: little-endian 3D D8 00 DE gives
            // D83D DE00 and passes, while 3D D8 00 stops at offset 0, not at the odd last byte.
            if (i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                i += 2;
                continue;
            }
            return i;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            return i;
        }
    }
    if (n % 2 != 0) {
        return n - 1;
    }
    return std::nullopt;
}

// A code page: the whole text decoded once; only when that gives U+FFFD are the
// characters walked to find the first one that decodes to it without being its encoding.
std::optional<std::size_t> FirstBadInCodePage(std::string_view text,
                                              const platform::TextCodec& codec) {
    if (codec.ToUtf16(text).find(Replacement) == std::u16string::npos) {
        return std::nullopt;
    }
    // U+FFFD can also be a genuine character of the text. If the code page can encode it, replaced
    // stays 0 and a character with exactly those bytes is accepted; if it cannot, every U+FFFD
    // marks a bad character.
    std::size_t replaced = 0;
    const std::string replacementBytes = codec.FromUtf16(u"\uFFFD", replaced);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = codec.CharLength(text, i);
        // The last character is cut short by the end of the text, so its first byte is the bad
        // position.
        if (i + length > text.size()) {
            return i;
        }
        std::string_view bytes = text.substr(i, length);
        if (length > 1 || static_cast<unsigned char>(bytes[0]) >= 0x80) {
            if (codec.ToUtf16(bytes).find(Replacement) != std::u16string::npos &&
                (replaced != 0 || bytes != replacementBytes)) {
                return i;
            }
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace

Detection ResolveDetection(const FsPath& path, platform::EncodingChoice choice) {
    if (choice.fixed) {
        // The file is not opened here, so markLength is 0 even when it starts with a byte-order
        // mark.
        return {*choice.fixed, 1, 0, true, {}};
    }
    if (platform::KindOf(path) != platform::PathKind::Regular) {
        // A pipe or a device is not read ahead of the tool: its bytes are the GBK rules'.
        return {Encoding::Gbk, 1, 0, true, {}};
    }
    return DetectFileEncodingOf(path);
}

platform::Encoding ResolveEncoding(const FsPath& path, platform::EncodingChoice choice) {
    return ResolveDetection(path, choice).encoding;
}

std::optional<std::size_t> FirstUndecodable(std::string_view text, platform::Encoding encoding) {
    switch (encoding) {
        case Encoding::Ascii:
        case Encoding::Gbk:
            return std::nullopt;
        case Encoding::Utf8:
            return platform::utf8::FirstInvalid(text);
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            return FirstBadUtf16(text, encoding == Encoding::Utf16BE);
        case Encoding::Gb18030:
        case Encoding::Big5:
            return FirstBadInCodePage(text, platform::TextCodec::Of(encoding));
    }
    return std::nullopt;
}

std::string UndecodableMessage(const FsPath& path, platform::Encoding encoding,
                               std::size_t position) {
    return "文件 \"" + path.Bytes() + "\" 不是有效的" +
           std::string(platform::EncodingLabel(encoding)) + "文本（第 " +
           std::to_string(position + 1) + " 字节无法解码），未作任何修改";
}

std::string KeptUndecodableMessage(std::string_view path, std::string_view label,
                                   std::size_t lines) {
    return "文件 \"" + std::string(path) + "\" 有 " + std::to_string(lines) + " 行含有无法按" +
           std::string(label) + "解码的字节，已原样保留";
}

std::string UnsureReadingMessage(std::string_view path, const Detection& reading) {
    std::string readings(platform::EncodingLabel(reading.encoding));
    for (platform::Encoding other : reading.others) {
        readings += "、";
        readings += platform::EncodingLabel(other);
    }
    return "文件 \"" + std::string(path) + "\" 的编码无法确定（" + readings + "），按" +
           std::string(platform::EncodingLabel(reading.encoding)) + "读取；可用 --encoding 指定";
}

void RequireDecodable(const FsPath& path, std::string_view text, platform::Encoding encoding) {
    if (std::optional<std::size_t> bad = FirstUndecodable(text, encoding)) {
        throw TxtError(UndecodableMessage(path, encoding, *bad));
    }
}

CharReader::CharReader(platform::Encoding encoding) : codec_(platform::TextCodec::Of(encoding)) {}

TextChar CharReader::At(std::string_view text, std::size_t position) const {
    return codec_.CharAt(text, position);
}

bool CharReader::EndsLine(char32_t code) {
    if (code < 0x80) {
        return code >= 0x0A && code <= 0x0D;
    }
    if (code == 0x85 || code == 0x2028 || code == 0x2029) {
        return true;
    }
    // The GBK table is indexed by one UTF-16 unit, so larger code points must leave before the
    // lookup.
    if (code > 0xFFFF) {
        return false;
    }
    static const std::uint16_t* const gbk = platform::CodePage::Get(936).EncodeTable();
    std::uint16_t bytes = gbk[code];
    // Only the second byte of a pair counts: a table value of 0xB085 ends a line, 0x85B0 does not.
    return bytes != platform::CodePage::Unmappable && bytes > 0xFF && (bytes & 0xFF) == 0x85;
}

// The position must be a character boundary, since a second byte below 0x80 in a double-byte code
// page would pass for ASCII. For CR LF the result is the offset of the CR.
std::size_t CharReader::LineEnd(std::string_view text, std::size_t position) const {
    const std::size_t n = text.size();
    const bool bytewise = codec_.UnitSize() == 1;
    while (position < n) {
        auto b = static_cast<unsigned char>(text[position]);
        // ASCII bytes skip the codec, but only where units are one byte: in UTF-16LE the bytes 4E
        // 0A are the single character U+0A4E, and its 0A is no line feed.
        if (bytewise && b < 0x80) {
            if (b >= 0x0A && b <= 0x0D) {
                return position;
            }
            ++position;
            continue;
        }
        TextChar c = At(text, position);
        if (EndsLine(c.code)) {
            return position;
        }
        position += c.length;
    }
    return n;
}

}  // namespace txt
