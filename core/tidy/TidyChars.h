/*
 * Reads UTF-8 one code point at a time and sorts code points into the classes the tidy steps ask
 * about. CodeAt underlies Decode and Columns, which advance by the length it returns; that is at
 * least 1, so their loops end on malformed bytes too. The trims compare bytes instead, for the
 * same four characters IsSpace accepts, so the two must change together. Trimmed views point into
 * the caller's text.
 */
#pragma once

// The characters of the tidy steps' UTF-8 lines: code points, spaces, widths, sentence ends and
// the trims the steps share.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace txt::detail {

inline constexpr char32_t Ideographic = U'\u3000';

// The code point at `i` of UTF-8 text and its length; a byte of no character is one
// character of its own (the texts handed over are whole UTF-8, but a pattern may rewrite).
inline std::pair<char32_t, std::size_t> CodeAt(std::string_view s, std::size_t i) {
    // `i` must lie inside `s`. Without the cast a signed char would make bytes from 0x80 up
    // negative and break the comparisons.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (b >= 0x80 && b < 0xC0) {
        return {0xFFFD, 1};
    }
    if (i + n > s.size()) {
        return {0xFFFD, 1};
    }
    // Keeps the lead byte's payload bits; each further byte adds six. E3 80 80 gives 0x3, then
    // 0xC0, then 0x3000.
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            // Length 1, not `n`, so a character following a broken sequence is still read: E4 then
            // "AB" gives U+FFFD, then A.
            return {0xFFFD, 1};
        }
        c = (c << 6) | (t & 0x3F);
    }
    return {c, n};
}

inline std::u32string Decode(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so this is room enough.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = CodeAt(s, i);
        out += c;
        i += n;
    }
    return out;
}

inline bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == Ideographic || c == U'\u00A0';
}

inline bool IsHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Han characters and the marks that stand among them (Chinese punctuation, full-width forms,
// curly quotes).
inline bool IsChineseContext(char32_t c) {
    return IsHan(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || c == U'“' ||
           c == U'”' || c == U'‘' || c == U'’' || c == U'…' || c == U'—';
}

// Curly quotes, the ellipsis and the dash count as two columns, as in Chinese type; half-width
// katakana from U+FF61 do not.
inline bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD) || c == U'“' ||
           c == U'”' || c == U'‘' || c == U'’' || c == U'…' || c == U'—';
}

inline bool IsAsciiWord(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

inline bool EndsSentence(char32_t c) {
    static constexpr std::u32string_view Ends = U"。！？!?…”」』’；";
    return Ends.find(c) != std::u32string_view::npos;
}

inline std::string_view TrimRight(std::string_view s) {
    while (!s.empty()) {
        if (s.back() == ' ' || s.back() == '\t') {
            s.remove_suffix(1);
        } else if (s.size() >= 3 && s.substr(s.size() - 3) == "\u3000") {
            s.remove_suffix(3);
        } else if (s.size() >= 2 && s.substr(s.size() - 2) == "\u00A0") {
            s.remove_suffix(2);
        } else {
            break;
        }
    }
    return s;
}

inline std::string_view TrimLeft(std::string_view s) {
    while (!s.empty()) {
        if (s.front() == ' ' || s.front() == '\t') {
            // No size test is needed from the front, as substr clamps its length.
            s.remove_prefix(1);
        } else if (s.substr(0, 3) == "\u3000") {
            s.remove_prefix(3);
        } else if (s.substr(0, 2) == "\u00A0") {
            s.remove_prefix(2);
        } else {
            break;
        }
    }
    return s;
}

inline bool IsBlank(std::string_view s) {
    return TrimLeft(s).empty();
}

// A line of nothing but spaces counts as indented, an empty one does not.
inline bool IsIndented(std::string_view s) {
    return !s.empty() && TrimLeft(s).size() != s.size();
}

inline std::size_t Characters(std::string_view s) {
    std::size_t count = 0;
    for (char c : s) {
        // Counts the bytes that are not continuation bytes: "第1章" has 7 bytes and 3 characters.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

inline std::size_t Columns(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = CodeAt(s, i);
        // "第1章" takes 2 + 1 + 2 = 5 columns; a malformed byte, read as U+FFFD, takes one.
        count += IsWide(c) ? 2 : 1;
        i += n;
    }
    return count;
}

}  // namespace txt::detail
