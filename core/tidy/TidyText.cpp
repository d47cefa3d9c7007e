#include "core/tidy/TidyText.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/chapters/HeadingLines.h"
#include "core/tidy/HardWraps.h"
#include "core/tidy/TidyChars.h"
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

using namespace detail;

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

std::size_t ApplyJoin(Lines& text, Recorder& record) {
    JoinLearner learner;
    for (const Line& line : text.lines) {
        learner.Add(line.text);
    }
    const JoinFacts facts = learner.Facts();
    if (facts.wrap.width == 0) {
        return 0;
    }
    std::vector<std::string_view> given;
    given.reserve(text.lines.size());
    for (const Line& line : text.lines) {
        given.push_back(line.text);
    }
    const HardWraps wraps(given, facts);
    std::size_t joined = 0;
    std::vector<Line> out;
    out.reserve(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size();) {
        Line line = text.lines[i];
        std::string paragraph;
        const std::size_t j = wraps.Paragraph(i, paragraph);
        if (j > i) {
            std::string before = line.text;
            for (std::size_t k = i + 1; k <= j; ++k) {
                before += "\n" + text.lines[k].text;
            }
            joined += j - i;
            line.text = std::move(paragraph);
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

namespace detail {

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
