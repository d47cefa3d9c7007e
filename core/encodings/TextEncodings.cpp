#include "core/encodings/TextEncodings.h"

#include <bit>
#include <cstring>

#include "core/common/Errors.h"
#include "core/encodings/EncodingDetection.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

using platform::Encoding;

constexpr char16_t Replacement = u'\uFFFD';

// The UTF-8 sequence at `i` when it is well formed (no over-long form, surrogate or code
// point beyond U+10FFFF, not cut by the end): its length; 0 otherwise.
std::size_t WellFormedUtf8(const unsigned char* p, std::size_t n, std::size_t i, char32_t& code) {
    bool valid = false;
    const std::size_t length = platform::utf8::SequenceAt(p, n, i, code, valid);
    return valid ? length : 0;
}

std::optional<std::size_t> FirstBadUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) != 0) {
                break;
            }
            i += 8;
        }
        // Runs of three-byte characters (the body of a Chinese text), four bytes loaded at
        // a time: E1..EC and EE..EF take any two continuation bytes, E0 a second byte from
        // A0 (no over-long form), ED one below A0 (no surrogate).
        while (i + 4 <= n) {
            std::uint32_t w;
            std::memcpy(&w, p + i, 4);
            if constexpr (std::endian::native == std::endian::big) {
                w = __builtin_bswap32(w);
            }
            if ((w & 0xC0C0F0) != 0x8080E0) {
                break;
            }
            const unsigned first = w & 0xFF, second = w >> 8 & 0xFF;
            if (first == 0xE0 ? second < 0xA0 : first == 0xED && second > 0x9F) {
                return i;
            }
            i += 3;
        }
        if (i >= n) {
            break;
        }
        char32_t code;
        std::size_t length = WellFormedUtf8(p, n, i, code);
        if (length == 0) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

std::optional<std::size_t> FirstBadUtf16(std::string_view text, bool big) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
    };
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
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
    std::size_t replaced = 0;
    const std::string replacementBytes = codec.FromUtf16(u"\uFFFD", replaced);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = codec.CharLength(text, i);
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

platform::Encoding ResolveEncoding(const FsPath& path, platform::EncodingChoice choice) {
    if (choice.fixed) {
        return *choice.fixed;
    }
    if (platform::KindOf(path) != platform::PathKind::Regular) {
        // A pipe or a device is not read ahead of the tool: its bytes are the GBK rules'.
        return Encoding::Gbk;
    }
    return DetectFileEncodingOf(path).encoding;
}

std::size_t MarkLengthOf(std::string_view text, platform::Encoding encoding) {
    std::string_view mark = platform::TextCodec::Of(encoding).ByteOrderMark();
    return !mark.empty() && text.starts_with(mark) ? mark.size() : 0;
}

std::optional<std::size_t> FirstUndecodable(std::string_view text, platform::Encoding encoding) {
    switch (encoding) {
        case Encoding::Ascii:
        case Encoding::Gbk:
            return std::nullopt;
        case Encoding::Utf8:
            return FirstBadUtf8(text);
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

void RequireDecodable(const FsPath& path, std::string_view text, platform::Encoding encoding) {
    if (std::optional<std::size_t> bad = FirstUndecodable(text, encoding)) {
        throw TxtError(UndecodableMessage(path, encoding, *bad));
    }
}

CharReader::CharReader(platform::Encoding encoding) : codec_(platform::TextCodec::Of(encoding)) {}

TextChar CharReader::At(std::string_view text, std::size_t position) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    TextChar c;
    switch (codec_.GetEncoding()) {
        case Encoding::Utf8: {
            if (p[position] < 0x80) {
                c.code = p[position];
                return c;
            }
            std::size_t length = WellFormedUtf8(p, n, position, c.code);
            if (length == 0) {
                c.code = Replacement;
                c.length = std::min(codec_.CharLength(text, position), n - position);
                return c;
            }
            c.length = length;
            return c;
        }
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            const bool big = codec_.GetEncoding() == Encoding::Utf16BE;
            if (position + 1 >= n) {
                c.length = n - position;
                c.code = Replacement;
                return c;
            }
            auto unit = [&](std::size_t i) {
                return static_cast<char16_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
            };
            char16_t u = unit(position);
            c.length = 2;
            c.code = u;
            if (u >= 0xD800 && u <= 0xDBFF && position + 3 < n) {
                char16_t low = unit(position + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c.length = 4;
                    c.code = 0x10000 + ((u - 0xD800u) << 10) + (low - 0xDC00u);
                }
            }
            return c;
        }
        default: {
            if (p[position] < 0x80) {
                c.code = p[position];
                return c;
            }
            c.length = std::min(codec_.CharLength(text, position), n - position);
            for (std::size_t k = 1; k < c.length; ++k) {
                if (p[position + k] >= 0x0A && p[position + k] <= 0x0D) {
                    // A lead byte cut off by a line end: it stands alone, the line end
                    // after it is read as one.
                    c.length = 1;
                    c.code = Replacement;
                    return c;
                }
            }
            std::u16string units = codec_.ToUtf16(text.substr(position, c.length));
            c.code = units.empty() ? Replacement : units[0];
            if (units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) {
                c.code = 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
            } else if (units.size() != 1) {
                c.code = Replacement;
            }
            return c;
        }
    }
}

bool CharReader::EndsLine(char32_t code) {
    if (code < 0x80) {
        return code >= 0x0A && code <= 0x0D;
    }
    if (code == 0x85 || code == 0x2028 || code == 0x2029) {
        return true;
    }
    if (code > 0xFFFF) {
        return false;
    }
    static const std::uint16_t* const gbk = platform::CodePage::Get(936).EncodeTable();
    std::uint16_t bytes = gbk[code];
    return bytes != platform::CodePage::Unmappable && bytes > 0xFF && (bytes & 0xFF) == 0x85;
}

std::size_t CharReader::LineEnd(std::string_view text, std::size_t position) const {
    const std::size_t n = text.size();
    const bool bytewise = codec_.UnitSize() == 1;
    while (position < n) {
        auto b = static_cast<unsigned char>(text[position]);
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
