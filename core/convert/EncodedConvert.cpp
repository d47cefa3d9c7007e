#include "core/convert/EncodedConvert.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "core/convert/UConvertRequest.h"
#include "core/convert/UFileConvert.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/LineList.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"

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

Encoding EncodingOf(ConvertTarget target) {
    switch (target) {
        case ConvertTarget::Gbk:
            return Encoding::Gbk;
        case ConvertTarget::Gb18030:
            return Encoding::Gb18030;
        case ConvertTarget::Utf8:
        case ConvertTarget::Utf8Bom:
            return Encoding::Utf8;
        case ConvertTarget::Utf16LE:
            return Encoding::Utf16LE;
    }
    return Encoding::Gbk;
}

// The source mapped whole.
struct MappedSource {
    platform::File file;
    platform::FileMapping mapping;
};

MappedSource MapWhole(const FsPath& path) {
    MappedSource source;
    source.file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!source.file) {
        RaiseCannotOpen(path, source.file.Error());
    }
    source.mapping = platform::FileMapping::Map(source.file);
    if (!source.mapping.Valid()) {
        RaiseIoError(source.mapping.Error());
    }
    // The mapping outlives the handle: the target may be the source itself, replaced by
    // a rename while its old content is still read.
    source.file.Unlock();
    source.file.Close();
    return source;
}

[[maybe_unused]] std::string ReadWhole(const FsPath& path) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    std::int64_t size = file.Size();
    if (size < 0) {
        RaiseIoError(file.Error());
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        std::int64_t read =
            file.ReadAt(bytes.data() + got, bytes.size() - got, static_cast<std::int64_t>(got));
        if (read < 0) {
            RaiseIoError(file.Error());
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

// The line list's rules on UTF-16 units: CR LF, CR and LF end a line, every line is
// followed by `lineEnd`, a NUL ends the text.
std::u16string JoinLines(std::u16string_view text, std::u16string_view lineEnd) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t start = 0;
    const std::size_t n = std::min(text.size(), text.find(u'\0'));
    for (std::size_t i = 0; i < n; ++i) {
        char16_t unit = text[i];
        if (unit != u'\r' && unit != u'\n') {
            continue;
        }
        out.append(text.substr(start, i - start));
        out.append(lineEnd);
        if (unit == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < n) {
        out.append(text.substr(start, n - start));
        out.append(lineEnd);
    }
    return out;
}

// The line list's joined text with LF instead of CR LF after every line.
std::string WithLf(std::string_view joined) {
    std::string out;
    out.reserve(joined.size());
    for (std::size_t start = 0; start < joined.size();) {
        std::size_t end = joined.find("\r\n", start);
        if (end == std::string_view::npos) {
            out.append(joined.substr(start));
            break;
        }
        out.append(joined.substr(start, end - start));
        out.push_back('\n');
        start = end + 2;
    }
    return out;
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

// The converted file, written as it is made through a buffer into the line list's save
// target (a new file directly, an existing one through a replacement, a device or a pipe
// as it is; a file cut short by a failure is removed).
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

    SaveTarget target_;
    std::vector<char> buffer_;
    char* at_ = nullptr;
};

// The bytes a run of characters may write into the target's buffer at once.
constexpr std::size_t RunRoom = 64 * 1024;

// The line rules of the line list, applied while a text is converted: CR LF, CR and LF
// each end a line, a NUL ends the text, a last line without a break gets one.
class Lines {
public:
    explicit Lines(std::string_view lineEnd) : lineEnd_(lineEnd) {}

    /// Handles the ASCII byte at `i` of `p` (n bytes), writing at `out`; false when the
    /// text ends there. `i` and `out` move on.
    bool Ascii(const unsigned char* p, std::size_t n, std::size_t& i, char*& out) {
        unsigned char b = p[i++];
        if (b == '\r' || b == '\n') {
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
        if (open_) {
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
                    StreamedTarget& target) {
    const std::vector<char16_t>& table = PairTable(from);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    std::size_t i = 0;
    while (i < n) {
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
            if (i + 1 >= n || p[i + 1] < 0x40) {
                break;
            }
            char16_t unit = table[static_cast<std::size_t>(b << 8 | p[i + 1])];
            if (unit == 0xFFFF) {
                break;
            }
            if (unit < 0x800) {
                *out++ = static_cast<char>(0xC0 | unit >> 6);
                *out++ = static_cast<char>(0x80 | (unit & 0x3F));
            } else {
                *out++ = static_cast<char>(0xE0 | unit >> 12);
                *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
                *out++ = static_cast<char>(0x80 | (unit & 0x3F));
            }
            lines.Opened();
            i += 2;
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
        target.Put(utf8.FromUtf16(from.ToUtf16(character), replaced));
        i += length;
    }
    lines.End(target);
}

// Well-formed UTF-8 in a code page: three-byte characters the table holds as two bytes,
// ASCII as it is, anything else by the code page's encoder (which counts what becomes
// '?'). A byte that does not decode is handed to `fail`, which does not return.
template <typename Fail>
void Utf8ToCodePage(std::string_view text, const TextCodec& to, Lines& lines,
                    StreamedTarget& target, std::size_t& replaced, Fail&& fail) {
    const std::uint16_t* table = to.Page()->EncodeTable();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const TextCodec utf8 = TextCodec::Of(Encoding::Utf8);
    std::size_t i = 0;
    while (i < n) {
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
        }
        std::size_t lost = 0;
        target.Put(to.FromUtf16(utf8.ToUtf16(text.substr(i, length)), lost));
        replaced += lost;
        i += length;
    }
    lines.End(target);
}

}  // namespace

std::optional<ConvertTarget> ConvertTargetFromName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "gbk") {
        return ConvertTarget::Gbk;
    }
    if (lower == "gb18030") {
        return ConvertTarget::Gb18030;
    }
    if (lower == "utf-8") {
        return ConvertTarget::Utf8;
    }
    if (lower == "utf-8-bom") {
        return ConvertTarget::Utf8Bom;
    }
    if (lower == "utf-16le") {
        return ConvertTarget::Utf16LE;
    }
    return std::nullopt;
}

std::optional<LineEnding> LineEndingFromName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "crlf") {
        return LineEnding::CrLf;
    }
    if (lower == "lf") {
        return LineEnding::Lf;
    }
    return std::nullopt;
}

