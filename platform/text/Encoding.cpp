#include "platform/text/Encoding.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/text/CodePage.h"

namespace txt::platform {

namespace {

struct Names {
    Encoding encoding;
    std::string_view name;
    std::string_view label;
};

constexpr Names Table[] = {
    {Encoding::Ascii, "ascii", "ASCII"},         {Encoding::Gbk, "gbk", "GBK"},
    {Encoding::Gb18030, "gb18030", "GB18030"},   {Encoding::Big5, "big5", "Big5"},
    {Encoding::Utf8, "utf-8", "UTF-8"},          {Encoding::Utf16LE, "utf-16le", "UTF-16LE"},
    {Encoding::Utf16BE, "utf-16be", "UTF-16BE"},
};

const Names& Row(Encoding encoding) {
    return *std::find_if(std::begin(Table), std::end(Table),
                         [&](const Names& row) { return row.encoding == encoding; });
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::string_view EncodingName(Encoding encoding) {
    return Row(encoding).name;
}

std::string_view EncodingLabel(Encoding encoding) {
    return Row(encoding).label;
}

std::optional<Encoding> EncodingFromName(std::string_view name) {
    const std::string lower = Lower(name);
    for (const Names& row : Table) {
        if (row.name == lower) {
            return row.encoding;
        }
    }
    return std::nullopt;
}

std::optional<EncodingChoice> ParseEncodingChoice(std::string_view text) {
    if (Lower(text) == "auto") {
        return EncodingChoice{};
    }
    std::optional<Encoding> encoding = EncodingFromName(text);
    if (!encoding || *encoding == Encoding::Ascii) {
        return std::nullopt;
    }
    return EncodingChoice{encoding};
}

const CodePage* CodePageOf(Encoding encoding) {
    switch (encoding) {
        case Encoding::Ascii:
            return &CodePage::Ansi();  // read as the tools always read
        case Encoding::Gbk:
            return &CodePage::Get(936);
        case Encoding::Gb18030:
            return &CodePage::Get(54936);
        case Encoding::Big5:
            return &CodePage::Get(950);
        case Encoding::Utf8:
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            break;
    }
    return nullptr;
}

}  // namespace txt::platform
