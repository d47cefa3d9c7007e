#include "core/convert/EncodedConvert.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "core/convert/ConvertMessages.h"
#include "core/convert/UFileConvert.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/LineList.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txt {

namespace {

using platform::Encoding;
using platform::TextCodec;

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The source mapped whole, its handle kept (without its lock) to tell at the end whether
// another program changed the file meanwhile.
struct MappedSource {
    platform::File file;
    platform::FileMapping mapping;
    std::optional<platform::FileIdentity> identity;

    /// Raises SourceChanged when the file was shortened (a page of the mapping gone) or
    /// written (another size or change time) since it was mapped.
    void CheckUnchanged(const FsPath& path) {
        if (!mapping.Intact() || !identity || platform::IdentityOf(file) != identity) {
            throw TxtError(ConvertMessages::SourceChanged(ShownPath(path)));
        }
    }
};

MappedSource MapWhole(const FsPath& path) {
    MappedSource source;
    source.file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!source.file) {
        RaiseCannotOpen(path, source.file.Error());
    }
    source.identity = platform::IdentityOf(source.file);
    source.mapping = platform::FileMapping::Map(source.file);
    if (!source.mapping.Valid()) {
        RaiseIoError(source.mapping.Error());
    }
    // The handle holds no lock: the target may be the source itself, replaced by a rename
    // while its old content is still read.
    source.file.Unlock();
    return source;
}

// The UTF-16 unit of every double-byte character of a code page (lead << 8 | trail), or
// 0xFFFF where the pair is none or decodes to more or less than one unit; made once for
// each code page from the code page's own decoder.
const std::vector<char16_t>& PairTable(const TextCodec& codec) {
    static std::mutex mutex;
    static std::map<Encoding, std::vector<char16_t>> tables;
    std::lock_guard lock(mutex);
    std::vector<char16_t>& table = tables[codec.GetEncoding()];
    if (table.empty()) {
        table.assign(65536, 0xFFFF);
        const platform::CodePage& page = *codec.Page();
        std::string pair(2, '\0');
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            if (!page.IsLeadByte(static_cast<unsigned char>(lead))) {
                continue;
            }
            std::string row;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                row.push_back(static_cast<char>(lead));
                row.push_back(static_cast<char>(trail));
            }
            std::u16string units = page.ToUtf16(row);
            const bool oneEach = units.size() == row.size() / 2;
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                std::u16string unit;
                if (oneEach) {
                    unit.assign(1, units[static_cast<std::size_t>(trail - 0x40)]);
                } else {
                    pair[0] = static_cast<char>(lead);
                    pair[1] = static_cast<char>(trail);
                    unit = page.ToUtf16(pair);
                }
                if (unit.size() == 1 && unit[0] != u'\uFFFD' &&
                    (unit[0] < 0xD800 || unit[0] > 0xDFFF)) {
                    table[static_cast<std::size_t>(lead << 8 | trail)] = unit[0];
                }
            }
        }
    }
    return table;
}

// The UTF-8 bytes of every double-byte character of the pair table, made once for each code
// page: the bytes in the low three bytes (first byte lowest), their count in the top byte,
// 0 where the pair table holds none. A character is written as four bytes at once and the
// output moved on by its count.
const std::vector<std::uint32_t>& Utf8PairTable(const TextCodec& codec) {
    static std::mutex mutex;
    static std::map<Encoding, std::vector<std::uint32_t>> tables;
    const std::vector<char16_t>& units = PairTable(codec);
    std::lock_guard lock(mutex);
    std::vector<std::uint32_t>& table = tables[codec.GetEncoding()];
    if (table.empty()) {
        table.assign(65536, 0);
        for (std::size_t pair = 0; pair < units.size(); ++pair) {
            const std::uint32_t unit = units[pair];
            if (unit == 0xFFFF) {
                continue;
            }
            if (unit < 0x80) {
                table[pair] = 1u << 24 | unit;
            } else if (unit < 0x800) {
                table[pair] = 2u << 24 | (0x80 | (unit & 0x3F)) << 8 | (0xC0 | unit >> 6);
            } else {
                table[pair] = 3u << 24 | (0x80 | (unit & 0x3F)) << 16 |
                              (0x80 | (unit >> 6 & 0x3F)) << 8 | (0xE0 | unit >> 12);
            }
        }
    }
    return table;
}

