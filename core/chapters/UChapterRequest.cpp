#include "core/chapters/UChapterRequest.h"

#include "core/chapters/HeadingSearch.h"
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
        return Refuse(ChapterMessages::EmptyPattern, RefusalIcon::Warning,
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
        return Refuse(ChapterMessages::PatternNotIn(encoding), RefusalIcon::Warning,
                      ChapterFocus::TxtPattern);
    }
    try {
        return {std::nullopt, ChapterRule::Custom(*pattern, encoding)};
    } catch (const ChapterPatternError& error) {
        return Refuse(error.what(), RefusalIcon::Warning, ChapterFocus::TxtPattern);
    }
}

Verdict<ChapterFocus, ChapterSplitPlan> CheckChapterSplit(const ChapterSplitRequest& request) {
    auto refuse = [](Verdict<ChapterFocus, ChapterRule>&& verdict) {
        return Verdict<ChapterFocus, ChapterSplitPlan>{std::move(verdict.refusal), {}};
    };
    if (request.novel.Empty()) {
        return refuse(
            Refuse(ChapterMessages::NoNovel, RefusalIcon::Warning, ChapterFocus::BtnAddFile));
    }
    // The rule in the novel's encoding, detected unless chosen (the dialog, which gives the
    // count of its rows, checked its rule when it listed them). The novel is opened once,
    // here, for the split to go on with; one that cannot be read is reported after the
    // rule's checks.
    ChapterSplitPlan plan;
    ChapterRuleRequest ruleRequest = request.rule;
    if (!request.headingCount) {
        plan.source = NovelSource::TryOpen(request.novel, request.encoding);
        ruleRequest.encoding = plan.source->Encoding();
    }
    Verdict<ChapterFocus, ChapterRule> verdict = CheckChapterRule(ruleRequest);
    if (!verdict.Passed()) {
        return refuse(std::move(verdict));
    }
    plan.rule = std::move(verdict.accepted);
    // Without a count the novel is searched for a first heading, or listed whole by a rule
    // that does not stream: the split goes on with the list. The smart rule's split tells
    // itself, unless the folder is missing: which refusal comes first needs the answer.
    bool any = request.headingCount && *request.headingCount != 0;
    if (plan.source) {
        plan.source->Require();
        const bool folderMissing = request.folder && !platform::DirectoryExists(*request.folder);
        if (plan.rule.Kind() == ChapterRuleKind::Smart && !folderMissing) {
            // Decided by the split at its first heading, or at its end when none came.
            plan.headingUnseen = true;
            any = true;
        } else if (detail::StreamsHeadings(plan.rule) ||
                   plan.rule.Kind() == ChapterRuleKind::Smart) {
            any = TChapterCut::HasChapterHeadings(*plan.source, plan.rule);
        } else {
            plan.list = detail::ListChaptersToSplit(*plan.source, plan.rule);
            any = !plan.list->Entries.empty();
        }
    }
    if (!any) {
        return refuse(Refuse(ChapterMessages::NotSplittable, RefusalIcon::Warning));
    }
    if (request.folder && !platform::DirectoryExists(*request.folder)) {
        return refuse(Refuse(ChapterMessages::NoFolder, RefusalIcon::None));
    }
    return {std::nullopt, std::move(plan)};
}

}  // namespace txt
