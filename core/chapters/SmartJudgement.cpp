#include "core/chapters/SmartJudgement.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/common/LineBreaks.h"

namespace txt::detail {

namespace {

// Headings in a run with fewer non-space bytes than this between each are a table of
// contents when the book lists their texts again later.
constexpr std::size_t TableOfContentsGapBytes = 40;
constexpr std::size_t TableOfContentsRun = 3;
// Numbered lines (一、标题) closer together than this are a list in the text.
constexpr std::size_t ListGapBytes = 400;
// A heading that its chapter's first line repeats has fewer non-space bytes than this
// before the repeat.
constexpr std::size_t RepeatGapBytes = 40;
// Classical books are read for their named sections when they are no longer than this and
// hold fewer chapter headings than ClassicalChapters.
constexpr std::size_t ClassicalBookBytes = 32 << 20;
constexpr std::size_t ClassicalChapters = 3;
constexpr std::size_t ClassicalSections = 3;

// Whether a line of body text ends as a sentence or a quotation does.
bool EndsAsSentence(std::u16string_view line) {
    while (!line.empty() && IsHeadingSpace(line.back())) {
        line.remove_suffix(1);
    }
    return !line.empty() &&
           std::u16string_view(u"。！？；：…”」』）》!?;:.)\"'~～—").find(line.back()) !=
               std::u16string_view::npos;
}

// Vetted only where the book has next to no chapter headings: the named sections of a
// classical book (学而第一, 梁惠王上, 大學), lines of their own in a book whose every other
// line is a sentence. A book with lines of other kinds (wrapped prose, verse without
// marks, code) has no such sections.
std::vector<Candidate> AddClassicalSections(std::string_view text, const LineCodec& codec,
                                            std::vector<Candidate> candidates) {
    const std::size_t chapters = std::count_if(
        candidates.begin(), candidates.end(),
        [](const Candidate& c) { return !c.line.weak && c.line.level == HeadingLine::Chapter; });
    if (text.size() > ClassicalBookBytes || chapters >= ClassicalChapters) {
        return candidates;
    }
    const std::size_t maxBytes = MaxClassicalSectionChars * codec.MaxCharacterBytes();
    std::vector<Candidate> sections;
    std::size_t sentences = 0;
    std::size_t others = 0;
    std::size_t next = 0;  // the first candidate not before the line
    std::size_t pos = platform::MarkLengthOf(text, codec.GetEncoding());
    while (pos < text.size()) {
        const std::size_t lineEnd = NextLineBreak(text.data(), pos, text.size());
        std::size_t start = pos;
        while (start < lineEnd && (text[start] == ' ' || text[start] == '\t')) {
            ++start;
        }
        std::size_t end = lineEnd;
        while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
            --end;
        }
        while (next < candidates.size() && candidates[next].place.ChapterStart < pos) {
            ++next;
        }
        const bool candidate =
            next < candidates.size() && candidates[next].place.ChapterStart == pos;
        if (end > start && !candidate) {
            const std::u16string line = codec.Decode(text.substr(start, end - start));
            std::optional<HeadingLine> section;
            if (end - start <= maxBytes + 3 * codec.MaxCharacterBytes()) {
                section = ReadClassicalSection(line);
            }
            if (section) {
                // Full-width indentation is no part of the heading.
                std::size_t indent = 0;
                while (indent < line.size() && IsHeadingSpace(line[indent])) {
                    ++indent;
                }
                const std::size_t headingStart =
                    start + (indent == 0 ? 0
                                         : codec.Encode(std::u16string_view(line).substr(0, indent))
                                               .value_or(std::string())
                                               .size());
                sections.push_back({{pos, headingStart, end}, *section});
            } else if (EndsAsSentence(line)) {
                ++sentences;
            } else if (!std::all_of(line.begin(), line.end(), IsHeadingSpace)) {
                ++others;
            }
        }
        pos = lineEnd;
        if (pos < text.size() && text[pos] == '\r') {
            ++pos;
        }
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        }
    }
    if (sections.size() < ClassicalSections || sentences * 2 < sections.size() ||
        others * 10 > sentences + sections.size()) {
        return candidates;
    }
    for (Candidate& section : sections) {
        section.line.weak = false;
    }
    std::vector<Candidate> merged;
    merged.reserve(candidates.size() + sections.size());
    std::merge(std::make_move_iterator(candidates.begin()),
               std::make_move_iterator(candidates.end()), std::make_move_iterator(sections.begin()),
               std::make_move_iterator(sections.end()), std::back_inserter(merged),
               [](const Candidate& a, const Candidate& b) {
                   return a.place.ChapterStart < b.place.ChapterStart;
               });
    return merged;
}