// Writes the four bytes of a Utf8PairTable entry at `out`, its first byte first; gives how
// many of them are the character's.
inline std::size_t PutUtf8Pair(char* out, std::uint32_t entry) {
    std::uint32_t bytes = entry & 0xFFFFFF;
    if constexpr (std::endian::native == std::endian::big) {
        bytes = __builtin_bswap32(bytes);
    }
    std::memcpy(out, &bytes, 4);
    return entry >> 24;
}

// The file a conversion writes, named only once it is whole: a new file is made unnamed
// in its folder and linked under its name at the end (or, where the file system makes no
// unnamed files, written under a temporary name and renamed); an existing file, a device
// or a pipe is the line list's save target (replaced through a temporary file, written as
// it is). Given up before Finish(), no new file stands and an existing one is unchanged.
class WholeTarget {
public:
    explicit WholeTarget(const FsPath& path) : path_(path) {
        using namespace platform;
        if (KindOf(path) == PathKind::Missing) {
            const FsPath folder = ExtractFilePath(path);
            unnamed_ = File::CreateUnnamed(folder.Bytes().empty() ? FsPath(".") : folder);
            if (unnamed_) {
                return;
            }
            replacement_ = ReplacementFile::Begin(path);
            if (replacement_.IsOpen()) {
                return;
            }
        }
        save_.emplace(path);
    }

    platform::File& Content() {
        return unnamed_                ? unnamed_
               : replacement_.IsOpen() ? replacement_.Content()
                                       : save_->Content();
    }
    [[noreturn]] void WriteFailed() {
        if (save_) {
            save_->WriteFailed();
        }
        RaiseWriteError(path_, Content().Error());
    }
    void Finish() {
        if (unnamed_) {
            if (!unnamed_.LinkAs(path_)) {
                RaiseCannotCreate(path_, unnamed_.Error());
            }
            if (!unnamed_.Close()) {
                platform::RemoveFile(path_);
                RaiseIoError(path_, unnamed_.Error());
            }
            return;
        }
        if (replacement_.IsOpen()) {
            // A new file: no old content to keep safe, so no flush before the rename.
            if (!replacement_.Commit(false)) {
                RaiseIoError(path_, replacement_.Error());
            }
            return;
        }
        save_->Finish();
    }

private:
    FsPath path_;
    platform::File unnamed_;
    platform::ReplacementFile replacement_;
    std::optional<SaveTarget> save_;
};

// The converted file, written as it is made through a buffer into its WholeTarget.
class StreamedTarget {
public:
    explicit StreamedTarget(const FsPath& path) : target_(path), buffer_(BufferSize) {
        at_ = buffer_.data();
    }

    /// Room for `count` more bytes (at most the buffer's size) at the returned place.
    char* Room(std::size_t count) {
        if (static_cast<std::size_t>(buffer_.data() + buffer_.size() - at_) < count) {
            Flush();
        }
        return at_;
    }
    void Advance(char* to) { at_ = to; }
    void Put(std::string_view bytes) {
        while (!bytes.empty()) {
            char* room = Room(1);
            std::size_t count = std::min<std::size_t>(
                bytes.size(), static_cast<std::size_t>(buffer_.data() + buffer_.size() - room));
            std::memcpy(room, bytes.data(), count);
            at_ += count;
            bytes.remove_prefix(count);
        }
    }

    void Finish() {
        Flush();
        target_.Finish();
    }

private:
    static constexpr std::size_t BufferSize = 1024 * 1024;

    void Flush() {
        const std::size_t count = static_cast<std::size_t>(at_ - buffer_.data());
        at_ = buffer_.data();
        if (count != 0 && !target_.Content().WriteAll(buffer_.data(), count)) {
            target_.WriteFailed();
        }
    }

    WholeTarget target_;
    std::vector<char> buffer_;
    char* at_ = nullptr;
};

// The bytes a run of characters may write into the target's buffer at once.
constexpr std::size_t RunRoom = 64 * 1024;

// The line rules of the line list, applied while a text is converted: CR LF, CR and LF
// each end a line, a NUL ends the text, a last line without a break gets one.
class Lines {
public:
    /// An empty `lineEnd`: every line end written as it stands, and no break added.
    explicit Lines(std::string_view lineEnd) : lineEnd_(lineEnd) {}

