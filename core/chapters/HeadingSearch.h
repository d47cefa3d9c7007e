#pragma once

// The search for the headings of a rule in a novel's text: the standard pattern, a typed
// pattern, or the smart rule's heading lines, in any of the novel's encodings.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "core/chapters/ChapterRule.h"
#include "platform/text/Encoding.h"

namespace txt::detail {

/// One heading a rule found: its chapter begins at ChapterStart, its bytes are
/// [Start, End).
struct RuleHeading {
    std::size_t ChapterStart;
    std::size_t Start;
    std::size_t End;

    bool operator==(const RuleHeading&) const = default;
};

/// The headings `rule` finds in `text`, in order, never overlapping.
std::vector<RuleHeading> FindRuleHeadings(std::string_view text, const ChapterRule& rule);

/// The headings of the smart rule in `text` (in `encoding`), in order. A byte-order mark
/// at the start is text before the first line.
std::vector<RuleHeading> FindSmartHeadings(std::string_view text,
                                           platform::Encoding encoding = platform::Encoding::Gbk);

/// Calls found(heading) for each heading of FindSmartHeadings(text, encoding), in order,
/// until found gives false. A book of more candidate lines than `held` (by default
/// HeldCandidates of its size) is judged in passes
/// over stretches of its text, none of its candidates kept; a UTF-16 book's stretches are
/// read through UTF-8 copies of windows of its text (FindUtf16SmartHeadings).
void ForEachSmartHeading(std::string_view text, platform::Encoding encoding,
                         const std::function<bool(const RuleHeading&)>& found,
                         std::size_t held = SIZE_MAX);

/// Whether the headings of `rule` are handed over as they are found, none kept beyond the
/// window of text being read: the standard rule and a typed pattern, but in UTF-16. The
/// smart rule judges every candidate line of the book before it keeps one.
bool StreamsHeadings(const ChapterRule& rule);

/// The text the standard rule reads at a time when it streams: a window from a line start
/// to a line start of about this many bytes.
inline constexpr std::size_t HeadingWindowBytes = 4 << 20;

/// Calls found(heading) for each heading of FindRuleHeadings(text, rule), in order, until
/// found gives false. A rule that streams holds the headings of one window at most: the
/// standard rule reads windows of about `windowBytes`, a long novel's window in parts at
/// once (no heading spans a line end); a typed pattern, which may, is one search whose
/// matches are handed over one by one. Any other rule lists its headings first.
void ForEachRuleHeading(std::string_view text, const ChapterRule& rule,
                        const std::function<bool(const RuleHeading&)>& found,
                        std::size_t windowBytes = HeadingWindowBytes);

/// Whether `rule` finds any heading in `text`: a rule that streams stops at the first.
bool AnyRuleHeading(std::string_view text, const ChapterRule& rule);

/// The smart rule's headings in a UTF-16 `text`: its lines read through UTF-8 copies of
/// windows of whole lines of about `windowBytes`, never of the whole (but for a short book
/// read for a classical book's sections), the places in `text`; judged as
/// ForEachSmartHeading judges, in passes when it has more candidates than `held`.
std::vector<RuleHeading> FindUtf16SmartHeadings(std::string_view text, platform::Encoding encoding,
                                                std::size_t windowBytes = HeadingWindowBytes,
                                                std::size_t held = SIZE_MAX);

/// Calls found(heading) for each match of the custom `rule` in a UTF-16 `text`, in order,
/// until found gives false: the matches of the pattern on a UTF-8 copy of the whole text,
/// found in copies of windows of about `windowBytes` (longer where a match needs it).
void ForEachUtf16PatternMatch(std::string_view text, const ChapterRule& rule,
                              const std::function<bool(const RuleHeading&)>& found,
                              std::size_t windowBytes = HeadingWindowBytes);

/// For a UTF-16 `text`: the headings `find` gives on its UTF-8 copy, their places mapped
/// back to `text`.
std::vector<RuleHeading> FindInUtf8Copy(
    std::string_view text, platform::Encoding encoding,
    const std::function<std::vector<RuleHeading>(std::string_view)>& find);

}  // namespace txt::detail
