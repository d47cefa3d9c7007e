#include "core/chapters/ChapterList.h"

#include <map>

#include "core/chapters/HeadingLines.h"
#include "core/chapters/LineCodec.h"

namespace txt {

std::vector<std::size_t> ChapterList::TickedSizes() const {
    std::vector<std::size_t> sizes;
    if (PrefaceSize != 0 || Entries.empty()) {
        sizes.push_back(PrefaceSize);
    }
    for (const ChapterEntry& entry : Entries) {
        if (entry.Ticked || sizes.empty()) {
            sizes.push_back(entry.Size);
        } else {
            sizes.back() += entry.Size;
        }
    }
    return sizes;
}

namespace detail {

std::vector<ChapterLevel> LevelsOf(const std::vector<std::string_view>& headings,
                                   platform::Encoding encoding) {
    const LineCodec codec(encoding);
    std::vector<ChapterLevel> levels(headings.size(), ChapterLevel::Chapter);
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].size() > MaxHeadingBytes) {
            continue;
        }
        if (std::optional<HeadingLine> line = ReadHeadingLine(codec.Decode(headings[i]))) {
            levels[i] = static_cast<ChapterLevel>(line->level);
        }
    }
    return levels;
}

std::vector<ChapterNumbering> NumberingOf(const std::vector<std::string_view>& headings,
                                          platform::Encoding encoding) {
    const LineCodec codec(encoding);
    std::vector<ChapterNumbering> numbering(headings.size(), ChapterNumbering::InOrder);
    std::map<char16_t, std::int64_t> last;
    std::map<char16_t, bool> mayRestart;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].size() > MaxHeadingBytes) {
            continue;
        }
        std::optional<HeadingLine> line = ReadHeadingLine(codec.Decode(headings[i]));
        if (!line || line->level == HeadingLine::Named) {
            continue;
        }
        // A volume (上卷 and 下卷 too, which carry no number) lets the chapters and
        // sections after it count from 1 again, a chapter its sections.
        for (auto& [unit, restart] : mayRestart) {
            if (LevelOfUnit(unit) > line->level) {
                restart = true;
            }
        }
        if (line->number < 0) {
            continue;
        }
        auto previous = last.find(line->unit);
        if (previous != last.end()) {
            bool restarted = mayRestart[line->unit] && line->number <= 1;
            if (!restarted && line->number != previous->second + 1) {
                numbering[i] = line->number <= previous->second ? ChapterNumbering::Backwards
                                                                : ChapterNumbering::Jump;
            }
        }
        last[line->unit] = line->number;
        mayRestart[line->unit] = false;
    }
    return numbering;
}

}  // namespace detail

}  // namespace txt
