#pragma once

// The tidy tool's steps on a novel's decoded text (UTF-8), each on or off, in the order they
// are applied: line rules, full-width/half-width, joining hard-wrapped lines, a heading repeated
// as its chapter's first line, indents, blank lines. Pure functions of the text: the file's
// encoding, its bytes that decode to nothing and its rewrite are UTFidy's. Every step leaves a
// text it has tidied as it is, so that a second run changes nothing; none of them joins, indents
// or removes a heading line, so that the novel keeps its chapters.

#include <cstddef>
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
    /// line end is one). `shown` is the most changes kept for a preview.
    TidyResult Tidy(std::string_view text, std::size_t shown = 20) const;

private:
    TidyOptions options_;
    CompiledRules rules_;
};

}  // namespace txt
