#include "core/chapters/UChapterRules.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "core/chapters/UChapterCut.h"
#include "core/common/LineBreaks.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

using detail::HeadingLine;
using detail::NextLineBreak;

// The novel's encoding as the smart rule needs it: a line's bytes to Unicode, and the
// bytes of a few characters so that lines can be sorted out before any decoding. The
// encodings whose line ends and spaces are ASCII bytes that no other character holds: the
// code pages and UTF-8 (UTF-16 is read through a UTF-8 copy). GBK and ASCII texts read by
// code page 936's lead bytes, exactly as the rule always read them.
class LineCodec {
public:
    explicit LineCodec(platform::Encoding encoding = platform::Encoding::Gbk)
        : byGbk_(encoding == platform::Encoding::Gbk || encoding == platform::Encoding::Ascii),
          codec_(platform::TextCodec::Of(byGbk_ ? platform::Encoding::Gbk : encoding)),
          page_(byGbk_ ? &platform::CodePage::Ansi() : codec_.Page()) {
        utf8_ = encoding == platform::Encoding::Utf8;
    }

    std::u16string Decode(std::string_view bytes) const {
        return byGbk_ ? page_->ToUtf16(bytes) : codec_.ToUtf16(bytes);
    }
    /// `text` in this encoding; nothing when it holds a character the encoding lacks.
    std::optional<std::string> Encode(std::u16string_view text) const {
        if (byGbk_) {
            std::size_t replaced = 0;
            std::string bytes = page_->FromUtf16(text, replaced);
            return replaced == 0 ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
        }
        return codec_.FromUtf16Exact(text);
    }
    /// The most bytes one character takes.
    std::size_t MaxCharacterBytes() const {
        return page_ ? static_cast<std::size_t>(page_->MaxCharLength()) : 4;
    }
    /// The bytes of the character at `pos` (< text.size()); more than are left when the
    /// text ends inside it.
    std::size_t CharacterBytes(std::string_view text, std::size_t pos) const {
        const auto first = static_cast<unsigned char>(text[pos]);
        if (byGbk_) {
            return page_->IsLeadByte(first) ? 2 : 1;
        }
        if (utf8_) {
            // By the lead byte alone: a line's first characters only pick the lines to
            // decode, and a broken sequence matches no character of the filter.
            return first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        }
        return codec_.CharLength(text, pos);
    }
    /// The bytes [begin, end) as code page 936 would count them, up to `limit`: bytes in
    /// GBK; elsewhere 1 for an ASCII character and 2 for any other, so that a novel's
    /// distances are the same in every encoding. With `skipSpaces` ASCII spaces and line
    /// ends count nothing.
    std::size_t GbkBytes(std::string_view text, std::size_t begin, std::size_t end,
                         std::size_t limit, bool skipSpaces) const {
        if (byGbk_ && !skipSpaces) {
            return std::min(end - begin, limit);
        }
        std::size_t count = 0;
        for (std::size_t i = begin; i < end && count < limit;) {
            const char c = text[i];
            if (static_cast<unsigned char>(c) < 0x80 || byGbk_) {
                if (!skipSpaces || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
                    ++count;
                }
                ++i;
            } else {
                count += 2;
                i += std::max<std::size_t>(1, codec_.CharLength(text, i));
            }
        }
        return std::min(count, limit);
    }

private:
    bool byGbk_;
    bool utf8_ = false;
    platform::TextCodec codec_;
    const platform::CodePage* page_;
};

// A heading line holds at most this many characters after its indentation; lines of more
// bytes than that many characters can take are body text, never decoded.
constexpr std::size_t MaxHeadingChars = 50;
constexpr std::size_t MaxHeadingBytes = 4 * MaxHeadingChars;

// The line ends among the 64 bytes at `data` as a bit mask: each LF, and each CR that no
// LF follows (a CR LF ends its line at the LF).
#if defined(__SSE2__)
inline std::uint64_t LineEnds64(const char* data) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t lfs = 0;
    std::uint64_t crs = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        lfs |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf))))
               << (16 * k);
        crs |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr))))
               << (16 * k);
    }
    return lfs | (crs & ~(lfs >> 1));
}
#endif

// Calls line(at + 1) for each bit `at - pos` of `mask`, the line ends of the 64 bytes at
// `pos`, that a byte of the text follows.
template <typename Line>
__attribute__((always_inline)) inline void LineStartsOfMask(std::uint64_t mask, std::size_t pos,
                                                            std::size_t length, Line& line) {
    while (mask != 0) {
        std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(mask));
        mask &= mask - 1;
        if (at + 1 < length) {
            line(at + 1);
        }
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint64_t LineEnds64Avx2(const char* data) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    auto bits = [](__m256i v) __attribute__((target("avx2"))) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
    };
    std::uint64_t lfs = bits(_mm256_cmpeq_epi8(low, lf)) | bits(_mm256_cmpeq_epi8(high, lf)) << 32;
    std::uint64_t crs = bits(_mm256_cmpeq_epi8(low, cr)) | bits(_mm256_cmpeq_epi8(high, cr)) << 32;
    return lfs | (crs & ~(lfs >> 1));
}

