#include "core/chapters/SmartJudgement.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The candidates of each key next before and after each candidate (`None` where there is
// none), found by sorting their indexes by key.
template <typename Index>
struct SameKeys {
    static constexpr Index None = static_cast<Index>(-1);
    std::vector<Index> before;
    std::vector<Index> after;

    explicit SameKeys(const CandidateList& candidates) {
        const std::size_t n = candidates.Size();
        {
            std::vector<Index> order(n);
            for (std::size_t k = 0; k < n; ++k) {
                order[k] = static_cast<Index>(k);
            }
            std::sort(order.begin(), order.end(), [&](Index a, Index b) {
                const std::uint64_t ka = candidates[a].key;
                const std::uint64_t kb = candidates[b].key;
                return ka != kb ? ka < kb : a < b;
            });
            before.assign(n, None);
            after.assign(n, None);
            for (std::size_t j = 1; j < n; ++j) {
                if (candidates[order[j - 1]].key == candidates[order[j]].key) {
                    after[order[j - 1]] = order[j];
                    before[order[j]] = order[j - 1];
                }
            }
        }
    }
};

// Vetted only where the book has next to no chapter headings: the named sections of a
// classical book (学而第一, 梁惠王上, 大學), lines of their own in a book whose every other
// line is a sentence. A book with lines of other kinds (wrapped prose, verse without
// marks, code) has no such sections.
void AddClassicalSections(std::string_view text, const LineCodec& codec,
                          CandidateList& candidates) {
    // A UTF-16 book is read for them through its UTF-8 copy (FindSmartHeadings).
    const platform::Encoding encoding = codec.GetEncoding();
    if (encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE ||
        !ReadsClassicalSections(text.size(), candidates)) {
        return;
    }
    const std::size_t maxBytes = MaxClassicalSectionChars * codec.MaxCharacterBytes();
    CandidateList sections;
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
        while (next < candidates.Size() && candidates[next].chapterStart < pos) {
            ++next;
        }
        const bool candidate = next < candidates.Size() && candidates[next].chapterStart == pos;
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
                sections.Add({pos, headingStart, end}, *section);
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
    if (sections.Size() < ClassicalSections || sentences * 2 < sections.Size() ||
        others * 10 > sentences + sections.Size()) {
        return;
    }
    for (Candidate& section : sections.Items()) {
        section.weak = false;
    }
    candidates.Merge(std::move(sections));
}

// Numbered lines (001 标题, 一、标题) stay headings only in a book headed that way
// throughout: few other chapter headings, and the numbers counting up one by one, apart
// from lists in the text (numbers close together) that restart.
void KeepWeakWhereTheBookIsHeadedSo(std::string_view text, const LineCodec& codec,
                                    CandidateList& candidates) {
    std::size_t strong = 0;
    std::size_t weak = 0;
    for (const Candidate& c : candidates.Items()) {
        if (c.weak) {
            ++weak;
        } else if (c.level == HeadingLine::Chapter) {
            ++strong;
        }
    }
    std::vector<bool> keep(candidates.Size(), true);
    bool headedSo = weak >= 3 && strong < 3;
    std::int64_t last = -1;
    std::size_t kept = 0;
    std::size_t previousWeak = SIZE_MAX;
    for (std::size_t i = 0; i < candidates.Size(); ++i) {
        if (!candidates[i].weak) {
            // A volume lets the numbers count from 1 again (上卷 001 ... 下卷 001).
            if (headedSo && candidates[i].level == HeadingLine::Volume) {
                last = -1;
            }
            continue;
        }
        keep[i] = false;
        if (!headedSo) {
            continue;
        }
        std::size_t nextWeak = i + 1;
        while (nextWeak < candidates.Size() && !candidates[nextWeak].weak) {
            ++nextWeak;
        }
        const std::size_t start = candidates[i].chapterStart;
        auto close = [&](std::size_t from, std::size_t to) {
            return codec.GbkBytes(text, from, to, ListGapBytes, false) < ListGapBytes;
        };
        bool listed =
            (previousWeak != SIZE_MAX && close(candidates[previousWeak].chapterStart, start)) ||
            (nextWeak < candidates.Size() && close(start, candidates[nextWeak].chapterStart));
        previousWeak = i;
        std::int64_t number = candidates.Number(candidates[i]);
        bool follows = last < 0 ? number <= 1 : number == last + 1;
        bool skips = last >= 0 && number > last + 1 && number <= last + 3 && !listed;
        if ((follows || skips) && !listed) {
            keep[i] = true;
            last = number;
            ++kept;
        }
    }
    if (kept < 3) {
        for (std::size_t i = 0; i < candidates.Size(); ++i) {
            keep[i] = keep[i] && !candidates[i].weak;
        }
    }
    candidates.KeepOnly(keep);
}

