#include "core/tidy/TidyText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "core/chapters/HeadingLines.h"
#include "core/tidy/HardWraps.h"
#include "core/tidy/TidyChars.h"
#include "core/tidy/TidyMessages.h"
#include "platform/text/Utf8.h"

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
        platform::utf8::Append(out, c);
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

std::size_t ApplyJoin(std::vector<Line>& text, const JoinFacts& facts, Recorder& record) {
    if (facts.wrap.width == 0) {
        return 0;
    }
    std::vector<std::string_view> given;
    given.reserve(text.size());
    for (const Line& line : text) {
        given.push_back(line.text);
    }
    const HardWraps wraps(given, facts);
    std::size_t joined = 0;
    std::vector<Line> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Line line = text[i];
        std::string paragraph;
        const std::size_t j = wraps.Paragraph(i, paragraph);
        if (j > i) {
            std::string before = line.text;
            for (std::size_t k = i + 1; k <= j; ++k) {
                before += "\n" + text[k].text;
            }
            joined += j - i;
            line.text = std::move(paragraph);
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
    units.reserve(text.size());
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
        // Whether a line joins the next depends on the two lines only: from the end, each
        // pair by itself until one does not join.
        for (std::size_t k = pending_.size(); k-- > 1;) {
            const std::string_view pair[2] = {pending_[k - 1].text, pending_[k].text};
            if (!HardWraps(pair, facts_).Joins(0)) {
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
    if (!options_.join) {
        return {};
    }
    std::vector<TidyChange> none[Steps];
    const std::array<Recorder, Steps> record = {Recorder(none[0], 0), Recorder(none[1], 0),
                                                Recorder(none[2], 0), Recorder(none[3], 0),
                                                Recorder(none[4], 0), Recorder(none[5], 0)};
    TidyCounts counts;
    // The lines as the join finds them, after the rules and the width, one after the other:
    // the learner carries the last line of a stretch over to the next.
    JoinLearner learner;
    ForEachStretch(text, stretch, [&](std::string_view piece) {
        std::vector<Line> lines;
        SplitInto(piece, 1, lines);
        StretchedTidy::PreSteps(lines, piece, options_, rules_, counts, record);
        for (const Line& line : lines) {
            learner.Add(line.text);
        }
    });
    return learner.Facts();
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
