#include "core/chapters/HeadingSearch.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <exception>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/HeadingLines.h"
#include "core/chapters/HeadingPattern.h"
#include "core/chapters/LineCodec.h"
#include "core/chapters/SmartJudgement.h"
#include "core/chapters/Utf16Window.h"
#include "core/common/LineBreaks.h"
#include "core/encodings/TextEncodings.h"
#include "platform/text/TextCodec.h"

namespace txt::detail {

namespace {

// The line ends among the 64 bytes at `data` as a bit mask: each LF, and each CR that no
// LF follows (a CR LF ends its line at the LF).
#if defined(__SSE2__)
inline std::uint64_t LineEnds64(const char* data) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::uint64_t lfs = 0;
    std::uint64_t crs = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        lfs |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf))))
               << (16 * k);
        crs |= static_cast<std::uint64_t>(
                   static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr))))
               << (16 * k);
    }
    return lfs | (crs & ~(lfs >> 1));
}
#endif

// Calls line(at + 1) for each bit `at - pos` of `mask`, the line ends of the 64 bytes at
// `pos`, that a byte of the text follows.
template <typename Line>
__attribute__((always_inline)) inline void LineStartsOfMask(std::uint64_t mask, std::size_t pos,
                                                            std::size_t length, Line& line) {
    while (mask != 0) {
        std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(mask));
        mask &= mask - 1;
        if (at + 1 < length) {
            line(at + 1);
        }
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint64_t LineEnds64Avx2(const char* data) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    auto bits = [](__m256i v) __attribute__((target("avx2"))) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
    };
    std::uint64_t lfs = bits(_mm256_cmpeq_epi8(low, lf)) | bits(_mm256_cmpeq_epi8(high, lf)) << 32;
    std::uint64_t crs = bits(_mm256_cmpeq_epi8(low, cr)) | bits(_mm256_cmpeq_epi8(high, cr)) << 32;
    return lfs | (crs & ~(lfs >> 1));
}

// ForEachLineStart's loop with 32-byte compares, for processors that have them.
template <typename Line>
__attribute__((target("avx2"))) std::size_t ForEachLineStartAvx2(std::string_view text,
                                                                 Line& line) {
    const char* data = text.data();
    const std::size_t length = text.size();
    std::size_t pos = 0;
    while (pos + 64 <= length) {
        std::uint64_t mask = LineEnds64Avx2(data + pos);
        LineStartsOfMask(mask, pos, length, line);
        pos += 64;
    }
    return pos;
}
#endif

// Calls line(start) for the start of every line: byte 0 and each byte after a line end
// (LF, CR LF or a lone CR). A CR LF split between two steps of 64 bytes also gives the
// one-byte line that holds the LF, which no heading begins.
template <typename Line>
void ForEachLineStart(std::string_view text, Line&& line) {
    const char* data = text.data();
    const std::size_t length = text.size();
    if (length != 0) {
        line(0);
    }
    std::size_t pos = 0;
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        pos = ForEachLineStartAvx2(text, line);
    }
#endif
#if defined(__SSE2__)
    while (pos + 64 <= length) {
        std::uint64_t mask = LineEnds64(data + pos);
        LineStartsOfMask(mask, pos, length, line);
        pos += 64;
    }
#endif
    for (; pos < length; ++pos) {
        bool end = data[pos] == '\n' ||
                   (data[pos] == '\r' && (pos + 1 == length || data[pos + 1] != '\n'));
        if (end && pos + 1 < length) {
            line(pos + 1);
        }
    }
}

bool IsUtf16(platform::Encoding encoding) {
    return encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE;
}

// A novel of this many bytes or more is scanned in parts on up to MaxScanThreads threads.
constexpr std::size_t ParallelScanBytes = 16 << 20;
constexpr std::size_t MaxScanThreads = 4;

