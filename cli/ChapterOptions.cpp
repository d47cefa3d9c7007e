/*
 * Reads the options that choose and number chapter headings, and turns them into a rule request.
 * ReadChapterOptions checks the parsed arguments and throws UsageError on a bad value or
 * combination; RuleRequest relies on those checks, as it looks at --pattern only after --rule.
 */
#include "cli/ChapterOptions.h"

#include <algorithm>

#include "cli/Commands.h"

namespace txt::cli {

namespace {

// "3,5,12": row numbers from 1.
std::vector<int> ParseRows(const std::string& text) {
    std::vector<int> rows;
    std::size_t pos = 0;
    // The bound includes text.size() so that an empty list or a trailing comma still yields an
    // item, which is empty and refused: for "3," the second round starts at 2, the text's length.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        std::string item =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // The order matters: std::stoi is reached only with one to nine digits, and the largest
        // such number, 999999999, fits an int, so it cannot throw here.
        if (item.empty() || item.size() > 9 ||
            !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(item) < 1) {
            throw UsageError("--skip takes row numbers from 1, e.g. 3,5");
        }
        rows.push_back(std::stoi(item));
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
    }
    return rows;
}

}  // namespace

const Option& RuleOption() {
    // Built at the first call and kept until the program ends, so the reference stays valid for
    // its callers.
    static const Option option = {
        "--rule",
        "standard|smart",
        "",
        OptionKind::Choice,
        {{"standard", "the fixed pattern 第(.){1,50}章( )+(.)* on the bytes (default)"},
         {"smart",
          "heading lines as novels write them: 第十章 标题, 第一回, 第3节,\n"
          "卷一, 序章, 楔子, 番外, 尾声, Chapter 12, 【第一章】, ...; a table\n"
          "of contents and notes such as （第一章完） are no headings"}}};
    return option;
}

const Option& PatternOption() {
    static const Option option = {"--pattern", "REGEX",
                                  "a PCRE2 pattern in the novel's encoding, \".\" one byte (one\n"
                                  "character in UTF-8 and UTF-16), ^ and $ at each line; one that\n"
                                  "does not compile is refused (status 1)",
                                  OptionKind::Text};
    return option;
}

ChapterOptions ReadChapterOptions(const Arguments& args) {
    ChapterOptions options;
    options.args = args;
    options.flags.insert(args.flags.begin(), args.flags.end());
    if (options.args.Has("--rule") && options.args.Has("--pattern")) {
        throw UsageError("--rule and --pattern exclude each other");
    }
    if (std::optional<std::string> rule = options.args.Get("--rule")) {
        if (*rule != "standard" && *rule != "smart") {
            throw UsageError("--rule takes standard or smart");
        }
    }
    if (std::optional<std::string> skip = options.args.Get("--skip")) {
        options.skip = ParseRows(*skip);
    }
    return options;
}

ChapterRuleRequest RuleRequest(const ChapterOptions& options) {
    ChapterRuleRequest request;
    // An empty optional compares unequal, so no --rule and "--rule standard" both go on to the
    // next test; without --pattern the request then keeps its default kind.
    if (options.args.Get("--rule") == "smart") {
        request.kind = ChapterRuleKind::Smart;
    } else if (std::optional<std::string> pattern = options.args.Get("--pattern")) {
        request.kind = ChapterRuleKind::Custom;
        request.pattern = TextOperand(*pattern);
    }
    return request;
}

}  // namespace txt::cli
