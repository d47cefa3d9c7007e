#include "core/batch/EncodedEdit.h"
#include "core/files/HeldSource.h"

#include "core/batch/BatchCounts.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>

#include "core/batch/BatchMessages.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchList.h"
#include "core/batch/UBatchRequest.h"
#include "core/convert/TextTransform.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/LineList.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

using platform::Encoding;
using platform::TextChar;
using platform::TextCodec;

constexpr std::string_view LineEnd = "\r\n";

// The upper case of every UTF-16 unit, by the case rules of the GBK tool (found once by
// upper-casing every unit).
const std::vector<char16_t>& UpperOfUnits() {
    static const std::vector<char16_t> table = [] {
        std::string units(2 * 65536, '\0');
        for (std::size_t u = 0; u < 65536; ++u) {
            units[2 * u] = static_cast<char>(u & 0xFF);
            units[2 * u + 1] = static_cast<char>(u >> 8);
        }
        const std::string upper = TextCodec::Of(Encoding::Utf16LE).ToUpper(units);
        std::vector<char16_t> result(65536);
        for (std::size_t u = 0; u < 65536; ++u) {
            result[u] = static_cast<char16_t>(static_cast<unsigned char>(upper[2 * u]) |
                                              static_cast<unsigned char>(upper[2 * u + 1]) << 8);
        }
        return result;
    }();
    return table;
}

// Finds, from left to right, the places where the upper case of a text (in an encoding
// whose line ends are single bytes) holds the upper case of a needle, at character
// boundaries. Only places that begin with a byte that begins some case of the needle's
// first character are upper-cased and compared; a needle without a case is looked for as
// it is.
class EncodedFinder {
public:
    EncodedFinder(std::string_view text, std::string_view needle, const TextCodec& codec)
        : text_(text), codec_(codec), needle_(codec.ToUpper(needle)) {
        const std::vector<char16_t>& upper = UpperOfUnits();
        const std::u16string units = codec.ToUtf16(needle);
        caseless_ = needle_ == needle;
        for (char16_t unit : units) {
            caseless_ = caseless_ && upper[unit] == unit;
        }
        if (caseless_) {
            // No unit is its own upper case but for itself: any other unit with this
            // upper case would be a lower-case form of it.
            for (std::size_t u = 0; caseless_ && u < 65536; ++u) {
                char16_t image = upper[u];
                caseless_ = image == u || units.find(image) == std::u16string::npos;
            }
        }
        first_.fill(false);
        if (!caseless_ && !units.empty()) {
            const bool pair = units.size() > 1 && units[0] >= 0xD800 && units[0] <= 0xDBFF;
            const char16_t head = upper[units[0]];
            for (std::size_t u = 0; u < 65536; ++u) {
                if (u != units[0] && (pair || upper[u] != head)) {
                    continue;
                }
                std::u16string variant(1, static_cast<char16_t>(u));
                if (pair) {
                    variant.push_back(units[1]);
                }
                std::optional<std::string> bytes = codec.FromUtf16Exact(variant);
                if (bytes && !bytes->empty()) {
                    first_[static_cast<unsigned char>((*bytes)[0])] = true;
                }
            }
            for (int b = 0; b < 256; ++b) {
                if (first_[b]) {
                    firstList_.push_back(static_cast<unsigned char>(b));
                }
            }
        }
        walk_ = codec.Page() != nullptr;
    }

    std::size_t Size() const { return needle_.size(); }

    /// The first place at or after `from`, or npos.
    std::size_t Next(std::size_t from) {
        const std::size_t m = needle_.size();
        const std::size_t n = text_.size();
        while (m != 0 && from + m <= n) {
            std::size_t at;
            if (caseless_) {
                const void* hit = memmem(text_.data() + from, n - from, needle_.data(), m);
                if (hit == nullptr) {
                    return std::string_view::npos;
                }
                at = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
            } else {
                at = NextFirstByte(from, n - m + 1);
                if (at >= n - m + 1) {
                    return std::string_view::npos;
                }
                // The window one character longer, so that the last one is mapped whole.
                std::string upper = codec_.ToUpper(text_.substr(at, std::min(n - at, m + 4)));
                if (upper.compare(0, m, needle_) != 0 || !EndsCharacter(at + m)) {
                    from = at + 1;
                    continue;
                }
            }
            if (StartsCharacter(at)) {
                return at;
            }
            from = at + 1;
        }
        return std::string_view::npos;
    }

    /// The first place in [from, end) whose byte may begin the needle, or `end`.
    std::size_t NextFirstByte(std::size_t from, std::size_t end) const {
        const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
#if defined(__SSE2__)
        if (firstList_.size() <= 2 && !firstList_.empty()) {
            const __m128i f0 = _mm_set1_epi8(static_cast<char>(firstList_.front()));
            const __m128i f1 = _mm_set1_epi8(static_cast<char>(firstList_.back()));
            for (; from + 16 <= end; from += 16) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
                auto mask = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi8(block, f0), _mm_cmpeq_epi8(block, f1))));
                if (mask != 0) {
                    return from + static_cast<std::size_t>(__builtin_ctz(mask));
                }
            }
        }
#endif
        while (from < end && !first_[p[from]]) {
            ++from;
        }
        return from;
    }

    /// A character boundary the caller knows of.
    void Known(std::size_t position) {
        known_ = position;
    }

