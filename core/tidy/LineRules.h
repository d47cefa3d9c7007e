#pragma once

// The tidy tool's line rules: each a literal text or a PCRE2 pattern that deletes the lines it
// is found in or rewrites what it matches (with backreferences: $1, ${name}); the default list
// for the advertising lines novels copied from web sites carry; and the small JSON file in which
// users keep and share their lists. Text is UTF-8 throughout.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Errors.h"

namespace txt {

struct LineRule {
    enum class Action { Delete, Rewrite };
    std::string find;    ///< the literal text or the pattern
    std::string with;    ///< Rewrite: what takes each match's place ($1 ... with a pattern)
    bool regex = false;  ///< `find` is a PCRE2 pattern (UTF, Unicode properties)
    Action action = Action::Delete;
    /// A pattern's: texts one of which every line it is found in holds, so that lines holding
    /// none are passed over unread (empty: every line is read).
    std::vector<std::string> needs = {};

    bool operator==(const LineRule&) const = default;
};

/// A rule that does not compile, or a rules file that cannot be read. what() says which rule
/// and where: "第 2 条规则有误（在第 5 个字符后）：missing closing parenthesis".
class LineRuleError : public TxtError {
public:
    using TxtError::TxtError;
};

/// Where and why PCRE2 refuses a pattern: the characters before the place it stopped, and its
/// own text of the error.
struct PatternFault {
    std::size_t characters = 0;
    std::string why;
};
/// Nothing when `pattern` compiles (UTF, Unicode properties).
std::optional<PatternFault> FaultOf(std::string_view pattern);

/// The rules compiled once, applied to one line at a time.
class CompiledRules {
public:
    /// Raises LineRuleError naming the first rule (from 1) that does not compile, the
    /// characters of its pattern before the place PCRE2 stopped, and PCRE2's text; an empty
    /// `find` is refused likewise.
    explicit CompiledRules(const std::vector<LineRule>& rules);
    ~CompiledRules();
    CompiledRules(CompiledRules&&) noexcept;
    CompiledRules& operator=(CompiledRules&&) noexcept;

    bool Empty() const;
    /// What the rules make of `line` (without its line end): false when a Delete rule is
    /// found in it (the line goes), else true with `line` rewritten by each Rewrite rule in
    /// turn, each on the stretches between the characters of the private-use planes 15 and 16
    /// (stand-ins for bytes of no character, never matched). Raises LineRuleError when a match
    /// fails (a pattern that takes too long).
    bool Apply(std::string& line) const;
    /// The lines (from 0, `text` cut at its LFs) in which some rule may be found, in order:
    /// Apply changes no other line. Nothing when every line must be looked at (a pattern that
    /// tells a text's start or end from a line's).
    std::optional<std::vector<std::size_t>> CandidateLines(std::string_view text) const;
    /// Texts one of which every line some rule is found in holds (a literal rule's text, a
    /// pattern's needs); nothing when a pattern names none.
    std::optional<std::vector<std::string>> Needles() const;

private:
    struct Compiled;
    std::vector<std::unique_ptr<Compiled>> rules_;
};

/// The default list: the lines of web-site advertising (本书首发…, 求月票, 手机用户请到…阅读,
/// a bare web address, 最新章节…), each a Delete pattern held to short lines.
const std::vector<LineRule>& DefaultLineRules();

/// The rules file's text: {"rules": [{"find": "…", "with": "…", "regex": true,
/// "action": "delete", "needs": ["…"]}, …]} ("with", "regex", "action" and "needs" may be left
/// out: "", false, "delete", none).
std::string WriteLineRules(const std::vector<LineRule>& rules);
/// The rules of a file's text; raises LineRuleError naming the line and column of the first
/// fault, or the rule (from 1) that lacks "find" or names an unknown action.
std::vector<LineRule> ReadLineRules(std::string_view json);

}  // namespace txt
