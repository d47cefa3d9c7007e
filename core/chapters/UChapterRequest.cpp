#include "core/chapters/UChapterRequest.h"

#include "core/chapters/UChapterCut.h"
#include "core/encodings/TextEncodings.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

Verdict<ChapterFocus, ChapterRule> Refuse(std::string message, RefusalIcon icon,
                                          ChapterFocus focus = ChapterFocus::Unchanged) {
    return {Refusal<ChapterFocus>{std::move(message), icon, focus}};
}

}  // namespace

Verdict<ChapterFocus> CheckChapterScan(std::size_t headingCount) {
    if (headingCount == 0) {
        return {Refusal<ChapterFocus>{ChapterMessages::NotSplittable, RefusalIcon::Information,
                                      ChapterFocus::Unchanged}};
    }
    return {};
}

Verdict<ChapterFocus, ChapterRule> CheckChapterRule(const ChapterRuleRequest& request) {
    const platform::Encoding encoding = request.encoding;
    switch (request.kind) {
        case ChapterRuleKind::Standard:
            return {std::nullopt, ChapterRule::Standard(encoding)};
        case ChapterRuleKind::Smart:
            return {std::nullopt, ChapterRule::Smart(encoding)};
        case ChapterRuleKind::Custom:
            break;
    }
    if (request.pattern.Empty()) {
        return Refuse(ChapterRuleMessages::EmptyPattern, RefusalIcon::Warning,
                      ChapterFocus::TxtPattern);
    }
    // In the novel's encoding; a Unicode novel is matched as UTF-8, the typed form.
    std::optional<CodePageText> pattern;
    if (encoding == platform::Encoding::Gbk || encoding == platform::Encoding::Ascii) {
        pattern = platform::CodePage::Ansi().FromUtf8Exact(request.pattern);
    } else if (platform::IsUnicode(encoding)) {
        pattern = CodePageText(request.pattern.View());
    } else if (std::optional<std::string> bytes =
                   platform::TextCodec::Of(encoding).FromUtf8Exact(request.pattern.View())) {
        pattern = CodePageText(std::move(*bytes));
    }
    if (!pattern) {
        return Refuse(ChapterRuleMessages::PatternNotIn(encoding), RefusalIcon::Warning,
                      ChapterFocus::TxtPattern);
    }
    try {
        return {std::nullopt, ChapterRule::Custom(*pattern, encoding)};
    } catch (const ChapterPatternError& error) {
        return Refuse(error.what(), RefusalIcon::Warning, ChapterFocus::TxtPattern);
    }
}

Verdict<ChapterFocus, ChapterRule> CheckChapterSplit(const ChapterSplitRequest& request) {
    if (request.novel.Empty()) {
        return Refuse(ChapterMessages::NoNovel, RefusalIcon::Warning, ChapterFocus::BtnAddFile);
    }
    // The rule in the novel's encoding, detected unless chosen (the dialog, which gives the
    // count of its rows, checked its rule when it listed them).
    ChapterRuleRequest ruleRequest = request.rule;
    if (!request.headingCount) {
        ruleRequest.encoding = ResolveEncoding(request.novel, request.encoding);
    }
    Verdict<ChapterFocus, ChapterRule> verdict = CheckChapterRule(ruleRequest);
    if (!verdict.Passed()) {
        return verdict;
    }
    // Without a count the standard rule searches the novel only up to its first heading;
    // the smart rule reads it whole, since its guards weigh every heading against the rest.
    const ChapterRule& rule = verdict.accepted;
    const bool any = request.headingCount ? *request.headingCount != 0
                     : rule.Kind() == ChapterRuleKind::Standard
                         ? TChapterCut::HasChapterHeadings(request.novel, rule.Encoding())
                         : !TChapterCut::FindChapterHeadings(request.novel, rule).empty();
    if (!any) {
        return Refuse(ChapterMessages::NotSplittable, RefusalIcon::Warning);
    }
    if (request.folder && !platform::DirectoryExists(*request.folder)) {
        return Refuse(ChapterMessages::NoFolder, RefusalIcon::None);
    }
    return verdict;
}

}  // namespace txt
