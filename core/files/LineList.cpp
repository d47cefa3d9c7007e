#include "core/files/LineList.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/common/LineBreaks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace txt {

namespace {

constexpr std::string_view kBreak = "\r\n";

#if defined(__SSE2__)
// Bit i of each mask: p[i] is CR, LF, NUL; for the 64 bytes at p.
struct BreakMasks {
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t nul = 0;
};

BreakMasks Classify(const char* p) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i nul = _mm_setzero_si128();
    BreakMasks masks;
    for (int k = 0; k < 4; ++k) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        auto bits = [&](__m128i wanted) {
            return static_cast<std::uint64_t>(
                       static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))))
                   << (16 * k);
        };
        masks.cr |= bits(cr);
        masks.lf |= bits(lf);
        masks.nul |= bits(nul);
    }
    return masks;
}
#endif

// The first stretch of p[0, n) in which every line ends in CR LF, 64 bytes at a time: the
// position after its last CR LF. It stops short, at a line start, before a block holding a
// NUL or a lone CR or LF, and before the last bytes that fill no block: the caller goes on
// from there.
#if defined(__x86_64__)
// As CrLfRun, 64 bytes in two AVX2 loads, on processors that have it.
__attribute__((target("avx2"))) std::size_t CrLfRunAvx2(const char* p, std::size_t n) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i nul = _mm256_setzero_si256();
    std::size_t pos = 0;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i + 64 <= n; i += 64) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        // Bit i: byte i of the 64 is CR (LF, NUL).
        std::uint64_t crs =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr))) |
            static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr))))
                << 32;
        std::uint64_t lfs =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf))) |
            static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf))))
                << 32;
        int nuls = _mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(low, nul), _mm256_cmpeq_epi8(high, nul)));
        if (nuls != 0 || ((crs << 1) | carry) != lfs) {
            break;
        }
        if (lfs != 0) {
            pos = i + 64 - static_cast<std::size_t>(__builtin_clzll(lfs));
        }
        carry = crs >> 63;
    }
    return pos;
}
#endif

std::size_t CrLfRun(const char* p, std::size_t n) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        return CrLfRunAvx2(p, n);
    }
#endif
    std::size_t pos = 0;
#if defined(__SSE2__)
    std::uint64_t carry = 0;  // 1: the block before ended in CR
    for (std::size_t i = 0; i + 64 <= n; i += 64) {
        const BreakMasks masks = Classify(p + i);
        // Every LF right after a CR and every CR right before an LF (a CR in the last byte
        // is matched in the next block).
        if (masks.nul != 0 || ((masks.cr << 1) | carry) != masks.lf) {
            break;
        }
        if (masks.lf != 0) {
            pos = i + 64 - static_cast<std::size_t>(__builtin_clzll(masks.lf));
        }
        carry = masks.cr >> 63;
    }
#else
    (void)p;
    (void)n;
#endif
    return pos;
}

struct Lines {
    enum Form {
        Copied,         // `text` holds the joined text
        Viewed,         // the input's first `length` bytes are the joined text
        ViewedLacking,  // ... but for the last line's CR LF
    } form = Copied;
    std::string text;
    std::size_t length = 0;
    bool endedAtNul = false;
};

// Splits `input` into the joined text (the line starts are found later, when asked for).
// When `input` is the text of `*owned`, its buffer is taken over wherever the joined text
// needs no rewriting; with `mayView`, such a text is not copied at all but left where it
// is.
Lines Split(std::string_view input, std::string* owned, bool mayView) {
    Lines lines;
    const char* p = input.data();
    std::size_t n = input.size();
    // A text whose lines all end in CR LF is its own joined form: find how far it is so,
    // quickly, then byte by byte. The text ends at its first NUL, which lies beyond the
    // quick run.
    std::size_t pos = CrLfRun(p, n);
    if (const void* nul = pos < n ? std::memchr(p + pos, '\0', n - pos) : nullptr) {
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
        lines.endedAtNul = true;
    }
    std::size_t end = 0;
    while (pos < n) {
        end = detail::NextLineBreak(p, pos, n);
        if (end + 1 >= n || p[end] != '\r' || p[end + 1] != '\n') {
            break;
        }
        pos = end + 2;
    }
    bool lastLineOnly = pos < n && end == n;  // only the last line's break is missing
    if (pos == n || lastLineOnly) {
        if (mayView) {
            lines.form = lastLineOnly ? Lines::ViewedLacking : Lines::Viewed;
            lines.length = n;
            return lines;
        }
        if (owned != nullptr) {
            owned->resize(n);
            lines.text = std::move(*owned);
        } else {
            lines.text.reserve(n + kBreak.size());
            lines.text.assign(p, n);
        }
        if (lastLineOnly) {
            lines.text.append(kBreak);
        }
        return lines;
    }
    // Lone CR and LF become CR LF, the last line gets its break.
    lines.text.reserve(n + (n - pos) / 8 + kBreak.size());
    lines.text.assign(p, pos);
    while (pos < n) {
        end = detail::NextLineBreak(p, pos, n);
        lines.text.append(p + pos, end - pos).append(kBreak);
        if (end < n && p[end] == '\r') {
            ++end;
        }
        if (end < n && p[end] == '\n') {
            ++end;
        }
        pos = end;
    }
    return lines;
}

}  // namespace

