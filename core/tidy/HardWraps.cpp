#include "core/tidy/HardWraps.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/tidy/TidyChars.h"
#include "core/tidy/TidyText.h"

namespace txt {

namespace {

using namespace detail;

// The shortest wrap width looked for: below it, lines of verse (a couplet of seven characters
// and its marks is 16) look wrapped.
constexpr std::size_t ShortestChars = 18;

std::size_t Measure(std::string_view s, const WrapWidth& wrap) {
    return wrap.columns ? Columns(TrimRight(s)) : Characters(TrimRight(s));
}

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

// True when a line of `length` (neither blank nor a heading) is full: at the wrap width, give
// or take what a wrapper that keeps punctuation off a line's start does; or short of it by a
// Latin word (of `nextWord`, the one the next line begins with) that would not have fitted.
bool IsFull(std::size_t length, bool hasNext, std::size_t nextWord, const WrapWidth& wrap) {
    const std::size_t w = wrap.width;
    const std::size_t below = wrap.columns ? 2 : 1;
    const std::size_t above = wrap.columns ? 8 : 4;
    if (length + below >= w && length <= w + above) {
        return true;
    }
    return hasNext && length * 2 >= w && length <= w && nextWord > 0 && length + 1 + nextWord > w;
}

// True when a line of a book with no paragraph marks may end its paragraph: it ends a
// sentence (。！？…), or a quotation that does (。”). A closing quote after a word closes a
// term (“软件包”) and a ； parts clauses: a wrapper cut the sentence there.
bool EndsParagraph(std::string_view text) {
    const std::u32string tail = Decode(text.substr(text.size() > 8 ? text.size() - 8 : 0));
    static constexpr std::u32string_view Stops = U"。！？!?…";
    static constexpr std::u32string_view Quotes = U"”」』’";
    std::size_t k = tail.size();
    while (k > 0 && Quotes.find(tail[k - 1]) != std::u32string_view::npos) {
        --k;
    }
    // An ellipsis after a space stands for what a quoted command goes on with (“dpkg -i …”).
    return k > 0 && Stops.find(tail[k - 1]) != std::u32string_view::npos &&
           !(tail[k - 1] == U'…' && k > 1 && IsSpace(tail[k - 2]));
}

}  // namespace

void JoinLearner::Add(std::string_view line) {
    Shape shape;
    shape.blank = IsBlank(line);
    if (!shape.blank) {
        shape.heading = detail::KindOfHeading(line) == detail::HeadingKind::Strong;
        shape.indented = IsIndented(line);
        const std::string_view text = TrimRight(line);
        shape.length[0] = Characters(text);
        shape.length[1] = Columns(text);
        shape.firstWord = FirstWord(line);
        // The same lines for both measures: those long enough in characters.
        if (shape.length[0] + 1 >= ShortestChars) {
            ++lengths_[0][shape.length[0]];
            ++lengths_[1][shape.length[1]];
            ++considered_;
        }
    }
    if (previous_ && !previous_->blank && !previous_->heading && !shape.heading) {
        const int next = shape.blank ? NextBlank : shape.indented ? NextIndented : NextOther;
        for (int k = 0; k < 2; ++k) {
            ++pairs_[k][{previous_->length[k], shape.firstWord, next}];
        }
    }
    previous_ = shape;
}

WrapWidth JoinLearner::Wrap() const {
    std::pair<WrapWidth, double> found[2] = {};  // in characters, in columns; with its share
    for (bool columns : {false, true}) {
        const std::size_t shortest = columns ? 2 * ShortestChars : ShortestChars;
        const std::map<std::size_t, std::size_t>& counts = lengths_[columns ? 1 : 0];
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

JoinFacts JoinLearner::Facts() const {
    JoinFacts facts;
    facts.wrap = Wrap();
    if (facts.wrap.width == 0) {
        return facts;
    }
    // How the book marks where a paragraph begins, from the lines that end one (short ones)
    // and those that do not (full ones).
    std::size_t ends = 0, endsThenIndent = 0, endsThenBlank = 0;
    std::size_t fulls = 0, fullsThenIndent = 0, fullsThenBlank = 0;
    for (const auto& [pair, count] : pairs_[facts.wrap.columns ? 1 : 0]) {
        const auto [length, nextWord, next] = pair;
        const std::size_t indentNext = next == NextIndented ? count : 0;
        const std::size_t blankNext = next == NextBlank ? count : 0;
        if (IsFull(length, true, nextWord, facts.wrap)) {
            fulls += count;
            fullsThenIndent += indentNext;
            fullsThenBlank += blankNext;
        } else {
            ends += count;
            endsThenIndent += indentNext;
            endsThenBlank += blankNext;
        }
    }
    const auto most = [](std::size_t part, std::size_t whole) {
        return whole >= 3 && part * 10 >= whole * 8;
    };
    const auto few = [](std::size_t part, std::size_t whole) { return part * 2 < whole; };
    facts.indentMarks = most(endsThenIndent + endsThenBlank, ends) && endsThenIndent > 0 &&
                        few(fullsThenIndent, fulls);
    facts.blankMarks =
        !facts.indentMarks && most(endsThenBlank, ends) && few(fullsThenBlank, fulls);
    return facts;
}

WrapWidth LearnWrapWidth(const std::vector<std::string>& lines) {
    JoinLearner learner;
    for (const std::string& line : lines) {
        learner.Add(line);
    }
    return learner.Wrap();
}

HardWraps::HardWraps(std::span<const std::string_view> lines, const JoinFacts& facts)
    : lines_(lines), facts_(facts) {
    heading_.resize(lines.size());
    weak_.resize(lines.size());
    full_.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const detail::HeadingKind kind = detail::KindOfHeading(lines[i]);
        heading_[i] = kind == detail::HeadingKind::Strong;
        weak_[i] = kind == detail::HeadingKind::Weak;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        full_[i] = Full(i);
    }
}

bool HardWraps::Full(std::size_t i) const {
    if (IsBlank(lines_[i]) || heading_[i]) {
        return false;
    }
    const bool hasNext = i + 1 < lines_.size();
    return IsFull(Measure(lines_[i], facts_.wrap), hasNext, hasNext ? FirstWord(lines_[i + 1]) : 0,
                  facts_.wrap);
}

bool HardWraps::Joins(std::size_t i) const {
    const std::size_t j = i + 1;
    if (j >= lines_.size() || !full_[i] || heading_[j] || IsBlank(lines_[j])) {
        return false;
    }
    const std::string_view text = TrimRight(lines_[i]);
    std::size_t last = text.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) {
        --last;
    }
    const bool endsSentence = EndsSentence(CodeAt(text, last).first);
    // A line that could be a heading (1 标题, 学而第一) goes on the line before only when that
    // one stops inside a sentence.
    if (weak_[j] && endsSentence) {
        return false;
    }
    if (facts_.indentMarks) {
        return !IsIndented(lines_[j]);
    }
    if (facts_.blankMarks) {
        return true;
    }
    return !EndsParagraph(text);
}

// True when line `i` reaches the wrap width: a Latin word it ends in was cut there, not moved
// whole to the next line.
bool HardWraps::ReachesWidth(std::size_t i) const {
    return Measure(lines_[i], facts_.wrap) >= facts_.wrap.width;
}

std::size_t HardWraps::Paragraph(std::size_t first, std::string& text) const {
    text = std::string(lines_[first]);
    std::size_t j = first;
    while (Joins(j)) {
        std::string next = Joined(text, lines_[j + 1], ReachesWidth(j));
        // A join must not make a heading of two lines that were none.
        if (detail::HoldsStandardHeading(next) && !detail::HoldsStandardHeading(text)) {
            break;
        }
        text = std::move(next);
        ++j;
    }
    return j;
}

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

}  // namespace txt
