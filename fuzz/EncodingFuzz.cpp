// Encoding detection and the text codecs on arbitrary bytes: detection names an encoding
// its bytes allow, with a sure answer only for a mark or ASCII; in every encoding the
// start of the character at any position agrees with a walk by character lengths from the
// start; decoding, encoding and decoding again gives the same characters; the upper-case
// copy keeps every byte position.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/encodings/EncodingDetection.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

namespace {

using txt::fuzz::Check;
using txt::platform::Encoding;
using txt::platform::TextCodec;

void CheckDetection(std::string_view bytes) {
    const txt::Detection found = txt::DetectEncoding(bytes);
    Check(found.confidence >= 0.5 && found.confidence <= 1, "how sure lies in [0.5, 1]");
    std::size_t mark = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        mark = 3;
        Check(found.encoding == Encoding::Utf8, "EF BB BF names UTF-8");
    } else if (bytes.starts_with("\xFF\xFE")) {
        mark = 2;
        Check(found.encoding == Encoding::Utf16LE, "FF FE names UTF-16LE");
    } else if (bytes.starts_with("\xFE\xFF")) {
        mark = 2;
        Check(found.encoding == Encoding::Utf16BE, "FE FF names UTF-16BE");
    }
    Check(found.markLength == mark, "the mark's length is the mark's");
    if (mark != 0) {
        Check(found.confidence == 1, "a mark is sure");
        return;
    }
    bool low = true;
    for (char c : bytes) {
        low = low && static_cast<unsigned char>(c) < 0x80;
    }
    const bool ascii = low && bytes.find('\0') == std::string_view::npos;
    Check(!ascii || found.encoding == Encoding::Ascii, "bytes below 0x80 without NUL are ASCII");
    Check(found.encoding != Encoding::Ascii || low, "ASCII holds only bytes below 0x80");
    Check(ascii || found.confidence < 1, "only a mark and ASCII are sure");
    if (found.encoding == Encoding::Utf8) {
        // UTF-8 but for at most one bad sequence in four good ones beyond ASCII.
        std::size_t good = 0, bad = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t code = 0;
            bool valid = false;
            const std::size_t length =
                txt::platform::utf8::SequenceAt(p, bytes.size(), i, code, valid);
            if (!valid && i + length > bytes.size()) {
                break;  // cut by the end
            }
            good += valid && p[i] >= 0x80;
            bad += !valid;
            i += length;
        }
        Check(good > 0 && bad * 4 <= good, "UTF-8 is named only for text that is mostly UTF-8");
    }
    Check(found.sure == found.others.empty(), "an answer is unsure when others are plausible");
    for (Encoding other : found.others) {
        Check(other != found.encoding, "the other readings are other encodings");
    }
}

// A forward walk by CharLength: every byte's character start is where the walk entered
// that character. For a code page only where every byte after a character's first is one
// that cannot stand alone, as CharStart reads back to such a byte.
void CheckBoundaries(const TextCodec& codec, std::string_view bytes) {
    const txt::platform::CodePage* page = codec.Page();
    const unsigned char alone = page && page->MaxCharLength() == 4 ? 0x30 : 0x40;
    bool comparable = true;
    std::size_t walked = 0;
    std::string starts(bytes.size(), '\0');  // 1 where a character starts
    while (walked < bytes.size()) {
        const std::size_t length = codec.CharLength(bytes, walked);
        Check(length >= 1 && length <= 4, "a character takes 1 to 4 bytes");
        Check(length % codec.UnitSize() == 0, "a character takes whole code units");
        starts[walked] = 1;
        for (std::size_t k = 1; page && k < length && walked + k < bytes.size(); ++k) {
            comparable = comparable && static_cast<unsigned char>(bytes[walked + k]) >= alone;
        }
        walked += length;
    }
    if (!comparable) {
        return;
    }
    std::size_t start = 0;
    for (std::size_t position = 0; position < bytes.size(); ++position) {
        if (starts[position]) {
            start = position;
        }
        Check(codec.CharStart(bytes, position) == start,
              "the character start agrees with a forward walk");
    }
    Check(codec.CharStart(bytes, bytes.size()) == bytes.size(), "the end is a boundary");
}

// Decoded characters encoded back, where the encoding holds them all, decode to the same
// characters; the decoding as UTF-8 is the decoding as UTF-16 written in UTF-8.
void CheckRoundTrip(const TextCodec& codec, std::string_view bytes) {
    const std::u16string decoded = codec.ToUtf16(bytes);
    if (std::optional<std::string> encoded = codec.FromUtf16Exact(decoded)) {
        Check(codec.ToUtf16(*encoded) == decoded, "decode, encode, decode gives the same text");
        std::size_t replaced = 1;
        Check(codec.FromUtf16(decoded, replaced) == *encoded && replaced == 0,
              "an exact encoding replaces nothing");
        std::optional<std::string> typed = codec.FromUtf8Exact(codec.ToUtf8(*encoded));
        bool loneSurrogate = false;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            char16_t unit = decoded[i];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < decoded.size() &&
                decoded[i + 1] >= 0xDC00 && decoded[i + 1] <= 0xDFFF) {
                ++i;
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                loneSurrogate = true;
            }
        }
        if (!loneSurrogate) {
            Check(typed && codec.ToUtf16(*typed) == decoded,
                  "the text as UTF-8 typed back gives the same characters");
        }
    }
    Check(codec.ToUpper(bytes).size() == bytes.size(), "upper case keeps every byte position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = txt::fuzz::Bytes(data, size);
    CheckDetection(bytes);
    for (Encoding encoding : txt::platform::AllEncodings) {
        const TextCodec codec = TextCodec::Of(encoding);
        CheckBoundaries(codec, bytes);
        CheckRoundTrip(codec, bytes);
    }
    return 0;
}
