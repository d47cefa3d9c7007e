/*
 * Rewrites text line by line through a CompiledRules list holding one Rewrite rule made from the
 * pattern and its target. The batch walk compiles that rule once, then decodes each file whole,
 * runs the rule over its lines and hands the rebuilt text to RewriteDecodedFile. Refusals collect
 * in walk order and do not stop the walk.
 */
#include "core/tidy/RegexReplace.h"

#include <utility>

#include "core/batch/UBatchEdit.h"
#include "core/tidy/LineRules.h"
#include "core/tidy/TidyMessages.h"

namespace txt {

namespace {

// Raises LineRuleError when the pattern is empty or does not compile, so both callers can throw
// before changing anything.
CompiledRules RuleOf(const Utf8Text& pattern, const Utf8Text& target) {
    return CompiledRules({LineRule{std::string(pattern.View()), std::string(target.View()), true,
                                   LineRule::Action::Rewrite}});
}

}  // namespace

std::optional<std::string> CheckReplacePattern(const Utf8Text& pattern) {
    if (std::optional<PatternFault> fault = FaultOf(pattern.View())) {
        return TidyMessages::PatternError(fault->characters, fault->why);
    }
    return std::nullopt;
}

std::string RegexReplaceLine(const std::string& line, const Utf8Text& pattern,
                             const Utf8Text& target) {
    std::string result = line;
    // The returned bool can be ignored: only a Delete rule makes it false.
    RuleOf(pattern, target).Apply(result);
    return result;
}

std::vector<EditRefusal> RegexReplaceInFiles(const std::vector<FsPath>& files,
                                             const std::vector<platform::Encoding>& encodings,
                                             const Utf8Text& pattern, const Utf8Text& target,
                                             Progress* progress,
                                             std::vector<EditWarning>* warnings) {
    const CompiledRules rule = RuleOf(pattern, target);
    std::vector<EditRefusal> refusals;
    WalkRewritesIn(
        files, encodings,
        [&](const FsPath& path, platform::Encoding encoding) {
            std::optional<DecodedFile> decoded = ReadDecodedFile(path, encoding);
            if (!decoded) {
                refusals.push_back(EditRefusal{TidyMessages::StandInsHeld(path.Bytes())});
                return;
            }
            // Its lines as the line list reads them, each followed by CR LF.
            const std::string& text = decoded->text;
            std::string replaced;
            replaced.reserve(text.size() + text.size() / 8);
            for (std::size_t start = 0; start < text.size();) {
                std::size_t end = text.find('\n', start);
                // Taken before `end` moves back over a CR, so the next line starts past the LF.
                // For "ab\r\ncd" the first pass finds the LF at 3, sets `after` to 4 and `end` to
                // 2; the second runs from 4 to 6, and that unbroken last line gains a CR LF too.
                const std::size_t after = end == std::string::npos ? text.size() : end + 1;
                if (end == std::string::npos) {
                    end = text.size();
                }
                // `end > start` keeps an empty line from looking at the byte before it.
                if (end > start && text[end - 1] == '\r') {
                    --end;
                }
                std::string line = text.substr(start, end - start);
                rule.Apply(line);
                replaced += line;
                replaced += "\r\n";
                start = after;
            }
            if (std::optional<EditRefusal> refusal =
                    RewriteDecodedFile(path, *decoded, replaced, progress, warnings)) {
                refusals.push_back(std::move(*refusal));
            }
        },
        progress, "replace");
    return refusals;
}

}  // namespace txt
