#pragma once

// The heading patterns matched by PCRE2: the fixed pattern of the standard rule and the
// patterns users type, compiled with the options of the chapter tool.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/chapters/ChapterRule.h"

namespace txt {

/// "第(.){1,50}章( )+(.)*" in code page 936, matched byte by byte: 第, 1 to 50 bytes that
/// are no line end, 章, one or more ASCII spaces, the rest of the line.
inline constexpr std::string_view ChapterHeadingPattern{"\xB5\xDA(.){1,50}\xD5\xC2( )+(.)*", 21};

namespace detail {

/// Bytes [Start, End) of the text that one match covers.
struct HeadingMatch {
    std::size_t Start;
    std::size_t End;

    bool operator==(const HeadingMatch&) const = default;
};

enum class MatchEngine {
    Best,         ///< the JIT compiler where the library has one, else the interpreter
    Interpreter,  ///< never the JIT compiler
};

/// Compiles `pattern` as a custom rule would (on characters of UTF-8 when `characters`);
/// raises ChapterPatternError when PCRE2 refuses.
void CheckHeadingPattern(std::string_view pattern, bool characters = false);

/// The successive matches of ChapterHeadingPattern in `text`, in order, never
/// overlapping, on heading lines of any length.
std::vector<HeadingMatch> FindHeadingMatches(std::string_view text,
                                             MatchEngine engine = MatchEngine::Best);
/// Whether `text` holds a match of ChapterHeadingPattern; the search stops at the first.
bool AnyHeadingMatch(std::string_view text);

/// The successive matches of the pattern of `rule` (standard or custom, not smart) in
/// `text` as its bytes stand, in order, never overlapping: a custom pattern on characters
/// of UTF-8 when the rule matches characters.
std::vector<HeadingMatch> FindPatternMatches(std::string_view text, const ChapterRule& rule);
/// As FindPatternMatches, handing each match to `found` as it is found; the search ends
/// when `found` gives false.
void ForEachPatternMatch(std::string_view text, const ChapterRule& rule,
                         const std::function<bool(const HeadingMatch&)>& found);

/// A typed pattern's search on characters of UTF-8 in a text read a stretch at a time: each
/// search runs on a subject that holds the stretch and, before the place it starts from,
/// what the pattern may look back at; it says when the subject ends too soon to tell.
class SegmentSearch {
public:
    enum class Result {
        Match,     ///< a match wholly in the subject, as the whole text gives it
        None,      ///< no match starts in the subject from the place on
        MoreText,  ///< the end of the subject was reached: the match at match.Start needs more
    };

    /// For a custom rule that matches characters; raises ChapterPatternError as
    /// CheckHeadingPattern does.
    explicit SegmentSearch(const ChapterRule& rule);
    ~SegmentSearch();
    SegmentSearch(const SegmentSearch&) = delete;
    SegmentSearch& operator=(const SegmentSearch&) = delete;

    /// Searches `subject` from its byte `start`. `last`: the subject ends where the text
    /// does; `inside`: it does not begin where the text does. A search that PCRE2 gives up
    /// on raises TxtError as FindPatternMatches does.
    Result Search(std::string_view subject, std::size_t start, bool last, bool inside,
                  HeadingMatch& match);
    /// How many characters before the place a search starts from it may look at (each
    /// look-behind of the pattern nested in another, and a \b or ^ in the farthest).
    std::size_t ReachBack() const { return reachBack_; }
    /// Whether the searches a stretch at a time find what one search of the whole text
    /// does: not for a pattern with \G or a verb "(*...)", whose result depends on where
    /// a search began or on the attempts made before.
    bool Segmentable() const { return segmentable_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t reachBack_ = 0;
    bool segmentable_ = true;
};

}  // namespace detail

}  // namespace txt
