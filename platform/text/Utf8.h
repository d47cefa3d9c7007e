#pragma once

// The rules of one UTF-8 sequence, for every loop that walks UTF-8 bytes itself: the
// length a lead byte announces and the range of the byte after it, which rules out
// over-long forms, surrogates and code points beyond U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace txt::platform::utf8 {

inline bool IsContinuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

/// What a first byte announces: the sequence's length (1 for ASCII, 0 for a byte that
/// begins no sequence) and the range of its second byte.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

inline Lead LeadOf(unsigned char b) {
    if (b < 0x80) {
        return {1, 0, 0};
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (b >= 0xE0 && b <= 0xEF) {
        return {3, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    }
    if (b >= 0xF0 && b <= 0xF4) {
        return {4, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0, 0};
}

/// The sequence at `i` of the `n` bytes at `p`: `valid` and its code point when it is
/// well formed. The length given is the sequence's for a valid one or one cut by the end
/// of the bytes (then i + length > n), else the bytes up to the first that does not fit
/// (1 for a byte that begins no sequence).
inline std::size_t SequenceAt(const unsigned char* p, std::size_t n, std::size_t i, char32_t& code,
                              bool& valid) {
    const Lead lead = LeadOf(p[i]);
    valid = false;
    if (lead.length == 0) {
        return 1;
    }
    if (lead.length == 1) {
        code = p[i];
        valid = true;
        return 1;
    }
    code = p[i] & (0x7F >> lead.length);
    for (std::size_t k = 1; k < lead.length; ++k) {
        if (i + k >= n) {
            return lead.length;  // cut by the end of the bytes
        }
        const unsigned char c = p[i + k];
        const bool fits = k == 1 ? c >= lead.low && c <= lead.high : IsContinuation(c);
        if (!fits) {
            return k;
        }
        code = code << 6 | (c & 0x3F);
    }
    valid = true;
    return lead.length;
}

/// `code` (a code point, not a surrogate) appended to `out` in UTF-8.
inline void Append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// The end of the run of ASCII bytes at `i` of the `n` bytes at `p` (read eight at a time).
std::size_t AsciiRunEnd(const unsigned char* p, std::size_t n, std::size_t i);

/// The position of the first byte of `text` that begins no well-formed sequence (a bad
/// byte, an over-long form, a surrogate, a code point beyond U+10FFFF, a sequence cut by
/// the end), or nothing for valid UTF-8. The check every UTF-8 reader shares: runs of
/// ASCII and of three-byte characters (the body of a Chinese text) are taken whole.
std::optional<std::size_t> FirstInvalid(std::string_view text);
/// For tests: FirstInvalid with a text of `stretchedFrom` bytes or more checked in stretches
/// on several threads, as a long one is.
std::optional<std::size_t> FirstInvalid(std::string_view text, std::size_t stretchedFrom);

}  // namespace txt::platform::utf8