std::string_view LineList::Base() const {
    if (mapping_.Valid()) {
        return mapping_.Bytes().substr(0, mappedSize_);
    }
    return owned_;
}

void LineList::Own() const {
    if (!mapping_.Valid()) {
        return;
    }
    owned_ = Text().Bytes();
    mapping_ = platform::FileMapping();
    mappedSize_ = 0;
    addBreak_ = false;
}

CodePageText LineList::Text() const {
    std::string text;
    text.reserve(JoinedSize());
    text.assign(Base());
    if (addBreak_) {
        text.append(kBreak);
    }
    return CodePageText(std::move(text));
}

std::string_view LineList::TextView() const {
    if (addBreak_) {
        Own();
    }
    return Base();
}

std::pair<std::string_view, std::string_view> LineList::TextPieces() const {
    return {Base(), addBreak_ ? kBreak : std::string_view()};
}

void LineList::Take(std::string&& owned, bool endedAtNul) {
    // The old bytes go only now: the new lines may have been made from them.
    owned_ = std::move(owned);
    mapping_ = platform::FileMapping();
    mappedSize_ = 0;
    addBreak_ = false;
    starts_.clear();
    indexed_ = false;
    endedAtNul_ = endedAtNul;
}

void LineList::Index() const {
    if (indexed_) {
        return;
    }
    // Made only from a joined text that SetText or a load produced, whose lines hold no
    // break: every LF ends a line (a mapped text may lack the last one).
    std::string_view base = Base();
    starts_.clear();
    for (std::size_t at = 0; at < base.size();) {
        starts_.push_back(at);
        const void* lf = std::memchr(base.data() + at, '\n', base.size() - at);
        if (lf == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - base.data()) + 1;
    }
    indexed_ = true;
}

void LineList::SetText(std::string_view text) {
    LineListUpdate update(*this);
    Lines lines = Split(text, nullptr, false);
    Take(std::move(lines.text), lines.endedAtNul);
}

void LineList::SetText(std::string&& text) {
    LineListUpdate update(*this);
    Lines lines = Split(text, &text, false);
    Take(std::move(lines.text), lines.endedAtNul);
}

