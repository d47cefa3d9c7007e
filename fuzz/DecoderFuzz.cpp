// The byte-order-mark detection and the decoders on arbitrary files: the kind follows the
// first bytes; a UTF-16 file, and a UTF-8 file that is well-formed, decode to what the code
// page's own conversion of the same characters gives; a failed load leaves the lines alone.

#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/convert/UFileConvert.h"
#include "core/files/LineList.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/CodePage.h"

namespace {

using txt::EncodingKind;
using txt::LineList;
using txt::TFileConvert;
using txt::fuzz::Check;

// A mark cut short is no mark: the bytes EF BB alone, or an empty input, fall through to ekAnsi.
EncodingKind KindOfFirstBytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return txt::ekUtf8;
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return txt::ekUtf16LE;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return txt::ekUtf16BE;
    }
    return txt::ekAnsi;
}

// The joined text a line list makes of `text`.
std::string AsLines(std::string_view text) {
    // Expected text goes through a line list just as loaded text does, so whatever the list does
    // to line ends is the same on both sides of a comparison.
    LineList lines;
    lines.SetText(text);
    return lines.Text().Bytes();
}

// Pairs bytes into code units without joining or checking surrogates. An odd last byte is dropped,
// so 41 00 42 read little-endian gives the single unit 0x0041. With bigEndian, 4E 2D gives 0x4E2D.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(
            static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first));
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file serves every input of the process, so Set must run before anything reads its path.
    static txt::fuzz::MemoryFile file;
    const std::string_view bytes = txt::fuzz::Bytes(data, size);
    const EncodingKind expectedKind = KindOfFirstBytes(bytes);
    // Three bytes are the longest mark; substr gives fewer when the input is shorter.
    Check(TFileConvert::EncodingOfPrefix(bytes.substr(0, 3)) == expectedKind,
          "the kind is the one its first bytes name");
    file.Set(bytes);
    Check(TFileConvert::DetectFileEncoding(file.Path()) == expectedKind,
          "a file's kind is the one its first bytes name");

    // Known content put in before the load, so that a failed load can be told from one that
    // cleared or half filled the lines.
    const std::string before = "kept\r\n";
    LineList lines;
    lines.SetText(before);
    EncodingKind kind = txt::ekAnsi;
    const bool loaded = TFileConvert::LoadDecodedText(file.Path(), lines, kind);
    if (!loaded) {
        // Failure is tolerated only for a UTF-8 mark followed by an ill-formed body; every other
        // case below also requires loaded.
        Check(lines.Text().Bytes() == before, "a failed load leaves the lines as they were");
    } else {
        Check(kind == expectedKind, "the load tells the file's kind");
    }

    const txt::platform::CodePage& page = txt::platform::CodePage::Ansi();
    switch (expectedKind) {
        case txt::ekAnsi:
            Check(loaded && lines.Text().Bytes() == AsLines(bytes),
                  "a file without a mark loads as it is");
            break;
        case txt::ekUtf16LE:
        case txt::ekUtf16BE: {
            std::u16string units = Utf16Units(bytes.substr(2), expectedKind == txt::ekUtf16BE);
            Check(loaded && lines.Text().Bytes() == AsLines(page.FromUtf16(units)),
                  "UTF-16 decodes as the code page converts its units");
            break;
        }
        case txt::ekUtf8: {
            std::string_view body = bytes.substr(3);
            if (!txt::fuzz::IsStrictUtf8(body)) {
                break;  // read as the system's decoder would; not compared here
            }
            // One unit per byte is always enough: sequences of 1, 2 or 3 bytes give one unit and 4
            // bytes give two. Pure ASCII fills the buffer exactly, leaving no room for a
            // terminator, which ICU reports as a warning that U_SUCCESS accepts.
            std::u16string units(body.size(), u'\0');
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8(reinterpret_cast<UChar*>(units.data()),
                          static_cast<int32_t>(units.size()), &length, body.data(),
                          static_cast<int32_t>(body.size()), &status);
            Check(U_SUCCESS(status), "ICU reads well-formed UTF-8");
            // Cuts the unused tail, which would otherwise be converted as NUL characters: a single
            // 3-byte character leaves two spare units.
            units.resize(static_cast<std::size_t>(length));
            Check(loaded && lines.Text().Bytes() == AsLines(page.FromUtf16(units)),
                  "well-formed UTF-8 decodes as the code page converts its characters");
            break;
        }
    }
    return 0;
}
