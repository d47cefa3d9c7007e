/*
 * Answers questions about text encodings from one table, Encodings, whose row for an encoding sits
 * at the index of its enum value. Compile-time checks hold the table to that order and hold each
 * row's fields to its shape, so InfoOf can index directly and the other lookups by encoding can
 * build on it. Searches by name or by byte order mark walk the rows instead and give an empty
 * optional when none fits. Names typed by a user go through ParseEncodingChoice, which also knows
 * "auto" and refuses rows that are not choosable.
 */
#include "platform/text/Encoding.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/text/CodePage.h"

namespace txt::platform {

namespace {

// True for every value of Encoding. A value added to the enum stops this from compiling
// (-Werror=switch) until it is named here, and then the table's checks below until it has
// its row.
constexpr bool IsEncodingValue(Encoding encoding) {
    switch (encoding) {
        case Encoding::Ascii:
        case Encoding::Gbk:
        case Encoding::Gb18030:
        case Encoding::Big5:
        case Encoding::Utf8:
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            return true;
    }
    return false;
}

// Counts upward from 0 and stops at the first number that is no enumerator, so the values must run
// without gaps: with 0, 1 and 3 the count would be 2.
constexpr std::size_t CountOfEncodingValues() {
    std::size_t count = 0;
    while (IsEncodingValue(static_cast<Encoding>(count))) {
        ++count;
    }
    return count;
}

// InfoOf depends on this: with two rows swapped, it would return the wrong row for both encodings.
constexpr bool RowsInEnumOrder() {
    for (std::size_t i = 0; i < EncodingCount; ++i) {
        if (static_cast<std::size_t>(Encodings[i].encoding) != i) {
            return false;
        }
    }
    return true;
}

// The unit size, the mark and the code page follow from the shape.
constexpr bool RowsAgreeWithTheirShapes() {
    for (const EncodingInfo& row : Encodings) {
        // Starts false so that a row whose shape matches no case is rejected.
        bool agrees = false;
        switch (row.shape) {
            case EncodingShape::AnsiCodePage:
            case EncodingShape::CodePage:
                agrees = row.unitSize == 1 && row.mark.empty() && row.codePage != 0;
                break;
            case EncodingShape::Utf8:
                agrees = row.unitSize == 1 && !row.mark.empty() && row.codePage == 0;
                break;
            case EncodingShape::Utf16LE:
            case EncodingShape::Utf16BE:
                agrees = row.unitSize == 2 && !row.mark.empty() && row.codePage == 0;
                break;
        }
        if (!agrees || row.name.empty() || row.label.empty() || row.icuName.empty()) {
            return false;
        }
    }
    return true;
}

static_assert(EncodingCount == CountOfEncodingValues(), "every Encoding has one row");
static_assert(RowsInEnumOrder(), "the rows are in the enum's order");
static_assert(RowsAgreeWithTheirShapes(), "each row is of its shape");

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which bytes from 0x80 up would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

constexpr std::string_view AutoName = "auto";

}  // namespace

// Throws std::invalid_argument for a value outside the table; a negative one becomes a huge index
// in the cast and is caught by the same test.
const EncodingInfo& InfoOf(Encoding encoding) {
    const auto index = static_cast<std::size_t>(encoding);
    if (index >= EncodingCount) {
        throw std::invalid_argument("unknown encoding " + std::to_string(index));
    }
    return Encodings[index];
}

std::string_view EncodingName(Encoding encoding) {
    return InfoOf(encoding).name;
}

std::string_view EncodingLabel(Encoding encoding) {
    return InfoOf(encoding).label;
}

// Only the argument is lowered, so a row's name must itself be lower case to be found.
std::optional<Encoding> EncodingFromName(std::string_view name) {
    const std::string lower = Lower(name);
    for (const EncodingInfo& row : Encodings) {
        if (row.name == lower) {
            return row.encoding;
        }
    }
    return std::nullopt;
}

// An empty result means the text was refused, while "auto" in any case gives a present,
// default-made EncodingChoice; callers must keep the two apart.
std::optional<EncodingChoice> ParseEncodingChoice(std::string_view text) {
    if (Lower(text) == AutoName) {
        return EncodingChoice{};
    }
    std::optional<Encoding> encoding = EncodingFromName(text);
    if (!encoding || !InfoOf(*encoding).choosable) {
        return std::nullopt;
    }
    return EncodingChoice{encoding};
}

std::vector<std::string_view> EncodingChoiceNames() {
    std::vector<std::string_view> names{AutoName};
    for (const EncodingInfo& row : Encodings) {
        if (row.choosable) {
            names.push_back(row.name);
        }
    }
    return names;
}

std::string EncodingChoiceList() {
    std::string list;
    for (std::string_view name : EncodingChoiceNames()) {
        if (!list.empty()) {
            list += ", ";
        }
        list += name;
    }
    return list;
}

// Null for the Unicode shapes, so check before use. The caller does not own the result. For the
// AnsiCodePage shape the row's own number is not consulted, so a ScopedAnsiCodePage override takes
// effect here.
const CodePage* CodePageOf(Encoding encoding) {
    const EncodingInfo& row = InfoOf(encoding);
    switch (row.shape) {
        case EncodingShape::AnsiCodePage:
            return &CodePage::Ansi();  // read as the tools always read
        case EncodingShape::CodePage:
            return &CodePage::Get(row.codePage);
        case EncodingShape::Utf8:
        case EncodingShape::Utf16LE:
        case EncodingShape::Utf16BE:
            break;
    }
    return nullptr;
}

bool IsUnicode(Encoding encoding) {
    switch (InfoOf(encoding).shape) {
        case EncodingShape::AnsiCodePage:
        case EncodingShape::CodePage:
            return false;
        case EncodingShape::Utf8:
        case EncodingShape::Utf16LE:
        case EncodingShape::Utf16BE:
            return true;
    }
    return false;
}

// The number of bytes to skip at the start of the text: 3 when it begins with the encoding's
// three-byte mark, 0 when the mark is absent or cut short.
std::size_t MarkLengthOf(std::string_view text, Encoding encoding) {
    const std::string_view mark = ByteOrderMarkOf(encoding);
    return !mark.empty() && text.starts_with(mark) ? mark.size() : 0;
}

std::optional<Encoding> EncodingOfMark(std::string_view prefix) {
    for (const EncodingInfo& row : Encodings) {
        // Every text starts with an empty string, so without the first test a row that has no mark
        // would match any input.
        if (!row.mark.empty() && prefix.starts_with(row.mark)) {
            return row.encoding;
        }
    }
    return std::nullopt;
}

}  // namespace txt::platform
