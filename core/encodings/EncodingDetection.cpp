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
// A letter of UTF-8's two-byte range (Latin, Greek, Cyrillic, Hebrew...) beside a letter
// of its own script: a word of that script, about as likely as a middling Chinese
// character.
constexpr std::uint32_t ScriptLetterCost = 80;

// What a reading must win by before it replaces GBK, the code page of the tools: most
// short texts that read as Chinese in two encodings were saved as GBK. In cost units
// (a tenth of the log-odds).
std::uint32_t PriorCost(Encoding encoding) {
    switch (encoding) {
        case Encoding::Big5:
            return 50;
        case Encoding::Utf8:
            return 40;
        case Encoding::Gb18030:
            return 40;
        default:
            return 0;
    }
}

// Another reading within this much of the best, and plausible on its own, leaves the
// answer unsure (log-odds of 5: one in about 150).
constexpr std::uint64_t DoubtMargin = 50;
// The mean cost of the characters beyond ASCII above which a reading is no plausible
// Chinese: a text of characters the tables rarely or never saw.
constexpr std::uint64_t PlausibleMeanCost = 130;

// A text in UTF-8 but for a few bytes (a line pasted in another encoding, a broken byte)
// is UTF-8 while its bad sequences are at most one in this many of its good multi-byte
// ones.
constexpr std::size_t GoodPerBadUtf8 = 4;
// Strict UTF-8 with this many characters beyond ASCII is UTF-8 without a doubt: a text in
// a code page passes as UTF-8 for a character or two, never for a line.
constexpr std::size_t ClearUtf8Characters = 32;

// How much of a long prefix tells a text in the code page of the tools (see Detect), how
// many of its characters beyond ASCII that takes, and by how much Big5 must trail there (a
// log-odds of 200).
constexpr std::size_t EarlyLookSize = 8 * 1024;
constexpr std::size_t ClearWideCharacters = 256;
constexpr std::uint64_t ClearLead = 2000;

// How many bytes beyond ASCII let DetectFileEncodingOf stop reading.
constexpr std::size_t EnoughHighBytes = 1024;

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

// The classes of the characters of UTF-8's two-byte range, U+0080 to U+07FF, for telling
// words of one script from what pairs of GBK bytes give: a letter of one script beside a
// letter or mark of another.
enum class Script : std::uint8_t {
    None,       // ASCII but its letters, and everything beyond U+07FF
    Latin,      // the ASCII letters and the accented ones
    Symbol,     // the Latin-1 signs and punctuation, × and ÷
    Modifier,   // IPA letters and spacing modifiers (pinyin's tone marks among them)
    Combining,  // combining marks
    Greek,
    Cyrillic,
    Armenian,
    Hebrew,
    Arabic,
    OtherTwoByte,  // Syriac, Thaana, N'Ko...
};

Script ScriptOf(char16_t u) {
    if (u < 0x80) {
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ? Script::Latin : Script::None;
    }
    if (u < 0xC0 || u == 0xD7 || u == 0xF7) {
        return Script::Symbol;
    }
    if (u < 0x250) {
        return Script::Latin;
    }
    if (u < 0x300) {
        return Script::Modifier;
    }
    if (u < 0x370) {
        return Script::Combining;
    }
    if (u < 0x400) {
        return Script::Greek;
    }
    if (u < 0x530) {
        return Script::Cyrillic;
    }
    if (u < 0x590) {
        return Script::Armenian;
    }
    if (u < 0x600) {
        return Script::Hebrew;
    }
    if (u < 0x700) {
        return Script::Arabic;
    }
    return u < 0x800 ? Script::OtherTwoByte : Script::None;
}

bool IsLetter(Script script) {
    return script != Script::None && script != Script::Symbol && script != Script::Combining;
}

