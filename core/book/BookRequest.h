#pragma once

// The EPUB tool's checks, for its dialog and the command line (txtsplitter-cli epub): the
// texts both show are in BookMessages.h.

#include <optional>
#include <string>
#include <vector>

#include "core/book/BookMessages.h"
#include "core/book/EpubBook.h"
#include "core/chapters/UChapterRequest.h"
#include "core/common/Refusal.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal.
enum class BookFocus { Unchanged, Novel, Rule, Cover, Output };

struct BookRequest {
    std::vector<FsPath> novels;  ///< one or more; empty when none was chosen
    /// The rule the novels are listed with (smart unless chosen); its encoding is each
    /// novel's own.
    ChapterRuleRequest rule{ChapterRuleKind::Smart, {}, platform::Encoding::Gbk};
    platform::EncodingChoice encoding;  ///< each novel's encoding: detected unless chosen
    /// The chapter list of the one novel as the chapter dialog shows it (its rule and its
    /// ticks); the novels are listed by `rule` when not given.
    std::optional<ChapterList> list;
    FsPath cover;         ///< empty: no cover
    FsPath output;        ///< empty: beside the (first) novel, its name with .epub
    BookOptions options;  ///< title, author, indent, split; the cover is read by the check
};

/// What the checks accepted: the novels opened and listed, in natural order of their
/// names, the book's path and its options with the cover read.
struct BookJob {
    std::vector<BookNovel> novels;
    FsPath target;
    BookOptions options;
};

/// No novel (warning, focus to the novel box); a novel that is no file; the rule's checks;
/// a cover that cannot be read or is no JPEG or PNG image; the output folder missing; the
/// book named as one of its novels. Then the novels are opened and listed (which raises
/// TxtError for one that cannot be read).
Verdict<BookFocus, BookJob> CheckBook(const BookRequest& request);

/// The checks of CheckBook on the book's path, for a path chosen after the novels were
/// checked (the dialog asks where to save once they pass): its folder missing, the book
/// named as one of its novels. Accepted, it becomes `job`'s target.
Verdict<BookFocus> CheckBookTarget(BookJob& job, const FsPath& target);

}  // namespace txt
