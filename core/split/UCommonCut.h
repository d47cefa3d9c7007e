#pragma once

// Cuts one file into numbered parts of at most a given size, never inside a character of
// the file's encoding (between the two bytes of a GBK character, within a UTF-8 sequence).
// Class-level only.

#include <cstdint>

#include "core/common/Errors.h"
#include "core/common/Progress.h"
#include "platform/text/Encoding.h"

namespace txt {

/// The choices of a split beyond the part size.
struct CutOptions {
    /// Part numbers padded with zeros to the width of the last one (novel001.txt ...
    /// novel120.txt), never fewer than two digits. Off: two digits or more as needed.
    bool PadNumbers = false;
    /// Each part but the last ends after the last line feed within the part size, so that
    /// no part ends inside a line; a part with no line feed in it ends as without the
    /// option (at the last character boundary).
    bool AtLineEnd = false;
};

class TCommonCut {
public:
    TCommonCut() = delete;

    /// Writes the parts <folder>/<base><NN><ext>. False when the request was refused
    /// (no such file, part size 0 or above the source size, source not openable) or a part
    /// could not be made. A part that cannot be completed is removed and raises TxtError
    /// naming it. Parts written before a failure stay. `progress` counts the source's bytes
    /// and the parts written; a stop throws Cancelled with the parts written before it in
    /// place and the one being written removed. GBK (and ASCII) keep the double-byte rule;
    /// in any other encoding a part ends at the last character boundary of that encoding
    /// within the part size (a UTF-8 sequence, a UTF-16 code unit or surrogate pair, a
    /// GB18030 character of one, two or four bytes, a Big5 pair is never cut). The parts
    /// joined give back the source byte for byte.
    static bool SplitFile(const FsPath& source, std::uint64_t partSize, const FsPath& folder,
                          Progress* progress = nullptr,
                          platform::Encoding encoding = platform::Encoding::Gbk,
                          const CutOptions& options = {});
    /// <folder> + "/" + base name + number ("%.2d") + extension. A name too long for the file
    /// system loses the end of its base name at a character boundary, keeping the number
    /// and the extension.
    static FsPath MakePartName(const FsPath& source, const FsPath& folder, std::int32_t partNumber);
    /// MakePartName with the number padded with zeros to `digits` (at least two).
    static FsPath MakePaddedPartName(const FsPath& source, const FsPath& folder,
                                     std::int32_t partNumber, std::size_t digits);
    /// Creates `path` (no sharing, replacing a file of that name) and writes the bytes.
    /// False for a null pointer or zero count (nothing touched), or on failure.
    /// SplitFile does not call it: it never holds a part in memory, but copies each one
    /// from the source file to the part file (in the kernel where the offsets allow), so
    /// that its memory does not grow with the part size. This is the write of a block
    /// already in memory, for callers that hold one.
    static bool WriteBlock(const FsPath& path, const char* bytes, std::int64_t count);
};

namespace detail {

/// While it lives, a split copies its parts two at a time (each on a thread of its own,
/// named in order) when they are of `partSize` bytes or more, instead of the default (1 MiB;
/// never on a single processor). For tests.
class CopiesAheadFrom {
public:
    explicit CopiesAheadFrom(std::int64_t partSize);
    ~CopiesAheadFrom();
    CopiesAheadFrom(const CopiesAheadFrom&) = delete;
    CopiesAheadFrom& operator=(const CopiesAheadFrom&) = delete;

private:
    std::int64_t before_;
};

}  // namespace detail

}  // namespace txt