// Where a table of contents stands: before the chapters it lists, or after them.
enum class Contents { First, Last };

// A table of contents: a run of headings with next to no text between them, whose lines
// the book gives again as the headings of its chapters (later for a table at the start,
// earlier for one at the end). Those entries are no headings.
template <typename Index>
void DropTablesOfContents(std::string_view text, const LineCodec& codec, CandidateList& candidates,
                          Contents where) {
    // Whether each line's text is a heading again later in the book (for a table at the
    // end, earlier), and where the same text stands next within a run.
    const SameKeys<Index> same(candidates);
    constexpr Index None = SameKeys<Index>::None;
    auto repeated = [&](std::size_t k) {
        return (where == Contents::First ? same.after[k] : same.before[k]) != None;
    };
    const std::size_t n = candidates.Size();
    std::vector<bool> keep(n, true);
    std::size_t i = 0;
    while (i < n) {
        std::size_t runEnd = i + 1;
        while (runEnd < n &&
               codec.GbkBytes(text, candidates.End(candidates[runEnd - 1]),
                              candidates[runEnd].chapterStart, TableOfContentsGapBytes,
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
        if (where == Contents::First) {
            to = i;
            while (to < runEnd && (same.before[to] == None || same.before[to] < i)) {
                ++to;
            }
        } else {
            from = runEnd;
            while (from > i && (same.after[from - 1] == None || same.after[from - 1] >= runEnd)) {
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
    candidates.KeepOnly(keep);
}

void DropTablesOfContents(std::string_view text, const LineCodec& codec, CandidateList& candidates,
                          Contents where) {
    if (candidates.Size() < UINT32_MAX) {
        DropTablesOfContents<std::uint32_t>(text, codec, candidates, where);
    } else {
        DropTablesOfContents<std::size_t>(text, codec, candidates, where);
    }
}

// A heading that the first line of its chapter repeats (第一章 风起, then 第一章 风起 or
// 第一章 again) heads one chapter: the repeat is no heading.
void DropRepeatedHeadings(std::string_view text, const LineCodec& codec,
                          CandidateList& candidates) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < candidates.Size(); ++k) {
        const Candidate& c = candidates[k];
        if (kept != 0) {
            const Candidate& before = candidates[kept - 1];
            const std::int64_t beforeNumber = candidates.Number(before);
            const bool same = before.key == c.key ||
                              (beforeNumber >= 0 && before.unit != 0 && before.unit == c.unit &&
                               beforeNumber == candidates.Number(c));
            if (same && codec.GbkBytes(text, candidates.End(before), c.chapterStart, RepeatGapBytes,
                                       true) < RepeatGapBytes) {
                continue;
            }
        }
        candidates[kept++] = c;
    }
    candidates.Shorten(kept);
}

}  // namespace

bool ReadsClassicalSections(std::size_t bytes, const CandidateList& candidates) {
    const std::size_t chapters = std::count_if(
        candidates.Items().begin(), candidates.Items().end(),
        [](const Candidate& c) { return !c.weak && c.level == HeadingLine::Chapter; });
    return bytes <= ClassicalBookBytes && chapters < ClassicalChapters;
}

void CandidateList::Add(const RuleHeading& place, const HeadingLine& line) {
    const std::size_t indent = place.Start - place.ChapterStart;
    const bool farNumber = line.number < INT32_MIN + 1 || line.number > INT32_MAX;
    const bool farIndent = indent >= Candidate::FarIndent;
    items_.push_back({place.ChapterStart, line.key,
                      farNumber ? Candidate::FarNumber : static_cast<std::int32_t>(line.number),
                      farIndent ? Candidate::FarIndent : static_cast<std::uint32_t>(indent),
                      line.unit, static_cast<std::uint16_t>(place.End - place.Start),
                      static_cast<std::uint8_t>(line.level), line.weak});
    if (farNumber || farIndent) {
        far_.push_back({place.ChapterStart, place.Start, line.number});
    }
}

void CandidateList::Append(CandidateList&& other) {
    items_.insert(items_.end(), other.items_.begin(), other.items_.end());
    far_.insert(far_.end(), other.far_.begin(), other.far_.end());
    other = {};
}

const CandidateList::Far& CandidateList::FarOf(const Candidate& c) const {
    return *std::lower_bound(
        far_.begin(), far_.end(), c.chapterStart,
        [](const Far& far, std::uint64_t chapterStart) { return far.chapterStart < chapterStart; });
}

std::size_t CandidateList::Start(const Candidate& c) const {
    return c.indent == Candidate::FarIndent ? FarOf(c).start : c.chapterStart + c.indent;
}

std::int64_t CandidateList::Number(const Candidate& c) const {
    return c.number == Candidate::FarNumber ? FarOf(c).number : c.number;
}

void CandidateList::Merge(CandidateList&& other) {
    std::vector<Candidate> items;
    items.reserve(items_.size() + other.items_.size());
    std::merge(items_.begin(), items_.end(), other.items_.begin(), other.items_.end(),
               std::back_inserter(items), [](const Candidate& a, const Candidate& b) {
                   return a.chapterStart < b.chapterStart;
               });
    std::vector<Far> far;
    far.reserve(far_.size() + other.far_.size());
    std::merge(far_.begin(), far_.end(), other.far_.begin(), other.far_.end(),
               std::back_inserter(far),
               [](const Far& a, const Far& b) { return a.chapterStart < b.chapterStart; });
    items_ = std::move(items);
    far_ = std::move(far);
    other = {};
}

void CandidateList::KeepOnly(const std::vector<bool>& keep) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
        if (keep[k]) {
            items_[kept++] = items_[k];
        }
    }
    items_.resize(kept);
}