    /// Handles the ASCII byte at `i` of `p` (n bytes), writing at `out`; false when the
    /// text ends there. `i` and `out` move on.
    bool Ascii(const unsigned char* p, std::size_t n, std::size_t& i, char*& out) {
        unsigned char b = p[i++];
        if (b == '\r' || b == '\n') {
            if (lineEnd_.empty()) {
                *out++ = static_cast<char>(b);
                open_ = false;
                return true;
            }
            if (b == '\r' && i < n && p[i] == '\n') {
                ++i;
            }
            std::memcpy(out, lineEnd_.data(), lineEnd_.size());
            out += lineEnd_.size();
            open_ = false;
            return true;
        }
        if (b == 0) {
            return false;
        }
        *out++ = static_cast<char>(b);
        open_ = true;
        return true;
    }
    void Opened() { open_ = true; }
    void End(StreamedTarget& target) {
        if (open_ && !lineEnd_.empty()) {
            target.Put(lineEnd_);
        }
    }

private:
    std::string_view lineEnd_;
    bool open_ = false;
};

// Code-page text as UTF-8: pairs by the table, ASCII as it is, anything else by the code
// page's decoder. Characters are written in runs into the target's buffer.
void CodePageToUtf8(std::string_view text, const TextCodec& from, Lines& lines,
                    StreamedTarget& target, Progress* progress, bool& sawUndecodable) {
    const std::uint32_t* const table = Utf8PairTable(from).data();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    std::size_t i = 0;
    std::size_t counted = 0;  // of the bytes, those given to `progress`
    while (i < n) {
        ProgressAdvance(progress, i - counted);
        counted = i;
        CheckCancel(progress);
        char* out = target.Room(RunRoom);
        char* const limit = out + RunRoom - 16;
        bool ended = false;
        while (i < n && out < limit) {
            unsigned char b = p[i];
            if (b < 0x80) {
                if (!lines.Ascii(p, n, i, out)) {
                    ended = true;
                    break;
                }
                continue;
            }
            // A run of pairs the table holds (a trail byte below 0x40 is none of them).
            char* const runStart = out;
            while (i + 2 <= n && out < limit && p[i] >= 0x80) {
                const std::uint32_t entry = table[static_cast<std::size_t>(p[i] << 8 | p[i + 1])];
                if (entry == 0) {
                    break;
                }
                out += PutUtf8Pair(out, entry);
                i += 2;
            }
            if (out == runStart) {
                break;
            }
            lines.Opened();
        }
        target.Advance(out);
        if (ended) {
            break;
        }
        if (i >= n || out >= limit || p[i] < 0x80) {
            continue;
        }
        // A character the table does not hold: the code page's decoder.
        lines.Opened();
        std::size_t length = std::min(from.CharLength(text, i), n - i);
        std::string_view character = text.substr(i, length);
        if (character.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
            length = 1;  // a broken pair: its lead byte alone, the line end after it kept
            character = text.substr(i, 1);
        }
        std::size_t replaced = 0;
        const std::u16string units = from.ToUtf16(character);
        sawUndecodable = sawUndecodable || units.find(u'\uFFFD') != std::u16string::npos;
        target.Put(utf8.FromUtf16(units, replaced));
        i += length;
    }
    ProgressAdvance(progress, n - counted);
    lines.End(target);
}