// ForEachLineStart's loop with 32-byte compares, for processors that have them.
template <typename Line>
__attribute__((target("avx2"))) std::size_t ForEachLineStartAvx2(std::string_view text,
                                                                 Line& line) {
    const char* data = text.data();
    const std::size_t length = text.size();
    std::size_t pos = 0;
    while (pos + 64 <= length) {
        std::uint64_t mask = LineEnds64Avx2(data + pos);
        LineStartsOfMask(mask, pos, length, line);
        pos += 64;
    }
    return pos;
}
#endif

// Calls line(start) for the start of every line: byte 0 and each byte after a line end
// (LF, CR LF or a lone CR). A CR LF split between two steps of 64 bytes also gives the
// one-byte line that holds the LF, which no heading begins.
template <typename Line>
void ForEachLineStart(std::string_view text, Line&& line) {
    const char* data = text.data();
    const std::size_t length = text.size();
    if (length != 0) {
        line(0);
    }
    std::size_t pos = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        pos = ForEachLineStartAvx2(text, line);
    }
#endif
#if defined(__SSE2__)
    while (pos + 64 <= length) {
        std::uint64_t mask = LineEnds64(data + pos);
        LineStartsOfMask(mask, pos, length, line);
        pos += 64;
    }
#endif
    for (; pos < length; ++pos) {
        bool end = data[pos] == '\n' ||
                   (data[pos] == '\r' && (pos + 1 == length || data[pos + 1] != '\n'));
        if (end && pos + 1 < length) {
            line(pos + 1);
        }
    }
}

// Headings in a run with fewer non-space bytes than this between each are a table of
// contents when the book lists their texts again later.
constexpr std::size_t TableOfContentsGapBytes = 40;
constexpr std::size_t TableOfContentsRun = 3;
// A novel of this many bytes or more is scanned in parts on up to MaxScanThreads threads.
constexpr std::size_t ParallelScanBytes = 16 << 20;
constexpr std::size_t MaxScanThreads = 4;
// Numbered lines (一、标题) closer together than this are a list in the text.
constexpr std::size_t ListGapBytes = 400;

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00A0';
}

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::u16string_view SkipSpaces(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'\uFF10' && c <= u'\uFF19') {
        return c - u'\uFF10';
    }
    switch (c) {
        case u'〇':
        case u'零':
            return 0;
        case u'一':
        case u'壹':
            return 1;
        case u'二':
        case u'两':
        case u'贰':
            return 2;
        case u'三':
        case u'叁':
            return 3;
        case u'四':
        case u'肆':
            return 4;
        case u'五':
        case u'伍':
            return 5;
        case u'六':
        case u'陆':
            return 6;
        case u'七':
        case u'柒':
            return 7;
        case u'八':
        case u'捌':
            return 8;
        case u'九':
        case u'玖':
            return 9;
        default:
            return -1;
    }
}

int UnitValue(char16_t c) {
    switch (c) {
        case u'十':
        case u'拾':
            return 10;
        case u'百':
        case u'佰':
            return 100;
        case u'千':
        case u'仟':
            return 1000;
        case u'万':
        case u'萬':
            return 10000;
        default:
            return 0;
    }
}

bool IsNumeral(char16_t c) {
    return DigitValue(c) >= 0 || UnitValue(c) != 0;
}

bool IsChineseNumeral(char16_t c) {
    return IsNumeral(c) && !(c >= u'0' && c <= u'9') && !(c >= u'\uFF10' && c <= u'\uFF19');
}

// The longest run of numerals at the start of `text` (at most 12 characters).
std::size_t NumeralLength(std::u16string_view text) {
    std::size_t n = 0;
    while (n < text.size() && n < 12 && IsNumeral(text[n])) {
        ++n;
    }
    return n;
}

constexpr std::u16string_view ChineseNumerals =
    u"〇零一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟萬";
constexpr std::u16string_view HeadingUnits = u"章回节集卷部篇";
constexpr std::u16string_view OpenBrackets = u"【〖[［「『〔";
constexpr std::u16string_view CloseBrackets = u"】〗]］」』〕";
// Bytes after which a title follows.
constexpr std::u16string_view Separators = u" \t\u3000:：、·.．-—_";

// The named parts of a novel, each a heading on a line of its own; longer names first.
constexpr std::u16string_view NamedParts[] = {
    u"完本感言", u"上架感言", u"完结感言", u"新书感言", u"番外篇", u"大结局", u"序章", u"序言",
    u"序幕",     u"序曲",     u"楔子",     u"引子",     u"引言",   u"前言",   u"番外", u"外传",
    u"后记",     u"尾声",     u"终章",     u"尾记",     u"附录",   u"感言",
};

HeadingLine::Level LevelOfUnit(char16_t unit) {
    switch (unit) {
        case u'卷':
        case u'部':
        case u'篇':
            return HeadingLine::Volume;
        case u'节':
            return HeadingLine::Section;
        default:
            return HeadingLine::Chapter;
    }
}