void JudgeCandidates(std::string_view text, const LineCodec& codec, CandidateList& candidates) {
    AddClassicalSections(text, codec, candidates);
    DropTablesOfContents(text, codec, candidates, Contents::First);
    KeepWeakWhereTheBookIsHeadedSo(text, codec, candidates);
    DropRepeatedHeadings(text, codec, candidates);
    DropTablesOfContents(text, codec, candidates, Contents::Last);
}

}  // namespace txt::detail

namespace txt::detail {

namespace {

// Bytes a book may hold for the candidates it judges together, beyond a share of its size:
// each candidate costs its record, its place handed on and its share of the sorts.
constexpr std::size_t HeldCandidateBytes = 32 << 20;
constexpr std::size_t BytesPerHeldCandidate = 96;
// The texts of a large book are sorted out by a hash of their keys into buckets before the
// few that share a bucket are compared: a bucket for every 2 bytes of the book, up to
// 2^MaxKeyBucketBits (two bit sets of 16 MiB).
constexpr unsigned MaxKeyBucketBits = 27;

// A candidate with its places and number, as a pass hands it on.
struct Placed {
    Candidate c;
    std::size_t start;
    std::size_t end;
    std::int64_t number;

    RuleHeading Place() const { return {static_cast<std::size_t>(c.chapterStart), start, end}; }
};

// [from, to) in the order of a list of candidates.
struct Stretch {
    std::size_t from;
    std::size_t to;
};

constexpr std::size_t NoIndex = SIZE_MAX;

// JudgeCandidates in passes over the candidates of a book that has too many to hold, its
// classical sections left aside (the book is too long or holds chapter headings). Each step
// keeps what the next pass needs: the keys the book gives more than once, with the place
// of their last candidate; the stretches the table of contents at the start drops; the
// counts of numbered lines kept; the stretches the table at the end drops. A numbered line
// waits for the next one only as long as the text between them is close.
class StretchJudge {
public:
    StretchJudge(std::string_view text, const LineCodec& codec, const CandidateStretches& stretches)
        : text_(text),
          codec_(codec),
          stretches_(stretches),
          bucketBits_(std::clamp<unsigned>(std::bit_width(text.size() / 2), 10, MaxKeyBucketBits)) {
    }

