/*
 * Turns the raw arguments of a chapter command into checked options, and those into a heading rule
 * request. Bare flags are sifted out first, ParseArguments handles what remains, and the values of
 * --rule and --skip are checked last. RuleRequest relies on these checks, so it should get options
 * that ParseChapterOptions returned.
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
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        std::string item =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // At most nine digits keeps std::stoi within a 32-bit int (999999999). An empty item is
        // refused too, so "", "3,,5" and "3,5," all throw; for the last, pos equals the text's
        // size and the loop runs once more.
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

ChapterOptions ParseChapterOptions(const std::vector<std::string>& raw,
                                   std::initializer_list<const char*> flags, bool withSkip) {
    ChapterOptions options;
    std::vector<std::string> rest;
    bool optionsEnded = false;
    for (const std::string& arg : raw) {
        if (!optionsEnded && std::find_if(flags.begin(), flags.end(), [&](const char* flag) {
                                 return arg == flag;
                             }) != flags.end()) {
            options.flags.insert(arg);
            continue;
        }
        // The marker itself stays in rest, because ParseArguments must see it too in order to take
        // a later "--pad" as an operand.
        if (arg == "--") {
            optionsEnded = true;
        }
        rest.push_back(arg);
    }
    // Without withSkip, --skip is an unknown option and ParseArguments throws.
    options.args = withSkip ? ParseArguments(rest, {"--rule", "--pattern", "--skip", "--encoding"})
                            : ParseArguments(rest, {"--rule", "--pattern", "--encoding"});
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
    // An absent --rule compares unequal to "smart"; "standard" leaves the request's default kind.
    if (options.args.Get("--rule") == "smart") {
        request.kind = ChapterRuleKind::Smart;
    } else if (std::optional<std::string> pattern = options.args.Get("--pattern")) {
        request.kind = ChapterRuleKind::Custom;
        request.pattern = TextOperand(*pattern);
    }
    return request;
}

}  // namespace txt::cli