private:
    bool StartsCharacter(std::size_t position) {
        if (!walk_) {
            return true;  // UTF-8: a whole character's bytes begin only at its start
        }
        if (position < known_) {
            return false;
        }
        while (known_ < position) {
            known_ += codec_.CharLength(text_, known_);
        }
        return known_ == position;
    }

    bool EndsCharacter(std::size_t position) const {
        if (walk_ || position >= text_.size()) {
            return true;  // code pages: the start walk checks whole characters
        }
        return (static_cast<unsigned char>(text_[position]) & 0xC0) != 0x80;
    }

    std::string_view text_;
    const TextCodec& codec_;
    std::string needle_;
    bool caseless_ = true;
    bool walk_ = false;
    std::array<bool, 256> first_{};
    std::vector<unsigned char> firstList_;
    std::size_t known_ = 0;
};

// Hands `emit` the replaced text piece by piece: the stretches between occurrences, and
// `target` for each.
template <typename Emit>
void ForEachReplacedPiece(std::string_view text, std::string_view source, std::string_view target,
                          const TextCodec& codec, Emit&& emit) {
    if (source.empty() || text.size() < source.size()) {
        emit(text);
        return;
    }
    EncodedFinder finder(text, source, codec);
    std::size_t scan = 0;
    for (std::size_t at; (at = finder.Next(scan)) != std::string_view::npos;) {
        emit(text.substr(scan, at - scan));
        emit(target);
        detail::CountReplacement();
        scan = at + finder.Size();
        finder.Known(scan);
    }
    emit(text.substr(scan));
}

std::string ReplaceAll(std::string_view text, std::string_view source, std::string_view target,
                       const TextCodec& codec) {
    std::string result;
    result.reserve(text.size());
    ForEachReplacedPiece(text, source, target, codec,
                         [&](std::string_view piece) { result.append(piece); });
    return result;
}

// A file read whole (held shared with other readers while it is read), and its state then.
struct ReadFile {
    platform::FileIdentity identity;
    std::string bytes;
};

