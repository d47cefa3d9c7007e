#pragma once

// The tidy tool's steps on a novel's decoded text (UTF-8), each on or off, in the order they
// are applied: line rules, full-width/half-width, joining hard-wrapped lines, a heading repeated
// as its chapter's first line, indents, blank lines. Pure functions of the text: the file's
// encoding, its bytes that decode to nothing and its rewrite are UTFidy's. Every step leaves a
// text it has tidied as it is, so that a second run changes nothing; none of them joins, indents
// or removes a heading line, so that the novel keeps its chapters.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tidy/HardWraps.h"
#include "core/tidy/LineRules.h"

namespace txt {

enum class BlankLines { Keep, One, None };

struct TidyOptions {
    bool rules = false;  ///< apply `ruleList`
    std::vector<LineRule> ruleList;
    bool width = false;     ///< ASCII letters and digits half-width, Chinese punctuation full-width
    bool join = false;      ///< hard-wrapped lines joined into paragraphs
    bool headings = false;  ///< a heading repeated as its chapter's first line removed
    bool indent = false;    ///< every paragraph indented with `indentWidth` U+3000 (0: none)
    std::size_t indentWidth = 2;
    /// Instead: each paragraph keeps its indent's width, made of U+3000 (two ASCII spaces or a
    /// tab for one).
    bool indentKeep = false;
    bool blank = false;  ///< trailing spaces removed, blank lines as `blankLines` says
    BlankLines blankLines = BlankLines::Keep;

    /// True when some step is on.
    bool Any() const { return rules || width || join || headings || indent || blank; }
};

/// How many lines each step changed (a join counts each line joined to the one before).
struct TidyCounts {
    std::size_t rules = 0;
    std::size_t width = 0;
    std::size_t join = 0;
    std::size_t headings = 0;
    std::size_t indent = 0;
    std::size_t blank = 0;

    std::size_t Total() const { return rules + width + join + headings + indent + blank; }
    TidyCounts& operator+=(const TidyCounts& other);
    bool operator==(const TidyCounts&) const = default;
};

/// One change, for a preview: the step's name (TidyMessages::Step...), the line of the text
/// given where it began (from 1), the lines before ("\n" between) and what they became (empty
/// when removed).
struct TidyChange {
    const char* step;
    std::size_t line;
    std::string before;
    std::string after;
};

/// A line of a tidied text: where it stands in the text, and the line of the text given (from
/// 0) that it is unchanged from, or npos when it is new or changed.
struct TidyLine {
    std::size_t original;
    std::size_t start;
    std::size_t size;
};

struct TidyResult {
    std::string text;
    TidyCounts counts;
    std::vector<TidyChange> changes;  ///< the first ones, in the order of the steps
    /// The lines of `text` (when some step changed it), each followed by `lineEnd` but for the
    /// last when not `endsWithBreak`: so that a rewrite can keep the bytes of unchanged lines.
    std::vector<TidyLine> lines;
    std::string lineEnd;
    bool endsWithBreak = false;
};

/// A text handed over in pieces: calls `each` with every piece in order, each but the last
/// ending with an LF (a line never spans two). It may be asked for them more than once.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& each)>;

/// Where a tidied text goes as it is made: each of its lines in order (`original` the line of
/// the text given, from 0, it is unchanged from, or npos), and a line end between two lines
/// and after the last when the text ends with one.
struct TidyOutput {
    std::function<void(std::size_t original, std::string_view text)> line;
    std::function<void(std::string_view lineEnd)> end;
};

/// What tidying a text in pieces found.
struct TidySummary {
    TidyCounts counts;
    std::vector<TidyChange> changes;  ///< the first ones, in the order of the steps
    std::string lineEnd;              ///< the text's own (CR LF when its first line end is one)
    bool endsWithBreak = false;
};

/// The stretch of whole lines the steps work on at a time, in bytes of UTF-8: a paragraph
/// that is longer, or a run of lines none of which a step may take apart, makes a longer one.
constexpr std::size_t TidyStretch = 4 * 1024 * 1024;

/// True when `line` is a heading by itself: a line the chapter rules take for one (第十章 标题,
/// 卷一, Chapter 3, 学而第一) or one that holds the standard rule's 第…章 followed by a space.
bool IsHeadingLine(std::string_view line);

namespace detail {
/// How sure a line is a heading: Strong by itself (第十章 标题, the standard rule's 第…章 and a
/// space), Weak only in a book headed that way (1 标题, 一、标题, 学而第一).
enum class HeadingKind { None, Weak, Strong };
HeadingKind KindOfHeading(std::string_view line);
/// True when `line` holds the standard rule's 第…章 followed by a space.
bool HoldsStandardHeading(std::string_view line);
}  // namespace detail

/// The tidy steps with their rules compiled once (LineRuleError when one does not compile).
class Tidier {
public:
    explicit Tidier(TidyOptions options);

    const TidyOptions& Options() const { return options_; }
    /// `text` tidied, with its line ends kept in the text's own style (CR LF when its first
    /// line end is one). `shown` is the most changes kept for a preview. The steps work on
    /// `stretch` bytes at a time; the result does not depend on it.
    TidyResult Tidy(std::string_view text, std::size_t shown = 20,
                    std::size_t stretch = TidyStretch) const;

    /// What the join must know of `text` before it tidies it (nothing when the join is off).
    JoinFacts Learn(const TextPieces& text, std::size_t stretch = TidyStretch) const;
    /// `text` tidied as Tidy does, a stretch at a time, with the facts Learn gave: its lines
    /// handed to `output` (when given) as they are made. With `untilChanged`, stops after
    /// the first stretch that changed (the counts then those of the stretches read).
    /// `checkStop`, when given, is called after each stretch (a stop throws from it).
    TidySummary Tidy(const TextPieces& text, const JoinFacts& facts, const TidyOutput* output,
                     std::size_t shown = 20, bool untilChanged = false,
                     std::size_t stretch = TidyStretch,
                     const std::function<void()>& checkStop = {}) const;

private:
    TidyOptions options_;
    CompiledRules rules_;
};

}  // namespace txt
