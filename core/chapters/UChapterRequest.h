#pragma once

// The chapter dialog's checks, for the dialog (TFrmChapter::BtnAddFileClick and
// BtnCutClick) and the command line (txtsplitter-cli chapters and chapter-split); the
// texts both show are in ChapterMessages.h.

#include <cstddef>
#include <optional>

#include "core/chapters/ChapterMessages.h"
#include "core/chapters/NovelSource.h"
#include "core/chapters/UChapterRules.h"
#include "core/common/Refusal.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal.
enum class ChapterFocus { Unchanged, BtnAddFile, TxtPattern };

/// The rule as the user chose it: a custom pattern as typed (UTF-8), for a novel in
/// `encoding` (detected or chosen).
struct ChapterRuleRequest {
    ChapterRuleKind kind = ChapterRuleKind::Standard;
    Utf8Text pattern;  ///< for ChapterRuleKind::Custom
    platform::Encoding encoding = platform::Encoding::Gbk;
};

struct ChapterSplitRequest {
    FsPath novel;  ///< the chosen novel; empty when none was chosen
    /// Headings found in the novel (the rows of LvChapers); when not given, the check
    /// scans the novel itself.
    std::optional<std::size_t> headingCount;
    /// The output folder, when it was typed rather than chosen (the command line).
    std::optional<FsPath> folder;
    /// The rule the novel is scanned with when headingCount is not given.
    ChapterRuleRequest rule;
    /// The novel's encoding for the scan of the check: detected unless chosen.
    platform::EncodingChoice encoding;
};

/// The rule's checks (all warnings, focus to TxtPattern): a custom pattern that is empty,
/// that the novel's encoding cannot hold, or that does not compile (the message naming
/// where).
/// Gives the rule to scan with.
Verdict<ChapterFocus, ChapterRule> CheckChapterRule(const ChapterRuleRequest& request);

/// The scan's one check: a novel without headings cannot be split (information icon).
Verdict<ChapterFocus> CheckChapterScan(std::size_t headingCount);

/// What the split's checks accepted: the rule to split with and, when the check read the
/// novel itself (no headingCount), the novel as opened, for the split to take as it is. A
/// rule that streams (detail::StreamsHeadings) was only searched for its first heading:
/// the split's own scan finds the rest. Any other rule was listed whole, and `list` holds
/// it (unnumbered: detail::ListChaptersToSplit) for the split to go on with. The smart rule,
/// which judges the whole book before it hands on a first heading, is not searched: the
/// split's own scan tells whether there is a heading (`headingUnseen`), and a split that
/// finds none writes nothing and is refused as the check would have refused it.
struct ChapterSplitPlan {
    ChapterRule rule;
    std::optional<NovelSource> source;
    std::optional<ChapterList> list;
    bool headingUnseen = false;
};

/// No novel (warning, focus to BtnAddFile), then the rule's checks, then no headings
/// (warning), then a typed folder that does not exist.
Verdict<ChapterFocus, ChapterSplitPlan> CheckChapterSplit(const ChapterSplitRequest& request);

}  // namespace txt
