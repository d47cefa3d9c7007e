#pragma once

// The heading patterns matched by PCRE2: the fixed pattern of the standard rule and the
// patterns users type, compiled with the options of the chapter tool.

#include <cstddef>
#include <functional>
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

}  // namespace detail

}  // namespace txt
