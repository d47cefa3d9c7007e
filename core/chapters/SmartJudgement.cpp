#include "core/chapters/SmartJudgement.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace txt::detail {

namespace {

// Headings in a run with fewer non-space bytes than this between each are a table of
// contents when the book lists their texts again later.
constexpr std::size_t TableOfContentsGapBytes = 40;
constexpr std::size_t TableOfContentsRun = 3;
// Numbered lines (一、标题) closer together than this are a list in the text.
constexpr std::size_t ListGapBytes = 400;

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

// A table of contents: a run of headings with next to no text between them, whose lines
// the book repeats later as the headings of its chapters. Those entries are no headings.
std::vector<Candidate> DropTablesOfContents(std::string_view text, const LineCodec& codec,
                                            std::vector<Candidate> candidates) {
    // Where each line's text is last a heading in the book.
    std::unordered_map<std::uint64_t, std::size_t> lastPlace;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        lastPlace[candidates[k].line.key] = k;
    }
    auto repeatedLater = [&](std::size_t k) { return lastPlace[candidates[k].line.key] > k; };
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
        std::size_t repeated = 0;
        std::size_t lastRepeated = i;
        for (std::size_t k = i; runEnd - i >= TableOfContentsRun && k < runEnd; ++k) {
            if (repeatedLater(k)) {
                ++repeated;
                lastRepeated = k;
            }
        }
        // The entries up to the last one the book repeats; those after it are the first
        // real headings (a volume and its first chapter, say).
        if (repeated != 0 && repeated * 2 >= runEnd - i) {
            for (std::size_t k = i; k <= lastRepeated; ++k) {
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

}  // namespace

std::vector<Candidate> JudgeCandidates(std::string_view text, const LineCodec& codec,
                                       std::vector<Candidate> candidates) {
    candidates = KeepWeakWhereTheBookIsHeadedSo(text, codec, std::move(candidates));
    return DropTablesOfContents(text, codec, std::move(candidates));
}

}  // namespace txt::detail