// A long novel is read in a few parts at once, each from a line start to a line start:
// part k is [bounds[k], bounds[k + 1]), the first beginning at `from`. No heading of any
// rule but a user's pattern spans a line end, so the parts find what one pass would.
std::vector<std::size_t> PartBounds(std::string_view text, std::size_t from) {
    const std::size_t parts =
        text.size() < ParallelScanBytes
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxScanThreads);
    std::vector<std::size_t> bounds = {from};
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t at = std::max(bounds.back(), text.size() / parts * k);
        at = NextLineBreak(text.data(), at, text.size());
        if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') {
            ++at;
        }
        bounds.push_back(std::min(at + 1, text.size()));
    }
    bounds.push_back(text.size());
    return bounds;
}

// Calls scan(k) for each of `parts` parts, all but the first on threads of their own; an
// error of any part is raised once every part is done.
template <typename Scan>
void InParts(std::size_t parts, Scan&& scan) {
    std::vector<std::exception_ptr> errors(parts);
    auto guarded = [&](std::size_t k) {
        try {
            scan(k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts; ++k) {
        threads.emplace_back(guarded, k);
    }
    guarded(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

// The matches of the standard pattern in a GBK or ASCII `text`, a long novel's parts
// searched at once.
std::vector<HeadingMatch> FindStandardMatches(std::string_view text, const ChapterRule& rule) {
    const std::vector<std::size_t> bounds = PartBounds(text, 0);
    const std::size_t parts = bounds.size() - 1;
    if (parts == 1) {
        return FindPatternMatches(text, rule);
    }
    std::vector<std::vector<HeadingMatch>> found(parts);
    InParts(parts, [&](std::size_t k) {
        found[k] = FindPatternMatches(text.substr(bounds[k], bounds[k + 1] - bounds[k]), rule);
        for (HeadingMatch& match : found[k]) {
            match.Start += bounds[k];
            match.End += bounds[k];
        }
    });
    std::vector<HeadingMatch> matches = std::move(found[0]);
    for (std::size_t k = 1; k < parts; ++k) {
        matches.insert(matches.end(), found[k].begin(), found[k].end());
    }
    return matches;
}

// The line start at or after `at` (the end of `text` when none follows): after the line
// end that `at` is in or before, a CR LF taken whole.
std::size_t LineStartFrom(std::string_view text, std::size_t at) {
    if (at == 0 || at >= text.size()) {
        return std::min(at, text.size());
    }
    if (text[at - 1] == '\n' || (text[at - 1] == '\r' && text[at] != '\n')) {
        return at;
    }
    at = NextLineBreak(text.data(), at, text.size());
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') {
        ++at;
    }
    return std::min(at + 1, text.size());
}

// The standard rule's matches in [begin, end) of `text` (line starts, or the ends of the
// text), their places in `text`; a window of a long novel is read in parts at once.
std::vector<HeadingMatch> FindWindowMatches(std::string_view text, std::size_t begin,
                                            std::size_t end, const ChapterRule& rule) {
    const std::string_view window = text.substr(begin, end - begin);
    std::vector<HeadingMatch> matches;
    if (ReadsAsGbk(rule.Encoding())) {
        const std::size_t parts =
            text.size() < ParallelScanBytes
                ? 1
                : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxScanThreads);
        std::vector<std::size_t> bounds = {0};
        for (std::size_t k = 1; k < parts; ++k) {
            bounds.push_back(
                std::max(bounds.back(), LineStartFrom(window, window.size() / parts * k)));
        }
        bounds.push_back(window.size());
        std::vector<std::vector<HeadingMatch>> found(parts);
        InParts(parts, [&](std::size_t k) {
            found[k] =
                FindPatternMatches(window.substr(bounds[k], bounds[k + 1] - bounds[k]), rule);
            for (HeadingMatch& match : found[k]) {
                match.Start += bounds[k];
                match.End += bounds[k];
            }
        });
        for (std::vector<HeadingMatch>& part : found) {
            matches.insert(matches.end(), part.begin(), part.end());
        }
    } else {
        // A byte-order mark opens the first window only; a line start is a character's.
        matches = FindEncodedHeadingMatches(window, rule.Encoding());
    }
    for (HeadingMatch& match : matches) {
        match.Start += begin;
        match.End += begin;
    }
    return matches;
}

// A set of characters by their bytes (1 to 4 packed in a number): a bit each for the
// characters of one or two bytes, a sorted list for longer ones.
class CharSet {
public:
    void Add(unsigned key) {
        if (key < 0x10000) {
            small_.set(key);
        } else if (!std::binary_search(large_.begin(), large_.end(), key)) {
            large_.insert(std::upper_bound(large_.begin(), large_.end(), key), key);
        }
    }
    bool Has(unsigned key) const {
        return key < 0x10000 ? small_[key] : std::binary_search(large_.begin(), large_.end(), key);
    }

private:
    std::bitset<0x10000> small_;
    std::vector<unsigned> large_;
};

// Which starts of a line can begin a heading (its first character, and for some its
// second), and the bytes that indent; so that body text is never decoded.
class StartFilter {
public:
    explicit StartFilter(const LineCodec& codec) : codec_(codec) {
        auto key = [&](char16_t c) -> std::optional<unsigned> {
            std::optional<std::string> bytes = codec.Encode(std::u16string_view(&c, 1));
            if (!bytes || bytes->empty() || bytes->size() > 4) {
                return std::nullopt;
            }
            return KeyOf(*bytes, 0, bytes->size());
        };
        // Any second character: 第, 卷, brackets, digits, English words.
        std::u16string any(HeadingStarts);
        any += OpenBrackets;
        for (char16_t c = u'\uFF10'; c <= u'\uFF19'; ++c) {
            any += c;
        }
        for (char16_t c : any) {
            if (std::optional<unsigned> k = key(c)) {
                anySecond_.Add(*k);
            }
        }
        for (unsigned c = 0; c < 0x80; ++c) {
            if ((c >= '0' && c <= '9') || (c | 0x20) == 'c' || (c | 0x20) == 'p' ||
                (c | 0x20) == 'b' || (c | 0x20) == 'v') {
                anySecond_.Add(c);
            }
        }
        // A Chinese numeral, then a numeral or a separator: 一、, 十二 , 一百.
        for (char16_t c : ChineseNumerals) {
            if (std::optional<unsigned> k = key(c)) {
                numeralFirst_.Add(*k);
                numeralSecond_.Add(*k);
            }
        }
        for (char16_t c : Separators) {
            if (std::optional<unsigned> k = key(c)) {
                numeralSecond_.Add(*k);
            }
        }
        // The first two characters of a named part: 序章, 楔子, 正文 ...
        std::vector<std::u16string_view> names(std::begin(NamedParts), std::end(NamedParts));
        names.push_back(u"正文");
        for (std::u16string_view name : names) {
            std::optional<unsigned> first = key(name[0]);
            std::optional<unsigned> second = key(name[1]);
            if (first && second) {
                nameFirst_.Add(*first);
                namePairs_.push_back(static_cast<std::uint64_t>(*first) << 32 | *second);
            }
        }
        wideSpace_ = codec.Encode(u"\u3000").value_or(std::string());
        if (wideSpace_.size() < 2) {
            wideSpace_.clear();
        }
    }

    // The first byte after the line's indentation.
    std::size_t SkipIndent(std::string_view text, std::size_t pos, std::size_t end) const {
        const std::size_t wide = wideSpace_.size();
        while (pos < end) {
            char c = text[pos];
            if (c == ' ' || c == '\t') {
                ++pos;
            } else if (wide != 0 && c == wideSpace_[0] && end - pos >= wide &&
                       text[pos + 1] == wideSpace_[1] &&
                       (wide == 2 || text.compare(pos, wide, wideSpace_) == 0)) {
                pos += wide;
            } else {
                break;
            }
        }
        return pos;
    }

    bool MayStart(std::string_view text, std::size_t pos, std::size_t end) const {
        std::size_t firstEnd = pos + codec_.CharacterBytes(text, pos);
        if (firstEnd > end) {
            return false;
        }
        unsigned first = KeyOf(text, pos, firstEnd);
        if (anySecond_.Has(first)) {
            return true;
        }
        if (!numeralFirst_.Has(first) && !nameFirst_.Has(first)) {
            return false;  // most lines of body text
        }
        if (firstEnd == end || text[firstEnd] == '\r' || text[firstEnd] == '\n') {
            return numeralFirst_.Has(first);  // a bare numeral line: 一
        }
        std::size_t secondEnd = firstEnd + codec_.CharacterBytes(text, firstEnd);
        if (secondEnd > end) {
            return false;
        }
        unsigned second = KeyOf(text, firstEnd, secondEnd);
        return (numeralFirst_.Has(first) && numeralSecond_.Has(second)) ||
               std::find(namePairs_.begin(), namePairs_.end(),
                         static_cast<std::uint64_t>(first) << 32 | second) != namePairs_.end();
    }

    std::size_t WideSpaceBytes() const { return wideSpace_.size(); }

private:
    // A character of one to four bytes as a number.
    static unsigned KeyOf(std::string_view text, std::size_t begin, std::size_t end) {
        unsigned key = 0;
        for (std::size_t i = begin; i < end && i < begin + 4; ++i) {
            key = key << 8 | static_cast<unsigned char>(text[i]);
        }
        return key;
    }

    const LineCodec& codec_;
    CharSet anySecond_;
    CharSet numeralFirst_;
    CharSet numeralSecond_;
    CharSet nameFirst_;
    std::vector<std::uint64_t> namePairs_;
    std::string wideSpace_;
};

// A heading's place as it was found.
struct SamePlace {
    RuleHeading operator()(const RuleHeading& place) const { return place; }
};

// The heading lines among the lines that begin in [begin, end) (`begin` a line start), each
// added at place(where it was found): places come in increasing order.
template <typename Place = SamePlace>
void ScanLines(std::string_view text, std::size_t begin, std::size_t end, const LineCodec& codec,
               const StartFilter& filter, CandidateList& candidates, Place&& place = {}) {
    const char* data = text.data();
    const std::size_t length = text.size();
    const std::size_t maxBytes = MaxHeadingChars * codec.MaxCharacterBytes();
    // Out of the line loop: only lines that may be headings get here.
    auto consider = [&](std::size_t lineStart, std::size_t start) __attribute__((noinline)) {
        std::size_t lineEnd = NextLineBreak(data, start, length);
        while (lineEnd > start && (data[lineEnd - 1] == ' ' || data[lineEnd - 1] == '\t')) {
            --lineEnd;
        }
        if (lineEnd - start > maxBytes) {
            return;
        }
        std::u16string decoded = codec.Decode(text.substr(start, lineEnd - start));
        if (std::optional<HeadingLine> line = ReadHeadingLine(decoded)) {
            // Trailing full-width spaces are no part of the heading.
            std::size_t trailing = 0;
            while (!decoded.empty() && IsHeadingSpace(decoded.back())) {
                const char16_t c = decoded.back();
                trailing += c == u'\u3000' ? filter.WideSpaceBytes()
                            : c < 0x80
                                ? 1
                                : codec.Encode(std::u16string_view(&c, 1)).value_or("?").size();
                decoded.pop_back();
            }
            candidates.Add(
                place(RuleHeading{lineStart, start, lineEnd - std::min(trailing, lineEnd - start)}),
                *line);
        }
    };
    ForEachLineStart(text.substr(begin, end - begin), [&](std::size_t offset) {
        const std::size_t lineStart = begin + offset;
        const std::size_t start = filter.SkipIndent(text, lineStart, length);
        if (start != length && filter.MayStart(text, start, length)) {
            consider(lineStart, start);
        }
    });
}

}  // namespace

std::vector<RuleHeading> FindRuleHeadings(std::string_view text, const ChapterRule& rule) {
    const platform::Encoding encoding = rule.Encoding();
    if (rule.Kind() == ChapterRuleKind::Smart) {
        return FindSmartHeadings(text, encoding);
    }
    if (rule.Kind() == ChapterRuleKind::Custom && IsUtf16(encoding)) {
        std::vector<RuleHeading> headings;
        ForEachUtf16PatternMatch(text, rule, [&](const RuleHeading& heading) {
            headings.push_back(heading);
            return true;
        });
        return headings;
    }
    const std::vector<HeadingMatch> matches =
        rule.Kind() == ChapterRuleKind::Custom ? FindPatternMatches(text, rule)
        : ReadsAsGbk(encoding)                 ? FindStandardMatches(text, rule)
                                               : FindEncodedHeadingMatches(text, encoding);
    std::vector<RuleHeading> headings;
    headings.reserve(matches.size());
    for (const HeadingMatch& match : matches) {
        headings.push_back({match.Start, match.Start, match.End});
    }
    return headings;
}

bool StreamsHeadings(const ChapterRule& rule) {
    const platform::Encoding encoding = rule.Encoding();
    return rule.Kind() != ChapterRuleKind::Smart && encoding != platform::Encoding::Utf16LE &&
           encoding != platform::Encoding::Utf16BE;
}

void ForEachRuleHeading(std::string_view text, const ChapterRule& rule,
                        const std::function<bool(const RuleHeading&)>& found,
                        std::size_t windowBytes) {
    if (rule.Kind() == ChapterRuleKind::Custom && IsUtf16(rule.Encoding())) {
        ForEachUtf16PatternMatch(text, rule, found, windowBytes);
        return;
    }
    if (rule.Kind() == ChapterRuleKind::Smart) {
        ForEachSmartHeading(text, rule.Encoding(), found);
        return;
    }
    if (!StreamsHeadings(rule)) {
        for (const RuleHeading& heading : FindRuleHeadings(text, rule)) {
            if (!found(heading)) {
                return;
            }
        }
        return;
    }
    if (rule.Kind() == ChapterRuleKind::Custom) {
        ForEachPatternMatch(text, rule, [&](const HeadingMatch& match) {
            return found({match.Start, match.Start, match.End});
        });
        return;
    }
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = LineStartFrom(text, begin + std::max<std::size_t>(windowBytes, 1));
        for (const HeadingMatch& match : FindWindowMatches(text, begin, end, rule)) {
            if (!found({match.Start, match.Start, match.End})) {
                return;
            }
        }
        begin = end;
    }
}

