#pragma once

// Cuts one file into numbered parts of at most a given size, never between the two bytes
// of a double-byte character. Class-level only.

#include <cstdint>

#include "core/Errors.h"

namespace txt {

class TCommonCut {
public:
    TCommonCut() = delete;

    /// Writes the parts <folder>/<base><NN><ext>. False when the request was refused
    /// (no such file, part size 0 or above the source size, source not openable) or a part
    /// could not be made. A part that cannot be completed is removed and raises TxtError
    /// naming it. Parts written before a failure stay.
    static bool SplitFile(const AnsiText& source, std::uint64_t partSize, const AnsiText& folder);
    /// <folder> + "/" + base name + number ("%.2d") + extension.
    static AnsiText MakePartName(const AnsiText& source, const AnsiText& folder,
                                 std::int32_t partNumber);
    /// Creates `path` (no sharing, replacing a file of that name) and writes the bytes.
    /// False for a null pointer or zero count (nothing touched), or on failure.
    static bool WriteBlock(const AnsiText& path, const char* bytes, std::int64_t count);
};

}  // namespace txt
