#include "core/encodings/EncodingDetection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/common/Errors.h"
#include "core/encodings/CharFrequencies.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

using platform::CodePage;
using platform::Encoding;

// Costs are ten times the natural logarithm of a character's inverse frequency, so the
// difference of two candidates' sums, divided by ten, is the log-odds between them.
constexpr std::uint32_t AsciiCost = 30;
// A control character (a backspace, an escape, DEL) turns up in real text now and then:
// rarer than any character the tables saw, but no proof against the reading.
constexpr std::uint32_t ControlCost = 100;
// A character of a script that no Chinese text is written in (Hangul, Indic, Arabic,
// Yi...): what a code page's pairs of bytes look like when read as UTF-16.
constexpr std::uint32_t ForeignCost = 200;
// Bytes a candidate cannot read (NUL, the user-defined areas, the replacement and
// non-characters) outweigh any run of rare characters: validity comes first.
constexpr std::uint32_t InvalidCost = 1000;

// The blocks of characters that Chinese text uses: Latin, Greek and Cyrillic, the general
// punctuation and symbols, the CJK blocks with kana and bopomofo, and the full-width forms.
bool UsedInChineseText(unsigned u) {
    return (u >= 0xA0 && u < 0x0500) || (u >= 0x2000 && u < 0x2C00) ||
           (u >= 0x2E80 && u < 0xA000) || (u >= 0xF900 && u < 0xFB00) ||
           (u >= 0xFE10 && u < 0xFE20) || (u >= 0xFE30 && u < 0xFE70) ||
           (u >= 0xFF00 && u < 0xFFF0);
}

// The cost of every BMP unit, built once from the generated frequencies.
const std::uint16_t* UnitCosts() {
    static const std::vector<std::uint16_t> table = [] {
        std::vector<std::uint16_t> costs(65536, ForeignCost);
        for (unsigned u = 0; u < 65536; ++u) {
            if (UsedInChineseText(u)) {
                costs[u] = detail::UnseenCharCost;
            }
        }
        for (unsigned u = 0; u < 0xA0; ++u) {
            bool text = (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r' || u == '\f';
            costs[u] = text ? AsciiCost : u == 0 || u >= 0x80 ? InvalidCost : ControlCost;
        }
        // Lone surrogates (a pair is scored apart), the private use area (where the
        // code pages put their user-defined areas), the replacement and non-characters.
        std::fill(costs.begin() + 0xD800, costs.begin() + 0xF900, InvalidCost);
        costs[0xFFFD] = costs[0xFFFE] = costs[0xFFFF] = InvalidCost;
        for (std::size_t i = 0; i < detail::CharCostCount; ++i) {
            costs[detail::CharCosts[i].unit] = detail::CharCosts[i].cost;
        }
        return costs;
    }();
    return table.data();
}

// A candidate's reading of the prefix: what its characters cost, and how many of them lie
// beyond ASCII.
struct Score {
    std::uint64_t cost = 0;
    std::size_t wide = 0;
};

// `left` bytes at the end were not read (a character cut by the end of the prefix): they
// cost as half an unseen character each, so that reading less is no gain.
Score ScoreOf(std::u16string_view units, std::size_t left) {
    const std::uint16_t* costs = UnitCosts();
    Score score;
    std::uint64_t& total = score.cost;
    total = left * (detail::UnseenCharCost / 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            total += detail::UnseenCharCost;  // a character beyond U+FFFF
            ++score.wide;
            ++i;
            continue;
        }
        total += costs[unit];
        score.wide += unit >= 0x80;
    }
    return score;
}

// The units of strict UTF-8, or nothing when the bytes are not UTF-8; a sequence cut
// short by the end of the bytes is left out, not taken as invalid. `multiByte` counts the
// characters beyond ASCII, `left` the bytes of a character cut short.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes, std::size_t& multiByte,
                                         std::size_t& left) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::u16string units;
    units.reserve(n);
    multiByte = 0;
    left = 0;
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            units.push_back(b);
            ++i;
            continue;
        }
        char32_t code = 0;
        bool valid = false;
        const std::size_t length = platform::utf8::SequenceAt(p, n, i, code, valid);
        if (!valid) {
            if (i + length > n) {
                left = n - i;  // the text ends inside this character
                return units;
            }
            return std::nullopt;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        ++multiByte;
        i += length;
    }
    return units;
}

// The reading of the bytes as UTF-16, or nothing when they cannot be UTF-16: an odd
// length (a prefix of DetectionPrefixSize bytes is even), a surrogate without its other
// half (but for a high one cut by the end), or a CR or LF byte as the high byte of a unit
// (a UTF-16 text ends its lines with the units 000A and 000D; a code page's CR LF bytes
// always put one of them there, in a unit of an Indic script).
std::optional<Score> ScoreUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned char first = p[2 * i], second = p[2 * i + 1];
        unsigned char high = bigEndian ? first : second;
        if (high == '\r' || high == '\n') {
            return std::nullopt;
        }
        units[i] = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
            units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF &&
                   !(i + 1 == units.size() && units[i] <= 0xDBFF)) {
            return std::nullopt;
        }
    }
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
        units.pop_back();  // the text ends inside a surrogate pair
    }
    return ScoreOf(units, bytes.size() - 2 * units.size());
}