// The cost of a two-byte UTF-8 character between `before` and `after`, when its script
// says more than its frequency: a letter beside a letter of its own script is a word of
// that script; beside a two-byte character of another class (a Cyrillic letter before a
// tone mark, a Greek one after a Latin one) it is what GBK's pairs of bytes read as, not
// text.
std::optional<std::uint32_t> ScriptCost(char16_t before, char16_t unit, char16_t after) {
    const Script script = ScriptOf(unit);
    if (script == Script::None) {
        return std::nullopt;
    }
    bool word = false, mixed = false;
    for (char16_t other : {before, after}) {
        const Script near = ScriptOf(other);
        if (near == Script::None) {
            continue;
        }
        if (near == script && IsLetter(script)) {
            word = true;
        } else if (script == Script::Combining && IsLetter(near) && other == before) {
            word = true;  // a mark on the letter before it
        } else if (other >= 0x80) {
            mixed = true;
        }
    }
    if (mixed) {
        return ForeignCost;
    }
    if (word) {
        return ScriptLetterCost;
    }
    return std::nullopt;
}

// A candidate's reading of the prefix: what its characters cost, how many of them lie
// beyond ASCII and what those cost, and how many the candidate could not read or reads as
// no Chinese text.
struct Score {
    std::uint64_t cost = 0;
    std::size_t wide = 0;
    std::uint64_t wideCost = 0;
    std::size_t invalid = 0;
    std::size_t foreign = 0;
};

// A reading's units weighed one by one, as they come, so that no reading need be made as a
// text: each costs as UnitCosts says, a surrogate pair as a character beyond U+FFFF, a
// surrogate without its other half as a unit that cannot be read.
class Weighing {
public:
    void Take(char16_t unit) {
        if (held_ != 0) {
            const char16_t high = held_;
            held_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                Count(high, detail::UnseenCharCost);  // a character beyond U+FFFF
                return;
            }
            Count(high, costs_[high]);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            held_ = unit;  // its other half may follow
            return;
        }
        Count(unit, costs_[unit]);
    }
    // A unit whose cost its neighbours decided.
    void Take(char16_t unit, std::uint32_t cost) {
        FlushHeld();
        Count(unit, cost);
    }
    // The score; `left` bytes at the end were not read (a character cut by the end of the
    // prefix): they cost as half an unseen character each, so that reading less is no gain.
    Score Finish(std::size_t left) {
        FlushHeld();
        Score score = score_;
        score.cost += left * (detail::UnseenCharCost / 2);
        return score;
    }

private:
    void FlushHeld() {
        if (held_ != 0) {
            Count(held_, costs_[held_]);
            held_ = 0;
        }
    }
    void Count(char16_t unit, std::uint32_t cost) {
        score_.cost += cost;
        if (unit >= 0x80) {
            ++score_.wide;
            score_.wideCost += cost;
            score_.invalid += cost >= InvalidCost;
            score_.foreign += cost == ForeignCost;
        }
    }

    const std::uint16_t* costs_ = UnitCosts();
    Score score_;
    char16_t held_ = 0;
};

// The score of `units`; `scripts` scores the two-byte range of UTF-8 by ScriptCost.
Score ScoreOf(std::u16string_view units, std::size_t left, bool scripts = false) {
    const std::uint16_t* costs = UnitCosts();
    Weighing weighing;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (scripts && unit >= 0x80 && unit < 0x800 && costs[unit] < InvalidCost) {
            char16_t before = i > 0 ? units[i - 1] : u' ';
            char16_t after = i + 1 < units.size() ? units[i + 1] : u' ';
            if (std::optional<std::uint32_t> cost = ScriptCost(before, unit, after)) {
                weighing.Take(unit, *cost);
                continue;
            }
        }
        weighing.Take(unit);
    }
    return weighing.Finish(left);
}

// UTF-8 but for a few bad sequences is UTF-8 with a few bad bytes (a line pasted from a
// GBK text, a broken byte); more of them and the text is some other encoding's.
bool MostlyUtf8(std::size_t multiByte, std::size_t bad) {
    return multiByte > 0 && bad * GoodPerBadUtf8 <= multiByte;
}

// The reading of the bytes as UTF-8: the units of its characters, a bad sequence read as
// U+FFFD; a sequence cut short by the end of the bytes is left out, not taken as bad.
// The reading stops, not MostlyUtf8, once too many bad sequences leave no hope of it.
struct Utf8Reading {
    std::u16string units;
    std::size_t multiByte = 0;  // good characters beyond ASCII
    std::size_t bad = 0;        // bad sequences
    std::size_t left = 0;       // bytes of a character cut short
};

