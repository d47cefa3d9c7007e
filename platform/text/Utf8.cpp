#include "platform/text/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace txt::platform::utf8 {

std::size_t AsciiRunEnd(const unsigned char* p, std::size_t n, std::size_t i) {
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) != 0) {
            break;
        }
        i += 8;
    }
    while (i < n && p[i] < 0x80) {
        ++i;
    }
    return i;
}

namespace {

// FirstInvalid over the `n` bytes at `p`, from `i` (where a sequence begins) up to the first
// sequence that begins at or after `end`.
std::optional<std::size_t> FirstInvalidIn(const unsigned char* p, std::size_t n, std::size_t i,
                                          std::size_t end) {
    while (i < end) {
        i = AsciiRunEnd(p, end, i);
        // Runs of three-byte characters, four bytes loaded at a time: E1..EC and EE..EF
        // take any two continuation bytes, E0 a second byte from A0 (no over-long form),
        // ED one below A0 (no surrogate).
        while (i + 4 <= n && i < end) {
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
        if (i >= end) {
            break;
        }
        char32_t code;
        bool valid = false;
        const std::size_t length = SequenceAt(p, n, i, code, valid);
        if (!valid) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

// Texts from this size are checked in stretches on several threads.
constexpr std::size_t StretchedBytes = 16 << 20;
constexpr unsigned MostThreads = 8;

}  // namespace

std::optional<std::size_t> FirstInvalid(std::string_view text) {
    return FirstInvalid(text, StretchedBytes);
}

std::optional<std::size_t> FirstInvalid(std::string_view text, std::size_t stretchedFrom) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned threads = std::min(std::thread::hardware_concurrency(), MostThreads);
    if (n >= stretchedFrom && n >= 64 && threads > 1) {
        // Each stretch from the first byte at or after its share's start that begins a
        // sequence (valid UTF-8 has at most three continuation bytes in a row), to the first
        // sequence that begins at or after the next stretch's start: every byte is then in a
        // sequence one stretch checks, and the text is valid when every stretch is. Else the
        // first invalid byte is looked for from the start.
        std::vector<std::size_t> begins(threads + 1, n);
        std::vector<char> valid(threads, 0);
        for (unsigned k = 1; k < threads; ++k) {
            std::size_t at = n / threads * k;
            for (unsigned skipped = 0; at < n && IsContinuation(p[at]) && skipped < 4; ++skipped) {
                ++at;
            }
            begins[k] = at;
        }
        begins[0] = 0;
        std::vector<std::thread> helpers;
        for (unsigned k = 0; k < threads; ++k) {
            helpers.emplace_back([&, k] {
                const std::size_t begin = begins[k];
                valid[k] = (begin >= n || !IsContinuation(p[begin])) &&
                           !FirstInvalidIn(p, n, begin, std::max(begin, begins[k + 1]));
            });
        }
        for (std::thread& helper : helpers) {
            helper.join();
        }
        if (std::all_of(valid.begin(), valid.end(), [](char v) { return v != 0; })) {
            return std::nullopt;
        }
    }
    return FirstInvalidIn(p, n, 0, n);
}

}  // namespace txt::platform::utf8
