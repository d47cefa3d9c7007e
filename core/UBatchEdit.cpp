#include "core/UBatchEdit.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"
#include "platform/FileServices.h"

namespace txt {

namespace {

using platform::CodePage;
using platform::File;
using platform::ReplacementFile;

constexpr std::string_view LineEnd = "\r\n";

// Small pieces (the text between dense occurrences, the added lines) are gathered before
// they are written; a piece at least this long goes to the file directly.
constexpr std::size_t OutputBufferSize = 256 * 1024;

bool HoldsBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

/// What the line list would make of a file's bytes.
struct Shape {
    bool holdsNul = false;
    /// Every line already ends with CR LF, the last one too: the line list's text is the
    /// bytes themselves.
    bool normal = true;
};

Shape Inspect(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    unsigned afterCr = 0;  // 1 when the byte before position i is a CR
    bool nul = false;
    bool irregular = false;
#if defined(__SSE2__)
    // A block is regular when its LFs stand exactly one place after its CRs.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    unsigned nulBits = 0;
    unsigned irregularBits = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        nulBits |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
        irregularBits |= (((crs << 1) | afterCr) ^ lfs) & 0xFFFF;
        afterCr = crs >> 15;
    }
    nul = nulBits != 0;
    irregular = irregularBits != 0;
#endif
    for (; i < n; ++i) {
        unsigned char byte = p[i];
        nul = nul || byte == 0;
        irregular = irregular || ((afterCr != 0) != (byte == '\n'));
        afterCr = byte == '\r' ? 1 : 0;
    }
    bool endsWithLineEnd = n >= 2 && p[n - 2] == '\r' && p[n - 1] == '\n';
    Shape shape;
    shape.holdsNul = nul;
    shape.normal = !nul && !irregular && afterCr == 0 && (n == 0 || endsWithLineEnd);
    return shape;
}

/// The first position at or after `from` holding NUL, CR or LF; `n` when there is none.
std::size_t FindBreak(const unsigned char* p, std::size_t n, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)),
                         _mm_cmpeq_epi8(block, zero));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n' || p[i] == 0) {
            return i;
        }
    }
    return n;
}

/// Hands `sink` the line list's text of `bytes`: its lines, split at CR LF, CR or LF and
/// ended by a NUL, each followed by CR LF.
template <typename Sink>
void ForEachNormalisedPiece(std::string_view bytes, Sink&& sink) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n && p[i] != 0) {
        std::size_t end = FindBreak(p, n, i);
        sink(bytes.substr(i, end - i));
        sink(LineEnd);
        i = end;
        if (i < n && p[i] == '\r') {
            ++i;
        }
        if (i < n && p[i] == '\n') {
            ++i;
        }
    }
}

std::string NormalisedText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 32 + 2);
    ForEachNormalisedPiece(bytes, [&](std::string_view piece) { text.append(piece); });
    return text;
}

/// True when `position` starts a character, counting from `known`, a position known to
/// start one (at most `position`). Only the run of lead bytes just before `position` is
/// looked at: the byte before that run ends a character. Afterwards `known` is `position`
/// or, when that is a second byte, the position after it.
bool StartsCharacter(const unsigned char* text, std::size_t& known, std::size_t position,
                     const CodePage& codePage) {
    std::size_t runStart = position;
    while (runStart > known && codePage.IsLeadByte(text[runStart - 1])) {
        --runStart;
    }
    bool starts = (position - runStart) % 2 == 0;
    known = starts ? position : position + 1;
    return starts;
}

/// Hands `emit` the replaced text piece by piece: the stretches of `text` between
/// occurrences, and `target` for each occurrence.
template <typename Emit>
void ForEachReplacedPiece(std::string_view text, std::string_view source, std::string_view target,
                          Emit&& emit) {
    if (source.empty() || text.size() < source.size()) {
        emit(text);
        return;
    }
    const CodePage& codePage = CodePage::Ansi();
    const std::string upper = codePage.ToUpper(text);
    const std::string needle = codePage.ToUpper(source);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();

    auto find = [&](std::size_t from) -> std::size_t {
        if (from > n - needle.size()) {
            return std::string::npos;
        }
        const void* hit = memmem(upper.data() + from, n - from, needle.data(), needle.size());
        return hit == nullptr
                   ? std::string::npos
                   : static_cast<std::size_t>(static_cast<const char*>(hit) - upper.data());
    };

    std::size_t scan = 0;
    std::size_t known = 0;  // a position known to start a character
    while (scan < n) {
        std::size_t found = find(scan);
        while (found != std::string::npos && !StartsCharacter(bytes, known, found, codePage)) {
            found = find(found + 1);
        }
        if (found == std::string::npos) {
            break;
        }
        emit(text.substr(scan, found - scan));
        emit(target);
        scan = found + source.size();
    }
    if (scan < n) {
        emit(text.substr(scan));
    }
}

enum class WriteFailure {
    StreamWriteError,  ///< "Stream write error", as the line list's save reports it
    IoError,           ///< an input/output error naming its cause
};

[[noreturn]] void RaiseWriteFailure(WriteFailure failure, int error) {
    if (failure == WriteFailure::StreamWriteError) {
        RaiseWriteError();
    }
    RaiseIoError(error);
}

/// Buffered writing into the replacement file.
class Output {
public:
    Output(File& file, WriteFailure failure) : file_(file), failure_(failure) {
        buffer_.reserve(OutputBufferSize);
    }

