#include "core/archive/NameEncodings.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/encodings/EncodingDetection.h"
#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

namespace txt {

namespace {

using platform::Encoding;

// Code page 437's characters for the bytes 0x80 to 0xFF, from ICU's table.
const std::array<char16_t, 128>& Cp437High() {
    static const std::array<char16_t, 128> table = [] {
        std::array<char16_t, 128> units{};
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("ibm-437_P100-1995", &status);
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            const char in = static_cast<char>(byte);
            UChar out[4] = {};
            status = U_ZERO_ERROR;
            const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
            units[byte - 0x80] = U_SUCCESS(status) && length == 1 ? out[0] : u'\uFFFD';
        }
        ucnv_close(converter);
        // ICU gives 0xE6 as the Greek mu; glibc, Perl (convmv) and Python give the micro
        // sign, as unzip's names hold it. Both are read back as 0xE6.
        units[0xE6 - 0x80] = u'\u00B5';
        return units;
    }();
    return table;
}

// The code points of valid UTF-8, or nothing.
std::optional<std::u32string> CodePoints(std::string_view utf8) {
    if (platform::utf8::FirstInvalid(utf8)) {
        return std::nullopt;
    }
    std::u32string codes;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = 0;
        bool valid = false;
        i += platform::utf8::SequenceAt(p, utf8.size(), i, code, valid);
        codes += code;
    }
    return codes;
}

bool IsIdeograph(char32_t code) {
    return (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3400 && code <= 0x4DBF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0x20000 && code <= 0x2FFFF);
}

// Punctuation and forms a Chinese name may hold beside its characters.
bool IsChinesePunctuation(char32_t code) {
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF01 && code <= 0xFF5E) ||
           (code >= 0x2014 && code <= 0x2026) || code == 0x00B7 || code == 0x30FB;
}

// The characters in common use: the 6,763 of GB2312 (in GBK, a lead byte from 0xB0 to
// 0xF7 and a second byte from 0xA1) and the 5,401 common ones of Big5 (lead bytes 0xA4 to
// 0xC6), which hold the characters of nearly every real name and few of the rare ones
// that bytes taken for the wrong code page give.
bool IsCommon(char32_t code, Encoding encoding) {
    static constexpr char32_t First = 0x4E00;
    static constexpr char32_t Last = 0x9FFF;
    // For each character of the range: in common use in GBK (bit 0), in Big5 (bit 1).
    static const std::vector<std::uint8_t> common = [] {
        std::vector<std::uint8_t> table(Last - First + 1);
        const platform::TextCodec gbk = platform::TextCodec::Of(Encoding::Gbk);
        const platform::TextCodec big5 = platform::TextCodec::Of(Encoding::Big5);
        for (char32_t c = First; c <= Last; ++c) {
            const std::u16string unit(1, static_cast<char16_t>(c));
            const std::optional<std::string> inGbk = gbk.FromUtf16Exact(unit);
            const std::optional<std::string> inBig5 = big5.FromUtf16Exact(unit);
            auto byte = [](const std::string& bytes, std::size_t i) {
                return static_cast<unsigned char>(bytes[i]);
            };
            const bool gb2312 = inGbk && inGbk->size() == 2 && byte(*inGbk, 0) >= 0xB0 &&
                                byte(*inGbk, 0) <= 0xF7 && byte(*inGbk, 1) >= 0xA1;
            const bool big5Common = inBig5 && inBig5->size() == 2 && byte(*inBig5, 0) >= 0xA4 &&
                                    byte(*inBig5, 0) <= 0xC6;
            table[c - First] = static_cast<std::uint8_t>((gb2312 ? 1 : 0) | (big5Common ? 2 : 0));
        }
        return table;
    }();
    if (code < First || code > Last) {
        return false;
    }
    const std::uint8_t bits = common[code - First];
    switch (encoding) {
        case Encoding::Big5:
            return (bits & 2) != 0;
        case Encoding::Gbk:
        case Encoding::Gb18030:
            return (bits & 1) != 0;
        default:
            return bits != 0;
    }
}

bool IsCodePage(Encoding encoding) {
    return encoding == Encoding::Gbk || encoding == Encoding::Gb18030 || encoding == Encoding::Big5;
}

// Whether every byte beyond ASCII is 0xA1 or more and stands in a run of an even length.
bool PairsBeyondAscii(std::string_view bytes) {
    std::size_t run = 0;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            if (run % 2 != 0) {
                return false;
            }
            run = 0;
        } else if (byte < 0xA1) {
            return false;
        } else {
            ++run;
        }
    }
    return run % 2 == 0;
}

bool HoldsLeadOfGb2312(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0xB0; });
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        platform::utf8::Append(out, byte < 0x80 ? byte : Cp437High()[byte - 0x80]);
    }
    return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
    std::optional<std::u32string> codes = CodePoints(utf8);
    if (!codes) {
        return std::nullopt;
    }
    const std::array<char16_t, 128>& high = Cp437High();
    std::string out;
    for (char32_t code : *codes) {
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        if (code == 0x03BC) {
            code = 0x00B5;
        }
        const auto* found = std::find(high.begin(), high.end(), code);
        if (code > 0xFFFF || found == high.end()) {
            return std::nullopt;
        }
        out += static_cast<char>(0x80 + (found - high.begin()));
    }
    return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::optional<std::u32string> codes = CodePoints(utf8);
    if (!codes) {
        return std::nullopt;
    }
    std::string out;
    for (char32_t code : *codes) {
        if (code > 0xFF) {
            return std::nullopt;
        }
        out += static_cast<char>(code);
    }
    return out;
}