// Well-formed UTF-8 in a code page: three-byte characters the table holds as two bytes,
// ASCII as it is, anything else by the code page's encoder (which counts what becomes
// '?'). A byte that does not decode is handed to `fail`, which raises unless the bytes
// that decode to no character are to be written as '?': each is then one '?', counted in
// `undecodable`.
// Kept out of its caller: inlined there, its loop ran at half the speed.
template <typename Fail>
[[gnu::noinline]] void Utf8ToCodePage(std::string_view text, const TextCodec& to, Lines& lines,
                                      StreamedTarget& target, std::size_t& replaced,
                                      std::size_t& undecodable, Progress* progress, Fail&& fail) {
    const std::uint16_t* table = to.Page()->EncodeTable();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    std::size_t i = 0;
    std::size_t counted = 0;  // of the bytes, those given to `progress`
    while (i < n) {
        ProgressAdvance(progress, i - counted);
        counted = i;
        CheckCancel(progress);
        char* out = target.Room(RunRoom);
        char* const limit = out + RunRoom - 16;
        bool ended = false;
        while (i < n && out < limit) {
            unsigned char b = p[i];
            if (b < 0x80) {
                if (!lines.Ascii(p, n, i, out)) {
                    ended = true;
                    break;
                }
                continue;
            }
            // Runs of three-byte characters (E0 from A0 on: no over-long form; ED below A0:
            // no surrogate) that the table holds as two bytes, four bytes loaded at a time.
            char* const runStart = out;
            while (i + 4 <= n && out < limit) {
                std::uint32_t w;
                std::memcpy(&w, p + i, 4);
                if constexpr (std::endian::native == std::endian::big) {
                    w = __builtin_bswap32(w);
                }
                if ((w & 0xC0C0F0) != 0x8080E0) {
                    break;
                }
                const unsigned second = w >> 8 & 0xFF;
                if ((w & 0xFF) == 0xE0 ? second < 0xA0 : (w & 0xFF) == 0xED && second > 0x9F) {
                    break;
                }
                const std::uint16_t code =
                    table[(w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16];
                if (code == platform::CodePage::Unmappable || code <= 0xFF) {
                    break;
                }
                out[0] = static_cast<char>(code >> 8);
                out[1] = static_cast<char>(code & 0xFF);
                out += 2;
                i += 3;
            }
            if (out == runStart) {
                break;
            }
            lines.Opened();
        }
        target.Advance(out);
        if (ended) {
            // The text ends at the NUL; what follows must decode all the same.
            if (std::optional<std::size_t> bad = FirstUndecodable(text.substr(i), Encoding::Utf8)) {
                fail(i + *bad);
            }
            break;
        }
        if (i >= n || out >= limit || p[i] < 0x80) {
            continue;
        }
        // Any other character: checked, then the code page's encoder.
        lines.Opened();
        unsigned char b = p[i];
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        length = std::min(length, n - i);
        if (FirstUndecodable(text.substr(i, length), Encoding::Utf8)) {
            fail(i);
            target.Put("?");  // the bad byte alone; what follows it is read afresh
            ++undecodable;
            ++i;
            continue;
        }
        std::size_t lost = 0;
        target.Put(to.FromUtf16(utf8.ToUtf16(text.substr(i, length)), lost));
        replaced += lost;
        i += length;
    }
    ProgressAdvance(progress, n - counted);
    lines.End(target);
}

// The position of the first CR, LF or NUL of `text` at or after `from`, or npos: the bytes
// above CR are passed over 16 at a time.
std::size_t NextLineByte(std::string_view text, std::size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    while (from < n) {
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        while (from + 16 <= n) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, cr), block)) != 0) {
                break;  // a byte up to CR: the block is looked at byte by byte
            }
            from += 16;
        }
#endif
        for (const std::size_t end = std::min(n, from + 16); from < end; ++from) {
            const unsigned char b = p[from];
            if (b == '\r' || b == '\n' || b == 0) {
                return from;
            }
        }
    }
    return std::string_view::npos;
}

// The first CR, LF or NUL unit of UTF-16 `text` at or after `from`, or npos.
std::size_t NextLineByte(std::u16string_view text, std::size_t from) {
    for (; from < text.size(); ++from) {
        const char16_t unit = text[from];
        if (unit <= u'\r' && (unit == u'\r' || unit == u'\n' || unit == 0)) {
            return from;
        }
    }
    return std::u16string_view::npos;
}

// The line list's rules on decoded text (UTF-8 or UTF-16) that comes in pieces: CR LF, CR
// and LF each end a line and become `lineEnd`, a NUL ends the text, a last line without a
// break gets one.
template <typename Char>
class DecodedLines {
public:
    using View = std::basic_string_view<Char>;
    explicit DecodedLines(View lineEnd) : lineEnd_(lineEnd) {}

    /// Appends `piece` under the rules to `out`; false once the text has ended at a NUL
    /// (the rest of it then unread).
    bool Put(View piece, std::basic_string<Char>& out) {
        if (lineEnd_.empty()) {
            out.append(piece);  // the line ends as they stand
            return true;
        }
        std::size_t i = 0;
        if (afterCr_ && !piece.empty() && piece.front() == '\n') {
            i = 1;  // the LF of a CR LF cut in two
        }
        afterCr_ = false;
        while (i < piece.size()) {
            const std::size_t at = NextLineByte(piece, i);
            if (at != i) {
                const std::size_t end = std::min(at, piece.size());
                out.append(piece.substr(i, end - i));
                open_ = true;
                i = end;
                if (at == View::npos) {
                    break;
                }
            }
            const Char c = piece[at];
            if (c == '\0') {
                return false;
            }
            out.append(lineEnd_);
            open_ = false;
            i = at + 1;
            if (c == '\r') {
                if (i == piece.size()) {
                    afterCr_ = true;
                } else if (piece[i] == '\n') {
                    ++i;
                }
            }
        }
        return true;
    }

