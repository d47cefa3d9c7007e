/*
 * Parses the text in one pass from left to right: spaces, sign, prefix, then digits gathered into
 * an unsigned 64-bit magnitude, with the sign applied only at the end. TryStrToInt writes `value`
 * only when it returns true, so a caller's variable keeps its content on failure. StrToIntDef
 * builds on that and picks the fallback by the returned flag, so a typed 0 is told apart from no
 * number.
 */
#include "platform/text/WholeNumber.h"

#include <cstdint>

namespace txt::platform {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) {
        return false;  // nothing, a sign or a prefix without digits
    }
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit =
            hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) {
            return false;
        }
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the magnitude entering the next step is at most 0xFFFFFFFF
        // and times 16 plus 15 stays far below 64 bits. Text of any length can't wrap round to a
        // small number.
        if (magnitude > 0xFFFFFFFFull) {
            return false;
        }
    }
    std::int64_t result;
    if (hex) {
        // Eight hex digits fill 32 bits, read as signed: $FFFFFFFF is -1. A sign negates the
        // 32 bits as they stand, so -$80000000 is the smallest number, as $80000000 is.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        result = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    } else {
        result =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    }
    // Decides decimals only, as the hex branch already gives 32 signed bits: "2147483648" is
    // refused here, "-2147483648" passes.
    if (result < INT32_MIN || result > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(result);
    return true;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

}  // namespace txt::platform
