/*
 * Decides from one line's characters whether it is a heading, and gives its level, unit, number
 * and a key for comparing it with other lines. ReadHeadingLine strips the indentation, a 正文 prefix
 * and an opening bracket, then hands the body to ReadForms, which tries the forms in a fixed
 * order; TitleFits judges the text after the number and NumeralValue turns the numeral into an
 * integer. ReadClassicalSection is a separate entry for short titles of ideographs and shares only
 * the small helpers. Nothing is remembered between calls, so the answer for a line never depends
 * on its neighbours.
 */
#include "core/chapters/HeadingLines.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace txt::detail {

namespace {

constexpr std::size_t npos16 = std::u16string_view::npos;

std::u16string_view Trim(std::u16string_view text) {
    while (!text.empty() && IsHeadingSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsHeadingSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::u16string_view SkipSpaces(std::u16string_view text) {
    while (!text.empty() && IsHeadingSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// A text shorter than the prefix gives a shorter substr, which compares unequal, so no length
// check is needed first.
bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The value of a digit in ASCII, full-width or Chinese form, or -1 for any other character, since
// 0 is the value of 〇 and 零.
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
        case u'兩':
        case u'贰':
        case u'貳':
            return 2;
        case u'三':
        case u'叁':
        case u'參':
            return 3;
        case u'四':
        case u'肆':
            return 4;
        case u'五':
        case u'伍':
            return 5;
        case u'六':
        case u'陆':
        case u'陸':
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

// The multiplier of a unit character. 0 can stand for "no unit" because no multiplier is 0.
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

// Units count as well as digits, so 十 and 百 are Chinese numerals here; only ASCII and full-width
// digits are left out.
bool IsChineseNumeral(char16_t c) {
    return IsNumeral(c) && !(c >= u'0' && c <= u'9') && !(c >= u'\uFF10' && c <= u'\uFF19');
}

// The longest run of numerals at the start of `text` (at most 12 characters).
std::size_t NumeralLength(std::u16string_view text) {
    // The limit keeps the value well inside 64 bits: twelve plain digits stay below 10^12. A
    // longer run is cut, and its thirteenth numeral then stands where the caller looks for a unit
    // or a title.
    std::size_t n = 0;
    while (n < text.size() && n < 12 && IsNumeral(text[n])) {
        ++n;
    }
    return n;
}

// What follows a heading's number and unit: nothing, a separator and a title, or (for
// 第十章标题) the title itself. Notes such as 第一章完 and sentences are refused.
bool TitleFits(std::u16string_view rest, bool needsSeparator, char16_t close) {
    // Inside brackets the text is judged in two parts, before and after the closing one: for
    // 【第一章】标题 they are nothing and 标题. Both must fit, neither needs a separator, and a bracket
    // that is never closed refuses the line.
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
    // A whole run of separators is dropped, so that "： 标题" and " - 标题" both leave 标题.
    while (!rest.empty() && Separators.find(rest.front()) != std::u16string_view::npos) {
        rest.remove_prefix(1);
        separated = true;
    }
    rest = Trim(rest);
    // A number without a title is a complete heading, so this must come before the separator is
    // asked for.
    if (rest.empty()) {
        return true;
    }
    if (needsSeparator && !separated) {
        return false;
    }
    if (rest.find(u'。') != std::u16string_view::npos) {
        return false;
    }
    // A comma alone does not make a sentence: a title of up to 20 characters may hold one, a
    // longer one is taken for body text.
    if (rest.find(u'，') != std::u16string_view::npos && rest.size() > 20) {
        return false;
    }
    // 第一章完, 第三章（完）, 第二章 结束: the end of a chapter, noted in the text.
    std::u16string_view bare = rest;
    while (!bare.empty() && (bare.front() == u'（' || bare.front() == u'(')) {
        bare.remove_prefix(1);
    }
    for (std::u16string_view end : {u"完", u"完结", u"完結", u"结束", u"結束", u"终", u"終",
                                    u"完毕", u"完畢", u"待续", u"待續"}) {
        if (StartsWith(bare, end)) {
            std::u16string_view tail = bare.substr(end.size());
            // Only marks may follow the closing word, so 完美世界 remains a title while 完！ is a note.
            // For 完结 the entry 完 leaves 结 and does not refuse, but the entry 完结 leaves nothing,
            // and all_of is true of nothing.
            bool onlyMarks = std::all_of(tail.begin(), tail.end(), [](char16_t c) {
                return std::u16string_view(u"）)！!。.…~～").find(c) != std::u16string_view::npos ||
                       IsHeadingSpace(c);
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
        // Setting bit 0x20 lowers an ASCII letter, and no other character lands between a and z,
        // so a word ends at a space, hyphen, digit or ideograph.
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
        // The first word that is no number ends the numeral without spoiling it: "one was long"
        // gives 1, and the rest is left for the caller to judge.
        if (value < 0) {
            break;
        }
        if (value == 100) {
            // A hundred multiplies what was read before it, or counts as 100 by itself. "Two
            // hundred twenty-one" runs 2, 200, 220, 221.
            current = (current == 0 ? 1 : current) * 100;
        } else {
            current += value;
        }
        any = true;
        // Taken before the hyphen or space below is skipped, so a separator after the last number
        // word still belongs to the title, where ReadEnglish looks for it.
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

// Reads capital I, V, X, L and C from the start of the text and stops at anything else. The order
// of the letters is not checked: IIII gives 4. An ordinary word such as Very also yields its V, so
// the caller must look at what follows.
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
        // A letter before a larger one is subtracted: XIV is 10 - 1 + 5 = 14.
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
        // The line must be longer than the word, which also keeps the indexing below inside it.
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
        // The first letter is left out of the comparison, as it may be a capital before small
        // letters; "ChaPter" fails here.
        for (std::size_t i = 2; same && i < word.size(); ++i) {
            same = (line[i] < u'a') == upper;
        }
        if (!same) {
            continue;
        }
        // A space must part the word from its number, so "Chapter12" is refused like "Chapters".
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
        // More than five digits are not read here, and neither of the other readers accepts a
        // digit, so "Chapter 123456" is no heading.
        if (digits > 0 && digits <= 5) {
            value = std::make_pair(*NumeralValue(number.substr(0, digits)), digits);
        } else if (!(value = EnglishNumber(number))) {
            value = RomanNumber(number);
        }
        if (!value) {
            return std::nullopt;
        }
        std::u16string_view title = number.substr(value->second);
        // The number must end where a space, a separator or the line does. This refuses "Chapter
        // 12th", and "Part Civil", whose C alone would read as 100.
        if (!title.empty() && !IsHeadingSpace(title.front()) &&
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
        // Spaces may stand on both sides of the numeral: 第 十 章 reads like 第十章.
        std::u16string_view rest = SkipSpaces(line.substr(1));
        std::size_t digits = NumeralLength(rest);
        if (digits == 0) {
            return std::nullopt;
        }
        std::optional<std::int64_t> number = NumeralValue(rest.substr(0, digits));
        rest = SkipSpaces(rest.substr(digits));
        if (!number || rest.empty() ||
            HeadingUnits.find(rest.front()) == std::u16string_view::npos) {
            return std::nullopt;
        }
        char16_t unit = rest.front();
        // 第九部队, 第一部分: words that begin with 部, no volume.
        if (unit == u'部' && rest.size() > 1 &&
            std::u16string_view(u"队隊分门門落长長下位署").find(rest[1]) !=
                std::u16string_view::npos) {
            return std::nullopt;
        }
        if (!TitleFits(rest.substr(1), false, close)) {
            return std::nullopt;
        }
        return HeadingLine{LevelOfUnit(unit), unit, *number, false, {}};
    }
    // 卷一, 卷十二 标题.
    if (line.front() == u'卷') {
        // Unlike after 第, a title must be set off by a separator: 卷一 标题 is a volume, 卷一标题 is not.
        std::u16string_view rest = SkipSpaces(line.substr(1));
        std::size_t digits = NumeralLength(rest);
        if (digits == 0) {
            return std::nullopt;
        }
        std::optional<std::int64_t> number = NumeralValue(rest.substr(0, digits));
        if (!number || !TitleFits(rest.substr(digits), true, close)) {
            return std::nullopt;
        }
        return HeadingLine{HeadingLine::Volume, u'卷', *number, false, {}};
    }
    // 章 1. 标题: the unit before an Arabic number, which a separator follows.
    if (line.front() == u'章') {
        std::u16string_view rest = SkipSpaces(line.substr(1));
        std::size_t digits = 0;
        while (digits < rest.size() && digits < 5 && DigitValue(rest[digits]) >= 0 &&
               IsNumeral(rest[digits]) && !IsChineseNumeral(rest[digits])) {
            ++digits;
        }
        // A digit run that reaches the end of the line is refused, which also makes rest[digits]
        // valid for the next test. A sixth digit is no separator, so longer numbers fail there.
        if (digits == 0 || digits == rest.size() ||
            Separators.find(rest[digits]) == std::u16string_view::npos ||
            !TitleFits(rest.substr(digits), true, close)) {
            return std::nullopt;
        }
        return HeadingLine{
            HeadingLine::Chapter, u'章', *NumeralValue(rest.substr(0, digits)), false, {}};
    }
    // These names must be tried before NamedParts, which lists them too and would give them the
    // level Named instead of Volume.
    for (std::u16string_view name : VolumeNames) {
        if (StartsWith(line, name)) {
            if (!TitleFits(line.substr(name.size()), true, close)) {
                return std::nullopt;
            }
            return HeadingLine{HeadingLine::Volume, u'卷', -1, false, {}};
        }
    }
    // The first name that fits decides, even when its title is then refused, so 番外篇 has to stand
    // before 番外 in the table.
    for (std::u16string_view name : NamedParts) {
        if (!StartsWith(line, name)) {
            continue;
        }
        std::u16string_view rest = line.substr(name.size());
        // 番外一, 番外2, 番外篇.
        std::size_t digits = NumeralLength(rest);
        std::int64_t number = -1;
        // Only these names take a number. After any other name a numeral is left in the rest and
        // needs a separator like a title.
        if (digits > 0 && (name == u"番外" || name == u"外传" || name == u"外傳" ||
                           name == u"附录" || name == u"附錄")) {
            number = NumeralValue(rest.substr(0, digits)).value_or(-1);
            rest = rest.substr(digits);
        }
        // A number that was read parts the name from its title, so 番外一标题 passes, while 番外 without
        // a number needs a separator before its title.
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
    // A bracketed bare number such as [12] is never a heading.
    if (digits > 0 && close == 0) {
        std::u16string_view numeral = line.substr(0, digits);
        std::u16string_view rest = line.substr(digits);
        bool chinese = std::all_of(numeral.begin(), numeral.end(), IsChineseNumeral);
        // A Chinese numeral needs 、 or a space before its title: 一个人 is no heading.
        if (chinese && !rest.empty() && rest.front() != u'、' && !IsHeadingSpace(rest.front())) {
            return std::nullopt;
        }
        // 1.1. 标题, 2.3: the number of a section, within a chapter.
        if (rest.size() > 1 && (rest[0] == u'.' || rest[0] == u'．') && DigitValue(rest[1]) >= 0) {
            return std::nullopt;
        }
        // An Arabic number needs a separator before its title, which TitleFits checks: 001 标题
        // passes, 2023年 does not.
        std::optional<std::int64_t> number = NumeralValue(numeral);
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
        if (!IsHeadingSpace(c) && OpenBrackets.find(c) == std::u16string_view::npos &&
            CloseBrackets.find(c) == std::u16string_view::npos && c != u'：' && c != u':') {
            // Mixes in a whole 16-bit unit at a time; the product wraps modulo 2^64. 【第一章】标题 and
            // 第一章：标题 get the same key.
            key = (key ^ c) * 1099511628211ull;
        }
    }
    return key;
}

}  // namespace

std::optional<std::int64_t> NumeralValue(std::u16string_view numeral) {
    if (numeral.empty()) {
        return std::nullopt;
    }
    // One unit character anywhere switches from plain decimal reading (一〇一 is 101) to digits
    // multiplied by units (一百零一).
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
    // `digit` is the number waiting for its unit, -1 when there is none; `section` is the sum
    // below the next 万; `total` holds what 万 has already multiplied. 一万二千 gives a total of 10000
    // and a section of 2000, together 12000.
    for (char16_t c : numeral) {
        int d = DigitValue(c);
        int unit = UnitValue(c);
        if (d >= 0) {
            // Digits in a row form one number, so 12百 is 1200. A zero only holds a place: in 一百零五
            // the 五 replaces it, giving 105.
            digit = digit > 0 && d != 0 ? digit * 10 + d : d;
        } else if (unit == 10000) {
            // 万 multiplies the whole section before it: 十二万 has 10 + 2 = 12 and gives 120000. With
            // nothing before it, it counts as one 万.
            section += std::max<std::int64_t>(digit, 0);
            total += (section == 0 ? 1 : section) * 10000;
            section = 0;
            digit = -1;
        } else if (unit != 0) {
            // A unit without a digit counts once: 十二 is 10 + 2.
            section += (digit < 0 ? 1 : digit) * unit;
            digit = -1;
        } else {
            return std::nullopt;
        }
    }
    // A last digit without a unit counts as ones, so 二十五 ends as 20 + 5.
    return total + section + std::max<std::int64_t>(digit, 0);
}

std::optional<HeadingLine> ReadHeadingLine(std::u16string_view line) {
    line = Trim(line);
    // The length is counted in UTF-16 units after trimming, so indentation does not use up the
    // limit.
    if (line.empty() || line.size() > MaxHeadingChars) {
        return std::nullopt;
    }
    std::u16string_view body = line;
    // 正文 第一章 标题: the prefix some books put before every heading.
    if (StartsWith(body, u"正文")) {
        body = SkipSpaces(body.substr(2));
        // 正文 alone is no heading, and ReadForms reads the first character without a check, so the
        // body must not be empty.
        if (body.empty()) {
            return std::nullopt;
        }
    }
    char16_t close = 0;
    if (std::size_t open = OpenBrackets.find(body.front()); open != std::u16string_view::npos) {
        // The two bracket tables are paired by position: a new opening bracket needs its closing
        // one at the same index.
        close = CloseBrackets[open];
        body = SkipSpaces(body.substr(1));
        if (body.empty()) {
            return std::nullopt;
        }
    }
    std::optional<HeadingLine> heading = ReadForms(body, close);
    // The limit applies to the whole trimmed line, with any prefix and bracket, not to the body
    // alone.
    if (heading && line.size() > ShortHeadingChars &&
        (heading->weak || heading->level == HeadingLine::Named)) {
        return std::nullopt;
    }
    if (heading) {
        // The key is made from the line and not the body, so a 正文 prefix is part of it: 正文 第一章 and
        // 第一章 differ. ReadForms leaves the key at 0.
        heading->key = KeyOf(line);
    }
    return heading;
}

std::optional<HeadingLine> ReadClassicalSection(std::u16string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.size() > MaxClassicalSectionChars) {
        return std::nullopt;
    }
    // Ideographs only, and the dots between a book's name and its part: 周文・鄭伯克段于鄢.
    const bool ideographs = std::all_of(line.begin(), line.end(), [](char16_t c) {
        return (c >= u'\u4E00' && c <= u'\u9FFF') || (c >= u'\u3400' && c <= u'\u4DBF') ||
               c == u'・' || c == u'·' || c == u'‧' || c == u'•';
    });
    // Refuses a line that begins with a numeral or ends in a dot, and the title of a table of
    // contents, which would otherwise pass as a two-character section name.
    if (!ideographs || IsNumeral(line.front()) || Separators.find(line.back()) != npos16 ||
        line == u"目录" || line == u"目錄") {
        return std::nullopt;
    }
    HeadingLine heading{HeadingLine::Chapter, 0, -1, true, KeyOf(line)};
    // 学而第一: the section's name, then its number.
    std::size_t digits = 0;
    // Counts the numerals at the end of the line but never the first character, so the index of
    // the character before them stays valid.
    while (digits < line.size() - 1 && IsChineseNumeral(line[line.size() - 1 - digits])) {
        ++digits;
    }
    // At least one character must stand before 第. For 学而第一 one numeral is found and 第 precedes it,
    // giving number 1; 第一 by itself has no name and keeps unit 0 and number -1.
    if (digits > 0 && line.size() - digits >= 2 && line[line.size() - 1 - digits] == u'第') {
        heading.unit = u'第';
        heading.number = NumeralValue(line.substr(line.size() - digits)).value_or(-1);
    } else if (line.back() == u'篇' || line.back() == u'上' || line.back() == u'下') {
        heading.unit = line.back();  // 学而篇, 梁惠王上
    }
    return heading;
}

// 章, 回 and 集 reach the default, as does any character that is no unit, so a caller must check the
// unit beforehand.
HeadingLine::Level LevelOfUnit(char16_t unit) {
    switch (unit) {
        case u'卷':
        case u'部':
        case u'篇':
            return HeadingLine::Volume;
        case u'节':
        case u'節':
            return HeadingLine::Section;
        default:
            return HeadingLine::Chapter;
    }
}

}  // namespace txt::detail
