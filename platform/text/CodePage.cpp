#include "platform/text/CodePage.h"

#include "platform/text/Encoding.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace txt::platform {

namespace {

constexpr char16_t Replacement = u'\uFFFD';
constexpr std::uint16_t Unmappable = 0xFFFF;  // in the encode table: the code page lacks it

std::atomic<const CodePage*> overrideAnsi{nullptr};

// The converter of a code page: the table's for the encodings' code pages; 1252 (single
// bytes) and 964 (EUC-TW, whose converter has characters of four bytes that are not
// GB18030's) for tests.
std::string_view IcuName(int number) {
    for (const EncodingInfo& row : Encodings) {
        if (row.codePage == number) {
            return row.icuName;
        }
    }
    switch (number) {
        case 1252:
            return "windows-1252";
        case 964:
            return "ibm-964";
    }
    throw std::invalid_argument("unsupported code page " + std::to_string(number));
}

// The code page whose four-byte characters (lead, digit, lead, digit) the tables read.
constexpr int Gb18030Number = 54936;

bool IsTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// GB18030's four-byte characters: lead 81..FE, digit, lead 81..FE, digit. Those from
// 81 30 81 30 on are the BMP characters that no one- or two-byte code holds, in order;
// those from 90 30 81 30 on are U+10000.. in order.
constexpr std::uint32_t FourBmpCount = 39420;             // 81 30 81 30 .. 84 31 A4 39
constexpr std::uint32_t FourSupplementaryStart = 189000;  // the index of 90 30 81 30

std::uint32_t FourIndex(const unsigned char* p) {
    return ((static_cast<std::uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) *
               10 +
           (p[3] - 0x30);
}

std::uint32_t FourCode(std::uint32_t index) {
    std::uint32_t b3 = index % 10 + 0x30;
    index /= 10;
    std::uint32_t b2 = index % 126 + 0x81;
    index /= 126;
    std::uint32_t b1 = index % 10 + 0x30;
    std::uint32_t b0 = index / 10 + 0x81;
    return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

}  // namespace

// Everything the conversions need, read off ICU once.
struct CodePage::Tables {
    int number = 0;
    int maxLength = 1;      // bytes of the longest character read: 1, 2 or 4 (GB18030)
    bool fourByte = false;  // GB18030: lead, digit, lead, digit is a character
    bool lead[256] = {};
    bool trail[256] = {};                   // second bytes of a two-byte character
    char16_t single[256] = {};              // byte -> unit (U+FFFD: no character)
    std::vector<char16_t> pair;             // (lead << 8 | trail) -> unit
    std::vector<std::uint16_t> encode;      // unit -> byte, (lead << 8 | trail), Unmappable
    unsigned char upperSingle[256] = {};    // byte -> upper-case byte
    std::vector<std::uint16_t> upperPair;   // (lead << 8 | trail) -> upper-case pair
    std::vector<bool> cased;                // character code -> has a case (see HasCase)
    std::vector<char16_t> four;             // GB18030: four-byte index -> BMP unit
    std::vector<std::uint32_t> encodeFour;  // GB18030: BMP unit -> four bytes (0: none)
};

namespace {

// The unit each piece of `length` bytes decodes to on its own, as a decoding of just those
// bytes that stops at the first error gives it: U+FFFD for bytes that are no character, or
// that give more than one unit. `pieces` holds them one after the other, each followed by a
// line feed, which ends whatever it left open; one call decodes them all, and the offsets
// ICU gives tell the units apart.
std::vector<char16_t> DecodeEach(UConverter* converter, const std::string& pieces,
                                 std::size_t length) {
    const std::size_t stride = length + 1;
    const std::size_t count = pieces.size() / stride;
    const std::size_t room = pieces.size() * 2 + 16;
    std::unique_ptr<UChar[]> out(new UChar[room]);
    std::unique_ptr<std::int32_t[]> offsets(new std::int32_t[room]);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    UChar* target = out.get();
    const char* source = pieces.data();
    ucnv_toUnicode(converter, &target, out.get() + room, &source, pieces.data() + pieces.size(),
                   offsets.get(), true, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot read the code page's table: ") +
                                 u_errorName(status));
    }
    std::vector<char16_t> units(count, Replacement);
    std::vector<unsigned char> seen(count, 0);  // units given: 0, 1, or 2 for more or stray
    const std::size_t produced = static_cast<std::size_t>(target - out.get());
    for (std::size_t k = 0; k < produced; ++k) {
        const auto offset = static_cast<std::size_t>(offsets[k]);
        const std::size_t piece = offset / stride;
        if (offsets[k] < 0 || piece >= count || offset % stride == length) {
            continue;  // a line feed
        }
        // A unit that begins after the piece's first byte comes from bytes the piece could
        // not hold as one character.
        if (offset % stride != 0 || seen[piece] != 0) {
            seen[piece] = 2;
            continue;
        }
        seen[piece] = 1;
        units[piece] = static_cast<char16_t>(out[k]);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (seen[i] != 1) {
            units[i] = Replacement;
        }
    }
    return units;
}

// Hands `take` the bytes of every BMP unit among `candidates` but the surrogates on its own
// (round-trip mappings only; a unit the code page lacks is not handed), made in one call: each unit
// is followed by a line feed, which ends any sequence of units the converter might map as one.
template <class Take>
void EncodeEachUnit(UConverter* converter, const std::vector<bool>& candidates, Take&& take) {
    std::vector<UChar> units;
    units.reserve(2 * 65536);
    for (int unit = 0; unit < 65536; ++unit) {
        if ((unit < 0xD800 || unit > 0xDFFF) && candidates[unit]) {
            units.push_back(static_cast<UChar>(unit));
            units.push_back(u'\n');
        }
    }
    // At most four bytes a unit and one a line feed.
    const std::size_t room = units.size() / 2 * 5 + 16;
    std::unique_ptr<char[]> out(new char[room]);
    std::unique_ptr<std::int32_t[]> offsets(new std::int32_t[room]);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    char* target = out.get();
    const UChar* source = units.data();
    ucnv_fromUnicode(converter, &target, out.get() + room, &source, units.data() + units.size(),
                     offsets.get(), true, &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot read the code page's table: ") +
                                 u_errorName(status));
    }
    const std::size_t produced = static_cast<std::size_t>(target - out.get());
    for (std::size_t k = 0; k < produced;) {
        const std::int32_t offset = offsets[k];
        std::size_t end = k + 1;
        while (end < produced && offsets[end] == offset) {
            ++end;
        }
        if (offset >= 0 && offset % 2 == 0) {  // not a line feed's byte
            take(static_cast<char16_t>(units[static_cast<std::size_t>(offset)]),
                 reinterpret_cast<const unsigned char*>(out.get() + k), end - k);
        }
        k = end;
    }
}

std::unique_ptr<CodePage::Tables> BuildTables(int number) {
    auto tables = std::make_unique<CodePage::Tables>();
    tables->number = number;
    UErrorCode status = U_ZERO_ERROR;
    const std::string icuName(IcuName(number));
    UConverter* converter = ucnv_open(icuName.c_str(), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("cannot open the converter for code page " + icuName + ": " +
                                 u_errorName(status));
    }
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    if (ucnv_getMaxCharSize(converter) > 1) {
        UBool starters[256] = {};
        status = U_ZERO_ERROR;
        ucnv_getStarters(converter, starters, &status);
        for (int b = 0; b < 256; ++b) {
            tables->lead[b] = starters[b] != 0;
        }
        // Only GB18030's characters of four bytes are read as such, known by its number:
        // another code page's longer characters (EUC-TW's 8E A2 ..) are not GB18030's.
        tables->fourByte = number == Gb18030Number;
        tables->maxLength = tables->fourByte ? 4 : 2;
    }
    for (int b = 0; b < 256; ++b) {
        // Big5 has no second bytes 80..A0; the GB tables take 40..FE but 7F.
        tables->trail[b] = number == 950 ? (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE)
                                         : IsTrailByte(static_cast<unsigned char>(b));
    }

    // Every single byte and every pair, decoded in two calls.
    std::string singles, pairs;
    for (int b = 1; b < 256; ++b) {
        if (!tables->lead[b]) {
            singles += {static_cast<char>(b), '\n'};
        }
    }
    for (int lead = 0; lead < 256; ++lead) {
        if (!tables->lead[lead]) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            pairs += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
        }
    }
    std::fill(std::begin(tables->single), std::end(tables->single), Replacement);
    tables->single[0] = 0;
    const std::vector<char16_t> singleUnits = DecodeEach(converter, singles, 1);
    for (std::size_t i = 0; i < singleUnits.size(); ++i) {
        tables->single[static_cast<unsigned char>(singles[2 * i])] = singleUnits[i];
    }
    tables->pair.assign(65536, Replacement);
    const std::vector<char16_t> pairUnits = DecodeEach(converter, pairs, 2);
    for (std::size_t i = 0; i < pairUnits.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(pairs.data() + 3 * i);
        tables->pair[p[0] << 8 | p[1]] = pairUnits[i];
    }

