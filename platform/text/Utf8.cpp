#include "platform/text/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

std::optional<std::size_t> FirstInvalid(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        i = AsciiRunEnd(p, n, i);
        // Runs of three-byte characters, four bytes loaded at a time: E1..EC and EE..EF
        // take any two continuation bytes, E0 a second byte from A0 (no over-long form),
        // ED one below A0 (no surrogate).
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
        bool valid = false;
        const std::size_t length = SequenceAt(p, n, i, code, valid);
        if (!valid) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

}  // namespace txt::platform::utf8