    void Judge(const std::function<bool(const RuleHeading&)>& found) {
        FindRepeatedKeys();
        FindContentsFirst();
        headedSo_ = weak_ >= 3 && strong_ < 3;
        if (headedSo_) {
            weakStands_ = true;
            weakStands_ = WalkWeakJudged([](const Placed&) { return true; }) >= 3;
        }
        FindContentsLast();
        std::size_t m = 0;
        std::size_t r = 0;
        WalkRepeatsDropped([&](const Placed& item) {
            while (r < lastDrops_.size() && lastDrops_[r].to <= m) {
                ++r;
            }
            const bool dropped = r < lastDrops_.size() && lastDrops_[r].from <= m;
            ++m;
            return dropped || found(item.Place());
        });
    }

private:
    template <typename F>
    void Walk(F&& f) const {
        std::size_t k = 0;
        stretches_([&](CandidateList& list) {
            for (const Candidate& c : list.Items()) {
                if (!f(Placed{c, list.Start(c), list.End(c), list.Number(c)}, k++)) {
                    return false;
                }
            }
            return true;
        });
    }

    std::size_t Bucket(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits_));
    }

    // The place in repeated_ of `key`, or NoIndex for a key the book gives once.
    std::size_t Repeated(std::uint64_t key) const {
        const auto at = std::lower_bound(repeated_.begin(), repeated_.end(), key,
                                         [](const std::pair<std::uint64_t, std::size_t>& r,
                                            std::uint64_t k) { return r.first < k; });
        return at != repeated_.end() && at->first == key
                   ? static_cast<std::size_t>(at - repeated_.begin())
                   : NoIndex;
    }

    // The keys of more than one candidate, with the last candidate's place, by key.
    void FindRepeatedKeys() {
        std::vector<bool> twice(std::size_t{1} << bucketBits_);
        {
            std::vector<bool> seen(std::size_t{1} << bucketBits_);
            Walk([&](const Placed& item, std::size_t) {
                const std::size_t b = Bucket(item.c.key);
                if (seen[b]) {
                    twice[b] = true;
                } else {
                    seen[b] = true;
                }
                return true;
            });
        }
        std::vector<std::pair<std::uint64_t, std::size_t>> shared;
        Walk([&](const Placed& item, std::size_t k) {
            if (twice[Bucket(item.c.key)]) {
                shared.emplace_back(item.c.key, k);
            }
            return true;
        });
        twice = {};
        std::sort(shared.begin(), shared.end());
        for (std::size_t j = 0; j < shared.size();) {
            std::size_t end = j + 1;
            while (end < shared.size() && shared[end].first == shared[j].first) {
                ++end;
            }
            if (end - j > 1) {
                repeated_.push_back(shared[end - 1]);
            }
            j = end;
        }
    }

    bool Gap(std::size_t from, std::size_t to, std::size_t bytes) const {
        return codec_.GbkBytes(text_, from, to, bytes, true) >= bytes;
    }

    // DropTablesOfContents at the start: the stretches it drops, and the numbered lines and
    // chapter headings it leaves.
    void FindContentsFirst() {
        std::vector<std::size_t> seenAt(repeated_.size(), NoIndex);
        std::size_t runStart = 0;
        std::size_t runLength = 0;
        std::size_t to = NoIndex;
        std::size_t entries = 0;
        std::size_t lastEntry = 0;
        std::size_t weakRun = 0;
        std::size_t strongRun = 0;
        std::size_t weakToEntry = 0;
        std::size_t strongToEntry = 0;
        std::size_t previousEnd = 0;
        bool any = false;
        auto closeRun = [&] {
            const std::size_t end = to != NoIndex ? to : runStart + runLength;
            if (runLength >= TableOfContentsRun && entries != 0 && entries * 2 >= end - runStart) {
                firstDrops_.push_back({runStart, lastEntry + 1});
                weak_ -= weakToEntry;
                strong_ -= strongToEntry;
            }
        };
        Walk([&](const Placed& item, std::size_t k) {
            if (!any || Gap(previousEnd, item.c.chapterStart, TableOfContentsGapBytes)) {
                if (any) {
                    closeRun();
                }
                runStart = k;
                runLength = 0;
                to = NoIndex;
                entries = 0;
                weakRun = 0;
                strongRun = 0;
            }
            any = true;
            ++runLength;
            previousEnd = item.end;
            const bool weak = item.c.weak;
            const bool strong = !weak && item.c.level == HeadingLine::Chapter;
            weak_ += weak;
            strong_ += strong;
            weakRun += weak;
            strongRun += strong;
            const std::size_t r = Repeated(item.c.key);
            if (to == NoIndex) {
                const std::size_t before = r == NoIndex ? NoIndex : seenAt[r];
                if (before != NoIndex && before >= runStart) {
                    to = k;
                } else if (r != NoIndex && repeated_[r].second > k) {
                    ++entries;
                    lastEntry = k;
                    weakToEntry = weakRun;
                    strongToEntry = strongRun;
                }
            }
            if (r != NoIndex) {
                seenAt[r] = k;
            }
            return true;
        });
        if (any) {
            closeRun();
        }
    }