ReadFile ReadWhole(const FsPath& path) {
    ReadFile file;
    HeldSource source = HoldToRead(path);
    platform::File& held = source.file;
    file.identity = source.identity;
    std::int64_t size = held.Size();
    if (size < 0) {
        RaiseIoError(held.Error());
    }
    file.bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        std::int64_t read = held.ReadAt(file.bytes.data() + got, file.bytes.size() - got,
                                        static_cast<std::int64_t>(got));
        if (read < 0) {
            RaiseIoError(held.Error());
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    file.bytes.resize(got);
    return file;
}

// True for the encodings whose line ends are not single bytes (UTF-16): they are worked on
// as UTF-8.
bool IsUtf16(Encoding encoding) {
    return platform::InfoOf(encoding).unitSize != 1;
}

// A stretch of a file's text after its mark: characters of its encoding (in the working
// encoding), or bytes that decode to no character of it, kept exactly as the file holds them
// (never decoded, searched, transformed or encoded).
struct Piece {
    std::string bytes;
    bool kept = false;
};
using Pieces = std::vector<Piece>;

// The bytes of the Unicode replacement character in `codec`'s encoding, when it holds one:
// a character that decodes to U+FFFD is then a character of the text only when it is these.
std::optional<std::string> ReplacementBytesOf(const TextCodec& codec) {
    return codec.FromUtf16Exact(u"\uFFFD");
}

// True when the character `c` at `position` of `text` decodes in `codec`'s encoding.
bool Decodes(std::string_view text, std::size_t position, const TextChar& c,
             const std::optional<std::string>& replacement, bool utf16) {
    if (utf16 && c.code >= 0xD800 && c.code <= 0xDFFF) {
        return false;  // a lone surrogate
    }
    if (c.code != 0xFFFD) {
        return true;
    }
    return replacement && text.substr(position, c.length) == *replacement;
}

// `text` (after the mark, in `encoding`) cut into its stretches of characters and the runs of
// bytes between them that decode to none. One piece, not a copy made twice, when every byte
// decodes.
Pieces PiecesOf(std::string text, Encoding encoding) {
    Pieces pieces;
    const std::optional<std::size_t> firstBad = FirstUndecodable(text, encoding);
    if (!firstBad) {
        pieces.push_back({std::move(text), false});
        return pieces;
    }
    const TextCodec codec = TextCodec::Of(encoding);
    const std::optional<std::string> replacement = ReplacementBytesOf(codec);
    const bool utf16 = IsUtf16(encoding);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t start = 0;  // of the piece being gathered
    bool kept = false;      // its kind
    auto cut = [&](std::size_t at, bool next) {
        if (at > start) {
            pieces.push_back({text.substr(start, at - start), kept});
        }
        start = at;
        kept = next;
    };
    // Character by character near bytes of no character; where none has turned up for a
    // while, the check of whole stretches finds the next.
    constexpr std::size_t Walked = 4096;
    constexpr std::size_t Stretch = 1024 * 1024;
    std::size_t lastBad = *firstBad;
    for (std::size_t i = *firstBad; i < text.size();) {
        if (!kept && i - lastBad > Walked) {
            const std::size_t length = std::min(Stretch, text.size() - i);
            const std::optional<std::size_t> bad =
                FirstUndecodable(std::string_view(text).substr(i, length), encoding);
            // A stretch that decodes ends between characters (a cut one would not decode);
            // what it finds near its end may be such a cut, which the walk then looks at.
            i += bad.value_or(length);
            lastBad = i;
            continue;
        }
        if (!utf16 && bytes[i] < 0x80) {
            if (kept) {
                cut(i, false);
            }
            ++i;  // ASCII is a character of every byte encoding
            continue;
        }
        const TextChar c = codec.CharAt(text, i);
        const bool bad = !Decodes(text, i, c, replacement, utf16);
        if (bad != kept) {
            cut(i, bad);
        }
        if (bad) {
            lastBad = i;
        }
        i += c.length;
    }
    cut(text.size(), false);
    return pieces;
}

// How one file is worked on: its text after the mark in pieces, in an encoding whose line
// ends are single bytes (UTF-16 is worked on as UTF-8, its undecodable units kept as the
// file's bytes), and the way back to the file's bytes.
struct Working {
    Encoding fileEncoding;
    std::string mark;
    Pieces pieces;                                    // after the mark
    TextCodec codec = TextCodec::Of(Encoding::Utf8);  // of the working encoding

    // A piece of characters in the working encoding, in the file's.
    std::string Back(std::string_view worked) const {
        if (codec.GetEncoding() == fileEncoding) {
            return std::string(worked);
        }
        std::size_t replaced = 0;
        return TextCodec::Of(fileEncoding).FromUtf16(codec.ToUtf16(worked), replaced);
    }
};

Working Prepare(Encoding encoding, std::string bytes) {
    Working working{encoding, {}, {}, TextCodec::Of(encoding)};
    const std::size_t mark = MarkLengthOf(bytes, encoding);
    working.mark = bytes.substr(0, mark);
    bytes.erase(0, mark);
    working.pieces = PiecesOf(std::move(bytes), encoding);
    if (IsUtf16(encoding)) {
        working.codec = TextCodec::Of(Encoding::Utf8);
        const TextCodec file = TextCodec::Of(encoding);
        for (Piece& piece : working.pieces) {
            if (!piece.kept) {
                piece.bytes = file.ToUtf8(piece.bytes);
            }
        }
    }
    return working;
}

// The working text as the line list reads it: every line followed by CR LF.
std::string JoinedLines(const FsPath& path, std::string text) {
    LineList lines;
    lines.SetText(std::move(text));
    if (lines.EndedAtNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    return std::string(lines.TextView());
}

// The pieces as the line list reads the text they make: each stretch of characters with its
// line ends made CR LF, and a CR LF after the last line; kept bytes hold no line end, so a
// stretch ends its line only where it ends with a line end.
void JoinPieces(const FsPath& path, Pieces& pieces) {
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        if (piece.kept) {
            continue;
        }
        const bool endsLine =
            !piece.bytes.empty() && (piece.bytes.back() == '\r' || piece.bytes.back() == '\n');
        piece.bytes = JoinedLines(path, std::move(piece.bytes));
        if (k + 1 < pieces.size() && !endsLine && !piece.bytes.empty()) {
            piece.bytes.resize(piece.bytes.size() - LineEnd.size());  // its line goes on
        }
    }
    if (!pieces.empty() && pieces.back().kept) {
        pieces.push_back({std::string(LineEnd), false});
    }
}

// How many lines of the joined pieces hold kept bytes.
std::size_t KeptLines(const Pieces& pieces) {
    std::size_t lines = 0;
    bool counted = false;  // the line going on is counted
    for (const Piece& piece : pieces) {
        if (piece.kept) {
            lines += counted ? 0 : 1;
            counted = true;
        } else if (piece.bytes.find('\n') != std::string::npos) {
            counted = false;
        }
    }
    return lines;
}

using Sink = std::function<void(std::string_view)>;

// Rewrites a file of an encoding whose line ends are single bytes without copying it:
// its bytes checked where they lie, its lines as the line list reads them, and the new
// content written piece by piece. `write(mark, body, lastBreak, output)` writes it. False,
// with nothing written, when some bytes of the file decode to no character of `encoding`.
template <typename Write>
bool StreamRewrite(const FsPath& path, Encoding encoding, RewriteErrors errors,
                   const Progress* progress, Write&& write) {
    platform::FileIdentity identity;
    {
        // Shared with other readers while it is read; its rewrite then holds it alone.
        platform::File held =
            platform::File::Open(path, platform::Access::Read, platform::Share::Read);
        if (!held) {
            RaiseCannotOpen(path, held.Error());
        }
        std::optional<platform::FileIdentity> state = platform::IdentityOf(held);
        if (!state) {
            RaiseCannotOpen(path, held.Error());
        }
        identity = *state;
        platform::FileMapping mapping = platform::FileMapping::Map(held);
        if (!mapping.Valid()) {
            RaiseIoError(mapping.Error());
        }
        if (FirstUndecodable(mapping.Bytes(), encoding)) {
            return false;
        }
    }
    LineList lines;
    lines.LoadFromFile(path);
    if (lines.EndedAtNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    // Named pieces, not a structured binding: the lambda below captures them, and clang
    // (the fuzz build's compiler) does not capture a binding.
    const std::pair<std::string_view, std::string_view> pieces = lines.TextPieces();
    const std::string_view body = pieces.first;
    const std::string_view lastBreak = pieces.second;
    const std::size_t mark = MarkLengthOf(body, encoding);
    RewriteFile(path, identity, errors, progress, [&](const Sink& output) {
        write(body.substr(0, mark), body.substr(mark), lastBreak, output);
        if (!lines.Intact()) {
            RaiseChangedWhileRead(path);
        }
    });
    return true;
}

// A character of the transformed text that the file's encoding cannot hold: the rewrite
// ends there and the file stays as it was.
struct TransformedNotHeld {};

// Takes a file's new content in the working encoding, piece by piece, and hands `output`
// its text transformed, in the file's encoding: the working bytes cut after line ends (a
// LF ends a character in every working encoding), or in a line too long between
// characters, decoded to UTF-8, transformed whole lines at a time, and encoded in the
// file's encoding, where a character it cannot hold raises TransformedNotHeld.
class TransformedOutput {
public:
    TransformedOutput(const TextTransform& transform, const TextCodec& working,
                      Encoding fileEncoding, const Sink& output)
        : working_(working),
          file_(TextCodec::Of(fileEncoding)),
          output_(output),
          lines_(transform, [this](std::string_view text) { Encode(text); }) {}
    TransformedOutput(const TransformedOutput&) = delete;
    TransformedOutput& operator=(const TransformedOutput&) = delete;

    void operator()(std::string_view piece) {
        if (working_.GetEncoding() == Encoding::Utf8) {
            lines_.Put(piece);  // already whole characters of UTF-8 in the end
            return;
        }
        // A bounded stretch at a time, so that a whole file handed over is never held twice.
        while (!piece.empty()) {
            const std::size_t take = std::min(piece.size(), TransformedLines::Stretch);
            held_.append(piece.substr(0, take));
            piece.remove_prefix(take);
            std::size_t cut = held_.rfind('\n');
            cut = cut == std::string::npos ? 0 : cut + 1;
            if (cut == 0 && held_.size() > TransformedLines::MaxPiece) {
                cut = working_.CharStart(held_, held_.size() - 1);
            }
            if (cut != 0) {
                lines_.Put(working_.ToUtf8(std::string_view(held_).substr(0, cut)));
                held_.erase(0, cut);
            }
        }
    }

    void Finish() {
        if (!held_.empty()) {
            lines_.Put(working_.ToUtf8(held_));
            held_.clear();
        }
        lines_.Finish();
    }

    /// Bytes that decode to no character: what comes before them is transformed and
    /// written, and they are written as they are.
    void Kept(std::string_view bytes) {
        Finish();
        output_(bytes);
    }

private:
    void Encode(std::string_view text) {
        if (file_.GetEncoding() == Encoding::Utf8) {
            output_(text);
            return;
        }
        std::optional<std::string> bytes = file_.FromUtf8Exact(text);
        if (!bytes) {
            throw TransformedNotHeld{};
        }
        output_(*bytes);
    }

    TextCodec working_;
    TextCodec file_;
    const Sink& output_;
    TransformedLines lines_;
    std::string held_;
};

// UTF-16 text is worked on as UTF-8 in stretches of whole lines about this long (in the
// file's bytes), so that a rewrite holds a few such stretches beside the mapped file.
constexpr std::size_t Utf16Stretch = 4 * 1024 * 1024;

// The code units of a UTF-16 text (an even number of bytes) in its byte order.
class Utf16Units {
public:
    Utf16Units(std::string_view bytes, Encoding encoding)
        : bytes_(reinterpret_cast<const unsigned char*>(bytes.data())),
          size_(bytes.size()),
          bigEndian_(encoding == Encoding::Utf16BE) {}

    std::size_t Size() const { return size_; }
    unsigned At(std::size_t offset) const {
        return bigEndian_ ? (bytes_[offset] << 8 | bytes_[offset + 1])
                          : (bytes_[offset] | bytes_[offset + 1] << 8);
    }
    /// True when a line ends after the unit at `offset`: a LF, or a CR not followed by LF.
    bool EndsLine(std::size_t offset) const {
        const unsigned unit = At(offset);
        return unit == '\n' || (unit == '\r' && (offset + 2 >= size_ || At(offset + 2) != '\n'));
    }
    /// The end of the stretch from `from`: after its last line end within Utf16Stretch
    /// bytes, else after the first line end beyond them (a line is never cut), else the
    /// text's end.
    std::size_t StretchEnd(std::size_t from) const {
        const std::size_t limit = std::min(size_, from + Utf16Stretch);
        if (limit == size_) {
            return size_;
        }
        for (std::size_t at = limit; at > from; at -= 2) {
            if (EndsLine(at - 2)) {
                return at;
            }
        }
        for (std::size_t at = limit; at < size_; at += 2) {
            if (EndsLine(at)) {
                return at + 2;
            }
        }
        return size_;
    }
    bool HoldsNul() const {
        for (std::size_t at = 0; at < size_; at += 2) {
            if (bytes_[at] == 0 && bytes_[at + 1] == 0) {
                return true;
            }
        }
        return false;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    bool bigEndian_;
};

// Rewrites a UTF-16 file without holding its text: the mapped file's lines, in stretches of
// whole lines, decoded to UTF-8 and joined as the line list joins them (CR LF after each),
// handed to `write` one after the other; what it writes (UTF-8) goes into the file's encoding
// after its mark, through `transform` if one is given. `write(eachStretch, out)` calls
// `eachStretch(edit)`, which hands `edit` every stretch in order. False, with nothing written,
// when some bytes of the file decode to no character of it. Raises as ReadWhole and
// JoinPieces do, in their order, before anything is written.
template <typename Write>
bool StreamUtf16Rewrite(const FsPath& path, Encoding encoding, RewriteErrors errors,
                        const Progress* progress, const TextTransform* transform, Write&& write) {
    MappedSource mapped = MapToRead(path);
    HeldSource& source = mapped.held;
    const platform::FileMapping& mapping = mapped.mapping;
    const std::string_view bytes = mapping.Bytes();
    const std::size_t markLength = MarkLengthOf(bytes, encoding);
    const std::string_view mark = bytes.substr(0, markLength);
    const Utf16Units units(bytes.substr(markLength), encoding);
    if (units.Size() % 2 != 0 || FirstUndecodable(bytes, encoding)) {
        return false;
    }
    if (units.HoldsNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    if (!mapping.Intact()) {
        RaiseChangedWhileRead(path);
    }
    source.file.Unlock();  // shared with readers while it was read; its rewrite holds it alone
    const std::string_view body = bytes.substr(markLength);
    const TextCodec file = TextCodec::Of(encoding);
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    auto eachStretch = [&](const std::function<void(std::string_view)>& edit) {
        for (std::size_t from = 0; from < body.size();) {
            const std::size_t end = units.StretchEnd(from);
            edit(JoinedLines(path, file.ToUtf8(body.substr(from, end - from))));
            from = end;
        }
    };
    RewriteFile(path, source.identity, errors, progress, [&](const Sink& output) {
        output(mark);
        if (transform == nullptr) {
            write(eachStretch, [&](std::string_view text) {
                std::optional<std::string> encoded = file.FromUtf8Exact(text);
                if (!encoded) {
                    throw TransformedNotHeld{};  // no UTF-8 of whole characters comes here
                }
                output(*encoded);
            });
        } else {
            TransformedOutput transformed(*transform, utf8, encoding, output);
            write(eachStretch, [&](std::string_view text) { transformed(text); });
            transformed.Finish();
        }
        if (!mapping.Intact()) {
            RaiseChangedWhileRead(path);
        }
    });
    return true;
}

// Writes `mark` and then what `body` hands its sink: as it is, or through `transform`
// (working in `working`, the file in `fileEncoding`).
void WriteBody(const Sink& output, std::string_view mark, const TextTransform* transform,
               const TextCodec& working, Encoding fileEncoding,
               const std::function<void(const Sink&)>& body) {
    output(mark);
    if (transform == nullptr) {
        body(output);
        return;
    }
    TransformedOutput transformed(*transform, working, fileEncoding, output);
    body([&](std::string_view piece) { transformed(piece); });
    transformed.Finish();
}

// Rewrites a file read whole (`file`) with its new text in pieces (`worked`, its characters
// in the working encoding), put back into the file's encoding after its mark, through
// `transform` if one is given; kept bytes are written as they are.
void RewriteWorked(const FsPath& path, const ReadFile& file, const Working& working,
                   const Pieces& worked, RewriteErrors errors, const Progress* progress,
                   const TextTransform* transform) {
    RewriteFile(path, file.identity, errors, progress, [&](const Sink& output) {
        output(working.mark);
        if (transform == nullptr) {
            for (const Piece& piece : worked) {
                output(piece.kept ? piece.bytes : working.Back(piece.bytes));
            }
            return;
        }
        TransformedOutput transformed(*transform, working.codec, working.fileEncoding, output);
        for (const Piece& piece : worked) {
            if (piece.kept) {
                transformed.Kept(piece.bytes);
            } else {
                transformed(piece.bytes);
            }
        }
        transformed.Finish();
    });
}

// Notes a rewritten file that held bytes of no character, when there are such lines and
// someone asks.
void NoteKept(std::vector<EditWarning>* warnings, const FsPath& path, Encoding encoding,
              std::size_t lines) {
    if (warnings != nullptr && lines != 0) {
        warnings->push_back(
            EditWarning{path, lines,
                        BatchMessages::KeptUndecodable(path.Bytes(),
                                                       platform::EncodingLabel(encoding), lines)});
    }
}

}  // namespace

std::string CompletionNote(const char* done, const std::vector<EditWarning>& warnings) {
    constexpr std::size_t Shown = 10;
    std::string note = done;
    auto line = [&](const std::string& text) { note += (note.empty() ? "" : "\n") + text; };
    for (std::size_t i = 0; i < warnings.size() && i < Shown; ++i) {
        line(warnings[i].message);
    }
    if (warnings.size() > Shown) {
        line(BatchMessages::MoreKept(warnings.size() - Shown));
    }
    return note;
}

std::string CannotHoldMessage(const FsPath& path, Encoding encoding, const char* what) {
    return BatchMessages::CannotHold(path.Bytes(), platform::EncodingLabel(encoding), what);
}

std::optional<EditRefusal> ReplaceInFileIn(const FsPath& path, Encoding encoding,
                                           const Utf8Text& source, const Utf8Text& target,
                                           const Progress* progress, const TextTransform* transform,
                                           std::vector<EditWarning>* warnings) {
    if (ReadsAsGbk(encoding) && transform == nullptr) {
        const platform::CodePage& page = platform::CodePage::Ansi();
        std::optional<CodePageText> gbkSource = page.FromUtf8Exact(source);
        if (!gbkSource) {
            return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, BatchMessages::WhatSource)};
        }
        std::optional<CodePageText> gbkTarget = page.FromUtf8Exact(target);
        if (!gbkTarget) {
            return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, BatchMessages::WhatTarget)};
        }
        TBatchEdit::ReplaceInFile(path, *gbkSource, *gbkTarget, progress);
        return std::nullopt;
    }
    if (ReadsAsGbk(encoding)) {
        encoding = Encoding::Gbk;  // a transformed GBK file takes the way of the other encodings
    }
    if (target.View().find('\0') != std::string_view::npos) {
        throw TxtError(BatchMessages::TargetHoldsNul);
    }
    // UTF-16 is worked on as UTF-8: the texts are wanted in the working encoding.
    const TextCodec working16 = TextCodec::Of(IsUtf16(encoding) ? Encoding::Utf8 : encoding);
    std::optional<std::string> needle = working16.FromUtf8Exact(source.View());
    if (!needle) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatSource)};
    }
    std::optional<std::string> replacement = working16.FromUtf8Exact(target.View());
    if (!replacement) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTarget)};
    }
    const bool breaks = needle->find_first_of("\r\n") != std::string::npos ||
                        replacement->find_first_of("\r\n") != std::string::npos;
    try {
        if (IsUtf16(encoding) && !breaks &&
            StreamUtf16Rewrite(path, encoding, RewriteErrors::Replace, progress, transform,
                               [&](const auto& eachStretch, const Sink& out) {
                                   eachStretch([&](std::string_view text) {
                                       out(ReplaceAll(text, *needle, *replacement, working16));
                                   });
                               })) {
            return std::nullopt;
        }
        if (!IsUtf16(encoding) && !breaks &&
            StreamRewrite(
                path, encoding, RewriteErrors::Replace, progress,
                [&](std::string_view mark, std::string_view body, std::string_view lastBreak,
                    const Sink& output) {
                    WriteBody(output, mark, transform, working16, encoding, [&](const Sink& out) {
                        ForEachReplacedPiece(body, *needle, *replacement, working16, out);
                        out(lastBreak);
                    });
                })) {
            return std::nullopt;
        }
        // UTF-16, texts with line ends, or a file with bytes of no character: each stretch of
        // characters is worked on alone, so an occurrence never reaches into kept bytes.
        ReadFile file = ReadWhole(path);
        Working working = Prepare(encoding, std::move(file.bytes));
        JoinPieces(path, working.pieces);
        const std::size_t keptLines = KeptLines(working.pieces);
        for (Piece& piece : working.pieces) {
            if (!piece.kept) {
                piece.bytes = ReplaceAll(piece.bytes, *needle, *replacement, working.codec);
            }
        }
        if (breaks) {
            JoinPieces(path, working.pieces);  // as saving through a line list would
        }
        RewriteWorked(path, file, working, working.pieces, RewriteErrors::Replace, progress,
                      transform);
        NoteKept(warnings, path, encoding, keptLines);
    } catch (const TransformedNotHeld&) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)};
    }
    return std::nullopt;
}

