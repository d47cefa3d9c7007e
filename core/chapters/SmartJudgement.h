#pragma once

// The smart rule's judgement of the heading lines it found, weighed against the whole
// book: numbered lines are headings only in a book headed that way, and a table of
// contents is no run of chapters.

#include <string_view>
#include <vector>

#include "core/chapters/HeadingLines.h"
#include "core/chapters/HeadingSearch.h"
#include "core/chapters/LineCodec.h"

namespace txt::detail {

/// A heading line found by the smart rule's first pass.
struct Candidate {
    RuleHeading place;
    HeadingLine line;
};

/// The candidates (in the order of `text`) that stay headings.
std::vector<Candidate> JudgeCandidates(std::string_view text, const LineCodec& codec,
                                       std::vector<Candidate> candidates);

}  // namespace txt::detail
