#pragma once

// The names of the numbered files the tools write: a part of a split (novel01.txt) and a
// chapter file (1第一章 开端.txt). One way to join the pieces of such a name and to
// shorten a name the file system would refuse.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text/TextTypes.h"

namespace txt {

/// The longest file name the file system takes, in bytes.
inline constexpr std::size_t MaxFileNameBytes = 255;

/// `number` in decimal, padded with zeros to `digits` digits: (7, 3) -> "007", (12, 0) -> "12".
std::string PaddedNumber(std::int64_t number, std::size_t digits = 0);

/// One piece of a file name (UTF-8), and whether it may be shortened to make room.
struct NamePiece {
    std::string_view text;
    bool shortens = false;
};

/// <folder>/ and the pieces joined. A name longer than MaxFileNameBytes loses the end of
/// its first piece that shortens, at a character boundary, and when that piece is gone
/// the end of the next one: ("out", {{"novel", true}, {"01"}, {".txt", true}}).
FsPath NumberedFileName(const FsPath& folder, std::initializer_list<NamePiece> pieces);

}  // namespace txt
