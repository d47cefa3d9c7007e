#include "core/tidy/TidyText.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/chapters/HeadingLines.h"
#include "core/tidy/TidyMessages.h"

namespace txt {

TidyCounts& TidyCounts::operator+=(const TidyCounts& other) {
    rules += other.rules;
    width += other.width;
    join += other.join;
    headings += other.headings;
    indent += other.indent;
    blank += other.blank;
    return *this;
}

namespace {

constexpr char32_t Ideographic = U'\u3000';

// The code point at `i` of UTF-8 text and its length; a byte of no character is one
// character of its own (the texts handed over are whole UTF-8, but a pattern may rewrite).
std::pair<char32_t, std::size_t> CodeAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (b >= 0x80 && b < 0xC0) {
        return {0xFFFD, 1};
    }
    if (i + n > s.size()) {
        return {0xFFFD, 1};
    }
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            return {0xFFFD, 1};
        }
        c = (c << 6) | (t & 0x3F);
    }
    return {c, n};
}

void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = CodeAt(s, i);
        out += c;
        i += n;
    }
    return out;
}

bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == Ideographic || c == U'\u00A0';
}

bool IsHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x20000 && c <= 0x2FFFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Han characters and the marks that stand among them (Chinese punctuation, full-width forms,
// curly quotes).
bool IsChineseContext(char32_t c) {
    return IsHan(c) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF60) || c == U'“' ||
           c == U'”' || c == U'‘' || c == U'’' || c == U'…' || c == U'—';
}

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD) || c == U'“' ||
           c == U'”' || c == U'‘' || c == U'’' || c == U'…' || c == U'—';
}

bool IsAsciiWord(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

bool EndsSentence(char32_t c) {
    static constexpr std::u32string_view Ends = U"。！？!?…”」』’；";
    return Ends.find(c) != std::u32string_view::npos;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty()) {
        if (s.back() == ' ' || s.back() == '\t') {
            s.remove_suffix(1);
        } else if (s.size() >= 3 && s.substr(s.size() - 3) == "\u3000") {
            s.remove_suffix(3);
        } else if (s.size() >= 2 && s.substr(s.size() - 2) == "\u00A0") {
            s.remove_suffix(2);
        } else {
            break;
        }
    }
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty()) {
        if (s.front() == ' ' || s.front() == '\t') {
            s.remove_prefix(1);
        } else if (s.substr(0, 3) == "\u3000") {
            s.remove_prefix(3);
        } else if (s.substr(0, 2) == "\u00A0") {
            s.remove_prefix(2);
        } else {
            break;
        }
    }
    return s;
}

bool IsBlank(std::string_view s) {
    return TrimLeft(s).empty();
}

bool IsIndented(std::string_view s) {
    return !s.empty() && TrimLeft(s).size() != s.size();
}

// The standard rule's 第…章 and a space: 第, then 1 to 50 bytes as GBK counts them, then 章 and
// an ASCII space, anywhere in the line.
bool HoldsStandardHeading(std::string_view line) {
    static constexpr std::string_view Di = "第";
    static constexpr std::string_view Zhang = "章";
    for (std::size_t at = line.find(Di); at != std::string_view::npos; at = line.find(Di, at + 1)) {
        std::size_t bytes = 0;
        for (std::size_t i = at + Di.size(); i < line.size() && bytes <= 50;) {
            if (bytes >= 1 && line.compare(i, Zhang.size(), Zhang) == 0 &&
                i + Zhang.size() < line.size() && line[i + Zhang.size()] == ' ') {
                return true;
            }
            auto [c, n] = CodeAt(line, i);
            bytes += c < 0x80 ? 1 : 2;
            i += n;
        }
    }
    return false;
}

std::size_t Characters(std::string_view s) {
    std::size_t count = 0;
    for (char c : s) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::size_t Columns(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = CodeAt(s, i);
        count += IsWide(c) ? 2 : 1;
        i += n;
    }
    return count;
}

