// The conversion end to end, from a file to a file, in two ways chosen by the first byte:
//   - arbitrary bytes in a chosen or the detected encoding, to any target: the conversion
//     succeeds or raises the program's own error; with --lossy, bytes without NUL always
//     convert; a refused conversion leaves an existing target as it was and makes no new one;
//   - text that the source's and the target's encodings both hold, written in the source's:
//     it converts without a character lost or counted, and the target read back is the text
//     with its lines ended as asked.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/common/Errors.h"
#include "core/convert/EncodedConvert.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextCodec.h"

namespace {

namespace fs = std::filesystem;
using txt::ConvertTarget;
using txt::ConvertTargets;
using txt::LineEnding;
using txt::fuzz::Check;
using txt::fuzz::OutputFolder;
using txt::fuzz::ReadWhole;
using txt::platform::Encoding;
using txt::platform::TextCodec;

constexpr Encoding Sources[] = {Encoding::Gbk,  Encoding::Gb18030, Encoding::Big5,
                                Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE};

std::size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// True when `c` (one UTF-8 character) is written in `encoding` and read back as itself.
bool Holds(const TextCodec& codec, std::string_view c) {
    std::optional<std::string> bytes = codec.FromUtf8Exact(c);
    return bytes && !bytes->empty() && codec.ToUtf8(*bytes) == c;
}

// `text` (UTF-8) with its lines ended by `end`, as the line rules read it: CR LF, CR and LF
// each end a line, and the last line gets an end too.
std::string WithLineEnds(std::string_view text, std::string_view end) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines += end;
            i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
        } else {
            lines += text[i];
        }
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') {
        lines += end;
    }
    return lines;
}

// Bytes as they come: the conversion succeeds or refuses with the program's own error.
void ConvertBytes(const txt::fuzz::MemoryFile& source, const fs::path& target, unsigned char how,
                  std::string_view bytes) {
    const bool detected = (how & 0x07) == 0x07;
    txt::ConvertOptions options;
    if (!detected) {
        options.from.fixed = Sources[(how & 0x07) % std::size(Sources)];
    }
    options.to = ConvertTargets[(how >> 3) % std::size(ConvertTargets)].target;
    options.lineEnding = (how & 0x40) != 0 ? LineEnding::Keep : LineEnding::CrLf;
    options.lossy = true;
    const bool existing = (how & 0x80) != 0;
    std::error_code ignored;
    fs::remove(target, ignored);
    if (existing) {
        std::ofstream(target, std::ios::binary) << "OLD";
    }
    bool converted = false;
    try {
        txt::ConvertFileTo(source.Path(), txt::FsPath(target.string()), options);
        converted = true;
    } catch (const txt::TxtError&) {
        // refused: the target is checked below
    }
    const bool byteEncoding = !detected && TextCodec::Of(*options.from.fixed).Page() != nullptr;
    if (converted) {
        Check(fs::exists(target), "a conversion that succeeds leaves its target");
        // No trail byte of these code pages is 0: a 0 byte is a NUL, which is refused.
        Check(!byteEncoding || bytes.find('\0') == std::string_view::npos,
              "a source holding NUL is refused, never cut short");
        return;
    }
    Check(bytes.find('\0') != std::string_view::npos || bytes.empty() || detected,
          "a lossy conversion of bytes without NUL in a chosen encoding never fails");
    if (existing) {
        Check(ReadWhole(target) == "OLD", "a refused conversion leaves the target as it was");
    } else {
        Check(!fs::exists(target), "a refused conversion makes no target");
    }
}

// Text both encodings hold: converted without loss and read back as it was.
void ConvertText(txt::fuzz::MemoryFile& source, const fs::path& target, unsigned char how,
                 std::string_view bytes) {
    const Encoding from = Sources[(how & 0x07) % std::size(Sources)];
    const ConvertTarget to = ConvertTargets[(how >> 3) % std::size(ConvertTargets)].target;
    const bool lf = (how & 0x40) != 0;
    const TextCodec fromCodec = TextCodec::Of(from);
    const TextCodec toCodec = TextCodec::Of(to.encoding);
    // The bytes as UTF-8 (what does not decode becomes U+FFFD), less NUL, a leading U+FEFF
    // (a mark) and the characters either encoding lacks.
    const std::string utf8 = TextCodec::Of(Encoding::Utf8).ToUtf8(bytes);
    std::string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view c = std::string_view(utf8).substr(i, length);
        i += length;
        if (c == std::string_view("\0", 1) || (text.empty() && c == "\xEF\xBB\xBF")) {
            continue;
        }
        if (Holds(fromCodec, c) && Holds(toCodec, c)) {
            text += c;
        }
    }
    std::optional<std::string> encoded = fromCodec.FromUtf8Exact(text);
    Check(encoded.has_value(), "the text is held by the source's encoding");
    // A marked source is detected by its mark; the others are read as chosen.
    const bool marked = from == Encoding::Utf16LE || from == Encoding::Utf16BE;
    source.Set(std::string(marked ? fromCodec.ByteOrderMark() : "") + *encoded);
    txt::ConvertOptions options;
    if (!marked) {
        options.from.fixed = from;
    }
    options.to = to;
    options.lineEnding = lf ? LineEnding::Lf : LineEnding::CrLf;
    std::error_code ignored;
    fs::remove(target, ignored);
    const txt::ConvertOutcome outcome =
        txt::ConvertFileTo(source.Path(), txt::FsPath(target.string()), options);
    Check(outcome.from == from, "the source is read in its encoding");
    Check(outcome.replaced == 0 && outcome.undecodable == 0,
          "text both encodings hold loses no character");
    std::string written = ReadWhole(target);
    const std::string mark = to.mark ? std::string(toCodec.ByteOrderMark()) : std::string();
    Check(written.compare(0, mark.size(), mark) == 0, "the target begins with its mark");
    written.erase(0, mark.size());
    Check(toCodec.ToUtf8(written) == WithLineEnds(text, lf ? "\n" : "\r\n"),
          "the target read back is the text with its lines ended as asked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static txt::fuzz::MemoryFile source;
    static const OutputFolder output;
    if (size < 2) {
        return 0;
    }
    const fs::path target = output.Path() / "target.txt";
    const std::string_view bytes = txt::fuzz::Bytes(data + 2, size - 2);
    if ((data[0] & 1) == 0) {
        source.Set(bytes);
        ConvertBytes(source, target, data[1], bytes);
    } else {
        ConvertText(source, target, data[1], bytes);
    }
    return 0;
}