std::optional<std::string> DecodeNameExact(std::string_view bytes, Encoding encoding) {
    if (!IsCodePage(encoding)) {
        return std::nullopt;
    }
    const std::u16string units = platform::TextCodec::Of(encoding).ToUtf16(bytes);
    for (char16_t unit : units) {
        if (unit == u'\uFFFD' || unit < 0x20 || unit == 0x7F ||
            (unit >= 0xE000 && unit <= 0xF8FF) || (unit >= 0x80 && unit < 0xA0)) {
            return std::nullopt;
        }
    }
    return platform::TextCodec::Of(encoding).ToUtf8(bytes);
}

bool HoldsIdeograph(std::string_view utf8) {
    std::optional<std::u32string> codes = CodePoints(utf8);
    return codes && std::any_of(codes->begin(), codes->end(), IsIdeograph);
}

bool ReadsAsChineseName(std::string_view utf8, int minIdeographs, double knownShare,
                        platform::Encoding encoding) {
    return ChineseNameShare(utf8, minIdeographs, encoding) >= knownShare;
}

double ChineseNameShare(std::string_view utf8, int minIdeographs, platform::Encoding encoding) {
    std::optional<std::u32string> codes = CodePoints(utf8);
    if (!codes) {
        return -1;
    }
    int ideographs = 0;
    int common = 0;
    for (char32_t code : *codes) {
        if (IsIdeograph(code)) {
            ++ideographs;
            common += IsCommon(code, encoding) ? 1 : 0;
        } else if (code < 0x20 || (code >= 0x7F && !IsChinesePunctuation(code))) {
            return -1;
        }
    }
    if (ideographs == 0 || ideographs < minIdeographs) {
        return -1;
    }
    return static_cast<double>(common) / ideographs;
}

platform::Encoding NamesCodePage(const std::vector<std::string>& rawNames) {
    std::string joined;
    for (const std::string& name : rawNames) {
        if (platform::utf8::FirstInvalid(name)) {
            joined += name;
            joined += '\n';
        }
    }
    if (joined.empty()) {
        return Encoding::Gbk;
    }
    const Encoding found = DetectEncoding(joined).encoding;
    return IsCodePage(found) ? found : Encoding::Gbk;
}

std::optional<NameRepair> RepairName(std::string_view name, platform::Encoding codePage) {
    if (!IsCodePage(codePage)) {
        codePage = Encoding::Gbk;
    }
    const Encoding other = codePage == Encoding::Big5 ? Encoding::Gbk : Encoding::Big5;
    if (platform::utf8::FirstInvalid(name)) {
        // Bytes of a code page: the reading with more characters in common use in it, the
        // folder's own code page when both read as well.
        std::optional<NameRepair> best;
        double bestShare = 0.5;
        for (Encoding encoding : {codePage, other}) {
            std::optional<std::string> decoded = DecodeNameExact(name, encoding);
            const double share = decoded ? ChineseNameShare(*decoded, 1, encoding) : -1;
            if (share > bestShare || (share == bestShare && !best)) {
                best = NameRepair{std::move(*decoded), NameReading::Raw, encoding};
                bestShare = share;
            }
        }
        return best;
    }
    // A right UTF-8 name: ASCII only, or Chinese already.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
        HoldsIdeograph(name)) {
        return std::nullopt;
    }
    // Mojibake: the bytes each misreading came from, read in GBK (and Big5). Code page
    // 437 gives the lead bytes of GB2312's characters (0xB0 and up) as box drawing, Greek
    // and mathematical signs, which no real name is made of; its accented letters (below
    // 0xB0) alone ("Ñoño") are taken as a European name. Latin-1's
    // letters are also the letters of real names in European languages ("Ñoño" is two
    // GBK pairs), so a Latin-1 reading asks for more: two Chinese characters or more, all
    // of them common ones, each of two bytes beyond ASCII (as every character of GB2312
    // is), so that no accented letter followed by a plain one is taken for a pair.
    struct Misreading {
        NameReading reading;
        std::optional<std::string> bytes;
        int minIdeographs;
        double knownShare;
    };
    const Misreading misreadings[] = {
        {NameReading::Cp437, Utf8ToCp437(name), 1, 0.5},
        {NameReading::Latin1, Utf8ToLatin1(name), 2, 1.0},
    };
    for (const Misreading& misreading : misreadings) {
        if (!misreading.bytes ||
            (misreading.reading == NameReading::Latin1 && !PairsBeyondAscii(*misreading.bytes)) ||
            (misreading.reading == NameReading::Cp437 && !HoldsLeadOfGb2312(*misreading.bytes))) {
            continue;
        }
        for (Encoding encoding : {Encoding::Gbk, Encoding::Big5}) {
            std::optional<std::string> decoded = DecodeNameExact(*misreading.bytes, encoding);
            if (decoded && ReadsAsChineseName(*decoded, misreading.minIdeographs,
                                              misreading.knownShare, encoding)) {
                return NameRepair{std::move(*decoded), misreading.reading, encoding};
            }
        }
    }
    return std::nullopt;
}

}  // namespace txt
