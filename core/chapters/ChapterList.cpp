/*
 * Works out what a chapter list means for the files of a split, previews one chapter, and reads
 * level and numbering from heading texts. The two size methods need only the list, while
 * ChapterOpening opens the novel again and takes the byte place from the list. A level is judged
 * from one heading alone; numbering depends on the headings before it, so a NumberingReader must
 * be given them in text order. Both readings decode headings of at most MaxHeadingBytes; a longer
 * one gets the default answer undecoded.
 */
#include "core/chapters/ChapterList.h"

#include <map>

#include <algorithm>
#include <string>
#include "core/chapters/HeadingLines.h"
#include "core/chapters/LineCodec.h"
#include "core/chapters/NovelSource.h"
#include "platform/text/TextCodec.h"

namespace txt {

std::vector<std::size_t> ChapterList::TickedSizes() const {
    std::vector<std::size_t> sizes;
    // An empty list still yields one size, even if it is 0. A preface of 10 and rows of 100, 50
    // (unticked) and 70 give {10, 150, 70}.
    if (PrefaceSize != 0 || Entries.empty()) {
        sizes.push_back(PrefaceSize);
    }
    for (const ChapterEntry& entry : Entries) {
        // With no preface, an unticked first row has nothing before it to join, so it opens the
        // first file.
        if (entry.Ticked || sizes.empty()) {
            sizes.push_back(entry.Size);
        } else {
            sizes.back() += entry.Size;
        }
    }
    return sizes;
}

std::vector<std::size_t> ChapterList::RowFileSizes() const {
    std::vector<std::size_t> sizes(Entries.size());
    std::size_t open = Entries.size();  // the row whose file takes unticked rows' text
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        sizes[i] = Entries[i].Size;
        if (Entries[i].Ticked) {
            // `open` equal to Entries.size() means no ticked row yet: unticked rows at the top add
            // to no other row. Rows of 100, 50 (unticked) and 70 give {150, 50, 70}.
            open = i;
        } else if (open != Entries.size()) {
            sizes[open] += Entries[i].Size;
        }
    }
    return sizes;
}

Utf8Text ChapterOpening(const FsPath& novel, const ChapterList& list, std::size_t row,
                        std::size_t lines, std::size_t maxBytes) {
    const ChapterEntry& entry = list.Entries.at(row);
    NovelSource source = NovelSource::Open(novel, {list.Rule.Encoding()});
    const std::string_view text = source.Text();
    // The novel may have become shorter than the listed start; substr would throw for a place
    // beyond its end.
    const std::size_t begin = std::min(entry.ChapterStart, text.size());
    std::string_view chapter = text.substr(begin, std::min(entry.Size, maxBytes));
    const platform::TextCodec codec = platform::TextCodec::Of(list.Rule.Encoding());
    std::string utf8 = codec.ToUtf8(chapter);
    // A cut inside the last character shows no replacement character for it.
    if (chapter.size() < entry.Size) {
        // These three bytes are U+FFFD. At most one is dropped, and none when the whole chapter
        // was read.
        if (utf8.size() >= 3 && utf8.compare(utf8.size() - 3, 3, "\xEF\xBF\xBD") == 0) {
            utf8.resize(utf8.size() - 3);
        }
    }
    std::size_t at = 0;
    for (std::size_t line = 0; line < lines && at < utf8.size(); ++line) {
        const std::size_t end = utf8.find('\n', at);
        at = end == std::string::npos ? utf8.size() : end + 1;
    }
    utf8.resize(at);
    std::erase(utf8, '\r');
    return Utf8Text(std::move(utf8));
}

namespace detail {

ChapterLevel LevelOf(std::string_view heading, platform::Encoding encoding) {
    if (heading.size() <= MaxHeadingBytes) {
        if (std::optional<HeadingLine> line =
                ReadHeadingLine(LineCodec(encoding).Decode(heading))) {
            // The cast needs HeadingLine's levels to keep the same values as ChapterLevel's.
            return static_cast<ChapterLevel>(line->level);
        }
    }
    return ChapterLevel::Chapter;
}

std::vector<ChapterLevel> LevelsOf(const std::vector<std::string_view>& headings,
                                   platform::Encoding encoding) {
    std::vector<ChapterLevel> levels;
    levels.reserve(headings.size());
    for (std::string_view heading : headings) {
        levels.push_back(LevelOf(heading, encoding));
    }
    return levels;
}

NumberingReader::NumberingReader(platform::Encoding encoding) : encoding_(encoding) {}

ChapterNumbering NumberingReader::Next(std::string_view heading) {
    if (heading.size() > MaxHeadingBytes) {
        return ChapterNumbering::InOrder;
    }
    std::optional<HeadingLine> line = ReadHeadingLine(LineCodec(encoding_).Decode(heading));
    if (!line || line->level == HeadingLine::Named) {
        return ChapterNumbering::InOrder;
    }
    // A volume (上卷 and 下卷 too, which carry no number) lets the chapters and sections
    // after it count from 1 again, a chapter its sections.
    for (auto& [unit, restart] : mayRestart_) {
        if (LevelOfUnit(unit) > line->level) {
            restart = true;
        }
    }
    if (line->number < 0) {
        return ChapterNumbering::InOrder;
    }
    ChapterNumbering numbering = ChapterNumbering::InOrder;
    auto previous = last_.find(line->unit);
    if (previous != last_.end()) {
        // After a restart 0 or 1 is in order, and so is simply counting on: once 第五章 and a new
        // volume have passed, 第一章 and 第六章 both fit, but 第三章 is Backwards.
        bool restarted = mayRestart_[line->unit] && line->number <= 1;
        if (!restarted && line->number != previous->second + 1) {
            numbering = line->number <= previous->second ? ChapterNumbering::Backwards
                                                         : ChapterNumbering::Jump;
        }
    }
    // Kept even after a jump, so one gap is reported once: 4, 7, 8 gives Jump at 7 and InOrder at
    // 8.
    last_[line->unit] = line->number;
    mayRestart_[line->unit] = false;
    return numbering;
}

std::vector<ChapterNumbering> NumberingOf(const std::vector<std::string_view>& headings,
                                          platform::Encoding encoding) {
    NumberingReader reader(encoding);
    std::vector<ChapterNumbering> numbering;
    numbering.reserve(headings.size());
    for (std::string_view heading : headings) {
        numbering.push_back(reader.Next(heading));
    }
    return numbering;
}

}  // namespace detail

}  // namespace txt