bool AnyRuleHeading(std::string_view text, const ChapterRule& rule) {
    if (rule.Kind() == ChapterRuleKind::Standard && ReadsAsGbk(rule.Encoding())) {
        return AnyHeadingMatch(text);
    }
    if (rule.Kind() == ChapterRuleKind::Standard) {
        return !FindEncodedHeadingMatches(text, rule.Encoding(), 1).empty();
    }
    bool any = false;
    ForEachRuleHeading(text, rule, [&](const RuleHeading&) {
        any = true;
        return false;
    });
    return any;
}

std::vector<RuleHeading> FindSmartHeadings(std::string_view text, platform::Encoding encoding) {
    if (IsUtf16(encoding)) {
        return FindUtf16SmartHeadings(text, encoding);
    }
    std::vector<RuleHeading> headings;
    ForEachSmartHeading(text, encoding, [&](const RuleHeading& heading) {
        headings.push_back(heading);
        return true;
    });
    return headings;
}

namespace {

// ForEachSmartHeading in a UTF-16 `text`: its lines read through UTF-8 copies of windows of
// whole lines of about `windowBytes`, a long novel's window in parts at once, each part a
// copy of its own; the candidates' places, and the judgement's reads, in `text`. A short
// book with next to no chapters is read for a classical book's sections, line by line:
// through a copy of the whole, which is then small.
void EachUtf16SmartHeading(std::string_view text, platform::Encoding encoding,
                           const std::function<bool(const RuleHeading&)>& found, std::size_t held,
                           std::size_t windowBytes) {
    const LineCodec codec(platform::Encoding::Utf8);
    const StartFilter filter(codec);
    const Utf16Window whole(text, encoding);
    const std::size_t mark = platform::MarkLengthOf(text, encoding);
    const std::size_t parts =
        text.size() < ParallelScanBytes
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxScanThreads);
    const std::size_t step = std::max<std::size_t>(windowBytes, 1);
    // Windows and their parts go from a line start to a line start, so that each line is
    // read whole, as in one copy of the text.
    auto stretches = [&](const std::function<bool(CandidateList&)>& take) {
        for (std::size_t begin = mark; begin < text.size();) {
            const std::size_t end =
                whole.LineStartFrom(begin + std::min(step, text.size() - begin));
            std::vector<std::size_t> bounds = {begin};
            for (std::size_t k = 1; k < parts; ++k) {
                bounds.push_back(std::max(
                    bounds.back(),
                    std::min(end, whole.LineStartFrom(begin + (end - begin) / parts * k))));
            }
            bounds.push_back(end);
            std::vector<CandidateList> lists(parts);
            InParts(parts, [&](std::size_t k) {
                if (bounds[k] == bounds[k + 1]) {
                    return;
                }
                Utf16Window window(text, encoding);
                window.Load(bounds[k], bounds[k + 1]);
                ScanLines(window.Utf8(), 0, window.Utf8().size(), codec, filter, lists[k],
                          [&](const RuleHeading& place) {
                              return RuleHeading{window.TextPlace(place.ChapterStart),
                                                 window.TextPlace(place.Start),
                                                 window.TextPlace(place.End)};
                          });
            });
            for (CandidateList& list : lists) {
                if (!take(list)) {
                    return;
                }
            }
            begin = end;
        }
    };
    // As JudgeStretches weighs a book: held whole when its candidates are few enough (and
    // then read for classical sections when they may be), else in passes, a short book
    // with next to no chapters still read for them unless nothing may be held.
    CandidateList all;
    bool within = true;
    stretches([&](CandidateList& part) {
        if (all.Size() + part.Size() > held) {
            within = false;
            return false;
        }
        all.Append(std::move(part));
        return true;
    });
    const std::size_t copyBytes = whole.Utf8Length();
    if (within ? ReadsClassicalSections(copyBytes, all)
               : held != 0 && ReadsClassicalSections(copyBytes, stretches)) {
        all = {};
        for (const RuleHeading& heading : FindInUtf8Copy(text, encoding, [](std::string_view copy) {
                 return FindSmartHeadings(copy, platform::Encoding::Utf8);
             })) {
            if (!found(heading)) {
                return;
            }
        }
        return;
    }
    const LineCodec textCodec(encoding);
    if (within) {
        JudgeCandidates(text, textCodec, all);
        for (const Candidate& c : all.Items()) {
            if (!found(all.Place(c))) {
                return;
            }
        }
        return;
    }
    all = {};
    JudgeStretches(text, textCodec, stretches, found, held);
}

}  // namespace

