#include "core/convert/UFileConvert.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/Encoding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txt {

namespace {

using platform::CodePage;

// Every decoder below writes its code-page bytes over the bytes it has read, in the same
// buffer: no sequence of the source is shorter than what it becomes (one, two or three
// UTF-8 bytes give one or two code-page bytes, a four-byte sequence gives one, a UTF-16
// code unit gives one or two), so the output never overtakes the input, and a whole novel
// is decoded without a second buffer.

// Turns code units into code-page bytes as the system's conversion does: each unit by the
// code page's table, what it lacks as '?', a surrogate pair (a character beyond U+FFFF)
// as one '?', a lone surrogate as '?', NUL as a NUL byte.
// The lone surrogates among the units are counted in `lost` when one is given.
class Encoder {
public:
    explicit Encoder(const CodePage& page, std::size_t* lost = nullptr)
        : page_(page), lost_(lost) {}

    unsigned char* Put(unsigned char* out, char16_t unit) {
        if (unit < 0x80) {
            EndPending();
            *out++ = static_cast<unsigned char>(unit);
            return out;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (unit >= 0xDC00 && highPending_) {
                highPending_ = false;  // the second half of a pair: its '?' is written
                return out;
            }
            EndPending();
            highPending_ = unit < 0xDC00;
            if (!highPending_) {
                Lose();
            }
            *out++ = '?';
            return out;
        }
        EndPending();
        std::uint16_t code = page_.EncodeUnit(unit);
        if (code == CodePage::Unmappable) {
            *out++ = '?';
        } else if (code < 0x100) {
            *out++ = static_cast<unsigned char>(code);
        } else {
            *out++ = static_cast<unsigned char>(code >> 8);
            *out++ = static_cast<unsigned char>(code & 0xFF);
        }
        return out;
    }

    /// A character beyond U+FFFF given whole (not as two units): one '?'.
    unsigned char* PutSupplementary(unsigned char* out) {
        EndPending();
        *out++ = '?';
        return out;
    }

    /// Characters written by the caller: no pair is pending after them.
    void PassedAscii() { EndPending(); }

private:
    // A high surrogate not followed by a low one was alone.
    void EndPending() {
        if (highPending_) {
            highPending_ = false;
            Lose();
        }
    }
    void Lose() {
        if (lost_ != nullptr) {
            ++*lost_;
        }
    }

    const CodePage& page_;
    std::size_t* lost_;
    bool highPending_ = false;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

std::uint32_t LittleEndian(std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) {
        return __builtin_bswap32(word);
    }
    return word;
}

// Decodes the UTF-8 bytes of `text` from `from` on into code-page bytes at its start and
// cuts it to them; false when the bytes cannot be decoded (a sequence cut short or a byte
// that should continue a sequence and does not), `text` then being of no further use.
//
// The sequences are read as the system's decoder reads them: a lead byte with bit 0x20
// set (A0..BF, E0..FF) begins three bytes, any other (80..9F, C0..DF) two; over-long forms
// and surrogate code units are taken as they come. Lead bytes F0..F7 begin a character
// beyond U+FFFF of four bytes, which becomes one '?' (the system's decoder would read
// three and fail on the fourth).
bool DecodeUtf8InPlace(std::string& text, std::size_t from, const CodePage& page,
                       std::size_t* lost = nullptr) {
    auto* p = reinterpret_cast<unsigned char*>(text.data());
    const std::size_t n = text.size();
    unsigned char* out = p;
    Encoder encoder(page, lost);
    std::size_t i = from;
    while (i < n) {
        unsigned char b0 = p[i];
        if (b0 < 0x80) {
            encoder.PassedAscii();
#if defined(__SSE2__)
            // Runs of ASCII, 16 bytes at a time (loaded before the store, which may overlap).
            while (i + 16 <= n) {
                __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                if (_mm_movemask_epi8(block) != 0) {
                    break;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
                out += 16;
                i += 16;
            }
            if (i >= n || p[i] >= 0x80) {
                continue;
            }
#endif
            *out++ = p[i++];
            continue;
        }
        // Runs of three-byte characters that the code page holds as two bytes (the body of
        // a Chinese novel), four bytes loaded at a time; anything else takes the general
        // path below (surrogates are unmappable in the table, so they go there too).
        if (i + 4 <= n) {
            std::size_t start = i;
            const std::uint16_t* table = page.EncodeTable();
            do {
                std::uint32_t w;
                std::memcpy(&w, p + i, 4);
                w = LittleEndian(w);
                if ((w & 0xC0C0F0) != 0x8080E0) {
                    break;
                }
                std::uint16_t code =
                    table[(w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16];
                if (code < 0x100 || code == CodePage::Unmappable) {
                    break;
                }
                out[0] = static_cast<unsigned char>(code >> 8);
                out[1] = static_cast<unsigned char>(code & 0xFF);
                out += 2;
                i += 3;
            } while (i + 4 <= n);
            if (i != start) {
                encoder.PassedAscii();
                continue;
            }
        }
        if (i + 1 >= n || !IsContinuation(p[i + 1])) {
            return false;
        }
        unsigned char b1 = p[i + 1];
        if (b0 >= 0xF0 && b0 <= 0xF7) {
            if (i + 3 >= n || !IsContinuation(p[i + 2]) || !IsContinuation(p[i + 3])) {
                return false;
            }
            out = encoder.PutSupplementary(out);
            i += 4;
            continue;
        }
        char16_t unit;
        if (b0 & 0x20) {
            if (i + 2 >= n || !IsContinuation(p[i + 2])) {
                return false;
            }
            unit = static_cast<char16_t>((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (p[i + 2] & 0x3F));
            i += 3;
        } else {
            unit = static_cast<char16_t>((b0 & 0x1F) << 6 | (b1 & 0x3F));
            i += 2;
        }
        out = encoder.Put(out, unit);
    }
    text.resize(static_cast<std::size_t>(out - p));
    return true;
}

// Decodes `text` as UTF-16 code units, little-endian pairs (swapped when `bigEndian`),
// dropping the first unit (the mark), into code-page bytes at its start, and cuts it to
// them. The odd last byte of a file of odd length is half a code unit and is dropped.
void DecodeUtf16InPlace(std::string& text, bool bigEndian, const CodePage& page) {
    auto* p = reinterpret_cast<unsigned char*>(text.data());
    const std::size_t units = text.size() / 2;
    unsigned char* out = p;
    Encoder encoder(page);
    std::size_t u = 1;
    while (u < units) {
#if defined(__SSE2__)
        // Runs of ASCII, 8 units at a time.
        if (u + 8 <= units) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * u));
            if (bigEndian) {
                block = _mm_or_si128(_mm_slli_epi16(block, 8), _mm_srli_epi16(block, 8));
            }
            __m128i high = _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
                out += 8;
                u += 8;
                encoder.PassedAscii();
                continue;
            }
        }
#endif
        auto unit = static_cast<std::uint16_t>(p[2 * u] | p[2 * u + 1] << 8);
        if (bigEndian) {
            unit = TFileConvert::SwapBytes(unit);
        }
        out = encoder.Put(out, static_cast<char16_t>(unit));
        ++u;
    }
    text.resize(static_cast<std::size_t>(out - p));
}

