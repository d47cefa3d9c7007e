#pragma once

// The smart rule's judgement of the heading lines it found, weighed against the whole
// book: numbered lines are headings only in a book headed that way, and a table of
// contents is no run of chapters.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/chapters/HeadingLines.h"
#include "core/chapters/HeadingSearch.h"
#include "core/chapters/LineCodec.h"

namespace txt::detail {

/// A heading line found by the smart rule's first pass, in 32 bytes: a book may hold
/// millions. Its heading starts `indent` bytes into the line and takes `length` bytes; an
/// indentation or a number too large for its field is kept in the list's far places.
struct Candidate {
    std::uint64_t chapterStart;  ///< the line's start
    std::uint64_t key;           ///< HeadingLine::key
    std::int32_t number;         ///< HeadingLine::number, or FarNumber
    std::uint32_t indent;        ///< or FarIndent
    char16_t unit;
    std::uint16_t length;
    std::uint8_t level;  ///< a HeadingLine::Level
    bool weak;

    static constexpr std::int32_t FarNumber = INT32_MIN;
    static constexpr std::uint32_t FarIndent = UINT32_MAX;
};
static_assert(sizeof(Candidate) == 32);

/// The candidates of a book in the order of its text, with the few places and numbers
/// that do not fit a Candidate's fields.
class CandidateList {
public:
    void Add(const RuleHeading& place, const HeadingLine& line);
    /// Appends `other`, whose candidates all follow this list's.
    void Append(CandidateList&& other);
    void Reserve(std::size_t count) { items_.reserve(count); }

    std::size_t Size() const { return items_.size(); }
    Candidate& operator[](std::size_t i) { return items_[i]; }
    const Candidate& operator[](std::size_t i) const { return items_[i]; }
    std::vector<Candidate>& Items() { return items_; }
    const std::vector<Candidate>& Items() const { return items_; }

    std::size_t Start(const Candidate& c) const;
    std::size_t End(const Candidate& c) const { return Start(c) + c.length; }
    std::int64_t Number(const Candidate& c) const;
    RuleHeading Place(const Candidate& c) const {
        return {static_cast<std::size_t>(c.chapterStart), Start(c), End(c)};
    }

    /// Merges `other` in by the lines' starts (no line in both).
    void Merge(CandidateList&& other);
    /// Keeps the candidates whose `keep` is set, in order.
    void KeepOnly(const std::vector<bool>& keep);
    /// Drops the candidates from `size` on.
    void Shorten(std::size_t size) { items_.resize(size); }

private:
    struct Far {
        std::size_t chapterStart;
        std::size_t start;
        std::int64_t number;
    };
    const Far& FarOf(const Candidate& c) const;

    std::vector<Candidate> items_;
    std::vector<Far> far_;  ///< by chapterStart
};

/// Whether a book of `bytes` (of UTF-8 or a code page) with these candidates is read for the
/// named sections of a classical book.
bool ReadsClassicalSections(std::size_t bytes, const CandidateList& candidates);

/// Keeps the candidates of `text` that stay headings, in order.
void JudgeCandidates(std::string_view text, const LineCodec& codec, CandidateList& candidates);

/// A pass over the candidates of a book: hands them to `take` in the order of the text, a
/// stretch at a time, until `take` gives false. Each pass gives the same candidates.
using CandidateStretches = std::function<void(const std::function<bool(CandidateList&)>& take)>;

/// As above for a book whose candidates `stretches` gives, in a pass that stops at the
/// chapter headings that rule the sections out (none for a book too long to be read so).
bool ReadsClassicalSections(std::size_t bytes, const CandidateStretches& stretches);

/// The most candidates a book of `bytes` holds at once to be judged together; a book with
/// more is judged in passes over its stretches.
std::size_t HeldCandidates(std::size_t bytes);

/// Calls found(place) for each candidate that stays a heading, in order, until found gives
/// false: the headings of JudgeCandidates on every candidate of `stretches`. A book of no
/// more than `held` candidates is judged in one piece; a larger one in passes that keep
/// small summaries (the texts a heading gives twice, the stretches a table of contents
/// drops), never the book's candidates. A short book with next to no chapter headings,
/// which may be read for its classical sections, is judged in one piece however many it
/// holds, but with `held` 0: then it is judged in passes too, its classical sections
/// unread.
void JudgeStretches(std::string_view text, const LineCodec& codec,
                    const CandidateStretches& stretches,
                    const std::function<bool(const RuleHeading&)>& found, std::size_t held);

}  // namespace txt::detail