    if (tables->fourByte) {
        std::string fours;
        fours.reserve(5 * FourBmpCount);
        for (std::uint32_t index = 0; index < FourBmpCount; ++index) {
            const std::uint32_t code = FourCode(index);
            fours += {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                      static_cast<char>(code >> 8), static_cast<char>(code), '\n'};
        }
        tables->four = DecodeEach(converter, fours, 4);
        tables->encodeFour.assign(65536, 0);
    }

    // Encoding: ask ICU for every BMP unit (round-trip mappings only, as the system's
    // conversion without best fit gives them).
    tables->encode.assign(65536, Unmappable);
    // A unit has a round-trip mapping only when some bytes decode to it: only those are asked.
    std::vector<bool> decoded(65536, false);
    for (int unit = 0; unit < 0x80; ++unit) {
        decoded[unit] = true;
    }
    for (char16_t unit : tables->single) {
        decoded[unit] = true;
    }
    for (char16_t unit : tables->pair) {
        decoded[unit] = true;
    }
    for (char16_t unit : tables->four) {
        decoded[unit] = true;
    }
    EncodeEachUnit(converter, decoded, [&](char16_t unit, const unsigned char* b, std::size_t n) {
        if (n == 1) {
            tables->encode[unit] = b[0];
        } else if (n == 2) {
            tables->encode[unit] = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
        } else if (n == 4 && !tables->encodeFour.empty()) {
            tables->encodeFour[unit] =
                static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
        }
    });
    ucnv_close(converter);

