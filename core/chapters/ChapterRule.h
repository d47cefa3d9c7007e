#pragma once

// The rules by which the chapter engine finds headings: the fixed byte pattern (the
// default), the smart rule that reads heading lines as novels write them, and a pattern
// the user types.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

enum class ChapterRuleKind {
    Standard,  ///< ChapterHeadingPattern, exactly as the chapter tool always matched it
    Smart,     ///< heading lines: 第十章 标题, 第一回, 卷一, 序章, Chapter 12, ...
    Custom,    ///< a PCRE2 pattern the user typed
};

/// How headings are found, and the encoding of the novels it reads (GBK unless given). A
/// default-made rule is the standard one for GBK.
class ChapterRule {
public:
    ChapterRule() = default;
    static ChapterRule Standard(platform::Encoding encoding = platform::Encoding::Gbk) {
        return ChapterRule(ChapterRuleKind::Standard, {}, encoding);
    }
    static ChapterRule Smart(platform::Encoding encoding = platform::Encoding::Gbk);
    /// `pattern` in the novel's encoding (UTF-8 for UTF-16 novels, which are matched
    /// through a UTF-8 copy), matched with the standard rule's options plus multi-line mode
    /// (^ and $ at every line), through the JIT. In the code pages "." is one byte, as in
    /// the standard rule; in UTF-8 and UTF-16 one character. Raises ChapterPatternError
    /// when PCRE2 does not compile it.
    static ChapterRule Custom(const CodePageText& pattern,
                              platform::Encoding encoding = platform::Encoding::Gbk);

    ChapterRuleKind Kind() const { return kind_; }
    platform::Encoding Encoding() const { return encoding_; }
    /// Whether a custom pattern is matched on characters (UTF-8 and UTF-16 novels).
    bool MatchesCharacters() const { return platform::IsUnicode(encoding_); }
    /// The pattern a matcher compiles: ChapterHeadingPattern for Standard, the user's for
    /// Custom, empty for Smart.
    std::string_view Pattern() const;

    bool operator==(const ChapterRule&) const = default;

private:
    ChapterRule(ChapterRuleKind kind, std::string pattern, platform::Encoding encoding)
        : kind_(kind), pattern_(std::move(pattern)), encoding_(encoding) {}
    ChapterRuleKind kind_ = ChapterRuleKind::Standard;
    std::string pattern_;
    platform::Encoding encoding_ = platform::Encoding::Gbk;
};

/// A custom pattern that does not compile. what() names where, e.g.
/// "自定义章节规则有误（在第 3 个字符后）：missing closing parenthesis".
class ChapterPatternError : public TxtError {
public:
    /// `libraryMessage` is PCRE2's own text of the error.
    ChapterPatternError(const std::string& libraryMessage, std::size_t characters);
    /// Characters of the pattern before the place where PCRE2 stopped.
    std::size_t Characters() const { return characters_; }

private:
    std::size_t characters_;
};

}  // namespace txt
