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
// code pages and UTF-8 (UTF-16 is read through a UTF-8 copy). GBK and ASCII texts read by
// code page 936's lead bytes, exactly as the rule always read them.
class LineCodec {
public:
    explicit LineCodec(platform::Encoding encoding = platform::Encoding::Gbk)
        : byGbk_(encoding == platform::Encoding::Gbk || encoding == platform::Encoding::Ascii),
          codec_(platform::TextCodec::Of(byGbk_ ? platform::Encoding::Gbk : encoding)),
          page_(byGbk_ ? &platform::CodePage::Ansi() : codec_.Page()) {
        utf8_ = encoding == platform::Encoding::Utf8;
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
    bool byGbk_;
    bool utf8_ = false;
    platform::TextCodec codec_;
    const platform::CodePage* page_;
};

}  // namespace txt::detail