std::optional<EditRefusal> AddTextToFileIn(const FsPath& path, Encoding encoding,
                                           const std::vector<Utf8Text>& leading,
                                           const std::vector<Utf8Text>& trailing,
                                           const Progress* progress, const TextTransform* transform,
                                           std::vector<EditWarning>* warnings) {
    auto inEncoding = [](const std::vector<Utf8Text>& lines,
                         const TextCodec& codec) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> converted;
        for (const Utf8Text& line : lines) {
            std::optional<std::string> bytes = codec.FromUtf8Exact(line.View());
            if (!bytes) {
                return std::nullopt;
            }
            converted.push_back(std::move(*bytes));
        }
        return converted;
    };
    if (ReadsAsGbk(encoding) && transform == nullptr) {
        const platform::CodePage& page = platform::CodePage::Ansi();
        std::vector<CodePageText> lines[2];
        const std::vector<Utf8Text>* typed[2] = {&leading, &trailing};
        const char* what[2] = {BatchMessages::WhatLeading, BatchMessages::WhatTrailing};
        for (int k = 0; k < 2; ++k) {
            for (const Utf8Text& line : *typed[k]) {
                std::optional<CodePageText> bytes = page.FromUtf8Exact(line);
                if (!bytes) {
                    return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, what[k])};
                }
                lines[k].push_back(std::move(*bytes));
            }
        }
        TBatchEdit::AddTextToFile(path, lines[0], lines[1], progress);
        return std::nullopt;
    }
    if (ReadsAsGbk(encoding)) {
        encoding = Encoding::Gbk;  // a transformed GBK file takes the way of the other encodings
    }
    const TextCodec working16 = TextCodec::Of(IsUtf16(encoding) ? Encoding::Utf8 : encoding);
    std::optional<std::vector<std::string>> head = inEncoding(leading, working16);
    if (!head) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatLeading)};
    }
    std::optional<std::vector<std::string>> tail = inEncoding(trailing, working16);
    if (!tail) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTrailing)};
    }
    // The new content around the file's own lines, which `body` writes.
    auto added = [&](const Sink& out, const std::function<void()>& body) {
        for (const std::string& line : *head) {
            out(line);
            out(LineEnd);
        }
        body();
        for (std::size_t i = 0; i < tail->size(); ++i) {
            if (i > 0) {
                out(LineEnd);
            }
            out((*tail)[i]);
        }
    };
    try {
        if (IsUtf16(encoding) &&
            StreamUtf16Rewrite(path, encoding, RewriteErrors::AddText, progress, transform,
                               [&](const auto& eachStretch, const Sink& out) {
                                   added(out, [&] { eachStretch(out); });
                               })) {
            return std::nullopt;
        }
        if (!IsUtf16(encoding) &&
            StreamRewrite(path, encoding, RewriteErrors::AddText, progress,
                          [&](std::string_view mark, std::string_view body,
                              std::string_view lastBreak, const Sink& output) {
                              WriteBody(output, mark, transform, working16, encoding,
                                        [&](const Sink& out) {
                                            added(out, [&] {
                                                out(body);
                                                out(lastBreak);
                                            });
                                        });
                          })) {
            return std::nullopt;
        }
        // UTF-16, or a file with bytes of no character: the lines go around its pieces.
        ReadFile file = ReadWhole(path);
        Working working = Prepare(encoding, std::move(file.bytes));
        JoinPieces(path, working.pieces);
        Pieces text(1);
        added([&](std::string_view piece) { text.back().bytes.append(piece); },
              [&] {
                  text.insert(text.end(), working.pieces.begin(), working.pieces.end());
                  text.emplace_back();
              });
        RewriteWorked(path, file, working, text, RewriteErrors::AddText, progress, transform);
        NoteKept(warnings, path, encoding, KeptLines(working.pieces));
    } catch (const TransformedNotHeld&) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)};
    }
    return std::nullopt;
}

