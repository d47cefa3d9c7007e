#pragma once

// The replace tool with a PCRE2 pattern (the replace dialog's 正则, `replace --regex`), in the
// engine of the tidy tool's line rules: each file decoded whole in its own encoding, every match
// in each of its lines replaced by the replacement text with its backreferences ($1, ${name}),
// the lines then written each followed by CR LF, as the replace tool writes them. Bytes that
// decode to no character are kept where they stand and never matched.

#include <optional>
#include <string>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/common/Progress.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// The refusal of a pattern PCRE2 does not compile, naming where
/// ("正则表达式有误（在第 3 个字符后）：missing closing parenthesis"); nothing when it compiles.
std::optional<std::string> CheckReplacePattern(const Utf8Text& pattern);

/// The batch walk of the replace tool with `pattern` (which CheckReplacePattern passed) over
/// `files`, each read in `encodings[i]`, as ReplaceInFiles walks them: the refusals of the
/// files left unchanged, in order; rewritten files that kept bytes are added to `warnings`.
std::vector<EditRefusal> RegexReplaceInFiles(const std::vector<FsPath>& files,
                                             const std::vector<platform::Encoding>& encodings,
                                             const Utf8Text& pattern, const Utf8Text& target,
                                             Progress* progress = nullptr,
                                             std::vector<EditWarning>* warnings = nullptr);

/// One line with every match of `pattern` replaced by `target` (for tests and previews).
std::string RegexReplaceLine(const std::string& line, const Utf8Text& pattern,
                             const Utf8Text& target);

}  // namespace txt