    // Upper case, character by character, kept only where the byte length stays the same.
    for (int b = 0; b < 256; ++b) {
        tables->upperSingle[b] = static_cast<unsigned char>(b);
        char16_t unit = tables->single[b];
        if (tables->lead[b] || unit == Replacement || b == 0) {
            continue;
        }
        auto upper = static_cast<std::uint32_t>(u_toupper(unit));
        if (upper < 65536 && tables->encode[upper] != Unmappable && tables->encode[upper] < 256) {
            tables->upperSingle[b] = static_cast<unsigned char>(tables->encode[upper]);
        }
    }
    if (!tables->pair.empty()) {
        tables->upperPair.resize(65536);
        for (int code = 0; code < 65536; ++code) {
            tables->upperPair[code] = static_cast<std::uint16_t>(code);
            char16_t unit = tables->pair[code];
            if (unit == Replacement) {
                continue;
            }
            auto upper = static_cast<std::uint32_t>(u_toupper(unit));
            if (upper != unit && upper < 65536 && tables->encode[upper] != Unmappable &&
                tables->encode[upper] >= 256) {
                tables->upperPair[code] = tables->encode[upper];
            }
        }
    }
    // A character has a case when it is not its own upper case or another maps to it.
    tables->cased.assign(65536, false);
    for (int code = 0; code < 65536; ++code) {
        const bool pair = code > 0xFF;
        if (pair != tables->lead[pair ? code >> 8 : code]) {
            continue;  // no such character
        }
        const std::uint16_t upper =
            pair ? tables->upperPair[code] : std::uint16_t{tables->upperSingle[code]};
        if (upper != code) {
            tables->cased[code] = true;
            tables->cased[upper] = true;
        }
    }
    return tables;
}

}  // namespace

CodePage::CodePage(std::unique_ptr<Tables> tables)
    : tables_(std::move(tables)),
      lead_(tables_->lead),
      trail_(tables_->trail),
      single_(tables_->single),
      pair_(tables_->pair.data()),
      fourByte_(tables_->fourByte),
      encode_(tables_->encode.data()) {}

CodePage::~CodePage() = default;

const CodePage& CodePage::Get(int number) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePage>> pages;
    std::lock_guard<std::mutex> lock(mutex);
    auto& page = pages[number];
    if (!page) {
        page = std::make_unique<CodePage>(BuildTables(number));
    }
    return *page;
}

const CodePage& CodePage::Ansi() {
    const CodePage* page = overrideAnsi.load();
    return page ? *page : Get(936);
}

int CodePage::Number() const {
    return tables_->number;
}

std::u16string CodePage::ToUtf16(std::string_view bytes) const {
    std::u16string text;
    text.reserve(bytes.size());
    ForEachUnit(bytes, [&text](char16_t unit) { text.push_back(unit); });
    return text;
}

