/*
 * Runs one table of texts through both TryStrToInt and StrToIntDef, so that the two cannot drift
 * apart on what counts as a number.
 */
#include "platform/text/WholeNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace txt::platform {
namespace {

// Decimal and hexadecimal have different limits. "2147483648" is refused, but "$80000000" is taken
// as a 32-bit pattern and gives INT32_MIN. Leading zeros do not count towards the limit: sixteen
// digits pass in "$0000000080000000", nine fail in "$100000000".
TEST(WholeNumberTest, ReadsTheNumberBoxesRules) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;  // nothing: no number
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"   7", 7},
        {"+5", 5},
        {"-5", -5},
        {" -7", -7},
        {"0", 0},
        {"-0", 0},
        {"0010", 10},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$10", 16},
        {"x1F", 31},
        {"X1f", 31},
        {"0x10", 16},
        {"0X1f", 31},
        {"-$10", -16},
        {"$7FFFFFFF", INT32_MAX},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$ffffffff", -1},
        // A sign negates the 32 bits read: found by the fuzz target.
        {" -$0000000080000000", INT32_MIN},
        {"-X80000000", INT32_MIN},
        {"-$FFFFFFFF", 1},
        // No number:
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"\t12", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"$100000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // No row expects 12345, so a call that reports success without storing a number fails the
        // comparison below.
        std::int32_t value = 12345;
        bool number = TryStrToInt(c.text, value);
        EXPECT_EQ(number, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(value, *c.value);
        }
        // A row whose value is -1, such as "$FFFFFFFF", looks the same here as the default; the
        // has_value check above tells them apart.
        EXPECT_EQ(StrToIntDef(c.text, -1), c.value.value_or(-1));
    }
}

}  // namespace
}  // namespace txt::platform
