#pragma once

// How the smart rule reads the bytes of a novel's lines, for the heading search and for the
// chapter list's reading of its headings.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/CodePage.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextCodec.h"

namespace txt::detail {

// The novel's encoding as the smart rule needs it: a line's bytes to Unicode, and the
// bytes of a few characters so that lines can be sorted out before any decoding. The
// encodings whose line ends and spaces are ASCII bytes that no other character holds: the
// code pages and UTF-8 (UTF-16 lines are read through UTF-8 copies of stretches of the novel,
// and only counted here). GBK and ASCII texts read by
// code page 936's lead bytes, exactly as the rule always read them.
class LineCodec {
public:
    explicit LineCodec(platform::Encoding encoding = platform::Encoding::Gbk)
        : byGbk_(encoding == platform::Encoding::Gbk || encoding == platform::Encoding::Ascii),
          codec_(platform::TextCodec::Of(byGbk_ ? platform::Encoding::Gbk : encoding)),
          page_(byGbk_ ? &platform::CodePage::Ansi() : codec_.Page()) {
        utf8_ = encoding == platform::Encoding::Utf8;
        utf16_ = encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE;
        bigEndian_ = encoding == platform::Encoding::Utf16BE;
    }

    /// The encoding the lines are read in (GBK for ASCII, read by GBK's rules).
    platform::Encoding GetEncoding() const { return codec_.GetEncoding(); }

    std::u16string Decode(std::string_view bytes) const {
        return byGbk_ ? page_->ToUtf16(bytes) : codec_.ToUtf16(bytes);
    }
    /// `text` in this encoding; nothing when it holds a character the encoding lacks.
    std::optional<std::string> Encode(std::u16string_view text) const {
        if (byGbk_) {
            std::size_t replaced = 0;
            std::string bytes = page_->FromUtf16(text, replaced);
            return replaced == 0 ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
        }
        return codec_.FromUtf16Exact(text);
    }
    /// The most bytes one character takes.
    std::size_t MaxCharacterBytes() const {
        return page_ ? static_cast<std::size_t>(page_->MaxCharLength()) : 4;
    }
    /// The bytes of the character at `pos` (< text.size()); more than are left when the
    /// text ends inside it.
    std::size_t CharacterBytes(std::string_view text, std::size_t pos) const {
        const auto first = static_cast<unsigned char>(text[pos]);
        if (byGbk_) {
            return page_->IsLeadByte(first) ? 2 : 1;
        }
        if (utf8_) {
            // By the lead byte alone: a line's first characters only pick the lines to
            // decode, and a broken sequence matches no character of the filter.
            return first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        }
        return codec_.CharLength(text, pos);
    }
    /// The bytes [begin, end) as code page 936 would count them, up to `limit`: bytes in
    /// GBK; elsewhere 1 for an ASCII character and 2 for any other, so that a novel's
    /// distances are the same in every encoding. With `skipSpaces` ASCII spaces and line
    /// ends count nothing.
    std::size_t GbkBytes(std::string_view text, std::size_t begin, std::size_t end,
                         std::size_t limit, bool skipSpaces) const {
        if (byGbk_ && !skipSpaces) {
            return std::min(end - begin, limit);
        }
        if (utf16_) {
            return Utf16GbkBytes(text, begin, end, limit, skipSpaces);
        }
        std::size_t count = 0;
        for (std::size_t i = begin; i < end && count < limit;) {
            const char c = text[i];
            if (static_cast<unsigned char>(c) < 0x80 || byGbk_) {
                if (!skipSpaces || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
                    ++count;
                }
                ++i;
            } else {
                count += 2;
                i += std::max<std::size_t>(1, codec_.CharLength(text, i));
            }
        }
        return std::min(count, limit);
    }

private:
    // GbkBytes of UTF-16 text, as its UTF-8 copy counts (a pair, a lone surrogate and the
    // odd last byte are one character beyond ASCII).
    std::size_t Utf16GbkBytes(std::string_view text, std::size_t begin, std::size_t end,
                              std::size_t limit, bool skipSpaces) const {
        auto unit = [&](std::size_t at) {
            const auto first = static_cast<unsigned char>(text[at]);
            const auto second = static_cast<unsigned char>(text[at + 1]);
            return static_cast<char16_t>(bigEndian_ ? first << 8 | second : second << 8 | first);
        };
        std::size_t count = 0;
        for (std::size_t i = begin; i < end && count < limit;) {
            if (i + 2 > text.size()) {
                count += 2;
                break;
            }
            const char16_t c = unit(i);
            if (c < 0x80) {
                if (!skipSpaces || (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')) {
                    ++count;
                }
                i += 2;
            } else {
                count += 2;
                const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 4 <= text.size() &&
                                  unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF;
                i += pair ? 4 : 2;
            }
        }
        return std::min(count, limit);
    }

    bool byGbk_;
    bool utf8_ = false;
    bool utf16_ = false;
    bool bigEndian_ = false;
    platform::TextCodec codec_;
    const platform::CodePage* page_;
};

}  // namespace txt::detail
