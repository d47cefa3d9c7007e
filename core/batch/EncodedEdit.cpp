#include "core/batch/EncodedEdit.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    platform::File held = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!held) {
        RaiseCannotOpen(path, held.Error());
    }
    std::optional<platform::FileIdentity> identity = platform::IdentityOf(held);
    if (!identity) {
        RaiseCannotOpen(path, held.Error());
    }
    file.identity = *identity;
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

// How one file is worked on: its text after the mark in an encoding whose line ends are
// single bytes (UTF-16 is worked on as UTF-8), and the way back to the file's bytes.
struct Working {
    Encoding fileEncoding;
    std::string mark;
    std::string text;                                 // after the mark, in the working encoding
    TextCodec codec = TextCodec::Of(Encoding::Utf8);  // of the working encoding

    std::string Back(std::string_view worked) const {
        std::string out = mark;
        if (codec.GetEncoding() != fileEncoding) {
            std::size_t replaced = 0;
            out += TextCodec::Of(fileEncoding).FromUtf16(codec.ToUtf16(worked), replaced);
        } else {
            out.append(worked);
        }
        return out;
    }
};

Working Prepare(const FsPath& path, Encoding encoding, std::string bytes) {
    RequireDecodable(path, bytes, encoding);
    Working working{encoding, {}, {}, TextCodec::Of(encoding)};
    const std::size_t mark = MarkLengthOf(bytes, encoding);
    working.mark = bytes.substr(0, mark);
    if (IsUtf16(encoding)) {
        working.codec = TextCodec::Of(Encoding::Utf8);
        working.text = TextCodec::Of(encoding).ToUtf8(std::string_view(bytes).substr(mark));
    } else {
        bytes.erase(0, mark);
        working.text = std::move(bytes);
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

using Sink = std::function<void(std::string_view)>;

// Rewrites a file of an encoding whose line ends are single bytes without copying it:
// its bytes checked where they lie, its lines as the line list reads them, and the new
// content written piece by piece. `write(mark, body, lastBreak, output)` writes it.
template <typename Write>
void StreamRewrite(const FsPath& path, Encoding encoding, RewriteErrors errors,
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
        RequireDecodable(path, mapping.Bytes(), encoding);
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
        held_.append(piece);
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

    void Finish() {
        if (!held_.empty()) {
            lines_.Put(working_.ToUtf8(held_));
            held_.clear();
        }
        lines_.Finish();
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

// Rewrites a file read whole (`file`) with its new text in the working encoding (`worked`),
// put back into the file's encoding after its mark, through `transform` if one is given.
void RewriteWorked(const FsPath& path, const ReadFile& file, const Working& working,
                   std::string_view worked, RewriteErrors errors, const Progress* progress,
                   const TextTransform* transform) {
    if (transform == nullptr) {
        const std::string bytes = working.Back(worked);
        RewriteFile(path, file.identity, errors, progress,
                    [&](const Sink& output) { output(bytes); });
        return;
    }
    RewriteFile(path, file.identity, errors, progress, [&](const Sink& output) {
        WriteBody(output, working.mark, transform, working.codec, working.fileEncoding,
                  [&](const Sink& out) { out(worked); });
    });
}
}  // namespace

std::string CannotHoldMessage(const FsPath& path, Encoding encoding, const char* what) {
    return BatchMessages::CannotHold(path.Bytes(), platform::EncodingLabel(encoding), what);
}

std::optional<EditRefusal> ReplaceInFileIn(const FsPath& path, Encoding encoding,
                                           const Utf8Text& source, const Utf8Text& target,
                                           const Progress* progress,
                                           const TextTransform* transform) {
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
        if (!IsUtf16(encoding) && !breaks) {
            StreamRewrite(
                path, encoding, RewriteErrors::Replace, progress,
                [&](std::string_view mark, std::string_view body, std::string_view lastBreak,
                    const Sink& output) {
                    WriteBody(output, mark, transform, working16, encoding, [&](const Sink& out) {
                        ForEachReplacedPiece(body, *needle, *replacement, working16, out);
                        out(lastBreak);
                    });
                });
            return std::nullopt;
        }
        ReadFile file = ReadWhole(path);
        Working working = Prepare(path, encoding, std::move(file.bytes));
        std::string text = JoinedLines(path, std::move(working.text));
        text = ReplaceAll(text, *needle, *replacement, working.codec);
        if (breaks) {
            text = JoinedLines(path, std::move(text));  // as saving through a line list would
        }
        RewriteWorked(path, file, working, text, RewriteErrors::Replace, progress, transform);
    } catch (const TransformedNotHeld&) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)};
    }
    return std::nullopt;
}