void WalkRewritesIn(const std::vector<FsPath>& files,
                    const std::vector<platform::Encoding>& encodings,
                    const std::function<void(const FsPath&, platform::Encoding)>& perFile,
                    Progress* progress, const char* tool) {
    std::size_t next = 0;
    WalkRewrites(
        files,
        [&](const FsPath& path) {
            while (next < files.size() && !(files[next] == path)) {
                ++next;
            }
            const Encoding encoding = next < encodings.size() ? encodings[next] : Encoding::Gbk;
            ++next;
            perFile(path, encoding);
        },
        progress, tool);
}

namespace {

// The batch walk of the typed-text tools: the refusals in order, and the rewrites counted.
template <typename PerFile>
std::vector<EditRefusal> WalkEncoded(const std::vector<FsPath>& files,
                                     const std::vector<platform::Encoding>& encodings,
                                     Progress* progress, const char* tool, PerFile&& perFile) {
    std::vector<EditRefusal> refusals;
    WalkRewritesIn(
        files, encodings,
        [&](const FsPath& path, Encoding encoding) {
            const std::size_t replacedBefore = detail::ReplacedSoFar();
            if (std::optional<EditRefusal> refusal = perFile(path, encoding)) {
                detail::DropReplacedSince(replacedBefore);
                refusals.push_back(std::move(*refusal));
            } else {
                detail::CountRewritten(replacedBefore);
            }
        },
        progress, tool);
    return refusals;
}

}  // namespace

