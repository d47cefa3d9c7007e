#pragma once

// The options `chapters` and `chapter-split` share: the heading rule (--rule, --pattern),
// the padded file numbers (--pad), the rows to leave unticked (--skip) and the detailed
// listing (--details).

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/chapters/UChapterRequest.h"

namespace txt::cli {

struct ChapterOptions {
    Arguments args;               ///< operands and the valued options
    std::set<std::string> flags;  ///< the flags given, e.g. "--pad"
    std::vector<int> skip;        ///< row numbers from --skip, as `chapters` lists them
};

/// Parses `raw` with the valued options --rule, --pattern (and --skip when `withSkip`)
/// and the given flags. Wrong usage throws UsageError.
ChapterOptions ParseChapterOptions(const std::vector<std::string>& raw,
                                   std::initializer_list<const char*> flags, bool withSkip);

/// The rule the options choose, for the chapter checks: standard when neither --rule nor
/// --pattern is given.
ChapterRuleRequest RuleRequest(const ChapterOptions& options);

}  // namespace txt::cli
