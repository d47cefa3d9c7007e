#include "core/tidy/TidyText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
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
    std::size_t origin;      // from 1, in the text given
    std::string_view given;  // the line as the text given holds it, less its line end
};

// The lines of `text` (whole lines, cut at its LFs, a CR before an LF taken off), numbered
// from `origin`, added to `lines`.
void SplitInto(std::string_view text, std::size_t origin, std::vector<Line>& lines) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(text.substr(start)), origin++, text.substr(start)});
            break;
        }
        const std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
        const std::string_view line = text.substr(start, stop - start);
        lines.push_back({std::string(line), origin++, line});
        start = end + 1;
    }
}

class Recorder {
public:
    Recorder(std::vector<TidyChange>& changes, std::size_t shown)
        : changes_(changes), shown_(shown) {}
    void Note(const char* step, std::size_t line, std::string before, std::string after) {
        if (changes_.size() < shown_) {
            changes_.push_back({step, line, std::move(before), std::move(after)});
        }
    }

private:
    std::vector<TidyChange>& changes_;
    std::size_t shown_;
};

// ---- the steps ----

// `candidates`: the only lines a rule may touch (all when nothing).
std::size_t ApplyRules(std::vector<Line>& text, const CompiledRules& rules,
                       const std::optional<std::vector<std::size_t>>& candidates,
                       Recorder& record) {
    std::size_t changed = 0;
    std::vector<Line> kept;
    kept.reserve(text.size());
    std::size_t next = 0;  // in `candidates`
    for (std::size_t i = 0; i < text.size(); ++i) {
        Line& line = text[i];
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
    text = std::move(kept);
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

std::size_t ApplyWidth(std::vector<Line>& text, Recorder& record) {
    std::size_t changed = 0;
    for (Line& line : text) {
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

// How many lines that end a paragraph (short ones) and that do not (full ones) are followed
// by an indented line or a blank one.
struct MarkerCounts {
    std::size_t ends = 0, endsThenIndent = 0, endsThenBlank = 0;
    std::size_t fulls = 0, fullsThenIndent = 0, fullsThenBlank = 0;

    MarkerCounts& operator+=(const MarkerCounts& other) {
        ends += other.ends;
        endsThenIndent += other.endsThenIndent;
        endsThenBlank += other.endsThenBlank;
        fulls += other.fulls;
        fullsThenIndent += other.fullsThenIndent;
        fullsThenBlank += other.fullsThenBlank;
        return *this;
    }

    Markers Decide() const {
        const auto most = [](std::size_t part, std::size_t whole) {
            return whole >= 3 && part * 10 >= whole * 8;
        };
        const auto few = [](std::size_t part, std::size_t whole) { return part * 2 < whole; };
        Markers markers;
        markers.indent = most(endsThenIndent + endsThenBlank, ends) && endsThenIndent > 0 &&
                         few(fullsThenIndent, fulls);
        markers.blank = !markers.indent && most(endsThenBlank, ends) && few(fullsThenBlank, fulls);
        return markers;
    }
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
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (IsBlank(lines[i].text) || heading_[i] || heading_[i + 1]) {
                continue;
            }
            const bool blankNext = IsBlank(lines[i + 1].text);
            const bool indentNext = !blankNext && IsIndented(lines[i + 1].text);
            if (full_[i]) {
                ++counts_.fulls;
                counts_.fullsThenIndent += indentNext ? 1 : 0;
                counts_.fullsThenBlank += blankNext ? 1 : 0;
            } else {
                ++counts_.ends;
                counts_.endsThenIndent += indentNext ? 1 : 0;
                counts_.endsThenBlank += blankNext ? 1 : 0;
            }
        }
        markers_ = counts_.Decide();
    }
    /// As above, with how the whole book marks its paragraphs (`lines` a stretch of it).
    Joiner(const std::vector<Line>& lines, const JoinFacts& facts) : Joiner(lines, facts.wrap) {
        markers_ = {facts.indentMarks, facts.blankMarks};
    }

    /// What the lines show of how paragraphs are marked, to be summed over a book's stretches.
    const MarkerCounts& Counts() const { return counts_; }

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
    MarkerCounts counts_;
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

std::size_t ApplyJoin(std::vector<Line>& text, const JoinFacts& facts, Recorder& record) {
    if (facts.wrap.width == 0) {
        return 0;
    }
    const Joiner joiner(text, facts);
    std::size_t joined = 0;
    std::vector<Line> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Line line = text[i];
        std::string before = line.text;
        std::size_t j = i;
        while (joiner.Joins(j)) {
            std::string next = Joined(line.text, text[j + 1].text, joiner.ReachesWidth(j));
            // A join must not make a heading of two lines that were none.
            if (HoldsStandardHeading(next) && !HoldsStandardHeading(line.text)) {
                break;
            }
            before += "\n" + text[j + 1].text;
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
    text = std::move(out);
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

std::size_t ApplyHeadings(std::vector<Line>& text, Recorder& record) {
    std::size_t removed = 0;
    std::vector<Line> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        out.push_back(text[i]);
        if (!IsHeadingLine(text[i].text)) {
            ++i;
            continue;
        }
        const std::string key = WithoutSpaces(text[i].text);
        std::size_t next = i + 1;
        for (;;) {
            std::size_t j = next;
            while (j < text.size() && IsBlank(text[j].text)) {
                ++j;
            }
            if (j >= text.size() || WithoutSpaces(text[j].text) != key) {
                break;
            }
            ++removed;
            record.Note(TidyMessages::StepHeadings, text[j].origin, text[j].text, "");
            next = j + 1;
        }
        i = next;
    }
    text = std::move(out);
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

std::size_t ApplyIndent(std::vector<Line>& text, std::size_t width, bool keep, Recorder& record) {
    const std::string indent = FullWidthSpaces(width);
    std::size_t changed = 0;
    for (Line& line : text) {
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

// What the blank-lines step carries from one stretch to the next: whether the last line
// kept (none yet counts) was blank, and a kept blank line that would end the text, held
// until a line follows it.
struct BlankCarry {
    bool afterBlank = true;
    std::optional<Line> held;
};

// `last`: the stretch ends the text.
std::size_t ApplyBlank(std::vector<Line>& text, BlankLines mode, Recorder& record,
                       BlankCarry& carry, bool last) {
    std::size_t changed = 0;
    std::vector<Line> out;
    out.reserve(text.size() + 1);
    if (carry.held) {
        out.push_back(std::move(*carry.held));
        carry.held.reset();
    }
    for (Line& line : text) {
        const std::string_view trimmed = TrimRight(line.text);
        const bool blank = trimmed.empty();
        const bool afterBlank = out.empty() ? carry.afterBlank : IsBlank(out.back().text);
        const bool remove =
            blank && (mode == BlankLines::None || (mode == BlankLines::One && afterBlank));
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
    if (!out.empty()) {
        carry.afterBlank = IsBlank(out.back().text);
    }
    while (last && mode == BlankLines::One && !out.empty() && out.back().text.empty()) {
        ++changed;
        record.Note(TidyMessages::StepBlank, out.back().origin, "", "");
        out.pop_back();
    }
    if (!last && mode == BlankLines::One && !out.empty() && out.back().text.empty()) {
        carry.held = std::move(out.back());
        out.pop_back();
    }
    text = std::move(out);
    return changed;
}

}  // namespace

namespace {

// The shortest wrap width looked for: below it, lines of verse (a couplet of seven
// characters and its marks is 16) look wrapped.
constexpr std::size_t ShortestChars = 18;

}  // namespace

WrapWidth LearnWrapWidth(const std::vector<std::string>& lines) {
    WrapWidthLearner learner;
    for (const std::string& line : lines) {
        learner.Add(line);
    }
    return learner.Width();
}

void WrapWidthLearner::Add(std::string_view line) {
    if (IsBlank(line)) {
        return;
    }
    // The same lines for both measures: those long enough in characters.
    const std::size_t characters = Characters(TrimRight(line));
    if (characters + 1 < ShortestChars) {
        return;
    }
    ++counts_[0][characters];
    ++counts_[1][Measure(line, WrapWidth{1, true})];
    ++considered_;
}

WrapWidth WrapWidthLearner::Width() const {
    std::pair<WrapWidth, double> found[2] = {};  // in characters, in columns; with its share
    for (bool columns : {false, true}) {
        const std::size_t shortest = columns ? 2 * ShortestChars : ShortestChars;
        const std::map<std::size_t, std::size_t>& counts = counts_[columns ? 1 : 0];
        const std::size_t considered = considered_;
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
    Recorder record(result.changes, shown);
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

namespace {

// `text` in stretches of whole lines of about `stretch` bytes (a longer line makes a longer one).
void ForEachStretch(const TextPieces& text, std::size_t stretch,
                    const std::function<void(std::string_view)>& each) {
    stretch = std::max<std::size_t>(stretch, 1);
    text([&](std::string_view piece) {
        while (!piece.empty()) {
            std::size_t take = piece.size();
            if (take > stretch) {
                std::size_t cut = piece.rfind('\n', stretch - 1);
                if (cut == std::string_view::npos) {
                    cut = piece.find('\n', stretch);
                }
                take = cut == std::string_view::npos ? piece.size() : cut + 1;
            }
            each(piece.substr(0, take));
            piece.remove_prefix(take);
        }
    });
}

enum Step : std::size_t {
    RulesStep,
    WidthStep,
    JoinStep,
    HeadingsStep,
    IndentStep,
    BlankStep,
    Steps
};

// The tidy steps over a text handed over a stretch at a time. The rules and the width work
// line by line; the join on the lines up to one it cannot join across (a blank line, or one
// the line before does not join), with the book's facts learnt beforehand; the repeated heading
// on the lines up to a heading followed only by blank lines or its repetitions, which wait for
// what follows; the blank lines with what the stretch before left (its last line blank, a blank
// line that would end the text).
class StretchedTidy {
public:
    StretchedTidy(const TidyOptions& options, const CompiledRules& rules, const JoinFacts& facts,
                  std::size_t shown, const TidyOutput* output)
        : options_(options), rules_(rules), facts_(facts), shown_(shown), output_(output) {}

    /// The next stretch of whole lines.
    void Put(std::string_view stretch) {
        if (!started_) {
            started_ = true;
            const std::size_t first = stretch.find('\n');
            lineEnd_ = first != std::string_view::npos && (first == 0 || stretch[first - 1] != '\r')
                           ? "\n"
                           : "\r\n";
        }
        if (!stretch.empty()) {
            endsWithBreak_ = stretch.back() == '\n';
        }
        alive_.push_back({std::string(stretch), 0});
        const std::string_view own = alive_.back().first;
        std::vector<Line> lines;
        SplitInto(own, origin_, lines);
        origin_ += lines.size();
        alive_.back().second = origin_;
        PreSteps(lines, own, options_, rules_, counts_, Recorders());
        if (pending_.empty()) {
            pending_ = std::move(lines);
        } else {
            pending_.insert(pending_.end(), std::make_move_iterator(lines.begin()),
                            std::make_move_iterator(lines.end()));
        }
        Flush(false);
    }

    TidySummary Finish() {
        Flush(true);
        if (emitted_ && endsWithBreak_ && output_ != nullptr) {
            output_->end(lineEnd_);
        }
        return Summary();
    }

    TidySummary Summary() const {
        TidySummary summary{counts_, {}, lineEnd_, endsWithBreak_};
        for (const std::vector<TidyChange>& changes : changes_) {
            for (const TidyChange& change : changes) {
                if (summary.changes.size() < shown_) {
                    summary.changes.push_back(change);
                }
            }
        }
        return summary;
    }

    const TidyCounts& Counts() const { return counts_; }

    // The steps before the join, on a stretch's lines (`text` the stretch they were cut from).
    static void PreSteps(std::vector<Line>& lines, std::string_view text,
                         const TidyOptions& options, const CompiledRules& rules, TidyCounts& counts,
                         std::array<Recorder, Steps> record) {
        if (options.rules && !rules.Empty()) {
            counts.rules += ApplyRules(lines, rules, rules.CandidateLines(text), record[RulesStep]);
        }
        if (options.width) {
            counts.width += ApplyWidth(lines, record[WidthStep]);
        }
    }

private:
    std::array<Recorder, Steps> Recorders() {
        return {Recorder(changes_[0], shown_), Recorder(changes_[1], shown_),
                Recorder(changes_[2], shown_), Recorder(changes_[3], shown_),
                Recorder(changes_[4], shown_), Recorder(changes_[5], shown_)};
    }

    // Where the pending lines may be cut for the join: the last line that no line before
    // joins (0: none yet).
    std::size_t JoinCut() const {
        if (!options_.join || facts_.wrap.width == 0) {
            return pending_.size();
        }
        for (std::size_t k = pending_.size(); k-- > 1;) {
            if (IsBlank(pending_[k].text)) {
                return k;
            }
        }
        if (pending_.size() < 2) {
            return 0;
        }
        const Joiner joiner(pending_, facts_);
        for (std::size_t k = pending_.size(); k-- > 1;) {
            if (!joiner.Joins(k - 1)) {
                return k;
            }
        }
        return 0;
    }

    void Flush(bool last) {
        const std::size_t cut = last ? pending_.size() : JoinCut();
        if (cut == 0 && !last) {
            return;
        }
        std::vector<Line> lines;
        if (cut == pending_.size()) {
            lines = std::move(pending_);
            pending_.clear();
        } else {
            lines.assign(
                std::make_move_iterator(pending_.begin()),
                std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(cut)));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut));
        }
        std::array<Recorder, Steps> record = Recorders();
        if (options_.join) {
            counts_.join += ApplyJoin(lines, facts_, record[JoinStep]);
        }
        if (!held_.empty()) {
            lines.insert(lines.begin(), std::make_move_iterator(held_.begin()),
                         std::make_move_iterator(held_.end()));
            held_.clear();
        }
        if (options_.headings) {
            if (!last) {
                HoldHeading(lines);
            }
            counts_.headings += ApplyHeadings(lines, record[HeadingsStep]);
        }
        if (options_.indent) {
            counts_.indent +=
                ApplyIndent(lines, options_.indentWidth, options_.indentKeep, record[IndentStep]);
        }
        if (options_.blank) {
            counts_.blank +=
                ApplyBlank(lines, options_.blankLines, record[BlankStep], blank_, last);
        }
        Emit(lines);
        Release();
    }

    // A heading at the end of `lines` with only blank lines or its repetitions after it waits,
    // with them, for the next stretch: its repetition may stand there. The lines that wait are
    // the last ones all blank or alike (spaces aside), when one of them is a heading: the
    // step looks at them afresh, whatever came before.
    void HoldHeading(std::vector<Line>& lines) {
        std::size_t last = lines.size();
        while (last > 0 && IsBlank(lines[last - 1].text)) {
            --last;
        }
        if (last == 0) {
            return;
        }
        const std::string key = WithoutSpaces(lines[last - 1].text);
        std::size_t from = last - 1;
        while (from > 0 &&
               (IsBlank(lines[from - 1].text) || WithoutSpaces(lines[from - 1].text) == key)) {
            --from;
        }
        bool heading = false;
        for (std::size_t k = from; k < last && !heading; ++k) {
            heading = IsHeadingLine(lines[k].text);
        }
        if (!heading) {
            return;
        }
        held_.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(from)),
                     std::make_move_iterator(lines.end()));
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    }

    void Emit(const std::vector<Line>& lines) {
        if (output_ == nullptr) {
            return;
        }
        for (const Line& line : lines) {
            if (emitted_) {
                output_->end(lineEnd_);
            }
            emitted_ = true;
            output_->line(line.given == line.text ? line.origin - 1 : std::string::npos, line.text);
        }
    }

    // The stretches no line waiting holds a view of are let go.
    void Release() {
        std::size_t oldest = origin_;
        for (const std::vector<Line>* waiting : {&pending_, &held_}) {
            if (!waiting->empty()) {
                oldest = std::min(oldest, waiting->front().origin);
            }
        }
        if (blank_.held) {
            oldest = std::min(oldest, blank_.held->origin);
        }
        while (!alive_.empty() && alive_.front().second <= oldest) {
            alive_.pop_front();
        }
    }

    const TidyOptions& options_;
    const CompiledRules& rules_;
    const JoinFacts& facts_;
    std::size_t shown_;
    const TidyOutput* output_;

    bool started_ = false;
    std::string lineEnd_ = "\r\n";
    bool endsWithBreak_ = false;
    bool emitted_ = false;
    std::size_t origin_ = 1;  // of the next line
    // The stretches read, each with the origin past its last line, while lines hold views.
    std::deque<std::pair<std::string, std::size_t>> alive_;
    std::vector<Line> pending_;  // for the join
    std::vector<Line> held_;     // a heading waiting for what follows
    BlankCarry blank_;
    TidyCounts counts_;
    std::vector<TidyChange> changes_[Steps];
};

}  // namespace

JoinFacts Tidier::Learn(const TextPieces& text, std::size_t stretch) const {
    JoinFacts facts;
    if (!options_.join) {
        return facts;
    }
    std::vector<TidyChange> none[Steps];
    const std::array<Recorder, Steps> record = {Recorder(none[0], 0), Recorder(none[1], 0),
                                                Recorder(none[2], 0), Recorder(none[3], 0),
                                                Recorder(none[4], 0), Recorder(none[5], 0)};
    TidyCounts counts;
    // The lines as the join finds them: after the rules and the width.
    auto eachLines = [&](const std::function<void(std::vector<Line>&)>& each) {
        ForEachStretch(text, stretch, [&](std::string_view piece) {
            std::vector<Line> lines;
            SplitInto(piece, 1, lines);
            StretchedTidy::PreSteps(lines, piece, options_, rules_, counts, record);
            each(lines);
        });
    };
    WrapWidthLearner learner;
    eachLines([&](std::vector<Line>& lines) {
        for (const Line& line : lines) {
            learner.Add(line.text);
        }
    });
    facts.wrap = learner.Width();
    if (facts.wrap.width == 0) {
        return facts;
    }
    // How paragraphs are marked, over every two lines that follow each other: each stretch
    // with the last line of the one before.
    MarkerCounts markers;
    std::optional<Line> before;
    eachLines([&](std::vector<Line>& lines) {
        if (lines.empty()) {
            return;
        }
        if (before) {
            lines.insert(lines.begin(), std::move(*before));
        }
        markers += Joiner(lines, facts.wrap).Counts();
        before = Line{std::move(lines.back().text), 0, {}};
    });
    const Markers decided = markers.Decide();
    facts.indentMarks = decided.indent;
    facts.blankMarks = decided.blank;
    return facts;
}

TidySummary Tidier::Tidy(const TextPieces& text, const JoinFacts& facts, const TidyOutput* output,
                         std::size_t shown, bool untilChanged, std::size_t stretch,
                         const std::function<void()>& checkStop) const {
    StretchedTidy tidy(options_, rules_, facts, shown, output);
    struct Changed {};
    try {
        ForEachStretch(text, stretch, [&](std::string_view piece) {
            tidy.Put(piece);
            if (checkStop) {
                checkStop();
            }
            if (untilChanged && tidy.Counts().Total() != 0) {
                throw Changed{};
            }
        });
    } catch (const Changed&) {
        return tidy.Summary();
    }
    return tidy.Finish();
}

TidyResult Tidier::Tidy(std::string_view text, std::size_t shown, std::size_t stretch) const {
    if (options_.rules && !options_.width && !options_.join && !options_.headings &&
        !options_.indent && !options_.blank && !rules_.Empty()) {
        if (std::optional<std::vector<std::size_t>> candidates = rules_.CandidateLines(text)) {
            return RulesOnly(text, rules_, *candidates, shown);
        }
    }
    const TextPieces pieces = [text](const std::function<void(std::string_view)>& each) {
        each(text);
    };
    TidyResult result;
    const TidyOutput output{[&](std::size_t original, std::string_view line) {
                                result.lines.push_back({original, result.text.size(), line.size()});
                                result.text += line;
                            },
                            [&](std::string_view lineEnd) { result.text += lineEnd; }};
    TidySummary summary = Tidy(pieces, Learn(pieces, stretch), &output, shown, false, stretch);
    result.counts = summary.counts;
    if (result.counts.Total() == 0) {
        return TidyResult{std::string(text), {}, {}, {}, {}, false};
    }
    result.changes = std::move(summary.changes);
    result.lineEnd = std::move(summary.lineEnd);
    result.endsWithBreak = summary.endsWithBreak;
    return result;
}

}  // namespace txt