ConvertOutcome ConvertFileTo(const FsPath& source, const FsPath& target,
                             const ConvertOptions& options, Progress* progress) {
    ConvertOutcome outcome;
    MappedSource mapped;
    ProgressFile(progress, source);
    try {
        mapped = MapWhole(source);
        outcome.from = ResolveEncoding(source, options.from);
    } catch (const TxtError&) {
        // As the conversion always reported a source it could not read.
        throw TxtError(ConvertMessages::DecodeFailed);
    }
    // The source is read whole before the target is written: its bytes are the amount.
    const std::uint64_t size = mapped.mapping.Bytes().size();
    ProgressBegin(progress, ProgressUnit::Bytes, size, 1);
    if (ReadsAsGbk(outcome.from) && options.to == ConvertTarget::Gbk) {
        // GBK to GBK: the bytes pass unchanged but for the line rules, as they always did.
        LineList lines;
        lines.SetText(std::string(mapped.mapping.Bytes()));
        if (options.lineEnding == LineEnding::CrLf) {
            CheckCancel(progress);
            ProgressAdvance(progress, size);
            lines.SaveToFile(target);
        } else {
            CheckCancel(progress);
            ProgressAdvance(progress, size);
            LineList::SaveBytesToFile(target, WithLf(lines.TextView()));
        }
        return outcome;
    }
    const std::string_view bytes = mapped.mapping.Bytes();
    const TextCodec from = TextCodec::Of(outcome.from);
    const std::size_t mark = MarkLengthOf(bytes, outcome.from);
    const bool toCodePage =
        options.to == ConvertTarget::Gbk || options.to == ConvertTarget::Gb18030;
    const bool toUtf8 = options.to == ConvertTarget::Utf8 || options.to == ConvertTarget::Utf8Bom;
    const bool lenient = !options.from.fixed && options.to == ConvertTarget::Gbk &&
                         options.lineEnding == LineEnding::CrLf && mark != 0;
    if (outcome.from == Encoding::Utf8 && toCodePage && !lenient) {
        // The fast path from UTF-8, its bytes checked on the way: one pass of tables, the
        // line rules on the way, the target written as it is made (and removed, or left
        // as it was, when a byte does not decode).
        Lines lines(options.lineEnding == LineEnding::CrLf ? "\r\n" : "\n");
        StreamedTarget out(target);
        Utf8ToCodePage(
            bytes.substr(mark), TextCodec::Of(EncodingOf(options.to)), lines, out, outcome.replaced,
            [&](std::size_t position) {
                throw TxtError(UndecodableMessage(source, outcome.from, mark + position));
            });
        CheckCancel(progress);  // the target is then removed, or left as it was
        ProgressAdvance(progress, size);
        out.Finish();
        return outcome;
    }
    const std::optional<std::size_t> bad = FirstUndecodable(bytes, outcome.from);
    if (bad && lenient) {
        // A marked file with the default choices is read as the conversion always read
        // it, leniently (a lone surrogate or half a code unit passes as before).
        LineList lines;
        EncodingKind kind = ekAnsi;
        if (!TFileConvert::LoadDecodedText(source, lines, kind, progress)) {
            throw TxtError(ConvertMessages::DecodeFailed);
        }
        CheckCancel(progress);
        ProgressAdvance(progress, size);
        lines.SaveToFile(target);
        return outcome;
    }
    if (bad) {
        throw TxtError(UndecodableMessage(source, outcome.from, *bad));
    }
    if (from.Page() && toUtf8) {
        // The fast path from a code page: one pass of tables over the text, the line rules
        // on the way, the target written as it is made.
        std::string_view text = bytes.substr(mark);
        Lines lines(options.lineEnding == LineEnding::CrLf ? "\r\n" : "\n");
        StreamedTarget out(target);
        if (options.to == ConvertTarget::Utf8Bom) {
            out.Put("\xEF\xBB\xBF");
        }
        CodePageToUtf8(text, from, lines, out);
        CheckCancel(progress);  // the target is then removed, or left as it was
        ProgressAdvance(progress, size);
        out.Finish();
        return outcome;
    }
    std::u16string units = from.ToUtf16(bytes.substr(mark));
    units = JoinLines(units, options.lineEnding == LineEnding::CrLf ? u"\r\n" : u"\n");
    const TextCodec to = TextCodec::Of(EncodingOf(options.to));
    std::string out;
    if (options.to == ConvertTarget::Utf8Bom || options.to == ConvertTarget::Utf16LE) {
        out = to.ByteOrderMark();
    }
    out += to.FromUtf16(units, outcome.replaced);
    CheckCancel(progress);
    ProgressAdvance(progress, size);
    LineList::SaveBytesToFile(target, out);
    return outcome;
}

std::string ConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target) {
    if (outcome.replaced == 0) {
        return "转换成功!";
    }
    return "转换成功!有 " + std::to_string(outcome.replaced) + " 个字符在" +
           std::string(platform::EncodingLabel(EncodingOf(target))) + "中没有，已写成“?”。";
}

}  // namespace txt
