#pragma once

// The names of the numbered files the tools write: a part of a split (novel01.txt) and a
// chapter file (1第一章 开端.txt). One way to join the pieces of such a name and to
// shorten a name the file system would refuse.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

/// The names one run writes into one folder, each given once. A chapter file's name is its
/// number followed by its heading, so that two can meet ("1" + "1a" and "11" + "a" are both
/// "11a.txt"); a name already given gets "(2)", "(3)" ... before its extension
/// ("11a(2).txt"; a name without an extension at its end), shortened as NumberedFileName
/// shortens to stay within MaxFileNameBytes. Names whose numbers are all padded to one
/// width never meet: the number ends at the same place in each.
///
/// Only what a later name can meet is kept, as a 64-bit hash: a name whose number is
/// followed by a digit (a later, longer number may begin the same way) and every name given
/// a suffix; a name whose number is followed by anything else can be met by no later
/// number of its folder, since the numbers grow. So a novel of ten million "第N章" headings
/// keeps nothing.
class UniqueNames {
public:
    /// `path` (<folder>/<number><rest>), or its suffixed form when this run gave it already.
    /// `numberBytes` is the length of the number at the start of the name.
    FsPath Take(FsPath path, std::size_t numberBytes);
    /// Counts `path` as given whatever follows its number (a folder among files).
    FsPath TakeAlways(FsPath path);

private:
    bool Given(std::string_view name) const;
    void Keep(std::string_view name);
    FsPath Suffixed(const FsPath& path);

    std::vector<std::uint64_t> slots_;  ///< open addressing; 0 is an empty slot
    std::size_t kept_ = 0;
};

}  // namespace txt
