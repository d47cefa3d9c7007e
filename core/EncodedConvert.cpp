/*
 * Converts a text file from a given or detected encoding to a chosen one and gives its lines one
 * kind of ending. ConvertFileTo reads the whole source into memory, resolves its encoding and
 * takes one of three ways: bytes passed through for GBK to GBK, a lenient reading for certain
 * marked files, or a strict conversion by way of UTF-16. The first two use LineList for the line
 * rules; the third uses JoinLines, which has to keep the same rules. ConvertedMessage then words
 * the outcome for the user.
 */
#include "core/EncodedConvert.h"

#include <algorithm>
#include <cctype>

#include "core/LineList.h"
#include "core/TextEncodings.h"
#include "core/UConvertRequest.h"
#include "core/UFileConvert.h"
#include "platform/FileServices.h"
#include "platform/TextCodec.h"

namespace txt {

namespace {

using platform::Encoding;
using platform::TextCodec;

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F may be in a plain char.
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
        // Both UTF-8 targets share a codec; ConvertFileTo adds the mark that tells them apart.
        case ConvertTarget::Utf8Bom:
            return Encoding::Utf8;
        case ConvertTarget::Utf16LE:
            return Encoding::Utf16LE;
    }
    return Encoding::Gbk;
}

std::string ReadWhole(const FsPath& path) {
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
    // A read may give fewer bytes than asked for, so it is repeated from where the last one ended.
    // If the file has shrunk since its size was taken, a read of 0 ends the loop and the buffer is
    // cut to what arrived.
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
    // find gives npos when there is no NUL, and min turns that into the full length.
    const std::size_t n = std::min(text.size(), text.find(u'\0'));
    for (std::size_t i = 0; i < n; ++i) {
        char16_t unit = text[i];
        if (unit != u'\r' && unit != u'\n') {
            continue;
        }
        out.append(text.substr(start, i - start));
        out.append(lineEnd);
        // Skips the LF of a CR LF pair, which would otherwise count as a second, empty line.
        // "a\r\nb\n\nc" gives the lines a, b, an empty one and c.
        if (unit == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    // A last line without an ending gets one; a text that already ends in one gets no extra line,
    // and an empty text stays empty.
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
        // No pair is left: the rest is copied as it is, and no ending is added.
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
    // Encodings that can be read but not written, such as big5 and utf-16be, end up here too.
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
                             const ConvertOptions& options) {
    ConvertOutcome outcome;
    std::string bytes;
    // Reading and detection share the try, so a failure in either gives the caller the same
    // message in place of its own.
    try {
        bytes = ReadWhole(source);
        outcome.from = ResolveEncoding(source, options.from);
    } catch (const TxtError&) {
        // As the conversion always reported a source it could not read.
        throw TxtError(ConvertMessages::DecodeFailed);
    }
    if (ReadsAsGbk(outcome.from) && options.to == ConvertTarget::Gbk) {
        // GBK to GBK: the bytes pass unchanged but for the line rules, as they always did.
        LineList lines;
        // `bytes` is moved away here, which is fine because this branch returns before it would be
        // needed again.
        lines.SetText(std::move(bytes));
        if (options.lineEnding == LineEnding::CrLf) {
            lines.SaveToFile(target);
        } else {
            LineList::SaveBytesToFile(target, WithLf(lines.TextView()));
        }
        return outcome;
    }
    const std::optional<std::size_t> bad = FirstUndecodable(bytes, outcome.from);
    // All the conditions have to hold: no encoding fixed by the caller, GBK with CR LF as the
    // target, and a byte-order mark in the file. If one fails, the undecodable byte is refused
    // below.
    if (bad && !options.from.fixed && options.to == ConvertTarget::Gbk &&
        options.lineEnding == LineEnding::CrLf && MarkLengthOf(bytes, outcome.from) != 0) {
        // A marked file with the default choices is read as the conversion always read
        // it, leniently (a lone surrogate or half a code unit passes as before).
        LineList lines;
        EncodingKind kind = ekAnsi;
        if (!TFileConvert::LoadDecodedText(source, lines, kind)) {
            throw TxtError(ConvertMessages::DecodeFailed);
        }
        lines.SaveToFile(target);
        return outcome;
    }
    // Thrown before anything is saved, so a refused source leaves the target untouched.
    if (bad) {
        throw TxtError(UndecodableMessage(source, outcome.from, *bad));
    }
    const TextCodec from = TextCodec::Of(outcome.from);
    const std::size_t mark = MarkLengthOf(bytes, outcome.from);
    // The mark is cut off before decoding, or it would become a character of the first line.
    std::u16string units = from.ToUtf16(std::string_view(bytes).substr(mark));
    bytes.clear();
    // clear alone keeps the capacity; this asks for the source's memory back before the joined and
    // encoded copies are made.
    bytes.shrink_to_fit();
    units = JoinLines(units, options.lineEnding == LineEnding::CrLf ? u"\r\n" : u"\n");
    const TextCodec to = TextCodec::Of(EncodingOf(options.to));
    std::string out;
    if (options.to == ConvertTarget::Utf8Bom || options.to == ConvertTarget::Utf16LE) {
        out = to.ByteOrderMark();
    }
    // The codec reports through `outcome.replaced` how many characters the target encoding lacks,
    // and ConvertedMessage reads that count.
    out += to.FromUtf16(units, outcome.replaced);
    LineList::SaveBytesToFile(target, out);
    return outcome;
}

// `target` has to be the one the file was converted to, as it names the encoding in the message.
std::string ConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target) {
    if (outcome.replaced == 0) {
        return "转换成功!";
    }
    return "转换成功!有 " + std::to_string(outcome.replaced) + " 个字符在" +
           std::string(platform::EncodingLabel(EncodingOf(target))) + "中没有，已写成“?”。";
}

}  // namespace txt