std::size_t Measure(std::string_view s, const WrapWidth& wrap) {
    return wrap.columns ? Columns(TrimRight(s)) : Characters(TrimRight(s));
}

struct Line {
    std::string text;
    std::size_t origin;  // from 1, in the text given
};

// A text cut into lines, and how to put it together again.
struct Lines {
    std::vector<Line> lines;
    std::string lineEnd = "\r\n";
    bool endsWithBreak = false;
    std::vector<std::string_view> given;  // the lines of the text given, without their ends
};

Lines Split(std::string_view text) {
    Lines result;
    const std::size_t first = text.find('\n');
    if (first != std::string_view::npos && (first == 0 || text[first - 1] != '\r')) {
        result.lineEnd = "\n";
    }
    std::size_t start = 0;
    std::size_t number = 1;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            result.lines.push_back({std::string(text.substr(start)), number});
            result.given.push_back(text.substr(start));
            break;
        }
        std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        result.lines.push_back({std::string(text.substr(start, stop - start)), number++});
        result.given.push_back(text.substr(start, stop - start));
        start = end + 1;
        if (start == text.size()) {
            result.endsWithBreak = true;
        }
    }
    return result;
}

void Join(const Lines& lines, TidyResult& result) {
    std::size_t size = 0;
    for (const Line& line : lines.lines) {
        size += line.text.size() + lines.lineEnd.size();
    }
    std::string& out = result.text;
    out.clear();
    out.reserve(size);
    result.lines.reserve(lines.lines.size());
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const Line& line = lines.lines[i];
        const std::size_t given = line.origin - 1;
        const bool same = given < lines.given.size() && lines.given[given] == line.text;
        result.lines.push_back({same ? given : std::string::npos, out.size(), line.text.size()});
        out += line.text;
        if (i + 1 < lines.lines.size() || lines.endsWithBreak) {
            out += lines.lineEnd;
        }
    }
    result.lineEnd = lines.lineEnd;
    result.endsWithBreak = lines.endsWithBreak;
}

class Recorder {
public:
    Recorder(TidyResult& result, std::size_t shown) : result_(result), shown_(shown) {}
    void Note(const char* step, std::size_t line, std::string before, std::string after) {
        if (result_.changes.size() < shown_) {
            result_.changes.push_back({step, line, std::move(before), std::move(after)});
        }
    }

private:
    TidyResult& result_;
    std::size_t shown_;
};

// ---- the steps ----

// `candidates`: the only lines a rule may touch (all when nothing).
std::size_t ApplyRules(Lines& text, const CompiledRules& rules,
                       const std::optional<std::vector<std::size_t>>& candidates,
                       Recorder& record) {
    std::size_t changed = 0;
    std::vector<Line> kept;
    kept.reserve(text.lines.size());
    std::size_t next = 0;  // in `candidates`
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        Line& line = text.lines[i];
        if (candidates) {
            while (next < candidates->size() && (*candidates)[next] < i) {
                ++next;
            }
            if (next == candidates->size() || (*candidates)[next] != i) {
                kept.push_back(std::move(line));
                continue;
            }
        }
        std::string rewritten = line.text;
        if (!rules.Apply(rewritten)) {
            ++changed;
            record.Note(TidyMessages::StepRules, line.origin, std::move(line.text), "");
            continue;
        }
        if (rewritten != line.text) {
            ++changed;
            record.Note(TidyMessages::StepRules, line.origin, line.text, rewritten);
            line.text = std::move(rewritten);
        }
        kept.push_back(std::move(line));
    }
    text.lines = std::move(kept);
    return changed;
}