// The prefix of an open file: its first bytes, at most 3, read only when it holds at least
// 2; nothing when the file cannot be sized or read.
std::optional<std::string> ReadPrefix(platform::File& file) {
    std::int64_t size = file.Size();
    if (size < 0) {
        return std::nullopt;
    }
    std::size_t count = size > 3 ? 3 : static_cast<std::size_t>(size);
    std::string prefix;
    if (count >= 2) {
        prefix.resize(count);
        std::int64_t got = file.Read(prefix.data(), count);
        if (got < 0) {
            return std::nullopt;
        }
        prefix.resize(static_cast<std::size_t>(got));
    }
    return prefix;
}

}  // namespace

EncodingKind TFileConvert::EncodingOfPrefix(std::string_view prefix) {
    using platform::Encoding;
    const std::optional<Encoding> marked = platform::EncodingOfMark(prefix);
    if (!marked) {
        return ekAnsi;
    }
    switch (*marked) {
        case Encoding::Utf8:
            return ekUtf8;
        case Encoding::Utf16LE:
            return ekUtf16LE;
        case Encoding::Utf16BE:
            return ekUtf16BE;
        case Encoding::Ascii:
        case Encoding::Gbk:
        case Encoding::Gb18030:
        case Encoding::Big5:
            break;
    }
    return ekAnsi;
}

bool TFileConvert::DecodeUtf8Piece(std::string& piece, std::size_t& lost) {
    return DecodeUtf8InPlace(piece, 0, CodePage::Ansi(), &lost);
}

EncodingKind TFileConvert::DetectFileEncoding(const FsPath& path) {
    using namespace platform;
    File file = File::Open(path, Access::Read, Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    std::optional<std::string> prefix = ReadPrefix(file);
    if (!prefix) {
        RaiseIoError(path, file.Error());
    }
    return prefix->size() < 2 ? ekAnsi : EncodingOfPrefix(*prefix);
}

bool TFileConvert::LoadDecodedText(const FsPath& path, LineList& lines, EncodingKind& kind,
                                   Progress* progress) {
    using namespace platform;
    try {
        ProgressFile(progress, path);
        std::string text;
        {
            File file = File::Open(path, Access::Read, Share::Read);
            if (!file) {
                return false;
            }
            std::optional<std::string> prefix = ReadPrefix(file);
            if (!prefix) {
                return false;
            }
            kind = ekAnsi;
            if (prefix->size() >= 2) {
                kind = EncodingOfPrefix(*prefix);
            }
            // The whole file in one read.
            if (!file.Seek(0)) {
                return false;
            }
            std::int64_t size = file.Size();
            if (size < 0) {
                return false;
            }
            text.resize(static_cast<std::size_t>(size));
            std::int64_t got = 0;
            if (progress == nullptr) {
                got = file.Read(text.data(), text.size());  // the whole file in one read
            } else {
                ProgressBegin(progress, ProgressUnit::Bytes, text.size(), 1);
                for (std::int64_t n = 1; n > 0 && static_cast<std::size_t>(got) < text.size();
                     got += n) {
                    progress->CheckCancel();
                    const std::size_t slice = std::min(text.size() - static_cast<std::size_t>(got),
                                                       static_cast<std::size_t>(ProgressSlice));
                    n = file.Read(text.data() + got, slice);
                    if (n < 0) {
                        return false;
                    }
                    progress->Advance(static_cast<std::uint64_t>(n));
                }
            }
            if (got < 0) {
                return false;
            }
            text.resize(static_cast<std::size_t>(got));
        }
        const CodePage& page = CodePage::Ansi();
        switch (kind) {
            case ekAnsi:
                break;
            case ekUtf8:
                if (!DecodeUtf8InPlace(text, text.size() < 3 ? text.size() : 3, page)) {
                    return false;
                }
                break;
            case ekUtf16LE:
            case ekUtf16BE:
                DecodeUtf16InPlace(text, kind == ekUtf16BE, page);
                break;
        }
        CheckCancel(progress);
        LineListUpdate update(lines);
        lines.SetText(std::move(text));
        return true;
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace txt