// Without `KeepUnits` only the counts are made (what tells strict UTF-8 from the rest).
template <bool KeepUnits>
Utf8Reading ReadUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    Utf8Reading reading;
    std::u16string& units = reading.units;
    if (KeepUnits) {
        units.reserve(n);
    }
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            if (KeepUnits) {
                units.push_back(b);
            }
            ++i;
            continue;
        }
        char32_t code = 0;
        bool valid = false;
        const std::size_t length = platform::utf8::SequenceAt(p, n, i, code, valid);
        if (!valid) {
            if (i + length > n) {
                reading.left = n - i;  // the text ends inside this character
                break;
            }
            if (KeepUnits) {
                units.push_back(u'\uFFFD');
            }
            ++reading.bad;
            i += length;
            // Each good character still to come takes at least two bytes.
            if (!MostlyUtf8(reading.multiByte + (n - i) / 2, reading.bad)) {
                return reading;
            }
            continue;
        }
        if (!KeepUnits) {
        } else if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        ++reading.multiByte;
        i += length;
    }
    return reading;
}

// The reading of the bytes as UTF-16, or nothing when they cannot be UTF-16: an odd
// length (a prefix of DetectionPrefixSize bytes is even), a surrogate without its other
// half (but for a high one cut by the end), or a CR or LF byte as the high byte of a unit
// (a UTF-16 text ends its lines with the units 000A and 000D; a code page's CR LF bytes
// always put one of them there, in a unit of an Indic script), or NUL units only (zeros, as
// a disk's unwritten blocks read, are no text).
std::optional<Score> ScoreUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0 || bytes.find_first_not_of('\0') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        unsigned char first = p[2 * i], second = p[2 * i + 1];
        unsigned char high = bigEndian ? first : second;
        if (high == '\r' || high == '\n') {
            return std::nullopt;
        }
        units.push_back(
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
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
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool fourBytePage = page.HasFourByteCharacters();
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = !page.IsLeadByte(p[i]) ? 1
                                   : fourBytePage         ? page.CharLength(bytes, i)
                                                          : 2;
        if (i + length > bytes.size()) {
            break;
        }
        fourByte = fourByte || length == 4;
        i += length;
    }
    return bytes.substr(0, i);
}

// The score of the code page's reading; nothing when `onlyFourByte` and the bytes hold no
// four-byte character (GB18030 is then no candidate, and is not weighed).
std::optional<Score> ScoreCodePage(const CodePage& page, std::string_view bytes,
                                   bool onlyFourByte = false) {
    bool fourByte = false;
    std::string_view whole = WholeCharacters(page, bytes, fourByte);
    if (onlyFourByte && !fourByte) {
        return std::nullopt;
    }
    Weighing weighing;
    page.ForEachUnit(whole, [&weighing](char16_t unit) { weighing.Take(unit); });
    return weighing.Finish(bytes.size() - whole.size());
}

// True when the bytes hold a lead byte, a digit, a lead byte and a digit: what every
// four-byte character of GB18030 is.
bool HasFourBytePattern(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    auto lead = [](unsigned char b) { return b >= 0x81 && b != 0xFF; };
    auto digit = [](unsigned char b) { return b >= 0x30 && b <= 0x39; };
    auto patternAt = [&](std::size_t i) {
        return i >= 1 && i + 2 < n && digit(p[i]) && lead(p[i - 1]) && lead(p[i + 1]) &&
               digit(p[i + 2]);
    };
    // Eight bytes at a time, looking closer only at words that hold a digit (a byte above
    // 0x2F and below 0x3A: the test of "Bit Twiddling Hacks"), rare in Chinese text.
    constexpr std::uint64_t ones = ~std::uint64_t{0} / 255;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, p + i, 8);
        const std::uint64_t low7 = x & ones * 127;
        if (((ones * (127 + 0x3A) - low7) & ~x & (low7 + ones * (127 - 0x2F)) & ones * 128) == 0) {
            continue;
        }
        for (std::size_t j = i; j < i + 8; ++j) {
            if (patternAt(j)) {
                return true;
            }
        }
    }
    for (; i < n; ++i) {
        if (patternAt(i)) {
            return true;
        }
    }
    return false;
}