// The bytes up to the end of the last whole character of the code page; sets `fourByte`
// when one of them is a four-byte character.
std::string_view WholeCharacters(const CodePage& page, std::string_view bytes, bool& fourByte) {
    fourByte = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t length = page.CharLength(bytes, i);
        if (i + length > bytes.size()) {
            break;
        }
        fourByte = fourByte || length == 4;
        i += length;
    }
    return bytes.substr(0, i);
}

Score ScoreCodePage(const CodePage& page, std::string_view bytes, bool& fourByte) {
    std::string_view whole = WholeCharacters(page, bytes, fourByte);
    return ScoreOf(page.ToUtf16(whole), bytes.size() - whole.size());
}

struct Candidate {
    Encoding encoding;
    Score score;
};

Detection Detect(std::string_view prefix, bool mayBeUtf16) {
    const auto* p = reinterpret_cast<const unsigned char*>(prefix.data());
    if (std::optional<Encoding> marked = platform::EncodingOfMark(prefix)) {
        return {*marked, 1, platform::ByteOrderMarkOf(*marked).size(), true, {}};
    }
    const bool nul = std::memchr(prefix.data(), 0, prefix.size()) != nullptr;
    const bool high = std::any_of(p, p + prefix.size(), [](unsigned char b) { return b >= 0x80; });
    if (!nul && !high) {
        return {Encoding::Ascii, 1, 0, true, {}};
    }
    std::size_t multiByte = 0, left = 0;
    std::optional<std::u16string> utf8 = DecodeUtf8(prefix, multiByte, left);
    if (utf8 && !nul && multiByte > 0) {
        // A text in another encoding passes as UTF-8 only by chance, less likely with
        // every character beyond ASCII.
        return {Encoding::Utf8, std::clamp(1 - std::pow(0.2, multiByte), 0.5, 0.999), 0, true, {}};
    }

    // Candidates in the order that breaks ties: the code page of the tools first.
    std::vector<Candidate> candidates;
    bool fourByte = false;
    candidates.push_back({Encoding::Gbk, ScoreCodePage(CodePage::Get(936), prefix, fourByte)});
    // A four-byte character of GB18030 begins with a lead byte and a digit; without such
    // a pair GB18030 is no candidate (and its tables need not be built).
    bool leadDigit = false;
    for (std::size_t i = 0; i + 1 < prefix.size() && !leadDigit; ++i) {
        leadDigit = p[i] >= 0x81 && p[i] != 0xFF && p[i + 1] >= 0x30 && p[i + 1] <= 0x39;
    }
    if (leadDigit) {
        Score gb18030 = ScoreCodePage(CodePage::Get(54936), prefix, fourByte);
        if (fourByte) {
            candidates.push_back({Encoding::Gb18030, gb18030});
        }
    }
    candidates.push_back({Encoding::Big5, ScoreCodePage(CodePage::Get(950), prefix, fourByte)});
    if (utf8 && multiByte > 0) {
        candidates.push_back({Encoding::Utf8, ScoreOf(*utf8, left)});
    }
    if (mayBeUtf16 && prefix.size() >= 2) {
        for (bool bigEndian : {false, true}) {
            if (std::optional<Score> utf16 = ScoreUtf16(prefix, bigEndian)) {
                candidates.push_back({bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE, *utf16});
            }
        }
    }

    auto best = std::min_element(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.score.cost < b.score.cost; });
    std::uint64_t second = UINT64_MAX;
    for (auto c = candidates.begin(); c != candidates.end(); ++c) {
        if (c != best) {
            second = std::min(second, c->score.cost);
        }
    }
    Encoding encoding = best->encoding;
    if (!high && (encoding == Encoding::Gbk || encoding == Encoding::Big5)) {
        encoding = Encoding::Ascii;  // ASCII bytes with NULs that read as no UTF-16 either
    }
    // The logistic of the log-odds between the best two (equal odds give 0.5), no surer
    // than a few characters can make it: the frequencies are of other texts.
    double margin = static_cast<double>(second - best->score.cost) / 10.0;
    double confidence = margin > 40 ? 1.0 : 1.0 / (1.0 + std::exp(-margin));
    confidence = std::min(confidence, 1 - std::pow(0.5, best->score.wide + 1));
    return {encoding, std::clamp(confidence, 0.5, 0.999), 0, true, {}};
}

}  // namespace

Detection DetectEncoding(std::string_view prefix) {
    return Detect(prefix, true);
}

Detection DetectTextEncoding(std::string_view text) {
    return Detect(text.substr(0, DetectionPrefixSize), text.size() % 2 == 0);
}

Detection DetectFileEncodingOf(const FsPath& path) {
    using namespace platform;
    File file = File::Open(path, Access::Read, Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    std::string prefix(DetectionPrefixSize, '\0');
    std::int64_t read = file.Read(prefix.data(), prefix.size());
    if (read < 0) {
        RaiseIoError(path, file.Error());
    }
    prefix.resize(static_cast<std::size_t>(read));
    // A file of an odd length holds no UTF-16, however even its first bytes.
    return Detect(prefix, file.Size() % 2 == 0);
}

}  // namespace txt