std::string FixWidth(std::string_view line) {
    const std::u32string chars = Decode(line);
    std::string out;
    out.reserve(line.size());
    char32_t previous = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        char32_t c = chars[k];
        const char32_t next = k + 1 < chars.size() ? chars[k + 1] : 0;
        if ((c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') ||
            (c >= U'ａ' && c <= U'ｚ')) {
            c -= 0xFEE0;
        } else if (c == U'(' && IsHan(next)) {
            c = U'（';
        } else if (IsChineseContext(previous) && !IsAsciiWord(next)) {
            switch (c) {
                case U',':
                    c = U'，';
                    break;
                case U'?':
                    c = U'？';
                    break;
                case U'!':
                    c = U'！';
                    break;
                case U':':
                    c = U'：';
                    break;
                case U';':
                    c = U'；';
                    break;
                case U')':
                    c = U'）';
                    break;
                case U'.':
                    if (next == 0 || IsSpace(next) || IsChineseContext(next)) {
                        c = U'。';
                    }
                    break;
                default:
                    break;
            }
        }
        Append(out, c);
        previous = c;
    }
    return out;
}

std::size_t ApplyWidth(Lines& text, Recorder& record) {
    std::size_t changed = 0;
    for (Line& line : text.lines) {
        std::string fixed = FixWidth(line.text);
        if (fixed != line.text) {
            ++changed;
            record.Note(TidyMessages::StepWidth, line.origin, line.text, fixed);
            line.text = std::move(fixed);
        }
    }
    return changed;
}

struct Markers {
    bool indent = false;  // a paragraph begins with an indented line
    bool blank = false;   // paragraphs stand between blank lines
};

// The characters of the Latin word (a run of ASCII characters but spaces: a name, a path) a
// line begins with after its indent; 0 when it begins otherwise.
std::size_t FirstWord(std::string_view line) {
    line = TrimLeft(line);
    std::size_t n = 0;
    while (n < line.size() && static_cast<unsigned char>(line[n]) > 0x20 &&
           static_cast<unsigned char>(line[n]) < 0x80) {
        ++n;
    }
    return n;
}

class Joiner {
public:
    Joiner(const std::vector<Line>& lines, WrapWidth wrap) : lines_(lines), wrap_(wrap) {
        heading_.resize(lines.size());
        weak_.resize(lines.size());
        full_.resize(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const detail::HeadingKind kind = detail::KindOfHeading(lines[i].text);
            heading_[i] = kind == detail::HeadingKind::Strong;
            weak_[i] = kind == detail::HeadingKind::Weak;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            full_[i] = Full(i);
        }
        // How the book marks where a paragraph begins, from the lines that end one (short
        // ones) and those that do not (full ones).
        std::size_t ends = 0, endsThenIndent = 0, endsThenBlank = 0;
        std::size_t fulls = 0, fullsThenIndent = 0, fullsThenBlank = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (IsBlank(lines[i].text) || heading_[i] || heading_[i + 1]) {
                continue;
            }
            const bool blankNext = IsBlank(lines[i + 1].text);
            const bool indentNext = !blankNext && IsIndented(lines[i + 1].text);
            if (full_[i]) {
                ++fulls;
                fullsThenIndent += indentNext ? 1 : 0;
                fullsThenBlank += blankNext ? 1 : 0;
            } else {
                ++ends;
                endsThenIndent += indentNext ? 1 : 0;
                endsThenBlank += blankNext ? 1 : 0;
            }
        }
        const auto most = [](std::size_t part, std::size_t whole) {
            return whole >= 3 && part * 10 >= whole * 8;
        };
        const auto few = [](std::size_t part, std::size_t whole) { return part * 2 < whole; };
        markers_.indent = most(endsThenIndent + endsThenBlank, ends) && endsThenIndent > 0 &&
                          few(fullsThenIndent, fulls);
        markers_.blank =
            !markers_.indent && most(endsThenBlank, ends) && few(fullsThenBlank, fulls);
    }

    bool Joins(std::size_t i) const {
        const std::size_t j = i + 1;
        if (j >= lines_.size() || !full_[i] || heading_[j] || IsBlank(lines_[j].text)) {
            return false;
        }
        const std::string_view text = TrimRight(lines_[i].text);
        std::size_t last = text.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) {
            --last;
        }
        const bool endsSentence = EndsSentence(CodeAt(text, last).first);
        // A line that could be a heading (1 标题, 学而第一) goes on the line before only when
        // that one stops inside a sentence.
        if (weak_[j] && endsSentence) {
            return false;
        }
        if (markers_.indent) {
            return !IsIndented(lines_[j].text);
        }
        if (markers_.blank) {
            return true;
        }
        return !endsSentence;
    }

    /// True when line `i` reaches the wrap width: a Latin word it ends in was cut there, not
    /// moved whole to the next line.
    bool ReachesWidth(std::size_t i) const { return Measure(lines_[i].text, wrap_) >= wrap_.width; }

