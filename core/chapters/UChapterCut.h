#pragma once

// Finds the chapter headings of a novel, in any of its encodings and under any of the rules
// (the standard pattern, the smart rule, a typed pattern), and writes the novel out as one
// file per chapter. Class-level only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/chapters/NovelSource.h"
#include "core/chapters/UChapterRules.h"
#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "core/files/NumberedFileName.h"
#include "platform/text/Encoding.h"

namespace txt {

/// "前言": names the file that holds the text before the first heading.
inline const CodePageText PrefaceHeading{"\xC7\xB0\xD1\xD4"};

/// One heading found in a novel.
struct ChapterHeading {
    std::int32_t Number;   ///< place in the text, from 1
    CodePageText Heading;  ///< the bytes of the whole match, unchanged

    bool operator==(const ChapterHeading&) const = default;
};

class TChapterCut {
public:
    TChapterCut() = delete;

    /// The headings of the novel in the order of the text; empty when there is none.
    /// A novel that cannot be opened or read (not a regular file, shortened by another
    /// program while it is read) raises TxtError. In an encoding other than GBK (and ASCII)
    /// the rule applies to its characters, the headings are in that encoding; a line that
    /// holds bytes of no character of it is no heading, and a novel that mostly does not
    /// decode in it raises TxtError (NovelSource::RequireReadable).
    static std::vector<ChapterHeading> FindChapterHeadings(
        const FsPath& novel, platform::Encoding encoding = platform::Encoding::Gbk);
    /// Whether FindChapterHeadings would give any heading, found without listing them:
    /// the search stops at the first, in every encoding. Raises as FindChapterHeadings.
    static bool HasChapterHeadings(const FsPath& novel,
                                   platform::Encoding encoding = platform::Encoding::Gbk);
    static bool HasChapterHeadings(NovelSource& source, platform::Encoding encoding);
    /// Whether `rule` finds any heading in the novel as opened: a rule that streams
    /// (detail::StreamsHeadings) stops at the first.
    static bool HasChapterHeadings(NovelSource& source, const ChapterRule& rule);
    /// Writes <folder>/0前言.txt (when text comes before the first heading), then one file
    /// per heading, numbered from 0; the files concatenated in number order are the novel.
    /// Refuses, before writing anything, a split in which a chapter file would be the novel.
    /// `progress` counts the novel's bytes and the chapter files (their number known before
    /// the first is written, or for a novel of 16 MiB or more counted beside the writing);
    /// each chapter is written as it is found, no heading kept. A stop throws Cancelled with the
    /// files written before it in place and the one being written removed. The chapter files keep
    /// the novel's bytes, so its encoding; a byte-order mark stays at the start of the first file.
    static void SplitByChapters(const FsPath& novel, const FsPath& folder,
                                Progress* progress = nullptr,
                                platform::Encoding encoding = platform::Encoding::Gbk);
    /// The headings `rule` finds, numbered from 1, in the rule's encoding; the standard rule
    /// gives the list above.
    static std::vector<ChapterHeading> FindChapterHeadings(const FsPath& novel,
                                                           const ChapterRule& rule);
    static std::vector<ChapterHeading> FindChapterHeadings(NovelSource& source,
                                                           const ChapterRule& rule);
    /// Hands `found` each heading FindChapterHeadings gives, in order, as the search finds
    /// it when the rule streams (detail::StreamsHeadings), so that none is kept; otherwise
    /// from the rule's list. Raises as FindChapterHeadings (a novel shortened meanwhile
    /// after the headings found before it were handed over).
    static void ForEachChapterHeading(NovelSource& source, const ChapterRule& rule,
                                      const std::function<void(const ChapterHeading&)>& found);
    /// The chapter list under `rule`: each heading's bytes, its chapter's start and size,
    /// and how its number follows the one before; every row ticked.
    /// The list knows the novel it was made from, as it was then.
    static ChapterList ListChapters(const FsPath& novel, const ChapterRule& rule);
    static ChapterList ListChapters(NovelSource& source, const ChapterRule& rule);
    /// Hands `found` the rows of ListChapters in order as the headings are found, none
    /// kept but the one whose chapter's end is not yet known: first, when text comes
    /// before the first heading, the preface as row 0 (PrefaceHeading, its bytes), then
    /// each heading's row. Nothing when the novel has no heading.
    static void ForEachChapterEntry(NovelSource& source, const ChapterRule& rule,
                                    const std::function<void(const ChapterEntry&)>& found);
    /// Writes the chapters of `list`: a ticked row begins a file, an unticked one's text
    /// stays in the chapter before it. A novel that changed since it was listed is searched
    /// again with the list's rule, a heading the list holds unticked (same place, same
    /// bytes) beginning no file. The files still concatenate to the novel. `progress` as
    /// above.
    static void SplitByChapters(const FsPath& novel, const FsPath& folder, const ChapterList& list,
                                const ChapterSplitOptions& options = {},
                                Progress* progress = nullptr);
    /// As above on the novel as opened (by the split's check), read in the list's encoding.
    static void SplitByChapters(NovelSource& source, const FsPath& folder, const ChapterList& list,
                                const ChapterSplitOptions& options = {},
                                Progress* progress = nullptr);
    /// Every heading `rule` finds in the novel as opened begins a file, as in the split of
    /// the standard rule above: each chapter written as it is found when the rule streams
    /// (detail::StreamsHeadings) or is the smart rule, so that no heading is kept; with
    /// `options.PadNumbers` a pass that stores nothing counts the files first. Gives false
    /// when `options.HeadingRequired` and the novel has no heading: nothing written.
    static bool SplitByChapters(NovelSource& source, const FsPath& folder, const ChapterRule& rule,
                                const ChapterSplitOptions& options = {},
                                Progress* progress = nullptr);
    /// <folder> + "/" + number + the cleaned heading as a file-system name + ".txt",
    /// e.g. "out/1第一章 开端.txt". A name too long for the file system is shortened at a
    /// character boundary, keeping the number and ".txt".
    /// With `digits`, the number is padded with zeros to that many digits ("out/01前言.txt").
    static FsPath MakeChapterFileName(const FsPath& folder, std::int32_t number,
                                      const CodePageText& heading, std::size_t digits = 0);
    /// As above for a heading in `encoding`: a heading GBK can hold gets the name its GBK
    /// copy gets; any other is cleaned of the same characters as UTF-8.
    static FsPath MakeChapterFileNameIn(const FsPath& folder, std::int32_t number,
                                        const CodePageText& heading, platform::Encoding encoding,
                                        std::size_t digits = 0);
};

namespace detail {

/// The chapter list a split goes on with: TChapterCut::ListChapters with every row's
/// Numbering left InOrder. Only a listing shows the numbering, and reading it would cost
/// the split a decoding and a reading of every heading.
ChapterList ListChaptersToSplit(NovelSource& source, const ChapterRule& rule);

/// The longest file name the file system takes, in bytes.
using txt::MaxFileNameBytes;

}  // namespace detail

}  // namespace txt
