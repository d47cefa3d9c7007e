#include "platform/text/TextCodec.h"

#include <algorithm>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace txt::platform {

namespace {

constexpr char16_t Replacement = u'\uFFFD';

using utf8::IsContinuation;

bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | code >> 6));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | code >> 12));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | code >> 18));
        out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::size_t Utf8Length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Code page 936's upper-case mapping as one of UTF-16 units: every character that 936
// folds, to its upper case (both are BMP characters); the rest map to themselves.
const std::vector<char16_t>& Folds() {
    static const std::vector<char16_t> folds = [] {
        std::vector<char16_t> table(65536);
        for (std::size_t u = 0; u < table.size(); ++u) {
            table[u] = static_cast<char16_t>(u);
        }
        const CodePage& gbk = CodePage::Get(936);
        std::string bytes;
        for (int first = 0x20; first < 0x100; ++first) {
            bool lead = gbk.IsLeadByte(static_cast<unsigned char>(first));
            for (int second = lead ? 0x40 : 0; second < (lead ? 0xFF : 1); ++second) {
                bytes.assign(1, static_cast<char>(first));
                if (lead) {
                    bytes.push_back(static_cast<char>(second));
                }
                std::string upper = gbk.ToUpper(bytes);
                if (upper == bytes) {
                    continue;
                }
                std::u16string from = gbk.ToUtf16(bytes), to = gbk.ToUtf16(upper);
                if (from.size() == 1 && to.size() == 1) {
                    table[from[0]] = to[0];
                }
            }
        }
        return table;
    }();
    return folds;
}

}  // namespace

TextCodec TextCodec::Of(Encoding encoding) {
    return TextCodec(encoding, CodePageOf(encoding));
}

std::size_t TextCodec::UnitSize() const {
    return encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE ? 2 : 1;
}

std::size_t TextCodec::CharLength(std::string_view bytes, std::size_t position) const {
    if (page_) {
        return page_->CharLength(bytes, position);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (encoding_ == Encoding::Utf8) {
        char32_t code;
        bool valid;
        return utf8::SequenceAt(p, n, position, code, valid);
    }
    if (position + 1 >= n) {
        return 2;
    }
    const bool big = encoding_ == Encoding::Utf16BE;
    auto unitAt = [&](std::size_t i) {
        return static_cast<char16_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
    };
    if (!IsHigh(unitAt(position))) {
        return 2;
    }
    if (position + 3 >= n || IsLow(unitAt(position + 2))) {
        return 4;
    }
    return 2;
}

std::size_t TextCodec::CharStart(std::string_view bytes, std::size_t position) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (position == 0 || position >= n) {
        return std::min(position, n);
    }
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE) {
        std::size_t start = position & ~std::size_t{1};
        if (start >= 2 && CharLength(bytes, start - 2) == 4) {
            return start - 2;  // the low half of a surrogate pair
        }
        return start;
    }
    std::size_t start = position;
    if (encoding_ == Encoding::Utf8) {
        // Back over continuation bytes to a byte that may begin a character, then check
        // that the character there reaches `position`.
        while (start > 0 && position - start < 3 && IsContinuation(p[start])) {
            --start;
        }
        if (start < position && start + CharLength(bytes, start) <= position) {
            return position;
        }
        return start;
    }
    // Code pages: from the last byte before `position` that is a character of its own,
    // walk forward by characters.
    const unsigned char alone = page_->MaxCharLength() == 4 ? 0x30 : 0x40;
    std::size_t from = position;
    while (from > 0 && p[from - 1] >= alone) {
        --from;
    }
    for (std::size_t next; (next = from + CharLength(bytes, from)) <= position;) {
        from = next;
    }
    return from;
}

std::u16string TextCodec::ToUtf16(std::string_view bytes) const {
    if (page_) {
        return page_->ToUtf16(bytes);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::u16string text;
    if (encoding_ == Encoding::Utf8) {
        text.reserve(n);
        for (std::size_t i = 0; i < n;) {
            if (p[i] < 0x80) {
                text.push_back(p[i++]);
                continue;
            }
            char32_t code;
            bool valid;
            i += utf8::SequenceAt(p, n, i, code, valid);
            if (!valid) {
                text.push_back(Replacement);
            } else if (code >= 0x10000) {
                text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(code));
            }
        }
        return text;
    }
    const bool big = encoding_ == Encoding::Utf16BE;
    text.resize(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        unsigned char first = p[2 * i], second = p[2 * i + 1];
        text[i] = static_cast<char16_t>(big ? first << 8 | second : second << 8 | first);
    }
    if (n % 2 != 0) {
        text.push_back(Replacement);
    }
    return text;
}

