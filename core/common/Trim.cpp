/*
 * Narrows a range from both ends, then copies what is left.
 */
#include "core/common/Trim.h"

namespace txt {

namespace {

bool IsTrimmed(char c) {
    // Without the cast, bytes from 0x80 on would be negative where char is signed, and trimmed.
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string TrimText(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) {
        ++first;
    }
    while (last > first && IsTrimmed(text[last - 1])) {
        --last;
    }
    return std::string(text.substr(first, last - first));
}

}  // namespace txt