    /// The break after a last line that has none.
    void Finish(std::basic_string<Char>& out) {
        if (open_ && !lineEnd_.empty()) {
            out.append(lineEnd_);
            open_ = false;
        }
    }

private:
    View lineEnd_;
    bool open_ = false;
    bool afterCr_ = false;
};

// Source bytes are decoded this many at a time (a piece ends after a line end where one is
// near): large enough to amortise each step's set-up, small enough to stay in the cache.
constexpr std::size_t PieceSize = 256 * 1024;

// The end of the piece of `text` that starts at `from`: after the last LF in the next
// PieceSize bytes (a byte, or for UTF-16 a unit, that ends a character in every encoding),
// else at the start of the character that holds the limit.
std::size_t PieceEnd(std::string_view text, std::size_t from, const TextCodec& codec) {
    const std::size_t limit = from + PieceSize;
    if (limit >= text.size()) {
        return text.size();
    }
    const std::size_t unit = codec.UnitSize();
    const Encoding encoding = codec.GetEncoding();
    for (std::size_t at = limit - (limit - from) % unit; at > from + unit; at -= unit) {
        const std::size_t first = at - unit;
        const bool lf = unit == 1 ? text[first] == '\n'
                        : encoding == Encoding::Utf16LE
                            ? text[first] == '\n' && text[first + 1] == '\0'
                            : text[first] == '\0' && text[first + 1] == '\n';
        if (lf) {
            return at;
        }
    }
    const std::size_t start = from + codec.CharStart(text.substr(from), limit - from);
    return start > from ? start : limit;
}

// The source's text (after its mark) decoded piece by piece by `decode` (to UTF-8 or UTF-16),
// under the line rules, handed to `pass`; gives the bytes of `text` it has counted in
// `progress`.
template <typename Char, typename Decode, typename Pass>
std::uint64_t DecodeInPieces(std::string_view text, const TextCodec& from, LineEnding ending,
                             Progress* progress, Decode&& decode, Pass&& pass) {
    const Char crLf[] = {'\r', '\n'};
    DecodedLines<Char> lines(std::basic_string_view<Char>(
        ending == LineEnding::CrLf ? crLf : crLf + 1, ending == LineEnding::CrLf ? 2
                                                      : ending == LineEnding::Lf ? 1
                                                                                 : 0));
    std::basic_string<Char> ruled;
    std::uint64_t advanced = 0;
    for (std::size_t at = 0; at < text.size();) {
        CheckCancel(progress);
        const std::size_t end = PieceEnd(text, at, from);
        ruled.clear();
        const bool goesOn = lines.Put(decode(text.substr(at, end - at)), ruled);
        pass(std::basic_string_view<Char>(ruled));
        ProgressAdvance(progress, end - at);
        advanced += end - at;
        at = end;
        if (!goesOn) {
            break;
        }
    }
    ruled.clear();
    lines.Finish(ruled);
    pass(std::basic_string_view<Char>(ruled));
    return advanced;
}

// The pipeline every conversion can take: the source's text (after its mark, every byte of
// it known to decode) decoded piece by piece, the line rules, the transform if any (on
// UTF-8), the target's encoding, and the target written as it is made. The text between is
// UTF-8, or UTF-16 when neither a transform nor either side is UTF-8 (a step less).
// Gives the bytes of `text` it has counted in `progress`.
std::uint64_t ConvertInPieces(std::string_view text, const TextCodec& from,
                              const ConvertOptions& options, StreamedTarget& target,
                              std::size_t& replaced, Progress* progress) {
    const TextCodec to = TextCodec::Of(options.to.encoding);
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    if (options.to.mark) {
        target.Put(to.ByteOrderMark());
    }
    if (options.transform == nullptr && from.GetEncoding() != Encoding::Utf8 &&
        to.GetEncoding() != Encoding::Utf8) {
        std::u16string decoded;
        return DecodeInPieces<char16_t>(
            text, from, options.lineEnding, progress,
            [&](std::string_view piece) {
                decoded = from.ToUtf16(piece);
                return std::u16string_view(decoded);
            },
            [&](std::u16string_view lines) {
                std::size_t lost = 0;  // FromUtf16 counts a piece's alone
                target.Put(to.FromUtf16(lines, lost));
                replaced += lost;
            });
    }
    auto encode = [&](std::string_view transformed) {
        if (to.GetEncoding() == Encoding::Utf8) {
            target.Put(transformed);
        } else {
            std::size_t lost = 0;
            target.Put(to.FromUtf16(utf8.ToUtf16(transformed), lost));
            replaced += lost;
        }
    };
    std::optional<TransformedLines> transformed;
    if (options.transform != nullptr) {
        transformed.emplace(*options.transform, encode);
    }
    std::string decoded;
    const std::uint64_t advanced = DecodeInPieces<char>(
        text, from, options.lineEnding, progress,
        [&](std::string_view piece) {
            if (from.GetEncoding() == Encoding::Utf8) {
                return piece;
            }
            decoded = from.ToUtf8(piece);
            return std::string_view(decoded);
        },
        [&](std::string_view lines) {
            if (transformed) {
                transformed->Put(lines);
            } else {
                encode(lines);
            }
        });
    if (transformed) {
        transformed->Finish();
    }
    return advanced;
}

