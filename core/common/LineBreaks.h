#pragma once

// Finding line ends in bytes, for the scanners that walk a whole novel.

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txt::detail {

/// The first CR or LF in data[pos, length), or `length`: 16 bytes a step where SSE2 is there.
inline std::size_t NextLineBreak(const char* data, std::size_t pos, std::size_t length) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (pos + 16 <= length) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0) {
            return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        pos += 16;
    }
#endif
    while (pos < length && data[pos] != '\r' && data[pos] != '\n') {
        ++pos;
    }
    return pos;
}

}  // namespace txt::detail
