#pragma once

// The options `chapters` and `chapter-split` share: the heading rule (--rule, --pattern),
// the padded file numbers (--pad), the rows to leave unticked (--skip) and the detailed
// listing (--details), read from the arguments their declarations gave.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/chapters/UChapterRequest.h"

namespace txt::cli {

struct ChapterOptions {
    Arguments args;               ///< operands and options
    std::set<std::string> flags;  ///< the flags given, e.g. "--pad"
    std::vector<int> skip;        ///< row numbers from --skip, as `chapters` lists them
};

/// --rule and --pattern, as both commands declare them.
const Option& RuleOption();
const Option& PatternOption();

/// Reads the chapter options of `args`: --rule and --pattern exclude each other, --rule
/// takes standard or smart, --skip row numbers from 1. Wrong usage throws UsageError.
ChapterOptions ReadChapterOptions(const Arguments& args);

/// The rule the options choose, for the chapter checks: standard when neither --rule nor
/// --pattern is given.
ChapterRuleRequest RuleRequest(const ChapterOptions& options);

}  // namespace txt::cli