std::vector<EditRefusal> ReplaceInFiles(const std::vector<FsPath>& files,
                                        const std::vector<platform::Encoding>& encodings,
                                        const Utf8Text& source, const Utf8Text& target,
                                        Progress* progress, const TextTransform* transform,
                                        std::vector<EditWarning>* warnings) {
    return WalkEncoded(
        files, encodings, progress, "replace", [&](const FsPath& path, Encoding encoding) {
            return ReplaceInFileIn(path, encoding, source, target, progress, transform, warnings);
        });
}

std::vector<EditRefusal> AddTextToFiles(const std::vector<FsPath>& files,
                                        const std::vector<platform::Encoding>& encodings,
                                        const std::vector<Utf8Text>& leading,
                                        const std::vector<Utf8Text>& trailing, Progress* progress,
                                        const TextTransform* transform,
                                        std::vector<EditWarning>* warnings, const char* tool) {
    return WalkEncoded(files, encodings, progress, tool,
                       [&](const FsPath& path, Encoding encoding) {
                           return AddTextToFileIn(path, encoding, leading, trailing, progress,
                                                  transform, warnings);
                       });
}

namespace {

// The private-use planes, where the stand-ins for kept bytes live.
constexpr char32_t FirstStandIn = 0xF0000;
constexpr std::size_t MostStandIns = 0x10FFFE - 0xF0000;

void AppendUtf8(std::string& out, char32_t c) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// The code point of a four-byte UTF-8 sequence at `i` in the private-use planes, or 0.
char32_t StandInAt(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b != 0xF3 && b != 0xF4) || i + 4 > text.size()) {
        return 0;
    }
    char32_t c = b & 0x07;
    for (std::size_t k = 1; k < 4; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return c >= FirstStandIn && c <= 0x10FFFD ? c : 0;
}