std::optional<EditRefusal> AddTextToFileIn(const FsPath& path, Encoding encoding,
                                           const std::vector<Utf8Text>& leading,
                                           const std::vector<Utf8Text>& trailing,
                                           const Progress* progress,
                                           const TextTransform* transform) {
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
    // The new content around the file's own lines (`body` and the break after the last).
    auto added = [&](std::string_view body, std::string_view lastBreak, const Sink& out) {
        for (const std::string& line : *head) {
            out(line);
            out(LineEnd);
        }
        out(body);
        out(lastBreak);
        for (std::size_t i = 0; i < tail->size(); ++i) {
            if (i > 0) {
                out(LineEnd);
            }
            out((*tail)[i]);
        }
    };
    try {
        if (!IsUtf16(encoding)) {
            StreamRewrite(path, encoding, RewriteErrors::AddText, progress,
                          [&](std::string_view mark, std::string_view body,
                              std::string_view lastBreak, const Sink& output) {
                              WriteBody(output, mark, transform, working16, encoding,
                                        [&](const Sink& out) { added(body, lastBreak, out); });
                          });
            return std::nullopt;
        }
        ReadFile file = ReadWhole(path);
        Working working = Prepare(path, encoding, std::move(file.bytes));
        const std::string body = JoinedLines(path, std::move(working.text));
        std::string text;
        added(body, {}, [&](std::string_view piece) { text.append(piece); });
        RewriteWorked(path, file, working, text, RewriteErrors::AddText, progress, transform);
    } catch (const TransformedNotHeld&) {
        return EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)};
    }
    return std::nullopt;
}

namespace {

// The batch walk with each file's encoding at hand: the walk hands the files over in list
// order, so each is found from the one before.
template <typename PerFile>
std::vector<EditRefusal> WalkEncoded(const std::vector<FsPath>& files,
                                     const std::vector<platform::Encoding>& encodings,
                                     Progress* progress, PerFile&& perFile) {
    std::vector<EditRefusal> refusals;
    std::size_t next = 0;
    WalkRewrites(
        files,
        [&](const FsPath& path) {
            while (next < files.size() && !(files[next] == path)) {
                ++next;
            }
            const Encoding encoding = next < encodings.size() ? encodings[next] : Encoding::Gbk;
            ++next;
            if (std::optional<EditRefusal> refusal = perFile(path, encoding)) {
                refusals.push_back(std::move(*refusal));
            }
        },
        progress);
    return refusals;
}

}  // namespace

std::vector<EditRefusal> ReplaceInFiles(const std::vector<FsPath>& files,
                                        const std::vector<platform::Encoding>& encodings,
                                        const Utf8Text& source, const Utf8Text& target,
                                        Progress* progress, const TextTransform* transform) {
    return WalkEncoded(files, encodings, progress, [&](const FsPath& path, Encoding encoding) {
        return ReplaceInFileIn(path, encoding, source, target, progress, transform);
    });
}

std::vector<EditRefusal> AddTextToFiles(const std::vector<FsPath>& files,
                                        const std::vector<platform::Encoding>& encodings,
                                        const std::vector<Utf8Text>& leading,
                                        const std::vector<Utf8Text>& trailing, Progress* progress,
                                        const TextTransform* transform) {
    return WalkEncoded(files, encodings, progress, [&](const FsPath& path, Encoding encoding) {
        return AddTextToFileIn(path, encoding, leading, trailing, progress, transform);
    });
}

}  // namespace txt