// What follows a heading's number and unit: nothing, a separator and a title, or (for
// 第十章标题) the title itself. Notes such as 第一章完 and sentences are refused.
bool TitleFits(std::u16string_view rest, bool needsSeparator, char16_t close) {
    if (close != 0) {
        std::size_t end = rest.find(close);
        if (end == std::u16string_view::npos) {
            return false;
        }
        std::u16string_view inside = rest.substr(0, end);
        std::u16string_view after = rest.substr(end + 1);
        return TitleFits(inside, false, 0) && TitleFits(after, false, 0);
    }
    bool separated = false;
    while (!rest.empty() && Separators.find(rest.front()) != std::u16string_view::npos) {
        rest.remove_prefix(1);
        separated = true;
    }
    rest = Trim(rest);
    if (rest.empty()) {
        return true;
    }
    if (needsSeparator && !separated) {
        return false;
    }
    if (rest.find(u'。') != std::u16string_view::npos) {
        return false;
    }
    if (rest.find(u'，') != std::u16string_view::npos && rest.size() > 20) {
        return false;
    }
    // 第一章完, 第三章（完）, 第二章 结束: the end of a chapter, noted in the text.
    std::u16string_view bare = rest;
    while (!bare.empty() && (bare.front() == u'（' || bare.front() == u'(')) {
        bare.remove_prefix(1);
    }
    for (std::u16string_view end : {u"完", u"完结", u"结束", u"终", u"完毕", u"待续"}) {
        if (StartsWith(bare, end)) {
            std::u16string_view tail = bare.substr(end.size());
            bool onlyMarks = std::all_of(tail.begin(), tail.end(), [](char16_t c) {
                return std::u16string_view(u"）)！!。.…~～").find(c) != std::u16string_view::npos ||
                       IsSpace(c);
            });
            if (onlyMarks) {
                return false;
            }
        }
    }
    return true;
}

// "twelve", "twenty-one", "one hundred": the value of English number words at the start
// of `text`, and how many characters they take.
std::optional<std::pair<std::int64_t, std::size_t>> EnglishNumber(std::u16string_view text) {
    static const std::pair<std::u16string_view, int> words[] = {
        {u"zero", 0},     {u"one", 1},        {u"two", 2},       {u"three", 3},
        {u"four", 4},     {u"five", 5},       {u"six", 6},       {u"seven", 7},
        {u"eight", 8},    {u"nine", 9},       {u"ten", 10},      {u"eleven", 11},
        {u"twelve", 12},  {u"thirteen", 13},  {u"fourteen", 14}, {u"fifteen", 15},
        {u"sixteen", 16}, {u"seventeen", 17}, {u"eighteen", 18}, {u"nineteen", 19},
        {u"twenty", 20},  {u"thirty", 30},    {u"forty", 40},    {u"fifty", 50},
        {u"sixty", 60},   {u"seventy", 70},   {u"eighty", 80},   {u"ninety", 90},
        {u"hundred", 100}};
    std::int64_t total = 0;
    std::int64_t current = 0;
    std::size_t used = 0;
    bool any = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && ((text[end] | 0x20) >= u'a' && (text[end] | 0x20) <= u'z')) {
            ++end;
        }
        if (end == pos) {
            break;
        }
        std::u16string word(text.substr(pos, end - pos));
        for (char16_t& c : word) {
            c = static_cast<char16_t>(c | 0x20);
        }
        int value = -1;
        for (const auto& [name, v] : words) {
            if (word == name) {
                value = v;
            }
        }
        if (value < 0) {
            break;
        }
        if (value == 100) {
            current = (current == 0 ? 1 : current) * 100;
        } else {
            current += value;
        }
        any = true;
        used = end;
        pos = end;
        if (pos < text.size() && (text[pos] == u'-' || text[pos] == u' ')) {
            ++pos;
        }
    }
    total += current;
    if (!any) {
        return std::nullopt;
    }
    return std::make_pair(total, used);
}

std::optional<std::pair<std::int64_t, std::size_t>> RomanNumber(std::u16string_view text) {
    std::size_t n = 0;
    std::int64_t total = 0;
    auto value = [](char16_t c) {
        switch (c) {
            case u'I':
                return 1;
            case u'V':
                return 5;
            case u'X':
                return 10;
            case u'L':
                return 50;
            case u'C':
                return 100;
            default:
                return 0;
        }
    };
    while (n < text.size() && value(text[n]) != 0) {
        int v = value(text[n]);
        int next = n + 1 < text.size() ? value(text[n + 1]) : 0;
        total += next > v ? -v : v;
        ++n;
    }
    if (n == 0) {
        return std::nullopt;
    }
    return std::make_pair(total, n);
}

