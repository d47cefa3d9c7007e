#pragma once

// How often each character occurs in real Chinese text (Simplified and Traditional), for
// the encoding detection. The table is generated: see scripts/make-char-frequencies.py.

#include <cstddef>
#include <cstdint>

namespace txt::detail {

/// One character and its cost: ten times the natural logarithm of the inverse of its
/// frequency (the commonest characters cost least).
struct CharCost {
    char16_t unit;
    std::uint8_t cost;
};

/// Sorted by unit; characters below 0x80 are not listed.
extern const CharCost CharCosts[];
extern const std::size_t CharCostCount;
/// The cost of a character the text never showed.
extern const std::uint8_t UnseenCharCost;

}  // namespace txt::detail
