/*
 * Checks a request for an EPUB book and turns it into a job holding the novels with their chapter
 * lists, the options and the target. The novels, the chapter rule, the cover and the target can
 * each end in a refusal before any chapter is listed. The novels are sorted once and then opened
 * in that order, which is also their order in the job. A job can later be given another target,
 * which goes through the same target check.
 */
#include "core/book/BookRequest.h"

#include <algorithm>

#include "core/book/BookText.h"
#include "core/chapters/UChapterCut.h"
#include "platform/files/FileServices.h"

namespace txt {

namespace {

Verdict<BookFocus, BookJob> Refuse(std::string message, BookFocus focus,
                                   RefusalIcon icon = RefusalIcon::Warning) {
    return {Refusal<BookFocus>{std::move(message), icon, focus}, {}};
}

// The cover's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadCover(const FsPath& path) {
    if (platform::KindOf(path) != platform::PathKind::Regular) {
        return std::nullopt;
    }
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that yields fewer bytes than its size counts as unreadable, so no cut-off image gets
    // into the book.
    if (file.Read(bytes.data(), bytes.size()) != size) {
        return std::nullopt;
    }
    return bytes;
}

bool IsPng(std::string_view bytes) {
    return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
}
bool IsJpeg(std::string_view bytes) {
    return bytes.size() > 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF";
}

// The folder missing, or the book named as one of `novels`.
std::optional<Refusal<BookFocus>> TargetRefusal(const std::vector<FsPath>& novels,
                                                const FsPath& target) {
    // A bare name such as "book.epub" has no folder and means the current one, so that is what
    // gets checked.
    const FsPath folder = target.Folder().Empty() ? FsPath(".") : target.Folder();
    if (!platform::DirectoryExists(folder)) {
        return Refusal<BookFocus>{BookMessages::NoFolder, RefusalIcon::None, BookFocus::Output};
    }
    for (const FsPath& novel : novels) {
        // SameFile is asked only when the target is an existing regular file; one not yet there
        // cannot be a novel.
        if (platform::KindOf(target) == platform::PathKind::Regular &&
            platform::SameFile(target, novel)) {
            return Refusal<BookFocus>{BookMessages::BookIsNovel, RefusalIcon::Warning,
                                      BookFocus::Output};
        }
    }
    return std::nullopt;
}

}  // namespace

// The target is set only after the check passes; a refusal leaves the job as it was.
Verdict<BookFocus> CheckBookTarget(BookJob& job, const FsPath& target) {
    std::vector<FsPath> novels;
    for (const BookNovel& novel : job.novels) {
        novels.push_back(novel.source.Path());
    }
    if (std::optional<Refusal<BookFocus>> refusal = TargetRefusal(novels, target)) {
        return {std::move(refusal)};
    }
    job.target = target;
    return {};
}

Verdict<BookFocus, BookJob> CheckBook(const BookRequest& request) {
    if (request.novels.empty() || std::all_of(request.novels.begin(), request.novels.end(),
                                              [](const FsPath& novel) { return novel.Empty(); })) {
        return Refuse(BookMessages::NoNovel, BookFocus::Novel);
    }
    std::vector<FsPath> novels = request.novels;
    // The sort looks at file names without their folders, and being stable it keeps the requested
    // order for names that compare equal, such as the same name in two folders.
    std::stable_sort(novels.begin(), novels.end(), [](const FsPath& a, const FsPath& b) {
        return book::NaturalLess(a.FileName().View(), b.FileName().View());
    });
    for (const FsPath& novel : novels) {
        if (platform::KindOf(novel) != platform::PathKind::Regular) {
            return Refuse(BookMessages::NovelMissing(novel.View()), BookFocus::Novel);
        }
    }
    // The rule, as the novels' encodings make it: a typed pattern is checked against the
    // first novel's here, and again against each one's as it is listed.
    ChapterRuleRequest rule = request.rule;
    std::vector<NovelSource> sources;
    for (const FsPath& novel : novels) {
        sources.push_back(NovelSource::TryOpen(novel, request.encoding));
    }
    // A chapter list given with the request takes the place of the rule, so the rule is then not
    // checked at all.
    if (!request.list) {
        for (const NovelSource& source : sources) {
            rule.encoding = source.Encoding();
            Verdict<ChapterFocus, ChapterRule> verdict = CheckChapterRule(rule);
            if (!verdict.Passed()) {
                return Refuse(verdict.refusal->message, BookFocus::Rule);
            }
        }
    }
    BookJob job;
    job.options = request.options;
    if (!request.cover.Empty()) {
        std::optional<std::string> bytes = ReadCover(request.cover);
        if (!bytes) {
            return Refuse(BookMessages::CoverMissing(request.cover.View()), BookFocus::Cover);
        }
        if (!IsPng(*bytes) && !IsJpeg(*bytes)) {
            return Refuse(BookMessages::CoverNotImage, BookFocus::Cover);
        }
        // Taken before the bytes are moved into the cover, since they can no longer be relied on
        // afterwards.
        const bool png = IsPng(*bytes);
        job.options.cover = BookCover{std::move(*bytes), png};
    }
    // A given output wins, then a name made from namedAfter, then one made from the first novel in
    // sorted order.
    const FsPath target = !request.output.Empty() ? request.output
                          : !request.options.namedAfter.Empty()
                              ? DefaultBookName(request.options.namedAfter)
                              : DefaultBookName(novels.front());
    if (std::optional<Refusal<BookFocus>> refusal = TargetRefusal(novels, target)) {
        return {std::move(refusal), {}};
    }
    job.target = target;
    for (NovelSource& source : sources) {
        source.Require();
        ChapterList list;
        if (request.list) {
            // Each novel gets its own copy of the one given list.
            list = *request.list;
        } else {
            rule.encoding = source.Encoding();
            // Only the accepted part is used: the loop above already passed this rule for each of
            // these encodings.
            list = TChapterCut::ListChapters(source, CheckChapterRule(rule).accepted);
        }
        job.novels.push_back(BookNovel{std::move(source), std::move(list)});
    }
    return {std::nullopt, std::move(job)};
}

}  // namespace txt