// Chapter 12, CHAPTER TWELVE, Part Two: the English forms.
std::optional<HeadingLine> ReadEnglish(std::u16string_view line) {
    static const std::pair<std::u16string_view, HeadingLine::Level> words[] = {
        {u"chapter", HeadingLine::Chapter},
        {u"part", HeadingLine::Volume},
        {u"book", HeadingLine::Volume},
        {u"volume", HeadingLine::Volume}};
    for (const auto& [word, level] : words) {
        if (line.size() <= word.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if ((line[i] | 0x20) != word[i]) {
                same = false;
            }
        }
        // Chapter, chapter, CHAPTER: one case after the first letter.
        bool upper = line[1] < u'a';
        for (std::size_t i = 2; same && i < word.size(); ++i) {
            same = (line[i] < u'a') == upper;
        }
        if (!same) {
            continue;
        }
        std::u16string_view rest = line.substr(word.size());
        std::u16string_view number = SkipSpaces(rest);
        if (number.size() == rest.size()) {
            return std::nullopt;  // "Chapters", "Partly"
        }
        std::optional<std::pair<std::int64_t, std::size_t>> value;
        std::size_t digits = 0;
        while (digits < number.size() && number[digits] >= u'0' && number[digits] <= u'9') {
            ++digits;
        }
        if (digits > 0 && digits <= 5) {
            value = std::make_pair(*detail::NumeralValue(number.substr(0, digits)), digits);
        } else if (!(value = EnglishNumber(number))) {
            value = RomanNumber(number);
        }
        if (!value) {
            return std::nullopt;
        }
        std::u16string_view title = number.substr(value->second);
        if (!title.empty() && !IsSpace(title.front()) &&
            Separators.find(title.front()) == std::u16string_view::npos) {
            return std::nullopt;
        }
        // "Chapter one was long." is a sentence, not a heading.
        std::u16string_view trimmed = Trim(title);
        if (!TitleFits(title, true, 0) || (!trimmed.empty() && trimmed.back() == u'.')) {
            return std::nullopt;
        }
        return HeadingLine{
            level, level == HeadingLine::Chapter ? u'C' : u'P', value->first, false, {}};
    }
    return std::nullopt;
}

// The forms after an optional 正文 prefix and opening bracket.
std::optional<HeadingLine> ReadForms(std::u16string_view line, char16_t close) {
    // 第 + number + unit.
    if (line.front() == u'第') {
        std::u16string_view rest = SkipSpaces(line.substr(1));
        std::size_t digits = NumeralLength(rest);
        if (digits == 0) {
            return std::nullopt;
        }
        std::optional<std::int64_t> number = detail::NumeralValue(rest.substr(0, digits));
        rest = SkipSpaces(rest.substr(digits));
        if (!number || rest.empty() ||
            HeadingUnits.find(rest.front()) == std::u16string_view::npos) {
            return std::nullopt;
        }
        char16_t unit = rest.front();
        if (!TitleFits(rest.substr(1), false, close)) {
            return std::nullopt;
        }
        return HeadingLine{LevelOfUnit(unit), unit, *number, false, {}};
    }
    // 卷一, 卷十二 标题.
    if (line.front() == u'卷') {
        std::u16string_view rest = SkipSpaces(line.substr(1));
        std::size_t digits = NumeralLength(rest);
        if (digits == 0) {
            return std::nullopt;
        }
        std::optional<std::int64_t> number = detail::NumeralValue(rest.substr(0, digits));
        if (!number || !TitleFits(rest.substr(digits), true, close)) {
            return std::nullopt;
        }
        return HeadingLine{HeadingLine::Volume, u'卷', *number, false, {}};
    }
    for (std::u16string_view name : NamedParts) {
        if (!StartsWith(line, name)) {
            continue;
        }
        std::u16string_view rest = line.substr(name.size());
        // 番外一, 番外2, 番外篇.
        std::size_t digits = NumeralLength(rest);
        std::int64_t number = -1;
        if (digits > 0 && (name == u"番外" || name == u"外传" || name == u"附录")) {
            number = detail::NumeralValue(rest.substr(0, digits)).value_or(-1);
            rest = rest.substr(digits);
        }
        if (!TitleFits(rest, digits == 0 || number < 0, close)) {
            return std::nullopt;
        }
        return HeadingLine{HeadingLine::Named, 0, number, false, {}};
    }
    if (std::optional<HeadingLine> english = ReadEnglish(line)) {
        return english;
    }
    // 001 标题, 12, 一、标题: headings only where a whole book is headed that way.
    std::size_t digits = NumeralLength(line);
    if (digits > 0 && close == 0) {
        std::u16string_view numeral = line.substr(0, digits);
        std::u16string_view rest = line.substr(digits);
        bool chinese = std::all_of(numeral.begin(), numeral.end(), IsChineseNumeral);
        // A Chinese numeral needs 、 or a space before its title: 一个人 is no heading.
        if (chinese && !rest.empty() && rest.front() != u'、' && !IsSpace(rest.front())) {
            return std::nullopt;
        }
        std::optional<std::int64_t> number = detail::NumeralValue(numeral);
        if (!number || !TitleFits(rest, true, 0)) {
            return std::nullopt;
        }
        return HeadingLine{HeadingLine::Chapter, 0, *number, true, {}};
    }
    return std::nullopt;
}

// A hash of the line without spaces, brackets and colons (FNV-1a), so that a table of
// contents entry and its heading compare equal.
std::uint64_t KeyOf(std::u16string_view line) {
    std::uint64_t key = 14695981039346656037ull;
    for (char16_t c : line) {
        if (!IsSpace(c) && OpenBrackets.find(c) == std::u16string_view::npos &&
            CloseBrackets.find(c) == std::u16string_view::npos && c != u'：' && c != u':') {
            key = (key ^ c) * 1099511628211ull;
        }
    }
    return key;
}

// A heading line found by the smart rule's first pass.
struct Candidate {
    detail::RuleHeading place;
    HeadingLine line;
};