struct Candidate {
    Encoding encoding;
    Score score;
    // The score with what the reading must win by to replace GBK.
    std::uint64_t Total() const { return score.cost + PriorCost(encoding); }
    // A reading that gives text a Chinese reader could have written: every byte read,
    // nothing of a foreign script, characters the tables know.
    bool Plausible() const {
        return score.invalid == 0 && score.foreign == 0 && score.wide > 0 &&
               score.wideCost <= PlausibleMeanCost * score.wide;
    }
};

Detection Detect(std::string_view prefix, bool mayBeUtf16) {
    const auto* p = reinterpret_cast<const unsigned char*>(prefix.data());
    if (std::optional<Encoding> marked = platform::EncodingOfMark(prefix)) {
        return {*marked, 1, platform::ByteOrderMarkOf(*marked).size(), true, {}};
    }
    const bool nul = prefix.find('\0') != std::string_view::npos;
    const bool high = std::any_of(p, p + prefix.size(), [](unsigned char b) { return b >= 0x80; });
    if (!nul && !high) {
        return {Encoding::Ascii, 1, 0, true, {}};
    }

    const Utf8Reading utf8 = ReadUtf8<false>(prefix);
    if (utf8.bad == 0 && utf8.multiByte >= ClearUtf8Characters && !nul) {
        return {Encoding::Utf8, 0.999, 0, true, {}};
    }

    // A four-byte character of GB18030 is a lead byte, a digit, a lead byte and a digit;
    // without them GB18030 is no candidate (and its tables need not be built).
    const bool fourBytePattern = HasFourBytePattern(prefix);
    const bool utf8Candidate = MostlyUtf8(utf8.multiByte, utf8.bad);
    std::vector<Candidate> utf16;
    if (mayBeUtf16 && prefix.size() >= 2) {
        for (bool bigEndian : {false, true}) {
            if (std::optional<Score> score = ScoreUtf16(prefix, bigEndian)) {
                utf16.push_back({bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE, *score});
            }
        }
    }
    // The common case, a long text in the code page of the tools, is told by its first
    // EarlyLookSize bytes: when they read as GBK with every byte a character and Big5 (the
    // one other reading left) trails beyond any doubt, what follows cannot turn the answer.
    if (!nul && !fourBytePattern && !utf8Candidate && utf16.empty() &&
        prefix.size() >= 2 * EarlyLookSize) {
        const std::string_view look = prefix.substr(0, EarlyLookSize);
        const Candidate gbk{Encoding::Gbk, *ScoreCodePage(CodePage::Get(936), look)};
        const Candidate big5{Encoding::Big5, *ScoreCodePage(CodePage::Get(950), look)};
        if (gbk.score.invalid == 0 && gbk.score.wide >= ClearWideCharacters &&
            big5.Total() >= gbk.Total() + ClearLead) {
            return {Encoding::Gbk, 0.999, 0, true, {}};
        }
    }

    // Candidates in the order that breaks ties: the code page of the tools first.
    std::vector<Candidate> candidates;
    candidates.push_back({Encoding::Gbk, *ScoreCodePage(CodePage::Get(936), prefix)});
    if (fourBytePattern) {
        if (std::optional<Score> gb18030 = ScoreCodePage(CodePage::Get(54936), prefix, true)) {
            candidates.push_back({Encoding::Gb18030, *gb18030});
        }
    }
    candidates.push_back({Encoding::Big5, *ScoreCodePage(CodePage::Get(950), prefix)});
    if (utf8Candidate) {
        const Utf8Reading reading = ReadUtf8<true>(prefix);
        candidates.push_back({Encoding::Utf8, ScoreOf(reading.units, reading.left, true)});
    }
    candidates.insert(candidates.end(), utf16.begin(), utf16.end());

    auto best = std::min_element(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.Total() < b.Total(); });
    std::uint64_t second = UINT64_MAX;
    std::vector<const Candidate*> doubts;
    for (auto c = candidates.begin(); c != candidates.end(); ++c) {
        if (c == best) {
            continue;
        }
        second = std::min(second, c->Total());
        // Doubt is weighed without the margin GBK is given: a reading that GBK beat only
        // by that margin is as plausible as GBK's.
        if (c->score.cost < best->score.cost + DoubtMargin && c->Plausible()) {
            doubts.push_back(&*c);
        }
    }
    Encoding encoding = best->encoding;
    if (!high && (encoding == Encoding::Gbk || encoding == Encoding::Big5)) {
        encoding = Encoding::Ascii;  // ASCII bytes with NULs that read as no UTF-16 either
    }
    // The logistic of the log-odds between the best two (equal odds give 0.5), no surer
    // than a few characters can make it: the frequencies are of other texts.
    double margin = static_cast<double>(second - best->Total()) / 10.0;
    double confidence = margin > 40 ? 1.0 : 1.0 / (1.0 + std::exp(-margin));
    confidence = std::min(confidence, 1 - std::pow(0.5, best->score.wide + 1));

    Detection found{encoding, std::clamp(confidence, 0.5, 0.999), 0, doubts.empty(), {}};
    std::stable_sort(doubts.begin(), doubts.end(), [](const Candidate* a, const Candidate* b) {
        return a->Total() < b->Total();
    });
    for (const Candidate* doubt : doubts) {
        found.others.push_back(doubt->encoding);
    }
    return found;
}