    // The candidates the table of contents at the start leaves.
    template <typename F>
    void WalkFirstKept(F&& f) const {
        std::size_t r = 0;
        Walk([&](const Placed& item, std::size_t k) {
            while (r < firstDrops_.size() && firstDrops_[r].to <= k) {
                ++r;
            }
            return (r < firstDrops_.size() && firstDrops_[r].from <= k) || f(item);
        });
    }

    // KeepWeakWhereTheBookIsHeadedSo over what WalkFirstKept leaves: calls f for each
    // candidate kept, and gives how many numbered lines follow on (kept, if weakStands_).
    template <typename F>
    std::size_t WalkWeakJudged(F&& f) const {
        if (!headedSo_ || !weakStands_) {
            WalkFirstKept([&](const Placed& item) { return item.c.weak || f(item); });
            return 0;
        }
        auto close = [&](std::size_t from, std::size_t to) {
            return codec_.GbkBytes(text_, from, to, ListGapBytes, false) < ListGapBytes;
        };
        std::int64_t last = -1;
        std::size_t kept = 0;
        bool go = true;
        std::optional<std::size_t> previousWeak;  // its line's start
        std::optional<Placed> pending;            // a numbered line waiting for the next
        std::vector<Placed> held;                 // the candidates after it, close to it
        auto pass = [&](const Placed& item) {
            // A volume lets the numbers count from 1 again (上卷 001 ... 下卷 001).
            if (item.c.level == HeadingLine::Volume) {
                last = -1;
            }
            go = go && f(item);
        };
        auto decide = [&](bool nextClose) {
            const Placed p = *pending;
            pending.reset();
            const bool listed =
                (previousWeak && close(*previousWeak, p.c.chapterStart)) || nextClose;
            previousWeak = p.c.chapterStart;
            const bool follows = last < 0 ? p.number <= 1 : p.number == last + 1;
            const bool skips = last >= 0 && p.number > last + 1 && p.number <= last + 3 && !listed;
            if ((follows || skips) && !listed) {
                last = p.number;
                ++kept;
                go = go && f(p);
            }
            for (const Placed& item : held) {
                pass(item);
            }
            held.clear();
        };
        WalkFirstKept([&](const Placed& item) {
            if (pending) {
                const bool near = close(pending->c.chapterStart, item.c.chapterStart);
                if (item.c.weak) {
                    decide(near);
                } else if (near) {
                    held.push_back(item);
                    return go;
                } else {
                    // Every later numbered line is farther still.
                    decide(false);
                }
            }
            if (item.c.weak) {
                pending = item;
            } else {
                pass(item);
            }
            return go;
        });
        if (pending) {
            decide(false);
        }
        return kept;
    }

    // DropRepeatedHeadings over what WalkWeakJudged leaves.
    template <typename F>
    void WalkRepeatsDropped(F&& f) const {
        std::optional<Placed> before;
        WalkWeakJudged([&](const Placed& c) {
            if (before) {
                const bool same = before->c.key == c.c.key ||
                                  (before->number >= 0 && before->c.unit != 0 &&
                                   before->c.unit == c.c.unit && before->number == c.number);
                if (same && !Gap(before->end, c.c.chapterStart, RepeatGapBytes)) {
                    return true;
                }
            }
            before = c;
            return f(c);
        });
    }