void LineList::LoadFromFile(const FsPath& path) {
    using namespace platform;
    LineListUpdate update(*this);
    File file =
        File::Open(path, Access::Read, Share::Read, Disposition::OpenExisting, Special::Allow);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    if (file.IsRegular()) {
        // One pass over a mapping of the file; a file already in its joined form (every
        // line ended by CR LF, perhaps but the last) is not copied: the list keeps the
        // mapping.
        FileMapping mapping = FileMapping::Map(file, true);
        if (mapping.Valid()) {
            Lines lines = Split(mapping.Bytes(), nullptr, true);
            // Shortened within the last page, the file reads as zeros without a fault.
            if (!mapping.Intact() ||
                file.Size() < static_cast<std::int64_t>(mapping.Bytes().size())) {
                RaiseChangedWhileRead(path);
            }
            Take(std::move(lines.text), lines.endedAtNul);
            if (lines.form != Lines::Copied) {
                // The file was shared with readers for the load only, as a read would
                // have it; the mapping must not keep others from writing it afterwards
                // (the list's own SaveToFile over it among them).
                file.Unlock();
                mapping_ = std::move(mapping);
                mappedSize_ = lines.length;
                addBreak_ = lines.form == Lines::ViewedLacking;
            }
            return;
        }
    }
    // What cannot be mapped (a pipe, a device) is read on to its end.
    std::string bytes;
    std::size_t have = 0;
    for (;;) {
        if (bytes.size() - have < 65536) {
            bytes.resize(have + (have < 65536 ? 65536 : have / 2));
        }
        std::int64_t got = file.Read(bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            RaiseIoError(path, file.Error());
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    file.Close();
    SetText(std::move(bytes));
}

void LineList::SaveToFile(const FsPath& path) const {
    if (addBreak_) {
        SavePieces(path, {Base(), kBreak});
    } else {
        SavePieces(path, {Base()});
    }
}

void LineList::SaveBytesToFile(const FsPath& path, std::string_view bytes) {
    SavePieces(path, {bytes});
}

void LineList::SavePieces(const FsPath& path, std::initializer_list<std::string_view> pieces) {
    SaveTarget target(path);
    for (std::string_view bytes : pieces) {
        if (!target.Content().WriteAll(bytes.data(), bytes.size())) {
            target.WriteFailed();
        }
    }
    target.Finish();
}

SaveTarget::SaveTarget(const FsPath& path) : path_(path) {
    using namespace platform;
    PathKind kind = KindOf(path);
    if (kind == PathKind::Regular) {
        // An existing file: the new content is written beside it and renamed over it, so a
        // failure on the way leaves the old content whole (and a list that maps the old
        // file, perhaps this one, keeps reading it). A symbolic link stays a link: the file
        // it names is replaced. The file is held open for writing without sharing until the
        // end, as a direct write would hold it: a file that may not be written, or that
        // another handle holds, is refused before anything is written.
        replacement_ = ReplacementFile::Begin(path, Share::None);
        if (!replacement_.IsOpen()) {
            RaiseCannotCreate(path, replacement_.Error());
        }
        return;
    }
    // A new file is created; a device or a pipe (which cannot be emptied) is written as it
    // is; a folder is refused by the open.
    special_ = kind == PathKind::Other;
    direct_ = File::Open(path, Access::Write, Share::None,
                         special_ ? Disposition::OpenExisting : Disposition::CreateAlways,
                         Special::Allow);
    if (!direct_) {
        RaiseCannotCreate(path, direct_.Error());
    }
}

SaveTarget::~SaveTarget() {
    if (!finished_ && direct_.IsOpen()) {
        direct_.Close();
        Remove();
    }
}

void SaveTarget::Remove() {
    // A new file cut short is removed, as a replaced one is left whole; a device stays.
    if (!special_) {
        platform::RemoveFile(path_);
    }
}

void SaveTarget::WriteFailed() {
    finished_ = true;
    const int error = Content().Error();
    if (direct_.IsOpen()) {
        direct_.Close();
        Remove();
    }
    RaiseWriteError(path_, error);
}

void SaveTarget::Finish() {
    using platform::ReplacementFile;
    finished_ = true;
    if (replacement_.IsOpen()) {
        if (!replacement_.Commit()) {
            if (replacement_.Error() == ReplacementFile::ChangedMeanwhile) {
                RaiseChangedMeanwhile(path_);
            }
            RaiseIoError(path_, replacement_.Error());
        }
        return;
    }
    if (!direct_.Close()) {
        Remove();
        RaiseIoError(path_, direct_.Error());
    }
}

bool LineList::Intact() const {
    return mapping_.Intact();
}

std::size_t LineList::Count() const {
    Index();
    return starts_.size();
}

std::string_view LineList::Line(std::size_t index) const {
    Index();
    std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : JoinedSize();
    return Base().substr(starts_[index], end - kBreak.size() - starts_[index]);
}

void LineList::Add(std::string_view line) {
    Index();
    Own();
    starts_.push_back(owned_.size());
    owned_.append(line).append(kBreak);
}

void LineList::Insert(std::size_t index, std::string_view line) {
    Index();  // before the count is read: a list not yet indexed has no line starts
    if (index >= starts_.size()) {
        Add(line);
        return;
    }
    Own();
    std::size_t at = starts_[index];
    std::string joined;
    joined.reserve(line.size() + kBreak.size());
    joined.append(line).append(kBreak);
    owned_.insert(at, joined);
    for (std::size_t i = index; i < starts_.size(); ++i) {
        starts_[i] += joined.size();
    }
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), at);
}

void LineList::Clear() {
    Take({}, false);
}

void LineList::EndUpdate() {
    if (updateCount_ > 0) {
        --updateCount_;
    }
}

}  // namespace txt
