/*
 * Decides whether a novel can be split into chapters, once after a scan and again before the split
 * itself. Both checks return an empty verdict when nothing stands in the way, and otherwise the
 * first refusal met.
 */
#include "core/UChapterRequest.h"

#include "core/UChapterCut.h"
#include "platform/FileServices.h"

namespace txt {

namespace {

Verdict<ChapterFocus> Refuse(const char* message, RefusalIcon icon,
                             ChapterFocus focus = ChapterFocus::Unchanged) {
    return {Refusal<ChapterFocus>{message, icon, focus}};
}

}  // namespace

Verdict<ChapterFocus> CheckChapterScan(std::size_t headingCount) {
    if (headingCount == 0) {
        return Refuse(ChapterMessages::NotSplittable, RefusalIcon::Information);
    }
    return {};
}

Verdict<ChapterFocus> CheckChapterSplit(const ChapterSplitRequest& request) {
    if (request.novel.Empty()) {
        return Refuse(ChapterMessages::NoNovel, RefusalIcon::Warning, ChapterFocus::BtnAddFile);
    }
    // Without a count the novel is searched only up to its first heading.
    const bool any = request.headingCount ? *request.headingCount != 0
                                          : TChapterCut::HasChapterHeadings(request.novel);
    // A known count of 0 refuses without searching the novel again.
    if (!any) {
        return Refuse(ChapterMessages::NotSplittable, RefusalIcon::Warning);
    }
    // An absent folder skips this test; only a named one must exist.
    if (request.folder && !platform::DirectoryExists(*request.folder)) {
        return Refuse(ChapterMessages::NoFolder, RefusalIcon::None);
    }
    return {};
}

}  // namespace txt