void ForEachSmartHeading(std::string_view text, platform::Encoding encoding,
                         const std::function<bool(const RuleHeading&)>& found, std::size_t held) {
    if (IsUtf16(encoding)) {
        EachUtf16SmartHeading(text, encoding, found,
                              held == SIZE_MAX ? HeldCandidates(text.size()) : held,
                              HeadingWindowBytes);
        return;
    }
    const LineCodec codec(encoding);
    const StartFilter filter(codec);
    // A byte-order mark is no part of the first line. The text is read in windows, a long
    // novel's window in parts at once.
    const std::size_t mark = platform::MarkLengthOf(text, encoding);
    const std::size_t parts =
        text.size() < ParallelScanBytes
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MaxScanThreads);
    auto stretches = [&](const std::function<bool(CandidateList&)>& take) {
        for (std::size_t begin = mark; begin < text.size();) {
            const std::size_t end = LineStartFrom(text, begin + HeadingWindowBytes);
            std::vector<std::size_t> bounds = {begin};
            for (std::size_t k = 1; k < parts; ++k) {
                bounds.push_back(std::max(bounds.back(),
                                          LineStartFrom(text, begin + (end - begin) / parts * k)));
            }
            bounds.push_back(end);
            std::vector<CandidateList> found(parts);
            InParts(parts, [&](std::size_t k) {
                ScanLines(text, bounds[k], bounds[k + 1], codec, filter, found[k]);
            });
            for (CandidateList& part : found) {
                if (!take(part)) {
                    return;
                }
            }
            begin = end;
        }
    };
    JudgeStretches(text, codec, stretches, found,
                   held == SIZE_MAX ? HeldCandidates(text.size()) : held);
}

