#pragma once

// The chapter-heading rule of the GBK engine applied to the characters of a novel in any
// other encoding: 第, then characters that count for 1 to 50 bytes as GBK would store them
// (ASCII 1, any other 2) and hold no line end, then 章, one or more ASCII spaces and the
// rest of the line. A novel that GBK can hold thus lists the same headings, and splits
// into the same chapters, in every encoding.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/chapters/HeadingPattern.h"
#include "platform/text/Encoding.h"

namespace txt::detail {

/// The successive heading matches of the rule in `text` (in `encoding`, not GBK or
/// ASCII), in order, never overlapping, each beginning at a 第 that starts a character and
/// ending at the end of its line. A byte-order mark at the start is text before the
/// first heading. The search ends after `most` matches.
std::vector<HeadingMatch> FindEncodedHeadingMatches(std::string_view text,
                                                    platform::Encoding encoding,
                                                    std::size_t most = SIZE_MAX);

}  // namespace txt::detail