// Numbered lines (001 标题, 一、标题) stay headings only in a book headed that way
// throughout: few other chapter headings, and the numbers counting up one by one, apart
// from lists in the text (numbers close together) that restart.
std::vector<Candidate> KeepWeakWhereTheBookIsHeadedSo(std::string_view text, const LineCodec& codec,
                                                      std::vector<Candidate> candidates) {
    std::size_t strong = 0;
    std::size_t weak = 0;
    for (const Candidate& c : candidates) {
        if (c.line.weak) {
            ++weak;
        } else if (c.line.level == HeadingLine::Chapter) {
            ++strong;
        }
    }
    std::vector<bool> keep(candidates.size(), true);
    bool headedSo = weak >= 3 && strong < 3;
    std::int64_t last = -1;
    std::size_t kept = 0;
    std::size_t previousWeak = SIZE_MAX;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].line.weak) {
            // A volume lets the numbers count from 1 again (上卷 001 ... 下卷 001).
            if (headedSo && candidates[i].line.level == HeadingLine::Volume) {
                last = -1;
            }
            continue;
        }
        keep[i] = false;
        if (!headedSo) {
            continue;
        }
        std::size_t nextWeak = i + 1;
        while (nextWeak < candidates.size() && !candidates[nextWeak].line.weak) {
            ++nextWeak;
        }
        const std::size_t start = candidates[i].place.ChapterStart;
        auto close = [&](std::size_t from, std::size_t to) {
            return codec.GbkBytes(text, from, to, ListGapBytes, false) < ListGapBytes;
        };
        bool listed =
            (previousWeak != SIZE_MAX &&
             close(candidates[previousWeak].place.ChapterStart, start)) ||
            (nextWeak < candidates.size() && close(start, candidates[nextWeak].place.ChapterStart));
        previousWeak = i;
        std::int64_t number = candidates[i].line.number;
        bool follows = last < 0 ? number <= 1 : number == last + 1;
        bool skips = last >= 0 && number > last + 1 && number <= last + 3 && !listed;
        if ((follows || skips) && !listed) {
            keep[i] = true;
            last = number;
            ++kept;
        }
    }
    if (kept < 3) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            keep[i] = keep[i] && !candidates[i].line.weak;
        }
    }
    std::vector<Candidate> result;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (keep[i]) {
            result.push_back(std::move(candidates[i]));
        }
    }
    return result;
}

// Where a table of contents stands: before the chapters it lists, or after them.
enum class Contents { First, Last };

// A table of contents: a run of headings with next to no text between them, whose lines
// the book gives again as the headings of its chapters (later for a table at the start,
// earlier for one at the end). Those entries are no headings.
std::vector<Candidate> DropTablesOfContents(std::string_view text, const LineCodec& codec,
                                            std::vector<Candidate> candidates, Contents where) {
    // Where each line's text is last a heading in the book (for a table at the end, where
    // it is first).
    std::unordered_map<std::uint64_t, std::size_t> place;
    place.reserve(candidates.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (where == Contents::First) {
            place[candidates[k].line.key] = k;
        } else {
            place.try_emplace(candidates[k].line.key, k);
        }
    }
    auto repeated = [&](std::size_t k) {
        const std::size_t other = place[candidates[k].line.key];
        return where == Contents::First ? other > k : other < k;
    };
    std::vector<bool> keep(candidates.size(), true);
    std::size_t i = 0;
    while (i < candidates.size()) {
        std::size_t runEnd = i + 1;
        while (runEnd < candidates.size() &&
               codec.GbkBytes(text, candidates[runEnd - 1].place.End,
                              candidates[runEnd].place.ChapterStart, TableOfContentsGapBytes,
                              true) < TableOfContentsGapBytes) {
            ++runEnd;
        }
        // The table is the part of the run before a line it holds twice (a table at the
        // start, then the first chapters) or after one (the last chapters, then a table).
        if (runEnd - i < TableOfContentsRun) {
            i = runEnd;
            continue;
        }
        std::size_t from = i;
        std::size_t to = runEnd;
        std::unordered_set<std::uint64_t> seen;
        if (where == Contents::First) {
            to = i;
            while (to < runEnd && seen.insert(candidates[to].line.key).second) {
                ++to;
            }
        } else {
            from = runEnd;
            while (from > i && seen.insert(candidates[from - 1].line.key).second) {
                --from;
            }
        }
        std::size_t entries = 0;
        std::size_t firstEntry = to;
        std::size_t lastEntry = from;
        for (std::size_t k = from; k < to; ++k) {
            if (repeated(k)) {
                ++entries;
                firstEntry = std::min(firstEntry, k);
                lastEntry = k;
            }
        }
        // A table at the start: the entries up to the last one the book repeats; those
        // after it are the first real headings (a volume and its first chapter, say). At
        // the end: the entries from the first one the book gave before.
        if (entries != 0 && entries * 2 >= to - from) {
            const std::size_t dropFrom = where == Contents::First ? from : firstEntry;
            const std::size_t dropTo = where == Contents::First ? lastEntry + 1 : to;
            for (std::size_t k = dropFrom; k < dropTo; ++k) {
                keep[k] = false;
            }
        }
        i = runEnd;
    }
    std::vector<Candidate> result;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        if (keep[k]) {
            result.push_back(std::move(candidates[k]));
        }
    }
    return result;
}

// A heading that the first line of its chapter repeats (第一章 风起, then 第一章 风起 or
// 第一章 again) heads one chapter: the repeat is no heading.
std::vector<Candidate> DropRepeatedHeadings(std::string_view text, const LineCodec& codec,
                                            std::vector<Candidate> candidates) {
    std::vector<Candidate> result;
    result.reserve(candidates.size());
    for (Candidate& c : candidates) {
        if (!result.empty()) {
            const Candidate& before = result.back();
            const bool same =
                before.line.key == c.line.key ||
                (before.line.number >= 0 && before.line.unit != 0 &&
                 before.line.unit == c.line.unit && before.line.number == c.line.number);
            if (same && codec.GbkBytes(text, before.place.End, c.place.ChapterStart, RepeatGapBytes,
                                       true) < RepeatGapBytes) {
                continue;
            }
        }
        result.push_back(std::move(c));
    }
    return result;
}

}  // namespace

std::vector<Candidate> JudgeCandidates(std::string_view text, const LineCodec& codec,
                                       std::vector<Candidate> candidates) {
    candidates = AddClassicalSections(text, codec, std::move(candidates));
    candidates = DropTablesOfContents(text, codec, std::move(candidates), Contents::First);
    candidates = KeepWeakWhereTheBookIsHeadedSo(text, codec, std::move(candidates));
    candidates = DropRepeatedHeadings(text, codec, std::move(candidates));
    return DropTablesOfContents(text, codec, std::move(candidates), Contents::Last);
}

}  // namespace txt::detail