private:
    bool Full(std::size_t i) const {
        const std::string_view text = lines_[i].text;
        if (IsBlank(text) || heading_[i]) {
            return false;
        }
        const std::size_t w = wrap_.width;
        const std::size_t m = Measure(text, wrap_);
        const std::size_t below = wrap_.columns ? 2 : 1;
        const std::size_t above = wrap_.columns ? 8 : 4;
        if (m + below >= w && m <= w + above) {
            return true;
        }
        // A word that would not have fitted on the line went to the next.
        if (i + 1 < lines_.size() && m * 2 >= w && m <= w) {
            const std::size_t word = FirstWord(lines_[i + 1].text);
            return word > 0 && m + 1 + word > w;
        }
        return false;
    }

    const std::vector<Line>& lines_;
    WrapWidth wrap_;
    std::vector<bool> heading_;  // a heading by itself
    std::vector<bool> weak_;     // a heading only in a book headed that way
    std::vector<bool> full_;
    Markers markers_;
};

// Two lines made one: between two Latin words a space (a wrapper drops the one it cuts at)
// unless the first line was cut inside the word, at the wrap width; beside a Latin word the
// space the first line ended with; none between Han characters.
std::string Joined(std::string_view first, std::string_view second, bool cutInWord) {
    const bool spaced = !first.empty() && first.back() == ' ';
    first = TrimRight(first);
    second = TrimLeft(second);
    std::string out(first);
    if (!first.empty() && !second.empty()) {
        const auto last = static_cast<unsigned char>(first.back());
        const auto next = static_cast<unsigned char>(second.front());
        const bool latinBefore = last < 0x80 && last > 0x20;
        const bool latinAfter = next < 0x80 && next > 0x20;
        if ((latinBefore && IsAsciiWord(next) && !cutInWord) ||
            (spaced && (latinBefore || latinAfter))) {
            out += ' ';
        }
    }
    out += second;
    return out;
}

std::size_t ApplyJoin(Lines& text, Recorder& record) {
    std::vector<std::string> plain;
    plain.reserve(text.lines.size());
    for (const Line& line : text.lines) {
        plain.push_back(line.text);
    }
    const WrapWidth wrap = LearnWrapWidth(plain);
    if (wrap.width == 0) {
        return 0;
    }
    const Joiner joiner(text.lines, wrap);
    std::size_t joined = 0;
    std::vector<Line> out;
    out.reserve(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size();) {
        Line line = text.lines[i];
        std::string before = line.text;
        std::size_t j = i;
        while (joiner.Joins(j)) {
            std::string next = Joined(line.text, text.lines[j + 1].text, joiner.ReachesWidth(j));
            // A join must not make a heading of two lines that were none.
            if (HoldsStandardHeading(next) && !HoldsStandardHeading(line.text)) {
                break;
            }
            before += "\n" + text.lines[j + 1].text;
            line.text = std::move(next);
            ++j;
        }
        if (j > i) {
            joined += j - i;
            record.Note(TidyMessages::StepJoin, line.origin, std::move(before), line.text);
        }
        out.push_back(std::move(line));
        i = j + 1;
    }
    text.lines = std::move(out);
    return joined;
}