// A set of characters by their bytes (1 to 4 packed in a number): a bit each for the
// characters of one or two bytes, a sorted list for longer ones.
class CharSet {
public:
    void Add(unsigned key) {
        if (key < 0x10000) {
            small_.set(key);
        } else if (!std::binary_search(large_.begin(), large_.end(), key)) {
            large_.insert(std::upper_bound(large_.begin(), large_.end(), key), key);
        }
    }
    bool Has(unsigned key) const {
        return key < 0x10000 ? small_[key] : std::binary_search(large_.begin(), large_.end(), key);
    }

private:
    std::bitset<0x10000> small_;
    std::vector<unsigned> large_;
};

// Which starts of a line can begin a heading (its first character, and for some its
// second), and the bytes that indent; so that body text is never decoded.
class StartFilter {
public:
    explicit StartFilter(const LineCodec& codec) : codec_(codec) {
        auto key = [&](char16_t c) -> std::optional<unsigned> {
            std::optional<std::string> bytes = codec.Encode(std::u16string_view(&c, 1));
            if (!bytes || bytes->empty() || bytes->size() > 4) {
                return std::nullopt;
            }
            return KeyOf(*bytes, 0, bytes->size());
        };
        // Any second character: 第, 卷, brackets, digits, English words.
        std::u16string any = u"第卷";
        any += OpenBrackets;
        for (char16_t c = u'\uFF10'; c <= u'\uFF19'; ++c) {
            any += c;
        }
        for (char16_t c : any) {
            if (std::optional<unsigned> k = key(c)) {
                anySecond_.Add(*k);
            }
        }
        for (unsigned c = 0; c < 0x80; ++c) {
            if ((c >= '0' && c <= '9') || (c | 0x20) == 'c' || (c | 0x20) == 'p' ||
                (c | 0x20) == 'b' || (c | 0x20) == 'v') {
                anySecond_.Add(c);
            }
        }
        // A Chinese numeral, then a numeral or a separator: 一、, 十二 , 一百.
        for (char16_t c : ChineseNumerals) {
            if (std::optional<unsigned> k = key(c)) {
                numeralFirst_.Add(*k);
                numeralSecond_.Add(*k);
            }
        }
        for (char16_t c : Separators) {
            if (std::optional<unsigned> k = key(c)) {
                numeralSecond_.Add(*k);
            }
        }
        // The first two characters of a named part: 序章, 楔子, 正文 ...
        std::vector<std::u16string_view> names(std::begin(NamedParts), std::end(NamedParts));
        names.push_back(u"正文");
        for (std::u16string_view name : names) {
            std::optional<unsigned> first = key(name[0]);
            std::optional<unsigned> second = key(name[1]);
            if (first && second) {
                nameFirst_.Add(*first);
                namePairs_.push_back(static_cast<std::uint64_t>(*first) << 32 | *second);
            }
        }
        wideSpace_ = codec.Encode(u"\u3000").value_or(std::string());
        if (wideSpace_.size() < 2) {
            wideSpace_.clear();
        }
    }

    // The first byte after the line's indentation.
    std::size_t SkipIndent(std::string_view text, std::size_t pos, std::size_t end) const {
        const std::size_t wide = wideSpace_.size();
        while (pos < end) {
            char c = text[pos];
            if (c == ' ' || c == '\t') {
                ++pos;
            } else if (wide != 0 && c == wideSpace_[0] && end - pos >= wide &&
                       text[pos + 1] == wideSpace_[1] &&
                       (wide == 2 || text.compare(pos, wide, wideSpace_) == 0)) {
                pos += wide;
            } else {
                break;
            }
        }
        return pos;
    }

    bool MayStart(std::string_view text, std::size_t pos, std::size_t end) const {
        std::size_t firstEnd = pos + codec_.CharacterBytes(text, pos);
        if (firstEnd > end) {
            return false;
        }
        unsigned first = KeyOf(text, pos, firstEnd);
        if (anySecond_.Has(first)) {
            return true;
        }
        if (!numeralFirst_.Has(first) && !nameFirst_.Has(first)) {
            return false;  // most lines of body text
        }
        if (firstEnd == end || text[firstEnd] == '\r' || text[firstEnd] == '\n') {
            return numeralFirst_.Has(first);  // a bare numeral line: 一
        }
        std::size_t secondEnd = firstEnd + codec_.CharacterBytes(text, firstEnd);
        if (secondEnd > end) {
            return false;
        }
        unsigned second = KeyOf(text, firstEnd, secondEnd);
        return (numeralFirst_.Has(first) && numeralSecond_.Has(second)) ||
               std::find(namePairs_.begin(), namePairs_.end(),
                         static_cast<std::uint64_t>(first) << 32 | second) != namePairs_.end();
    }

    std::size_t WideSpaceBytes() const { return wideSpace_.size(); }

private:
    // A character of one to four bytes as a number.
    static unsigned KeyOf(std::string_view text, std::size_t begin, std::size_t end) {
        unsigned key = 0;
        for (std::size_t i = begin; i < end && i < begin + 4; ++i) {
            key = key << 8 | static_cast<unsigned char>(text[i]);
        }
        return key;
    }

