#pragma once

// The whole-number test of the dialogs' number boxes.

#include <cstdint>
#include <string_view>

namespace txt::platform {

/// Reads a signed 32-bit whole number: leading spaces, an optional '+' or '-', then either
/// decimal digits whose value fits 32 signed bits, or hexadecimal digits after "$", "x",
/// "X", "0x" or "0X" whose value fits 32 bits (read as signed: "$FFFFFFFF" is -1).
/// Nothing may follow the digits, not even a space. Examples: " 12" -> 12, "$10" -> 16,
/// "12 " -> no number.
bool TryStrToInt(std::string_view text, std::int32_t& value);

/// TryStrToInt, or `fallback` when the text is no number.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

}  // namespace txt::platform