std::string WithoutSpaces(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = CodeAt(s, i);
        if (!IsSpace(c)) {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::size_t ApplyHeadings(Lines& text, Recorder& record) {
    std::size_t removed = 0;
    std::vector<Line> out;
    out.reserve(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size();) {
        out.push_back(text.lines[i]);
        if (!IsHeadingLine(text.lines[i].text)) {
            ++i;
            continue;
        }
        const std::string key = WithoutSpaces(text.lines[i].text);
        std::size_t next = i + 1;
        for (;;) {
            std::size_t j = next;
            while (j < text.lines.size() && IsBlank(text.lines[j].text)) {
                ++j;
            }
            if (j >= text.lines.size() || WithoutSpaces(text.lines[j].text) != key) {
                break;
            }
            ++removed;
            record.Note(TidyMessages::StepHeadings, text.lines[j].origin, text.lines[j].text, "");
            next = j + 1;
        }
        i = next;
    }
    text.lines = std::move(out);
    return removed;
}

// The width of a line's indent in full-width spaces: two ASCII spaces or a no-break space
// pair make one, a tab one, rounded up.
std::size_t IndentWidth(std::string_view line) {
    const std::string_view rest = TrimLeft(line);
    std::size_t halves = 0;
    for (std::size_t i = 0; i < line.size() - rest.size();) {
        auto [c, n] = CodeAt(line, i);
        halves += c == Ideographic || c == U'\t' ? 2 : 1;
        i += n;
    }
    return (halves + 1) / 2;
}

std::string FullWidthSpaces(std::size_t count) {
    std::string spaces;
    for (std::size_t k = 0; k < count; ++k) {
        spaces += "\u3000";
    }
    return spaces;
}

std::size_t ApplyIndent(Lines& text, std::size_t width, bool keep, Recorder& record) {
    const std::string indent = FullWidthSpaces(width);
    std::size_t changed = 0;
    for (Line& line : text.lines) {
        if (IsBlank(line.text) || IsHeadingLine(line.text)) {
            continue;
        }
        std::string indented = (keep ? FullWidthSpaces(IndentWidth(line.text)) : indent) +
                               std::string(TrimLeft(line.text));
        if (indented != line.text) {
            ++changed;
            record.Note(TidyMessages::StepIndent, line.origin, line.text, indented);
            line.text = std::move(indented);
        }
    }
    return changed;
}

std::size_t ApplyBlank(Lines& text, BlankLines mode, Recorder& record) {
    std::size_t changed = 0;
    std::vector<Line> out;
    out.reserve(text.lines.size());
    for (Line& line : text.lines) {
        const std::string_view trimmed = TrimRight(line.text);
        const bool blank = trimmed.empty();
        const bool remove =
            blank && (mode == BlankLines::None ||
                      (mode == BlankLines::One && (out.empty() || IsBlank(out.back().text))));
        if (remove) {
            ++changed;
            record.Note(TidyMessages::StepBlank, line.origin, line.text, "");
            continue;
        }
        if (trimmed.size() != line.text.size()) {
            ++changed;
            record.Note(TidyMessages::StepBlank, line.origin, line.text, std::string(trimmed));
            line.text.resize(trimmed.size());
        }
        out.push_back(std::move(line));
    }
    while (mode == BlankLines::One && !out.empty() && out.back().text.empty()) {
        ++changed;
        record.Note(TidyMessages::StepBlank, out.back().origin, "", "");
        out.pop_back();
    }
    text.lines = std::move(out);
    return changed;
}

}  // namespace

WrapWidth LearnWrapWidth(const std::vector<std::string>& lines) {
    // The shortest wrap width looked for: below it, lines of verse (a couplet of seven
    // characters and its marks is 16) look wrapped.
    constexpr std::size_t ShortestChars = 18;
    std::pair<WrapWidth, double> found[2] = {};  // in characters, in columns; with its share
    for (bool columns : {false, true}) {
        const WrapWidth probe{1, columns};
        const std::size_t shortest = columns ? 2 * ShortestChars : ShortestChars;
        std::map<std::size_t, std::size_t> counts;
        std::size_t considered = 0;
        for (const std::string& line : lines) {
            if (IsBlank(line)) {
                continue;
            }
            // The same lines for both measures: those long enough in characters.
            if (Characters(TrimRight(line)) + 1 < ShortestChars) {
                continue;
            }
            const std::size_t m = Measure(line, probe);
            {
                ++counts[m];
                ++considered;
            }
        }
        // A width where lines pile up: its band (a character less, up to four more that a
        // wrapper keeps off the next line's start; in columns twice that) holds a good share
        // of the lines, few are longer, and the lines at it (or a step short of it) are many
        // times the typical such step of shorter lengths, over which the last lines of
        // paragraphs spread (the median, so that verse or lists of another length do not
        // hide it).
        const std::size_t below = columns ? 2 : 1;
        const std::size_t above = columns ? 8 : 4;
        auto sum = [&](std::size_t from, std::size_t to) {
            std::size_t total = 0;
            for (auto it = counts.lower_bound(from); it != counts.end() && it->first <= to; ++it) {
                total += it->second;
            }
            return total;
        };
        std::size_t bestAt = 0;
        for (const auto& [width, count] : counts) {
            if (width < shortest || count < 3) {
                continue;
            }
            const std::size_t band = sum(width - below, width + above);
            const std::size_t longer = sum(width + above + 1, SIZE_MAX);
            const std::size_t atWidth = sum(width - below, width);
            std::vector<std::size_t> steps;
            for (std::size_t from = shortest - 1; from + 2 * below + 1 <= width; ++from) {
                steps.push_back(sum(from, from + below));
            }
            std::size_t typical = 0;
            if (!steps.empty()) {
                std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
                typical = steps[steps.size() / 2];
            }
            const double share = static_cast<double>(band) / static_cast<double>(considered);
            // Of the widths that pass, the one most lines reach exactly (in columns, or a
            // column short: a wide character that did not fit).
            const std::size_t exact = columns ? sum(width - 1, width) : count;
            if (share >= 0.1 && longer * 5 <= considered &&
                atWidth >= 3 * std::max<std::size_t>(typical, 1) && exact > bestAt) {
                bestAt = exact;
                found[columns ? 1 : 0] = {{width, columns}, share};
            }
        }
    }
    // Columns only where they fit clearly better: in Han text the two agree.
    if (found[1].first.width != 0 &&
        (found[0].first.width == 0 || found[1].second > found[0].second + 0.05)) {
        return found[1].first;
    }
    return found[0].first;
}

namespace detail {

HeadingKind KindOfHeading(std::string_view line) {
    if (HoldsStandardHeading(line)) {
        return HeadingKind::Strong;
    }
    std::string_view text = TrimLeft(TrimRight(line));
    if (text.empty() || text.size() > 4 * txt::detail::MaxHeadingChars) {
        return HeadingKind::None;
    }
    std::u16string units;
    for (char32_t c : Decode(text)) {
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    if (const std::optional<txt::detail::HeadingLine> heading =
            txt::detail::ReadHeadingLine(units)) {
        if (!heading->weak) {
            return HeadingKind::Strong;
        }
        // A bare number before a title (1 标题, 一、标题) with a sentence's punctuation goes on
        // a sentence: "2 种风格，外加…".
        return units.find_first_of(u"，。！？；：,;") == std::u16string::npos ? HeadingKind::Weak
                                                                              : HeadingKind::None;
    }
    const std::optional<txt::detail::HeadingLine> section =
        txt::detail::ReadClassicalSection(units);
    return section && section->unit != 0 ? HeadingKind::Weak : HeadingKind::None;
}

}  // namespace detail

bool IsHeadingLine(std::string_view line) {
    return detail::KindOfHeading(line) != detail::HeadingKind::None;
}

Tidier::Tidier(TidyOptions options)
    : options_(std::move(options)),
      rules_(options_.rules ? options_.ruleList : std::vector<LineRule>{}) {}

namespace {

// The rules alone, on the few lines they may touch (`candidates`), every other line taken as
// it stands: the same result as the general way, without cutting the whole text into lines.
TidyResult RulesOnly(std::string_view text, const CompiledRules& rules,
                     const std::vector<std::size_t>& candidates, std::size_t shown) {
    TidyResult result;
    Recorder record(result, shown);
    const std::size_t first = text.find('\n');
    result.lineEnd =
        first != std::string_view::npos && (first == 0 || text[first - 1] != '\r') ? "\n" : "\r\n";
    result.text.reserve(text.size());
    std::size_t next = 0;  // in `candidates`
    std::size_t index = 0;
    for (std::size_t start = 0; start < text.size(); ++index) {
        std::size_t end = text.find('\n', start);
        const bool broken = end != std::string_view::npos;
        const std::size_t after = broken ? end + 1 : text.size();
        end = broken ? end : text.size();
        const bool cr = end > start && text[end - 1] == '\r';
        const std::string_view line = text.substr(start, end - start - (cr ? 1 : 0));
        start = after;
        result.endsWithBreak = broken && after == text.size();
        while (next < candidates.size() && candidates[next] < index) {
            ++next;
        }
        std::size_t original = index;
        std::string rewritten;
        std::string_view kept = line;
        if (next < candidates.size() && candidates[next] == index) {
            rewritten = std::string(line);
            if (!rules.Apply(rewritten)) {
                ++result.counts.rules;
                record.Note(TidyMessages::StepRules, index + 1, std::string(line), "");
                continue;
            }
            if (rewritten != line) {
                ++result.counts.rules;
                record.Note(TidyMessages::StepRules, index + 1, std::string(line), rewritten);
                original = std::string::npos;
                kept = rewritten;
            }
        }
        if (!result.lines.empty()) {
            result.text += result.lineEnd;
        }
        result.lines.push_back({original, result.text.size(), kept.size()});
        result.text += kept;
    }
    if (result.endsWithBreak && !result.lines.empty()) {
        result.text += result.lineEnd;
    }
    if (result.counts.Total() == 0) {
        result = TidyResult{std::string(text), {}, {}, {}, {}, false};
    }
    return result;
}

}  // namespace

TidyResult Tidier::Tidy(std::string_view text, std::size_t shown) const {
    if (options_.rules && !options_.width && !options_.join && !options_.headings &&
        !options_.indent && !options_.blank && !rules_.Empty()) {
        if (std::optional<std::vector<std::size_t>> candidates = rules_.CandidateLines(text)) {
            return RulesOnly(text, rules_, *candidates, shown);
        }
    }
    TidyResult result;
    Recorder record(result, shown);
    Lines lines = Split(text);
    if (options_.rules && !rules_.Empty()) {
        result.counts.rules = ApplyRules(lines, rules_, rules_.CandidateLines(text), record);
    }
    if (options_.width) {
        result.counts.width = ApplyWidth(lines, record);
    }
    if (options_.join) {
        result.counts.join = ApplyJoin(lines, record);
    }
    if (options_.headings) {
        result.counts.headings = ApplyHeadings(lines, record);
    }
    if (options_.indent) {
        result.counts.indent =
            ApplyIndent(lines, options_.indentWidth, options_.indentKeep, record);
    }
    if (options_.blank) {
        result.counts.blank = ApplyBlank(lines, options_.blankLines, record);
    }
    if (result.counts.Total() == 0) {
        result.text = std::string(text);
    } else {
        Join(lines, result);
    }
    return result;
}

}  // namespace txt