    const LineCodec& codec_;
    CharSet anySecond_;
    CharSet numeralFirst_;
    CharSet numeralSecond_;
    CharSet nameFirst_;
    std::vector<std::uint64_t> namePairs_;
    std::string wideSpace_;
};

// Numbered lines (001 标题, 一、标题) stay headings only in a book headed that way
// throughout: few other chapter headings, and the numbers counting up one by one, apart
// from lists in the text (numbers close together) that restart.
std::vector<Candidate> KeepWeakWhereTheBookIsHeadedSo(std::string_view text, const LineCodec& codec,
                                                      std::vector<Candidate> candidates) {
    std::size_t strong = 0;
    std::size_t weak = 0;
    for (const Candidate& c : candidates) {
        if (c.line.weak) {
            ++weak;
        } else if (c.line.level == HeadingLine::Chapter) {
            ++strong;
        }
    }
    std::vector<bool> keep(candidates.size(), true);
    bool headedSo = weak >= 3 && strong < 3;
    std::int64_t last = -1;
    std::size_t kept = 0;
    std::size_t previousWeak = SIZE_MAX;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].line.weak) {
            continue;
        }
        keep[i] = false;
        if (!headedSo) {
            continue;
        }
        std::size_t nextWeak = i + 1;
        while (nextWeak < candidates.size() && !candidates[nextWeak].line.weak) {
            ++nextWeak;
        }
        const std::size_t start = candidates[i].place.ChapterStart;
        auto close = [&](std::size_t from, std::size_t to) {
            return codec.GbkBytes(text, from, to, ListGapBytes, false) < ListGapBytes;
        };
        bool listed =
            (previousWeak != SIZE_MAX &&
             close(candidates[previousWeak].place.ChapterStart, start)) ||
            (nextWeak < candidates.size() && close(start, candidates[nextWeak].place.ChapterStart));
        previousWeak = i;
        std::int64_t number = candidates[i].line.number;
        bool follows = last < 0 ? number <= 1 : number == last + 1;
        bool skips = last >= 0 && number > last + 1 && number <= last + 3 && !listed;
        if ((follows || skips) && !listed) {
            keep[i] = true;
            last = number;
            ++kept;
        }
    }
    if (kept < 3) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            keep[i] = keep[i] && !candidates[i].line.weak;
        }
    }
    std::vector<Candidate> result;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (keep[i]) {
            result.push_back(std::move(candidates[i]));
        }
    }
    return result;
}

// A table of contents: a run of headings with next to no text between them, whose lines
// the book repeats later as the headings of its chapters. Those entries are no headings.
std::vector<Candidate> DropTablesOfContents(std::string_view text, const LineCodec& codec,
                                            std::vector<Candidate> candidates) {
    // Where each line's text is last a heading in the book.
    std::unordered_map<std::uint64_t, std::size_t> lastPlace;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        lastPlace[candidates[k].line.key] = k;
    }
    auto repeatedLater = [&](std::size_t k) { return lastPlace[candidates[k].line.key] > k; };
    std::vector<bool> keep(candidates.size(), true);
    std::size_t i = 0;
    while (i < candidates.size()) {
        std::size_t runEnd = i + 1;
        while (runEnd < candidates.size() &&
               codec.GbkBytes(text, candidates[runEnd - 1].place.End,
                              candidates[runEnd].place.ChapterStart, TableOfContentsGapBytes,
                              true) < TableOfContentsGapBytes) {
            ++runEnd;
        }
        std::size_t repeated = 0;
        std::size_t lastRepeated = i;
        for (std::size_t k = i; runEnd - i >= TableOfContentsRun && k < runEnd; ++k) {
            if (repeatedLater(k)) {
                ++repeated;
                lastRepeated = k;
            }
        }
        // The entries up to the last one the book repeats; those after it are the first
        // real headings (a volume and its first chapter, say).
        if (repeated != 0 && repeated * 2 >= runEnd - i) {
            for (std::size_t k = i; k <= lastRepeated; ++k) {
                keep[k] = false;
            }
        }
        i = runEnd;
    }
    std::vector<Candidate> result;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (keep[k]) {
            result.push_back(std::move(candidates[k]));
        }
    }
    return result;
}

// The heading lines among the lines that begin in [begin, end) (`begin` a line start).
void ScanLines(std::string_view text, std::size_t begin, std::size_t end, const LineCodec& codec,
               const StartFilter& filter, std::vector<Candidate>& candidates) {
    const char* data = text.data();
    const std::size_t length = text.size();
    const std::size_t maxBytes = MaxHeadingChars * codec.MaxCharacterBytes();
    // Out of the line loop: only lines that may be headings get here.
    auto consider = [&](std::size_t lineStart, std::size_t start) __attribute__((noinline)) {
        std::size_t lineEnd = NextLineBreak(data, start, length);
        while (lineEnd > start && (data[lineEnd - 1] == ' ' || data[lineEnd - 1] == '\t')) {
            --lineEnd;
        }
        if (lineEnd - start > maxBytes) {
            return;
        }
        std::u16string decoded = codec.Decode(text.substr(start, lineEnd - start));
        if (std::optional<HeadingLine> line = detail::ReadHeadingLine(decoded)) {
            // Trailing full-width spaces are no part of the heading.
            std::size_t trailing = 0;
            while (!decoded.empty() && IsSpace(decoded.back())) {
                const char16_t c = decoded.back();
                trailing += c == u'\u3000' ? filter.WideSpaceBytes()
                            : c < 0x80
                                ? 1
                                : codec.Encode(std::u16string_view(&c, 1)).value_or("?").size();
                decoded.pop_back();
            }
            candidates.push_back({{lineStart, start, lineEnd - std::min(trailing, lineEnd - start)},
                                  std::move(*line)});
        }
    };
    ForEachLineStart(text.substr(begin, end - begin), [&](std::size_t offset) {
        const std::size_t lineStart = begin + offset;
        const std::size_t start = filter.SkipIndent(text, lineStart, length);
        if (start != length && filter.MayStart(text, start, length)) {
            consider(lineStart, start);
        }
    });
}

}  // namespace