bool HoldsStandIns(std::string_view text) {
    for (std::size_t i = text.find_first_of("\xF3\xF4"); i != std::string_view::npos;
         i = text.find_first_of("\xF3\xF4", i + 1)) {
        if (StandInAt(text, i) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

FileBytes ReadFileBytes(const FsPath& path) {
    ReadFile file = ReadWhole(path);
    return FileBytes{file.identity, std::move(file.bytes)};
}

std::optional<DecodedFile> ReadDecodedFile(const FsPath& path, Encoding encoding) {
    if (ReadsAsGbk(encoding)) {
        encoding = Encoding::Gbk;
    }
    ReadFile file = ReadWhole(path);
    DecodedFile decoded;
    decoded.identity = file.identity;
    decoded.encoding = encoding;
    if (!IsUtf16(encoding)) {
        decoded.bytes = file.bytes.substr(MarkLengthOf(file.bytes, encoding));
    }
    Working working = Prepare(encoding, std::move(file.bytes));
    decoded.mark = working.mark;
    const bool utf8 = working.codec.GetEncoding() == Encoding::Utf8;
    bool lineHasKept = false;
    for (Piece& piece : working.pieces) {
        if (piece.kept) {
            if (decoded.kept.size() >= MostStandIns) {
                return std::nullopt;
            }
            AppendUtf8(decoded.text, FirstStandIn + static_cast<char32_t>(decoded.kept.size()));
            decoded.kept.push_back(std::move(piece.bytes));
            decoded.keptLines += lineHasKept ? 0 : 1;
            lineHasKept = true;
            continue;
        }
        if (piece.bytes.find('\n') != std::string::npos) {
            lineHasKept = false;
        }
        decoded.text += utf8 ? piece.bytes : working.codec.ToUtf8(piece.bytes);
    }
    if (!decoded.kept.empty()) {
        // The text between the stand-ins must hold none of its own.
        std::string without;
        for (std::size_t i = 0; i < decoded.text.size();) {
            if (StandInAt(decoded.text, i) != 0) {
                i += 4;
                continue;
            }
            without += decoded.text[i++];
        }
        if (HoldsStandIns(without)) {
            return std::nullopt;
        }
    }
    return decoded;
}

namespace {

// Appends `text` (UTF-8 with stand-ins) in the file's encoding to `bytes`; false when the
// encoding cannot hold a character of it.
bool AppendEncoded(std::string& bytes, const DecodedFile& file, const TextCodec& codec,
                   std::string_view text) {
    std::size_t start = 0;
    auto encode = [&](std::size_t end) {
        if (end <= start) {
            return true;
        }
        const std::string_view piece = text.substr(start, end - start);
        if (file.encoding == Encoding::Utf8) {
            bytes += piece;
            return true;
        }
        std::optional<std::string> encoded = codec.FromUtf8Exact(piece);
        if (!encoded) {
            return false;
        }
        bytes += *encoded;
        return true;
    };
    if (!file.kept.empty()) {
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = StandInAt(text, i);
            if (c == 0 || c - FirstStandIn >= file.kept.size()) {
                ++i;
                continue;
            }
            if (!encode(i)) {
                return false;
            }
            bytes += file.kept[c - FirstStandIn];
            i += 4;
            start = i;
        }
    }
    return encode(text.size());
}

}  // namespace

std::optional<EditRefusal> RewriteDecodedFile(const FsPath& path, const DecodedFile& file,
                                              std::string_view text, const Progress* progress,
                                              std::vector<EditWarning>* warnings) {
    const TextCodec codec = TextCodec::Of(file.encoding);
    std::string bytes = file.mark;
    bytes.reserve(file.mark.size() + text.size() + text.size() / 2);
    if (!AppendEncoded(bytes, file, codec, text)) {
        return EditRefusal{CannotHoldMessage(path, file.encoding, BatchMessages::WhatTransformed)};
    }
    RewriteFile(path, file.identity, RewriteErrors::Replace, progress,
                [&](const Sink& output) { output(bytes); });
    NoteKept(warnings, path, file.encoding, file.keptLines);
    return std::nullopt;
}

std::optional<EditRefusal> RewriteDecodedLines(const FsPath& path, const DecodedFile& file,
                                               const std::vector<DecodedLine>& lines,
                                               std::string_view lineEnd, bool endsWithBreak,
                                               const Progress* progress,
                                               std::vector<EditWarning>* warnings) {
    const TextCodec codec = TextCodec::Of(file.encoding);
    // The file's own lines, as its bytes hold them (an LF is a line end in every encoding
    // whose line ends are single bytes, never part of another character), or as its text does.
    const bool own = !IsUtf16(file.encoding);
    const std::string_view source =
        own ? std::string_view(file.bytes) : std::string_view(file.text);
    std::vector<std::string_view> originals;
    for (std::size_t start = 0; start < source.size();) {
        std::size_t end = source.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? source.size() : end + 1;
        end = end == std::string_view::npos ? source.size() : end;
        if (end > start && source[end - 1] == '\r') {
            --end;
        }
        originals.push_back(source.substr(start, end - start));
        start = next;
    }
    std::optional<std::string> end = codec.FromUtf8Exact(lineEnd);
    if (!end) {
        return EditRefusal{CannotHoldMessage(path, file.encoding, BatchMessages::WhatTransformed)};
    }
    std::string bytes = file.mark;
    bytes.reserve(file.mark.size() + source.size() + source.size() / 8);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const DecodedLine& line = lines[k];
        if (own && line.original < originals.size()) {
            bytes += originals[line.original];
        } else if (!AppendEncoded(
                       bytes, file, codec,
                       line.original < originals.size() ? originals[line.original] : line.text)) {
            return EditRefusal{
                CannotHoldMessage(path, file.encoding, BatchMessages::WhatTransformed)};
        }
        if (k + 1 < lines.size() || endsWithBreak) {
            bytes += *end;
        }
    }
    RewriteFile(path, file.identity, RewriteErrors::Replace, progress,
                [&](const Sink& output) { output(bytes); });
    NoteKept(warnings, path, file.encoding, file.keptLines);
    return std::nullopt;
}

}  // namespace txt