std::vector<RuleHeading> FindUtf16SmartHeadings(std::string_view text, platform::Encoding encoding,
                                                std::size_t windowBytes, std::size_t held) {
    std::vector<RuleHeading> headings;
    EachUtf16SmartHeading(
        text, encoding,
        [&](const RuleHeading& heading) {
            headings.push_back(heading);
            return true;
        },
        held == SIZE_MAX ? HeldCandidates(text.size()) : held, windowBytes);
    return headings;
}

void ForEachUtf16PatternMatch(std::string_view text, const ChapterRule& rule,
                              const std::function<bool(const RuleHeading&)>& found,
                              std::size_t windowBytes) {
    const ChapterRule utf8Rule =
        ChapterRule::Custom(CodePageText(rule.Pattern()), platform::Encoding::Utf8);
    SegmentSearch search(utf8Rule);
    if (!search.Segmentable()) {
        for (const RuleHeading& heading : FindInUtf8Copy(
                 text, rule.Encoding(),
                 [&](std::string_view copy) { return FindRuleHeadings(copy, utf8Rule); })) {
            if (!found(heading)) {
                return;
            }
        }
        return;
    }
    // Each search starts where the one before ended, as in one copy of the whole text. Its
    // window holds what the pattern may look back at; a window whose end the search
    // reached before it could tell is read again, longer, from where that match began.
    const std::size_t step = std::max<std::size_t>(windowBytes, 2);
    const std::size_t reach = search.ReachBack();
    Utf16Window window(text, rule.Encoding());
    auto load = [&](std::size_t from, std::size_t length) {
        const std::size_t begin = window.CharactersBack(from, reach);
        window.Load(begin, window.BoundaryFrom(from + std::min(length, text.size() - from)));
    };
    std::size_t from = 0;
    load(0, step);
    for (;;) {
        HeadingMatch match{};
        const bool last = window.End() == text.size();
        switch (search.Search(window.Utf8(), window.CopyPlace(from), last, window.Begin() != 0,
                              match)) {
            case SegmentSearch::Result::Match: {
                const std::size_t start = window.TextPlace(match.Start);
                const std::size_t end = window.TextPlace(match.End);
                if (!found({start, start, end})) {
                    return;
                }
                from = end;
                break;
            }
            case SegmentSearch::Result::None:
                if (last) {
                    return;
                }
                from = window.End();
                load(from, step);
                break;
            case SegmentSearch::Result::MoreText: {
                const std::size_t end = window.End();
                from = window.TextPlace(match.Start);
                load(from, std::max(step, 2 * (end - from)));
                break;
            }
        }
    }
}

std::vector<RuleHeading> FindInUtf8Copy(
    std::string_view text, platform::Encoding encoding,
    const std::function<std::vector<RuleHeading>(std::string_view)>& find) {
    Utf16Window window(text, encoding);
    window.Load(0, text.size());
    std::vector<RuleHeading> found = find(window.Utf8());
    // The places come in order: each in one walk over the code units.
    for (RuleHeading& heading : found) {
        heading = {window.TextPlace(heading.ChapterStart), window.TextPlace(heading.Start),
                   window.TextPlace(heading.End)};
    }
    return found;
}

}  // namespace txt::detail