// The lines of `bytes` that hold a byte beyond ASCII, each with its line feed: what tells
// a code page from another once the ASCII lines, which every one of them reads alike, are
// left out. A line feed is never part of a character of the code pages or of UTF-8.
std::string LinesBeyondAscii(std::string_view bytes) {
    std::string lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string_view line = bytes.substr(start, end - start);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            lines += line;
        }
        start = end;
    }
    return lines;
}

// How many bytes beyond ASCII the bytes hold, counted until there are `enough`.
std::size_t HighBytesIn(std::string_view bytes, std::size_t enough) {
    constexpr std::size_t Stretch = 4096;
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes.size() && count < enough; at += Stretch) {
        const std::string_view stretch = bytes.substr(at, Stretch);
        count += static_cast<std::size_t>(std::count_if(stretch.begin(), stretch.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        }));
    }
    return count;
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
    auto readMore = [&](std::string& bytes, std::size_t count) {
        const std::size_t had = bytes.size();
        bytes.resize(had + count);
        std::int64_t read = file.Read(bytes.data() + had, count);
        if (read < 0) {
            RaiseIoError(path, file.Error());
        }
        bytes.resize(had + static_cast<std::size_t>(read));
        return read > 0;
    };
    std::string prefix;
    readMore(prefix, DetectionPrefixSize);
    // A file of an odd length holds no UTF-16, however even its first bytes.
    const bool mayBeUtf16 = file.Size() % 2 == 0;
    std::size_t highBytes = HighBytesIn(prefix, EnoughHighBytes);
    if (highBytes >= EnoughHighBytes || prefix.size() < DetectionPrefixSize ||
        prefix.find('\0') != std::string_view::npos) {
        return Detect(prefix, mayBeUtf16);
    }
    // An English preface, a licence, markup: ASCII tells nothing of the encoding of the
    // text after it. Read on, as far as DetectionReadOnSize, until the bytes beyond ASCII can
    // tell it; a text that holds ASCII text and no NUL for 64 KiB is no UTF-16.
    while (prefix.size() < DetectionReadOnSize && highBytes < EnoughHighBytes) {
        const std::size_t had = prefix.size();
        if (!readMore(prefix, std::min(DetectionPrefixSize, DetectionReadOnSize - had))) {
            break;
        }
        highBytes += HighBytesIn(std::string_view(prefix).substr(had), EnoughHighBytes);
    }
    return Detect(LinesBeyondAscii(prefix), false);
}

}  // namespace txt