std::string TextCodec::ToUtf8(std::string_view bytes) const {
    if (page_) {
        return page_->ToUtf8(bytes);
    }
    if (encoding_ == Encoding::Utf8) {
        // Valid text is its own UTF-8; only bad sequences need a rewrite.
        std::string out;
        out.reserve(bytes.size());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t code;
            bool valid;
            std::size_t length = utf8::SequenceAt(p, bytes.size(), i, code, valid);
            length = std::min(length, bytes.size() - i);
            if (valid) {
                out.append(bytes.substr(i, length));
            } else {
                AppendUtf8(out, Replacement);
            }
            i += length;
        }
        return out;
    }
    std::size_t replaced = 0;
    return Of(Encoding::Utf8).FromUtf16(ToUtf16(bytes), replaced);
}

std::string TextCodec::FromUtf16(std::u16string_view text, std::size_t& replaced) const {
    replaced = 0;
    if (page_) {
        return page_->FromUtf16(text, replaced);
    }
    std::string out;
    if (encoding_ == Encoding::Utf8) {
        out.reserve(text.size() * 3);
        for (std::size_t i = 0; i < text.size(); ++i) {
            char16_t unit = text[i];
            if (unit < 0x80) {
                out.push_back(static_cast<char>(unit));
            } else if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u));
                ++i;
            } else if (IsHigh(unit) || IsLow(unit)) {
                out.push_back('?');
                ++replaced;
            } else {
                AppendUtf8(out, unit);
            }
        }
        return out;
    }
    const bool big = encoding_ == Encoding::Utf16BE;
    out.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char high = static_cast<char>(text[i] >> 8), low = static_cast<char>(text[i] & 0xFF);
        out[2 * i] = big ? high : low;
        out[2 * i + 1] = big ? low : high;
    }
    return out;
}

std::optional<std::string> TextCodec::FromUtf16Exact(std::u16string_view text) const {
    std::size_t replaced = 0;
    std::string out = FromUtf16(text, replaced);
    if (replaced != 0) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> TextCodec::FromUtf8Exact(std::string_view text) const {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code;
        bool valid;
        std::size_t length = utf8::SequenceAt(p, text.size(), i, code, valid);
        if (!valid || i + length > text.size()) {
            return std::nullopt;  // not UTF-8
        }
        i += length;
    }
    if (encoding_ == Encoding::Utf8) {
        return std::string(text);
    }
    return FromUtf16Exact(Of(Encoding::Utf8).ToUtf16(text));
}

std::string TextCodec::ToUpper(std::string_view bytes) const {
    if (page_) {
        return page_->ToUpper(bytes);
    }
    const std::vector<char16_t>& folds = Folds();
    std::string upper(bytes);
    auto* p = reinterpret_cast<unsigned char*>(upper.data());
    const std::size_t n = upper.size();
    if (encoding_ == Encoding::Utf8) {
        for (std::size_t i = 0; i < n;) {
            if (p[i] < 0x80) {
                p[i] = static_cast<unsigned char>(folds[p[i]]);
                ++i;
                continue;
            }
            char32_t code;
            bool valid;
            std::size_t length = utf8::SequenceAt(p, n, i, code, valid);
            if (valid && code < 0x10000 && folds[code] != code &&
                Utf8Length(folds[code]) == length) {
                std::string folded;
                AppendUtf8(folded, folds[code]);
                folded.copy(reinterpret_cast<char*>(p + i), length);
            }
            i += length;
        }
        return upper;
    }
    const bool big = encoding_ == Encoding::Utf16BE;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        char16_t unit = static_cast<char16_t>(big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
        char16_t folded = folds[unit];  // surrogates map to themselves
        p[i] = static_cast<unsigned char>(big ? folded >> 8 : folded & 0xFF);
        p[i + 1] = static_cast<unsigned char>(big ? folded & 0xFF : folded >> 8);
    }
    return upper;
}

std::string_view TextCodec::ByteOrderMark() const {
    switch (encoding_) {
        case Encoding::Utf8:
            return "\xEF\xBB\xBF";
        case Encoding::Utf16LE:
            return "\xFF\xFE";
        case Encoding::Utf16BE:
            return "\xFE\xFF";
        default:
            return "";
    }
}

}  // namespace txt::platform