// The ways a conversion can take, the same bytes by each: the pipeline, and for the pairs
// of encodings that need less and no transform, the shorter ways.
enum class Route {
    LineRules,       ///< GBK to GBK: the bytes as they are but for the line rules
    Utf8ToCodePage,  ///< one pass of tables, the bytes checked on the way
    CodePageToUtf8,  ///< one pass of tables
    Lenient,         ///< a marked UTF-8 file read as the conversion always read it
    Pipeline,
};

// The way from `from` with `options`; `bad` is the first byte of the source that does not
// decode in it, asked for only when the choice depends on it.
template <typename FirstBad>
Route ChooseRoute(Encoding from, std::size_t mark, const ConvertOptions& options, FirstBad&& bad) {
    if (options.transform != nullptr) {
        return Route::Pipeline;
    }
    const Encoding to = options.to.encoding;
    const bool toCodePage = !platform::IsUnicode(to);
    if (ReadsAsGbk(from) && to == Encoding::Gbk) {
        return Route::LineRules;
    }
    // A marked UTF-8 file with the default choices is read as the conversion always read
    // it, leniently (over-long forms and surrogates pass as before), when it must be.
    const bool lenient = !options.from.fixed && options.to == ConvertTarget::Gbk &&
                         options.lineEnding == LineEnding::CrLf && mark != 0 &&
                         from == Encoding::Utf8;
    if (lenient && bad()) {
        return Route::Lenient;
    }
    if (from == Encoding::Utf8 && toCodePage) {
        return Route::Utf8ToCodePage;
    }
    if (!platform::IsUnicode(from) && to == Encoding::Utf8) {
        return Route::CodePageToUtf8;
    }
    return Route::Pipeline;
}

// The bytes a conversion reads at a time where it reads a mapping in pieces.
constexpr std::size_t SliceSize = 1024 * 1024;

// The first NUL character of a text after its mark: a zero byte, or in UTF-16 a zero unit.
std::optional<std::size_t> FirstNul(std::string_view bytes, std::size_t mark, Encoding encoding) {
    if (bytes.size() <= mark) {
        return std::nullopt;  // an empty file maps to no address at all
    }
    if (TextCodec::Of(encoding).UnitSize() == 1) {
        const void* at = std::memchr(bytes.data() + mark, 0, bytes.size() - mark);
        if (at == nullptr) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data());
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = mark;
#if defined(__SSE2__)
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, _mm_setzero_si128())) != 0) {
            break;
        }
    }
