// The UTF-8 check every reader shares: a long text is checked in stretches at once (here any
// text, through the test's threshold), which must find what one walk from the start finds,
// wherever a fault stands.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Utf8.h"

namespace txt::platform::utf8 {
namespace {

// One sequence at a time from the start: the first place that begins no valid sequence.
std::optional<std::size_t> WalkedFirstInvalid(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code;
        bool valid = false;
        const std::size_t length = SequenceAt(p, text.size(), i, code, valid);
        if (!valid) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

// A text of every length of sequence, CR LF line ends among them.
std::string LongText() {
    static const char* const pieces[] = {"第",  "一章",     "\r\n",
                                         "abc", "\xC3\xA9", "\xF0\xA0\x80\x80",
                                         "，",  "x",        "\xE4\xB8\xAD\xE6\x96\x87"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < 4096) {
        text += pieces[random() % std::size(pieces)];
    }
    return text;
}

TEST(Utf8Test, ALongTextIsCheckedAsOneWalkChecksIt) {
    const std::string valid = LongText();
    EXPECT_EQ(FirstInvalid(valid, 0), std::nullopt);
    // Faults put in at and around every place a stretch may start (the text cut in 2 to 8), and at
    // the ends: a stray continuation byte, a lead byte cut short, a byte that begins nothing,
    // an over-long form and a surrogate.
    std::vector<std::size_t> places = {0, 1, valid.size() - 1};
    for (std::size_t parts = 2; parts <= 8; ++parts) {
        for (std::size_t k = 1; k < parts; ++k) {
            for (std::size_t d = 0; d < 6; ++d) {
                places.push_back(valid.size() / parts * k + d - 3);
            }
        }
    }
    const std::string faults[] = {"\x80", "\xE4", "\xFF", "\xC0\xAF", "\xED\xA0\x80"};
    for (std::size_t place : places) {
        for (const std::string& fault : faults) {
            std::string text = valid;
            text.insert(place, fault);
            SCOPED_TRACE(testing::Message() << "at " << place << ", fault of " << fault.size());
            EXPECT_EQ(FirstInvalid(text, 0), WalkedFirstInvalid(text));
        }
    }
    // Cut inside its last character, or not.
    for (std::size_t cut = 1; cut <= 4; ++cut) {
        const std::string_view shorter = std::string_view(valid).substr(0, valid.size() - cut);
        EXPECT_EQ(FirstInvalid(shorter, 0), WalkedFirstInvalid(shorter));
    }
}

}  // namespace
}  // namespace txt::platform::utf8