    // DropTablesOfContents at the end over what WalkRepeatsDropped leaves: the stretches it
    // drops.
    void FindContentsLast() {
        std::vector<std::size_t> seenAt(repeated_.size(), NoIndex);
        std::vector<std::size_t> entries;  // of the run: the candidates whose text came before
        std::size_t m = 0;
        std::size_t runStart = 0;
        std::size_t runLength = 0;
        std::size_t from = 0;
        std::size_t previousEnd = 0;
        bool any = false;
        auto closeRun = [&] {
            const std::size_t runEnd = runStart + runLength;
            if (runLength >= TableOfContentsRun) {
                const std::size_t begin = std::max(runStart, from);
                const auto first = std::lower_bound(entries.begin(), entries.end(), begin);
                const std::size_t count = static_cast<std::size_t>(entries.end() - first);
                if (count != 0 && count * 2 >= runEnd - begin) {
                    lastDrops_.push_back({*first, runEnd});
                }
            }
            entries.clear();
        };
        WalkRepeatsDropped([&](const Placed& item) {
            if (!any || Gap(previousEnd, item.c.chapterStart, TableOfContentsGapBytes)) {
                if (any) {
                    closeRun();
                }
                runStart = m;
                runLength = 0;
                from = 0;
            }
            any = true;
            ++runLength;
            previousEnd = item.end;
            if (const std::size_t r = Repeated(item.c.key); r != NoIndex) {
                if (seenAt[r] != NoIndex) {
                    entries.push_back(m);
                    // The text stands twice in the run: the table comes after its first.
                    if (seenAt[r] >= runStart) {
                        from = std::max(from, seenAt[r] + 1);
                    }
                }
                seenAt[r] = m;
            }
            ++m;
            return true;
        });
        if (any) {
            closeRun();
        }
    }

    std::string_view text_;
    const LineCodec& codec_;
    const CandidateStretches& stretches_;
    unsigned bucketBits_;
    std::vector<std::pair<std::uint64_t, std::size_t>> repeated_;
    std::vector<Stretch> firstDrops_;
    std::vector<Stretch> lastDrops_;
    std::size_t weak_ = 0;
    std::size_t strong_ = 0;
    bool headedSo_ = false;
    bool weakStands_ = false;
};

}  // namespace

bool ReadsClassicalSections(std::size_t bytes, const CandidateStretches& stretches) {
    if (bytes > ClassicalBookBytes) {
        return false;
    }
    std::size_t strong = 0;
    stretches([&](CandidateList& part) {
        strong += std::count_if(part.Items().begin(), part.Items().end(), [](const Candidate& c) {
            return !c.weak && c.level == HeadingLine::Chapter;
        });
        return strong < ClassicalChapters;
    });
    return strong < ClassicalChapters;
}

std::size_t HeldCandidates(std::size_t bytes) {
    return (HeldCandidateBytes + bytes / 16) / BytesPerHeldCandidate;
}

void JudgeStretches(std::string_view text, const LineCodec& codec,
                    const CandidateStretches& stretches,
                    const std::function<bool(const RuleHeading&)>& found, std::size_t held) {
    CandidateList all;
    bool within = true;
    std::size_t strong = 0;
    auto hand = [&] {
        JudgeCandidates(text, codec, all);
        for (const Candidate& c : all.Items()) {
            if (!found(all.Place(c))) {
                return;
            }
        }
    };
    stretches([&](CandidateList& part) {
        if (all.Size() + part.Size() > held) {
            within = false;
            return false;
        }
        all.Append(std::move(part));
        return true;
    });
    if (within) {
        hand();
        return;
    }
    all = {};
    // A book that may be read for its classical sections is short: judged in one piece,
    // unless it may hold nothing at all.
    if (held != 0 && text.size() <= ClassicalBookBytes) {
        stretches([&](CandidateList& part) {
            strong += std::count_if(
                part.Items().begin(), part.Items().end(),
                [](const Candidate& c) { return !c.weak && c.level == HeadingLine::Chapter; });
            return strong < ClassicalChapters;
        });
        if (strong < ClassicalChapters) {
            stretches([&](CandidateList& part) {
                all.Append(std::move(part));
                return true;
            });
            hand();
            return;
        }
    }
    StretchJudge(text, codec, stretches).Judge(found);
}

}  // namespace txt::detail