#endif
    for (; i + 1 < bytes.size(); i += 2) {
        if (p[i] == 0 && p[i + 1] == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// The bytes of a code page (GBK) that begin no character: a lead byte with no pair the
// code page holds after it, a byte the code page gives no character.
std::optional<std::size_t> FirstBadInCodePage(std::string_view text, const TextCodec& codec) {
    const std::vector<char16_t>& table = PairTable(codec);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 < text.size() &&
            table[static_cast<std::size_t>(p[i] << 8 | p[i + 1])] != 0xFFFF) {
            i += 2;
            continue;
        }
        const std::size_t length = std::min(codec.CharLength(text, i), text.size() - i);
        const std::u16string units = codec.ToUtf16(text.substr(i, length));
        if (units.find(u'\uFFFD') != std::u16string::npos) {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

// The first byte of `text` (after `mark`) that begins no character of `encoding`, the
// code page's reading of GBK included.
std::optional<std::size_t> FirstBad(std::string_view text, std::size_t from, Encoding encoding) {
    std::optional<std::size_t> bad =
        ReadsAsGbk(encoding) ? FirstBadInCodePage(text.substr(from), TextCodec::Of(Encoding::Gbk))
                             : FirstUndecodable(text.substr(from), encoding);
    if (bad) {
        *bad += from;
    }
    return bad;
}

// How many places of `text` after `mark` begin no character (each bad byte, or UTF-16
// unit, on its own), and the first.
std::pair<std::size_t, std::size_t> CountUndecodable(std::string_view text, std::size_t mark,
                                                     Encoding encoding) {
    const std::size_t step = TextCodec::Of(encoding).UnitSize();
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t at = mark; at < text.size();) {
        const std::optional<std::size_t> bad = FirstBad(text, at, encoding);
        if (!bad) {
            break;
        }
        first = count == 0 ? *bad : first;
        ++count;
        at = *bad + step;
    }
    return {count, first};
}

// A marked UTF-8 text read as the conversion always read it, in pieces cut before a
// character; counts in `lost` the lone surrogates written as '?'.
void LenientInPieces(std::string_view text, StreamedTarget& target, std::size_t& lost,
                     Progress* progress) {
    const char crLf[] = "\r\n";
    DecodedLines<char> lines(std::string_view(crLf, 2));
    std::string piece;
    std::string ruled;
    for (std::size_t at = 0; at < text.size();) {
        CheckCancel(progress);
        std::size_t end = std::min(text.size(), at + SliceSize);
        while (end < text.size() && end > at + 1 &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        piece.assign(text.substr(at, end - at));
        if (!TFileConvert::DecodeUtf8Piece(piece, lost)) {
            throw TxtError(ConvertMessages::DecodeFailed);
        }
        ruled.clear();
        lines.Put(piece, ruled);
        target.Put(ruled);
        ProgressAdvance(progress, end - at);
        at = end;
    }
    ruled.clear();
    lines.Finish(ruled);
    target.Put(ruled);
}

// GBK to GBK: the bytes as they are but for the line rules (or not even those), in pieces.
void LineRulesInPieces(std::string_view text, LineEnding ending, StreamedTarget& target,
                       Progress* progress) {
    const char crLf[] = "\r\n";
    DecodedLines<char> lines(ending == LineEnding::CrLf ? std::string_view(crLf, 2)
                             : ending == LineEnding::Lf ? std::string_view(crLf + 1, 1)
                                                        : std::string_view());
    std::string ruled;
    for (std::size_t at = 0; at < text.size(); at += SliceSize) {
        CheckCancel(progress);
        const std::string_view piece = text.substr(at, SliceSize);
        ruled.clear();
        lines.Put(piece, ruled);
        target.Put(ruled);
        ProgressAdvance(progress, piece.size());
    }
    ruled.clear();
    lines.Finish(ruled);
    target.Put(ruled);
}
}  // namespace

std::optional<ConvertTarget> ConvertTargetFromName(std::string_view name) {
    const std::string lower = Lower(name);
    for (const ConvertTargetEntry& entry : ConvertTargets) {
        if (entry.name == lower) {
            return entry.target;
        }
    }
    return std::nullopt;
}

std::string ConvertTargetNames() {
    std::string names;
    for (const ConvertTargetEntry& entry : ConvertTargets) {
        names += names.empty() ? "" : ", ";
        names += entry.name;
    }
    return names;
}

std::optional<LineEnding> LineEndingFromName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "crlf") {
        return LineEnding::CrLf;
    }
    if (lower == "lf") {
        return LineEnding::Lf;
    }
    if (lower == "keep") {
        return LineEnding::Keep;
    }
    return std::nullopt;
}

UndecodableSource::UndecodableSource(const FsPath& path, platform::Encoding encoding,
                                     std::size_t count, std::size_t first)
    : TxtError(UndecodableMessage(path, encoding, first)),
      encoding(encoding),
      count(count),
      first(first) {}