std::string ChapterRuleMessages::PatternNotIn(platform::Encoding encoding) {
    const std::string_view label = encoding == platform::Encoding::Ascii
                                       ? std::string_view("GBK")
                                       : platform::EncodingLabel(encoding);
    return "自定义章节规则含有" + std::string(label) + "编码不能表示的字符，请重新输入！";
}

ChapterRule ChapterRule::Smart(platform::Encoding encoding) {
    return ChapterRule(ChapterRuleKind::Smart, {}, encoding);
}

ChapterRule ChapterRule::Custom(const CodePageText& pattern, platform::Encoding encoding) {
    detail::CheckHeadingPattern(pattern.View(), platform::IsUnicode(encoding));
    return ChapterRule(ChapterRuleKind::Custom, pattern.Bytes(), encoding);
}

std::string_view ChapterRule::Pattern() const {
    switch (kind_) {
        case ChapterRuleKind::Standard:
            return ChapterHeadingPattern;
        case ChapterRuleKind::Custom:
            return pattern_;
        case ChapterRuleKind::Smart:
            break;
    }
    return {};
}

ChapterPatternError::ChapterPatternError(const std::string& libraryMessage, std::size_t characters)
    : TxtError("自定义章节规则有误（" +
               (characters == 0 ? std::string("在开头")
                                : "在第 " + std::to_string(characters) + " 个字符后") +
               "）：" + libraryMessage),
      libraryMessage_(libraryMessage),
      characters_(characters) {}

std::vector<std::size_t> ChapterList::TickedSizes() const {
    std::vector<std::size_t> sizes;
    if (PrefaceSize != 0 || Entries.empty()) {
        sizes.push_back(PrefaceSize);
    }
    bool first = true;
    for (const ChapterEntry& entry : Entries) {
        if (entry.Ticked || sizes.empty()) {
            sizes.push_back(entry.Size);
        } else {
            sizes.back() += entry.Size;
        }
        first = false;
    }
    (void)first;
    return sizes;
}

namespace detail {

std::optional<std::int64_t> NumeralValue(std::u16string_view numeral) {
    if (numeral.empty()) {
        return std::nullopt;
    }
    bool positional =
        std::any_of(numeral.begin(), numeral.end(), [](char16_t c) { return UnitValue(c) != 0; });
    std::int64_t total = 0;
    if (!positional) {
        for (char16_t c : numeral) {
            int digit = DigitValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            total = total * 10 + digit;
        }
        return total;
    }
    std::int64_t section = 0;
    std::int64_t digit = -1;
    for (char16_t c : numeral) {
        int d = DigitValue(c);
        int unit = UnitValue(c);
        if (d >= 0) {
            digit = digit > 0 && d != 0 ? digit * 10 + d : d;
        } else if (unit == 10000) {
            section += std::max<std::int64_t>(digit, 0);
            total += (section == 0 ? 1 : section) * 10000;
            section = 0;
            digit = -1;
        } else if (unit != 0) {
            section += (digit < 0 ? 1 : digit) * unit;
            digit = -1;
        } else {
            return std::nullopt;
        }
    }
    return total + section + std::max<std::int64_t>(digit, 0);
}

std::optional<HeadingLine> ReadHeadingLine(std::u16string_view line) {
    line = Trim(line);
    if (line.empty() || line.size() > MaxHeadingChars) {
        return std::nullopt;
    }
    std::u16string_view body = line;
    // 正文 第一章 标题: the prefix some books put before every heading.
    if (StartsWith(body, u"正文")) {
        body = SkipSpaces(body.substr(2));
        if (body.empty()) {
            return std::nullopt;
        }
    }
    char16_t close = 0;
    if (std::size_t open = OpenBrackets.find(body.front()); open != std::u16string_view::npos) {
        close = CloseBrackets[open];
        body = SkipSpaces(body.substr(1));
        if (body.empty()) {
            return std::nullopt;
        }
    }
    std::optional<HeadingLine> heading = ReadForms(body, close);
    if (heading) {
        heading->key = KeyOf(line);
    }
    return heading;
}

std::vector<RuleHeading> FindSmartHeadings(std::string_view text, platform::Encoding encoding) {
    if (encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE) {
        return FindInUtf8Copy(text, encoding, [](std::string_view copy) {
            return FindSmartHeadings(copy, platform::Encoding::Utf8);
        });
    }
    const LineCodec codec(encoding);
    const StartFilter filter(codec);
    // A byte-order mark is no part of the first line.
    const std::size_t mark =
        encoding == platform::Encoding::Utf8 && text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // A long novel is read in a few parts at once, each from a line start to a line start.
    const std::size_t parts =
        text.size() < ParallelScanBytes
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxScanThreads);
    std::vector<std::size_t> bounds = {mark};
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t at = std::max(bounds.back(), text.size() / parts * k);
        at = NextLineBreak(text.data(), at, text.size());
        if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') {
            ++at;
        }
        bounds.push_back(std::min(at + 1, text.size()));
    }
    bounds.push_back(text.size());
    std::vector<std::vector<Candidate>> found(parts);
    for (std::vector<Candidate>& part : found) {
        part.reserve(text.size() / parts / 4096 + 16);
    }
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts; ++k) {
        threads.emplace_back(
            [&, k] { ScanLines(text, bounds[k], bounds[k + 1], codec, filter, found[k]); });
    }
    ScanLines(text, bounds[0], bounds[1], codec, filter, found[0]);
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<Candidate> candidates = std::move(found[0]);
    for (std::size_t k = 1; k < parts; ++k) {
        std::move(found[k].begin(), found[k].end(), std::back_inserter(candidates));
    }
    candidates = KeepWeakWhereTheBookIsHeadedSo(text, codec, std::move(candidates));
    candidates = DropTablesOfContents(text, codec, std::move(candidates));
    std::vector<RuleHeading> headings;
    headings.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        headings.push_back(c.place);
    }
    return headings;
}

