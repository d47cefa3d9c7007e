#pragma once

// A novel, or several, made into an EPUB 3 book: the chapter list gives the contents (its
// volumes the first level, their chapters the second), each non-blank line a paragraph in
// UTF-8 whatever the novel's encoding, with nav.xhtml and an NCX for older readers. The
// book is written into a temporary file beside its target and takes the target's place
// only when whole.

#include <cstddef>
#include <string>
#include <vector>

#include "core/chapters/NovelSource.h"
#include "core/chapters/UChapterRules.h"
#include "core/common/Progress.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// How the chapters are shared out among books.
enum class BookSplit {
    None,       ///< one book
    PerVolume,  ///< a book per ticked volume row (what comes before the first in the first)
    Every,      ///< a book per `every` ticked chapter rows
};

/// The cover image, as read and checked.
struct BookCover {
    std::string bytes;
    bool png = false;  ///< else JPEG
};

/// What the book is, beyond its novels.
struct BookOptions {
    std::string title;   ///< UTF-8; empty: from the first novel's file name or lines
    std::string author;  ///< UTF-8; empty: likewise, or none
    std::optional<BookCover> cover;
    bool indent = true;  ///< paragraphs indented 2em by the style sheet
    BookSplit split = BookSplit::None;
    std::size_t every = 0;  ///< for BookSplit::Every, at least 1
    /// The file whose name names the book (its title and author, and its default file
    /// name): the archive the novels come from; empty: the first novel.
    FsPath namedAfter;
};

/// One novel of a book, as opened, with the chapter list that makes its contents (its
/// rule, its ticks).
struct BookNovel {
    NovelSource source;
    ChapterList list;
};

/// The largest content document, in bytes: a longer chapter continues in further ones
/// (small enough for the readers that refuse large ones).
inline constexpr std::size_t MaxDocumentBytes = 256 * 1024;

/// Writes the book of `novels` (in the order given) to `target`, or with a split the
/// books BookFileName names, and gives their paths. Each book is written into a
/// temporary file in the target's folder and renamed over the target when whole: a
/// failure or a stop leaves the books put in place before it, and nothing of the one
/// being written. `progress` counts the novels' bytes and the books; a stop throws
/// Cancelled. Raises TxtError naming a book that could not be written, or a novel
/// changed while it was read.
std::vector<FsPath> WriteBooks(std::vector<BookNovel>& novels, const FsPath& target,
                               const BookOptions& options, Progress* progress = nullptr);

/// Book `number` (from 1) of `count`: `target` itself for one; else its name with the
/// number padded to two digits or more before ".epub" ("书_01.epub").
FsPath BookFileName(const FsPath& target, std::size_t number, std::size_t count);

/// The default target for `novel`: beside it, its name with ".epub" for ".txt" (or for an
/// archive's ".zip").
FsPath DefaultBookName(const FsPath& novel);

}  // namespace txt