int CodePage::FourByteUnits(const unsigned char* p, char16_t* units) const {
    const std::uint32_t index = FourIndex(p);
    if (index < FourBmpCount) {
        units[0] = tables_->four[index];
        return 1;
    }
    if (index >= FourSupplementaryStart && index - FourSupplementaryStart < 0x100000) {
        const std::uint32_t offset = index - FourSupplementaryStart;
        units[0] = static_cast<char16_t>(0xD800 + (offset >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        return 2;
    }
    units[0] = Replacement;
    return 1;
}

std::size_t CodePage::CharLength(std::string_view bytes, std::size_t position) const {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!lead_[p[position]]) {
        return 1;
    }
    if (!tables_->fourByte) {
        return 2;
    }
    std::size_t n = bytes.size();
    if (position + 1 >= n || !IsDigit(p[position + 1])) {
        return 2;
    }
    // A lead byte and a digit begin a four-byte character, unless the bytes that follow
    // show otherwise (then the lead byte stands alone, and the digit is a character).
    if ((position + 2 < n && !lead_[p[position + 2]]) ||
        (position + 3 < n && !IsDigit(p[position + 3]))) {
        return 1;
    }
    return 4;
}

int CodePage::MaxCharLength() const {
    return tables_->maxLength;
}

bool CodePage::HasFourByteCharacters() const {
    return tables_->fourByte;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
    std::u16string units = ToUtf16(bytes);
    std::string text;
    text.resize(units.size() * 3);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(text.data(), static_cast<int32_t>(text.size()), &length,
                reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
                &status);
    text.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return text;
}

namespace {

// Shared by the lenient and the exact conversion: the number of characters that became '?'.
std::size_t Encode(const CodePage::Tables& tables, std::u16string_view text, std::string& out) {
    std::size_t replaced = 0;
    const bool four = tables.fourByte;
    out.clear();
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A character beyond U+FFFF (a surrogate pair) or a lone surrogate.
            bool pair = unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                        text[i + 1] <= 0xDFFF;
            if (pair && four) {
                std::uint32_t offset = (unit - 0xD800u) << 10 | (text[i + 1] - 0xDC00u);
                std::uint32_t code = FourCode(FourSupplementaryStart + offset);
                out.push_back(static_cast<char>(code >> 24));
                out.push_back(static_cast<char>(code >> 16));
                out.push_back(static_cast<char>(code >> 8));
                out.push_back(static_cast<char>(code));
                ++i;
                continue;
            }
            if (pair) {
                ++i;
            }
            out.push_back('?');
            ++replaced;
            continue;
        }
        std::uint16_t code = tables.encode[unit];
        if (code == Unmappable) {
            std::uint32_t wide = four ? tables.encodeFour[unit] : 0;
            if (wide != 0) {
                out.push_back(static_cast<char>(wide >> 24));
                out.push_back(static_cast<char>(wide >> 16));
                out.push_back(static_cast<char>(wide >> 8));
                out.push_back(static_cast<char>(wide));
            } else {
                out.push_back('?');
                ++replaced;
            }
        } else if (code < 256) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return replaced;
}

}  // namespace

std::string CodePage::FromUtf16(std::u16string_view text) const {
    std::string out;
    Encode(*tables_, text, out);
    return out;
}

std::string CodePage::FromUtf16(std::u16string_view text, std::size_t& replaced) const {
    std::string out;
    replaced = Encode(*tables_, text, out);
    return out;
}

std::optional<std::string> CodePage::FromUtf16Exact(std::u16string_view text) const {
    std::string out;
    if (Encode(*tables_, text, out) != 0) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> CodePage::FromUtf8Exact(std::string_view text) const {
    std::u16string units(text.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                  &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    units.resize(static_cast<std::size_t>(length));
    return FromUtf16Exact(units);
}

std::uint16_t CodePage::UpperOf(std::uint16_t code) const {
    if (code < 256) {
        return tables_->upperSingle[code];
    }
    return tables_->upperPair.empty() ? code : tables_->upperPair[code];
}

bool CodePage::HasCase(std::uint16_t code) const {
    return tables_->cased[code];
}

std::string CodePage::ToUpper(std::string_view bytes) const {
    std::string upper(bytes);
    auto* p = reinterpret_cast<unsigned char*>(upper.data());
    std::size_t n = upper.size();
    const bool four = tables_->fourByte;
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (lead_[b] && i + 1 < n) {
            if (four && IsDigit(p[i + 1])) {
                std::size_t length = CharLength(upper, i);
                if (length != 2) {
                    i += length;  // four-byte characters stay as they are
                    continue;
                }
            }
            std::uint16_t code = tables_->upperPair[b << 8 | p[i + 1]];
            p[i] = static_cast<unsigned char>(code >> 8);
            p[i + 1] = static_cast<unsigned char>(code & 0xFF);
            i += 2;
        } else {
            p[i] = tables_->upperSingle[b];
            ++i;
        }
    }
    return upper;
}

ScopedAnsiCodePage::ScopedAnsiCodePage(int number)
    : previous_(overrideAnsi.exchange(&CodePage::Get(number))) {}

ScopedAnsiCodePage::~ScopedAnsiCodePage() {
    overrideAnsi.store(previous_);
}

}  // namespace txt::platform