std::vector<RuleHeading> FindInUtf8Copy(
    std::string_view text, platform::Encoding encoding,
    const std::function<std::vector<RuleHeading>(std::string_view)>& find) {
    const std::string copy = platform::TextCodec::Of(encoding).ToUtf8(text);
    std::vector<RuleHeading> found = find(copy);
    // Every place of the copy back in the text, in one walk over the code units: a pair of
    // surrogates is 4 bytes of UTF-8, a lone one or an odd last byte U+FFFD (3 bytes).
    std::vector<std::size_t*> places;
    places.reserve(found.size() * 3);
    for (RuleHeading& heading : found) {
        places.insert(places.end(), {&heading.ChapterStart, &heading.Start, &heading.End});
    }
    const bool bigEndian = encoding == platform::Encoding::Utf16BE;
    auto unit = [&](std::size_t at) -> char16_t {
        auto first = static_cast<unsigned char>(text[at]);
        auto second = static_cast<unsigned char>(text[at + 1]);
        return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::size_t at = 0;
    std::size_t inCopy = 0;
    std::size_t next = 0;
    while (next < places.size()) {
        while (next < places.size() && *places[next] <= inCopy) {
            *places[next++] = at;
        }
        if (at >= text.size()) {
            break;
        }
        if (at + 2 > text.size()) {
            inCopy += 3;
            at = text.size();
            continue;
        }
        const char16_t u = unit(at);
        if (u >= 0xD800 && u <= 0xDBFF && at + 4 <= text.size() && unit(at + 2) >= 0xDC00 &&
            unit(at + 2) <= 0xDFFF) {
            inCopy += 4;
            at += 4;
        } else {
            inCopy += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
            at += 2;
        }
    }
    for (; next < places.size(); ++next) {
        *places[next] = text.size();
    }
    return found;
}

std::vector<ChapterLevel> LevelsOf(const std::vector<std::string_view>& headings,
                                   platform::Encoding encoding) {
    const LineCodec codec(encoding);
    std::vector<ChapterLevel> levels(headings.size(), ChapterLevel::Chapter);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].size() > MaxHeadingBytes) {
            continue;
        }
        if (std::optional<HeadingLine> line = ReadHeadingLine(codec.Decode(headings[i]))) {
            levels[i] = static_cast<ChapterLevel>(line->level);
        }
    }
    return levels;
}

std::vector<ChapterNumbering> NumberingOf(const std::vector<std::string_view>& headings,
                                          platform::Encoding encoding) {
    const LineCodec codec(encoding);
    std::vector<ChapterNumbering> numbering(headings.size(), ChapterNumbering::InOrder);
    std::map<char16_t, std::int64_t> last;
    std::map<char16_t, bool> mayRestart;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].size() > MaxHeadingBytes) {
            continue;
        }
        std::optional<HeadingLine> line = ReadHeadingLine(codec.Decode(headings[i]));
        if (!line || line->number < 0 || line->level == HeadingLine::Named) {
            continue;
        }
        // A volume lets the chapters and sections after it count from 1 again, a chapter
        // its sections.
        for (auto& [unit, restart] : mayRestart) {
            if (LevelOfUnit(unit) > line->level) {
                restart = true;
            }
        }
        auto previous = last.find(line->unit);
        if (previous != last.end()) {
            bool restarted = mayRestart[line->unit] && line->number <= 1;
            if (!restarted && line->number != previous->second + 1) {
                numbering[i] = line->number <= previous->second ? ChapterNumbering::Backwards
                                                                : ChapterNumbering::Jump;
            }
        }
        last[line->unit] = line->number;
        mayRestart[line->unit] = false;
    }
    return numbering;
}

}  // namespace detail

}  // namespace txt
