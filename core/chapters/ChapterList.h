#pragma once

// The chapter list: what a scan found, to be shown, corrected (rows unticked) and given
// back to the split.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/chapters/ChapterRule.h"
#include "platform/files/FileServices.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// How a heading's number follows the one before it of the same unit.
enum class ChapterNumbering {
    InOrder,    ///< one more than the last, the first of its kind, or no number at all
    Backwards,  ///< the same as or less than the last (and not a restart after a volume)
    Jump,       ///< more than one beyond the last
};

/// What a heading heads, as the smart rule reads it.
enum class ChapterLevel {
    Volume,   ///< 卷, 部, 篇, Part
    Chapter,  ///< 章, 回, 集, Chapter, and the headings of the rules that read no level
    Section,  ///< 节
    Named,    ///< 序章, 楔子, 尾声, ...
};

/// One row of the chapter list.
struct ChapterEntry {
    std::int32_t Number;       ///< place in the list, from 1
    CodePageText Heading;      ///< the bytes the list shows and the file is named after
    std::size_t ChapterStart;  ///< first byte of its chapter (the heading's line start)
    std::size_t HeadingStart;  ///< the heading's bytes: [HeadingStart, HeadingEnd)
    std::size_t HeadingEnd;
    std::size_t Size;  ///< bytes of its chapter, up to the next row's start
    ChapterNumbering Numbering = ChapterNumbering::InOrder;
    bool Ticked = true;  ///< unticked: the text stays in the chapter before it
    ChapterLevel Level = ChapterLevel::Chapter;
    /// The title the user gave the chapter, in the list's encoding: it names the chapter's
    /// file (and a book's contents) instead of the heading. The novel's text keeps the
    /// heading as it stands.
    std::optional<CodePageText> Title;

    /// What names the chapter: the title given, else the heading.
    const CodePageText& Name() const { return Title ? *Title : Heading; }

    bool operator==(const ChapterEntry&) const = default;
};

/// What a scan found, to be shown, corrected and given back to the split.
struct ChapterList {
    ChapterRule Rule;
    std::size_t Length = 0;       ///< bytes of the novel
    std::size_t PrefaceSize = 0;  ///< bytes before the first row's chapter
    std::vector<ChapterEntry> Entries;
    /// The novel the list was made from, as it was then; nothing for a list made by hand.
    std::optional<platform::FileIdentity> Source;

    /// The chapter sizes the split gives with the current ticks: the preface (when it
    /// holds bytes) then one per ticked row, an unticked row's bytes added to the chapter
    /// before it.
    std::vector<std::size_t> TickedSizes() const;
    /// The size of the file each row begins: its chapter and the unticked rows after it;
    /// for an unticked row, its own chapter's size.
    std::vector<std::size_t> RowFileSizes() const;
};

/// The first `lines` lines (at most `maxBytes` bytes) of the chapter of row `row` of
/// `list`, made from `novel`, in UTF-8: what a preview of the chapter shows. A novel
/// changed since it was listed is read as it is now, at the row's place.
Utf8Text ChapterOpening(const FsPath& novel, const ChapterList& list, std::size_t row,
                        std::size_t lines = 40, std::size_t maxBytes = 16 << 10);

/// The choices of a split beyond the folder.
struct ChapterSplitOptions {
    /// Numbers in file names padded with zeros to the width of the last one (00前言.txt,
    /// 01第一章.txt, ... 10第十章.txt), so that names sort in reading order. Off: 0, 1, 10.
    bool PadNumbers = false;
    /// A split by a rule writes nothing from a novel without heading, and says so (it gives
    /// false), rather than writing the novel whole as its preface.
    bool HeadingRequired = false;
    /// Called once before the first file is written (or the folder is looked at).
    std::function<void()> Starting = nullptr;
};

namespace detail {

/// The level of a heading text (in `encoding`) as the smart rule reads it; Chapter for a
/// text it reads no heading in.
ChapterLevel LevelOf(std::string_view heading, platform::Encoding encoding);

/// The level of each heading text (in `encoding`) as the smart rule reads it; Chapter for
/// a text it reads no heading in.
std::vector<ChapterLevel> LevelsOf(const std::vector<std::string_view>& headings,
                                   platform::Encoding encoding = platform::Encoding::Gbk);

/// The numbering of heading texts (in `encoding`) read one after another, each against
/// those before it: a last number per unit, no heading kept.
class NumberingReader {
public:
    explicit NumberingReader(platform::Encoding encoding);
    ChapterNumbering Next(std::string_view heading);

private:
    platform::Encoding encoding_;
    std::map<char16_t, std::int64_t> last_;
    std::map<char16_t, bool> mayRestart_;
};

/// The numbering of each heading text (in `encoding`) against those before it.
std::vector<ChapterNumbering> NumberingOf(const std::vector<std::string_view>& headings,
                                          platform::Encoding encoding = platform::Encoding::Gbk);

}  // namespace detail

}  // namespace txt