ConvertOutcome ConvertFileTo(const FsPath& source, const FsPath& target,
                             const ConvertOptions& options, Progress* progress) {
    ConvertOutcome outcome;
    MappedSource mapped;
    ProgressFile(progress, source);
    try {
        mapped = MapWhole(source);
    } catch (const TxtError&) {
        // As the conversion always reported a source it could not read.
        throw TxtError(ConvertMessages::DecodeFailed);
    }
    const std::string_view bytes = mapped.mapping.Bytes();
    // Two zero bytes first are a NUL in every encoding (an all-NUL file is no text):
    // refused before detection reads anything.
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '\0') {
        throw TxtError(ConvertMessages::NulInSource(ShownPath(source), 0));
    }
    try {
        outcome.from = ResolveEncoding(source, options.from);
    } catch (const TxtError&) {
        throw TxtError(ConvertMessages::DecodeFailed);
    }
    const std::uint64_t size = bytes.size();
    ProgressBegin(progress, ProgressUnit::Bytes, size, 1);
    const std::size_t mark = MarkLengthOf(bytes, outcome.from);
    if (std::optional<std::size_t> nul = FirstNul(bytes, mark, outcome.from)) {
        throw TxtError(ConvertMessages::NulInSource(ShownPath(source), *nul));
    }
    ProgressAdvance(progress, mark);
    std::optional<std::optional<std::size_t>> firstBad;
    auto bad = [&]() -> std::optional<std::size_t> {
        if (!firstBad) {
            firstBad = FirstBad(bytes, mark, outcome.from);
        }
        return *firstBad;
    };
    auto refuse = [&]() {
        const auto [count, first] = CountUndecodable(bytes, mark, outcome.from);
        throw UndecodableSource(source, outcome.from, count, first);
    };
    const std::string_view lineEnd = options.lineEnding == LineEnding::CrLf ? "\r\n"
                                     : options.lineEnding == LineEnding::Lf ? "\n"
                                                                            : "";
    const Route route = ChooseRoute(outcome.from, mark, options, bad);
    const std::string_view text = bytes.substr(mark);
    StreamedTarget out(target);
    if (options.to.mark) {
        out.Put(platform::ByteOrderMarkOf(options.to.encoding));
    }
    switch (route) {
        case Route::LineRules:
            // The bytes pass unchanged but for the line rules, as they always did.
            LineRulesInPieces(text, options.lineEnding, out, progress);
            break;
        case Route::Utf8ToCodePage: {
            Lines lines(lineEnd);
            Utf8ToCodePage(text, TextCodec::Of(options.to.encoding), lines, out, outcome.replaced,
                           outcome.undecodable, progress, [&](std::size_t) {
                               if (!options.lossy) {
                                   refuse();
                               }
                           });
            break;
        }
        case Route::Lenient: {
            std::size_t lost = 0;
            LenientInPieces(text, out, lost, progress);
            if (lost != 0 && !options.lossy) {
                throw UndecodableSource(source, outcome.from, lost, *bad());
            }
            outcome.undecodable = lost;
            break;
        }
        case Route::CodePageToUtf8:
        case Route::Pipeline: {
            // The code page's own pass tells whether a byte decoded to no character: the
            // bytes are looked at again, to count them, only then (the target is not named
            // before the end, so a refusal leaves nothing).
            const bool oneCodePagePass = route == Route::CodePageToUtf8;
            if (!oneCodePagePass && bad()) {
                if (!options.lossy) {
                    refuse();
                }
                outcome.undecodable = CountUndecodable(bytes, mark, outcome.from).first;
            }
            const TextCodec from = TextCodec::Of(outcome.from);
            if (oneCodePagePass) {
                Lines lines(lineEnd);
                bool sawUndecodable = false;
                CodePageToUtf8(text, from, lines, out, progress, sawUndecodable);
                // The count decides, by the same rule as the other routes.
                if (sawUndecodable && bad()) {
                    if (!options.lossy) {
                        refuse();
                    }
                    outcome.undecodable = CountUndecodable(bytes, mark, outcome.from).first;
                }
            } else {
                ConvertTarget unmarked = options.to;
                unmarked.mark = false;  // written above
                ConvertOptions rest = options;
                rest.to = unmarked;
                const std::uint64_t advanced =
                    ConvertInPieces(text, from, rest, out, outcome.replaced, progress);
                ProgressAdvance(progress, text.size() - advanced);
            }
            // What decoded to no character became U+FFFD, and '?' in a code page: counted
            // once, as undecodable.
            if (!platform::IsUnicode(options.to.encoding)) {
                outcome.replaced -= std::min(outcome.replaced, outcome.undecodable);
            }
            break;
        }
    }
    CheckCancel(progress);  // the target is then removed, or left as it was
    mapped.CheckUnchanged(source);
    out.Finish();
    return outcome;
}

std::string ConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target) {
    return ConvertMessages::SucceededWithReplaced(
        outcome.replaced, platform::EncodingLabel(target.encoding), outcome.undecodable);
}

}  // namespace txt
