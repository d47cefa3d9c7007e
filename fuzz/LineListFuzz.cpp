// The line list on arbitrary texts and edits: the lines are those of the line rules, Text()
// joins them with CR LF, and splitting Text() again gives the same lines, after any run of
// inserts, appends and clears.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/LineList.h"
#include "fuzz/FuzzSupport.h"

namespace {

using txt::LineList;
using txt::fuzz::Check;

// The line rules written out plainly: CR LF, CR and LF each end a line, a break at the end
// adds no empty line, a NUL ends the text.
std::vector<std::string> SplitLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

void CheckLines(const LineList& list, const std::vector<std::string>& expected) {
    Check(list.Count() == expected.size(), "the list holds the expected number of lines");
    std::string joined;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Check(list.Line(i) == expected[i], "every line is the expected one");
        joined += expected[i];
        joined += "\r\n";
    }
    Check(list.Text().Bytes() == joined, "Text() is the lines each followed by CR LF");
    Check(list.TextView() == joined, "TextView() is Text()");
    Check(list.Empty() == expected.empty(), "Empty() tells whether there is a line");
    Check(SplitLines(list.Text().View()) == expected, "Text() split again gives the same lines");
}

// A line as the list's callers give it: bytes without a line break or NUL.
std::string ConsumeLine(FuzzedDataProvider& input) {
    std::string line = input.ConsumeRandomLengthString(64);
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string text = input.ConsumeRandomLengthString(size);
    std::vector<std::string> expected = SplitLines(text);

    LineList viewed;
    viewed.SetText(std::string_view(text));
    Check(viewed.EndedAtNul() == (text.find('\0') != std::string::npos),
          "EndedAtNul() tells whether a NUL ended the text");
    CheckLines(viewed, expected);
    LineList moved;
    moved.SetText(std::string(text));
    CheckLines(moved, expected);

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
            case 0: {
                std::size_t index = input.ConsumeIntegralInRange<std::size_t>(0, expected.size());
                std::string line = ConsumeLine(input);
                moved.Insert(index, line);
                expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(index), line);
                break;
            }
            case 1: {
                std::string line = ConsumeLine(input);
                moved.Add(line);
                expected.push_back(line);
                break;
            }
            case 2:
                moved.BeginUpdate();
                break;
            case 3:
                moved.EndUpdate();
                break;
            case 4:
                if (input.ConsumeBool()) {
                    moved.Clear();
                    expected.clear();
                }
                break;
            case 5:
                CheckLines(moved, expected);
                break;
        }
    }
    CheckLines(moved, expected);
    return 0;
}
