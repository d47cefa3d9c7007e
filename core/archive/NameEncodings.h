#pragma once

// File names in the encoding they were meant in. Names made on a Chinese Windows are GBK
// (or Big5) bytes; an archiver that takes them for code page 437 (unzip) or Latin-1 turns
// them into UTF-8 mojibake ("第一卷" -> "╡┌╥╗╛φ"). These functions tell which reading a
// name was meant in and give it in UTF-8, conservatively: a reading is taken only when it
// decodes every byte and reads as a Chinese name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Encoding.h"

namespace txt {

/// How a name got its wrong form.
enum class NameReading {
    Raw,     ///< the name is the bytes of a code page (GBK, Big5), not UTF-8
    Cp437,   ///< UTF-8 made by reading those bytes as code page 437
    Latin1,  ///< UTF-8 made by reading them as Latin-1
};

/// The right UTF-8 form of a name and how it was found.
struct NameRepair {
    std::string utf8;
    NameReading reading = NameReading::Raw;
    platform::Encoding encoding = platform::Encoding::Gbk;
};

/// `bytes` (code page 437) in UTF-8; every byte has a character.
std::string Cp437ToUtf8(std::string_view bytes);
/// The code page 437 bytes of a UTF-8 text, or nothing when a character has none.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
/// The Latin-1 bytes of a UTF-8 text, or nothing when a character is beyond U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8);

/// `bytes` in `encoding` (GBK, GB18030, Big5) as UTF-8, or nothing when a byte decodes to
/// no character, to a character of the private use area or to a control character.
std::optional<std::string> DecodeNameExact(std::string_view bytes, platform::Encoding encoding);

/// Whether a UTF-8 name reads as a Chinese name: ASCII, Chinese characters and Chinese
/// punctuation only, at least `minIdeographs` Chinese characters, and at least
/// `knownShare` of them in common use in `encoding` (GBK: GB2312's characters; Big5: its
/// common ones; another value: either).
bool ReadsAsChineseName(std::string_view utf8, int minIdeographs = 1, double knownShare = 0.5,
                        platform::Encoding encoding = platform::Encoding::Utf8);
/// The share of a name's Chinese characters in common use in `encoding`, as
/// ReadsAsChineseName weighs it; -1 when it is no Chinese name at all.
double ChineseNameShare(std::string_view utf8, int minIdeographs, platform::Encoding encoding);
/// Whether a UTF-8 text holds a Chinese character (it is then taken as right).
bool HoldsIdeograph(std::string_view utf8);

/// The code page that the names not in UTF-8 were most likely written in, judged over all
/// of them together (a short name alone reads in GBK and Big5 alike): GBK, GB18030 or
/// Big5; GBK when the names give no evidence.
platform::Encoding NamesCodePage(const std::vector<std::string>& rawNames);

/// The right name for `name` (one path component, bytes as the file system holds them),
/// or nothing when it is right already or no reading is clearly better. `codePage` is
/// NamesCodePage of the names around it, tried first for raw bytes.
std::optional<NameRepair> RepairName(std::string_view name, platform::Encoding codePage);

}  // namespace txt
