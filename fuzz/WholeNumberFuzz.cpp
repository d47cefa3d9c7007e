// The whole-number test on arbitrary texts: it accepts exactly what the number boxes'
// rules accept, with the same value, and StrToIntDef agrees with it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/text/WholeNumber.h"

namespace {

using txt::fuzz::Check;

int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// Leading spaces, a sign, then decimal digits fitting 32 signed bits, or hexadecimal digits
// after $, x, X, 0x or 0X fitting 32 bits read as signed; nothing after the digits.
std::optional<std::int32_t> PlainNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    std::string_view rest = text.substr(i);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (rest.starts_with(prefix) && rest.size() > prefix.size()) {
            base = 16;
            rest.remove_prefix(prefix.size());
            break;
        }
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : rest) {
        int digit = DigitValue(c, base);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    if (base == 10) {
        if (value > (negative ? 2147483648u : 2147483647u)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                                  : static_cast<std::int64_t>(value));
    }
    auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = txt::fuzz::Bytes(data, size);
    std::int32_t value = 12345;
    const bool number = txt::platform::TryStrToInt(text, value);
    const std::optional<std::int32_t> expected = PlainNumber(text);
    Check(number == expected.has_value(), "a text is a number exactly when the rules say so");
    if (number) {
        Check(value == *expected, "a number has the value the rules give");
    }
    const std::int32_t fallback = expected == -7 ? 8 : -7;
    Check(txt::platform::StrToIntDef(text, fallback) == (expected ? *expected : fallback),
          "StrToIntDef reads as TryStrToInt");
    return 0;
}
