#pragma once

// What every tool needs to read a file in its own encoding: the encoding it is read in
// (the user's choice, or detection's answer), the byte-order mark it starts with, the
// check that its bytes decode, and the characters of a text one by one with the facts the
// heading rule asks of them. GBK and ASCII files keep the code page 936 rules of the
// tools unchanged; everything here serves the other encodings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/encodings/EncodingDetection.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextCodec.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// True for the encodings that the tools read by the code page 936 rules, byte for byte
/// as they always did: Ascii and Gbk.
inline bool ReadsAsGbk(platform::Encoding encoding) {
    return encoding == platform::Encoding::Ascii || encoding == platform::Encoding::Gbk;
}

/// The reading a tool takes of the file at `path`: the chosen encoding (sure, as the user
/// named it), or what detection finds in the file's first bytes, with its sureness for the
/// tools that write only with a sure reading. Raises "Cannot open file ..." when detection
/// cannot open the file. A pipe or a device is read as GBK, the tools' own rules, without
/// reading it ahead.
Detection ResolveDetection(const FsPath& path, platform::EncodingChoice choice);

/// The encoding of ResolveDetection.
platform::Encoding ResolveEncoding(const FsPath& path, platform::EncodingChoice choice);

/// The length of the byte-order mark of `encoding` that `text` starts with (3 for UTF-8,
/// 2 for UTF-16), 0 when it starts with none or the encoding has none.
using platform::MarkLengthOf;

/// The position of the first byte of `text` that begins no character of `encoding`
/// (a bad or cut UTF-8 sequence, a lone surrogate or odd last byte of UTF-16, a GB18030
/// or Big5 pair the code page does not hold), or nothing when every byte decodes. Every
/// byte decodes in GBK and ASCII, as the tools always read them.
std::optional<std::size_t> FirstUndecodable(std::string_view text, platform::Encoding encoding);

/// "文件 "<path>" 不是有效的UTF-8文本（第 N 字节无法解码），未作任何修改", N counted from 1.
std::string UndecodableMessage(const FsPath& path, platform::Encoding encoding,
                               std::size_t position);
/// What a tool that reads or rewrites a file around the bytes no character of its encoding
/// holds says of them: "文件 "<path>" 有 N 行含有无法按UTF-8解码的字节，已原样保留".
std::string KeptUndecodableMessage(std::string_view path, std::string_view label,
                                   std::size_t lines);
/// What a reading tool says when it goes on with a reading detection is not sure of:
/// "文件 "<path>" 的编码无法确定（GBK、Big5），按GBK读取；可用 --encoding 指定".
std::string UnsureReadingMessage(std::string_view path, const Detection& reading);
/// Raises a TxtError with UndecodableMessage when `text` does not decode in `encoding`.
void RequireDecodable(const FsPath& path, std::string_view text, platform::Encoding encoding);

/// One character of a text, as the heading rule and its relatives look at it.
using platform::TextChar;

/// Walks a text in one encoding character by character.
class CharReader {
public:
    explicit CharReader(platform::Encoding encoding);

    platform::Encoding GetEncoding() const { return codec_.GetEncoding(); }
    const platform::TextCodec& Codec() const { return codec_; }

    /// The character at `position` (< text.size(), a character boundary): the codec's
    /// CharAt.
    TextChar At(std::string_view text, std::size_t position) const;

    /// True for a character that ends a line: CR, LF, VT, FF, U+0085, U+2028, U+2029, and
    /// a character whose GBK form holds the byte 0x85, which the byte rules of GBK take
    /// for a line end (so a novel reads the same in every encoding as in GBK).
    static bool EndsLine(char32_t code);
    /// How many bytes the character counts for in the heading rule: 1 for ASCII, 2 for
    /// every other character, as GBK would store it.
    static std::size_t GbkWidth(char32_t code) { return code < 0x80 ? 1 : 2; }

    /// The end of the line that holds `position`: the position of its line-end character,
    /// or text.size().
    std::size_t LineEnd(std::string_view text, std::size_t position) const;

private:
    platform::TextCodec codec_;
};

}  // namespace txt
