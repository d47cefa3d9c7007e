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

/// For a UTF-16 `text`: the headings `find` gives on its UTF-8 copy, their places mapped
/// back to `text`.
std::vector<RuleHeading> FindInUtf8Copy(
    std::string_view text, platform::Encoding encoding,
    const std::function<std::vector<RuleHeading>(std::string_view)>& find);

}  // namespace txt::detail
