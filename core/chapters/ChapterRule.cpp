/*
 * Makes the smart and custom rules, and tells a matcher which pattern to compile for each kind.
 */
#include "core/chapters/ChapterRule.h"

#include "core/chapters/ChapterMessages.h"
#include "core/chapters/HeadingPattern.h"

namespace txt {

ChapterRule ChapterRule::Smart(platform::Encoding encoding) {
    return ChapterRule(ChapterRuleKind::Smart, {}, encoding);
}

ChapterRule ChapterRule::Custom(const CodePageText& pattern, platform::Encoding encoding) {
    // Checked before the rule is made, so a pattern that raises here never becomes a ChapterRule.
    detail::CheckHeadingPattern(pattern.View(), platform::IsUnicode(encoding));
    return ChapterRule(ChapterRuleKind::Custom, pattern.Bytes(), encoding);
}

std::string_view ChapterRule::Pattern() const {
    switch (kind_) {
        case ChapterRuleKind::Standard:
            return ChapterHeadingPattern;
        case ChapterRuleKind::Custom:
            // A view into this rule's own string: it must not outlive the rule.
            return pattern_;
        case ChapterRuleKind::Smart:
            break;
    }
    return {};
}

ChapterPatternError::ChapterPatternError(const std::string& libraryMessage, std::size_t characters)
    : TxtError(ChapterMessages::PatternError(libraryMessage, characters)),
      characters_(characters) {}

}  // namespace txt