    void operator()(std::string_view piece) {
        if (piece.size() >= OutputBufferSize) {
            Flush();
            Write(piece);
            return;
        }
        if (buffer_.size() + piece.size() > OutputBufferSize) {
            Flush();
        }
        buffer_.append(piece);
    }

    void Flush() {
        if (!buffer_.empty()) {
            Write(buffer_);
            buffer_.clear();
        }
    }

private:
    void Write(std::string_view bytes) {
        if (!file_.WriteAll(bytes.data(), bytes.size())) {
            RaiseWriteFailure(failure_, file_.Error());
        }
    }

    File& file_;
    WriteFailure failure_;
    std::string buffer_;
};

/// A file's whole content, read once; the file stays open (others may read it, not write
/// it) until the rewrite is done.
struct Loaded {
    File file;
    std::unique_ptr<char[]> data;
    std::size_t size = 0;

    std::string_view Bytes() const { return {data.get(), size}; }
};

Loaded Load(const std::string& path) {
    Loaded loaded;
    loaded.file = File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!loaded.file) {
        RaiseCannotOpen(path, loaded.file.Error());
    }
    std::int64_t size = loaded.file.Size();
    if (size < 0) {
        RaiseIoError(loaded.file.Error());
    }
    std::size_t capacity = static_cast<std::size_t>(size) + 1;  // + 1 sees a grown file
    loaded.data.reset(new char[capacity]);
    for (;;) {
        std::int64_t got =
            loaded.file.Read(loaded.data.get() + loaded.size, capacity - loaded.size);
        if (got < 0) {
            RaiseIoError(loaded.file.Error());
        }
        loaded.size += static_cast<std::size_t>(got);
        if (loaded.size < capacity) {
            break;
        }
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), loaded.data.get(), loaded.size);
        loaded.data = std::move(larger);
        capacity *= 2;
    }
    return loaded;
}

/// The file the rewrite replaces: a symbolic link is followed, so that the file it
/// names is rewritten and the link stays a link.
std::string RewriteTarget(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

}  // namespace

AnsiText TBatchEdit::Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
        --end;
    }
    return AnsiText(text.substr(begin, end - begin));
}

AnsiText TBatchEdit::ReplaceAllIgnoreCase(std::string_view text, std::string_view source,
                                          std::string_view target) {
    AnsiText result;
    result.reserve(text.size());
    ForEachReplacedPiece(text, source, target,
                         [&](std::string_view piece) { result.append(piece); });
    return result;
}

void TBatchEdit::ReplaceInFile(const std::string& path, std::string_view source,
                               std::string_view target) {
    if (target.find('\0') != std::string_view::npos) {
        // The line list would end the file at the inserted NUL.
        throw TxtError("替换为的字符含有空字符(NUL)，未作修改。");
    }
    Loaded loaded = Load(path);
    Shape shape = Inspect(loaded.Bytes());
    if (shape.holdsNul) {
        RaiseHoldsNul(path);
    }
    ReplacementFile replacement = ReplacementFile::Begin(RewriteTarget(path));
    if (!replacement.IsOpen()) {
        RaiseCannotCreate(path, replacement.Error());
    }
    std::string normalised;
    std::string_view text = loaded.Bytes();
    if (!shape.normal) {
        normalised = NormalisedText(text);
        text = normalised;
    }
    Output output(replacement.Content(), WriteFailure::StreamWriteError);
    if (HoldsBreak(source) || HoldsBreak(target)) {
        // Only a command line can give such texts: the result is split into lines again,
        // as saving it through the line list would.
        ForEachNormalisedPiece(ReplaceAllIgnoreCase(text, source, target), output);
    } else {
        ForEachReplacedPiece(text, source, target, output);
    }
    output.Flush();
    if (!replacement.Commit()) {
        RaiseIoError(replacement.Error());
    }
}

void TBatchEdit::AddTextToFile(const std::string& path, const std::vector<AnsiText>& leadingLines,
                               const std::vector<AnsiText>& trailingLines) {
    Loaded loaded = Load(path);
    Shape shape = Inspect(loaded.Bytes());
    if (shape.holdsNul) {
        RaiseHoldsNul(path);
    }
    ReplacementFile replacement = ReplacementFile::Begin(RewriteTarget(path));
    if (!replacement.IsOpen()) {
        RaiseIoError(replacement.Error());
    }
    Output output(replacement.Content(), WriteFailure::IoError);
    for (const AnsiText& line : leadingLines) {
        output(line);
        output(LineEnd);
    }
    if (shape.normal) {
        output(loaded.Bytes());
    } else {
        ForEachNormalisedPiece(loaded.Bytes(), output);
    }
    for (std::size_t i = 0; i < trailingLines.size(); ++i) {
        if (i > 0) {
            output(LineEnd);
        }
        output(trailingLines[i]);
    }
    output.Flush();
    if (!replacement.Commit()) {
        RaiseIoError(replacement.Error());
    }
}

std::vector<AnsiText> TBatchEdit::SplitGivenLines(std::string_view text) {
    std::vector<AnsiText> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size()) {
                lines.emplace_back(text.substr(start));
            }
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TBatchEdit::RaiseHoldsNul(const std::string& path) {
    throw TxtError("文件 \"" + path + "\" 含有空字符(NUL)，为避免丢失内容未作修改。");
}

}  // namespace txt
