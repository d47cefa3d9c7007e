#pragma once

// Cuts one file into numbered parts of at most a given size, never between the two bytes
// of a double-byte character. Class-level only.

#include <cstdint>

#include "core/Errors.h"
#include "platform/Encoding.h"

namespace txt {

class TCommonCut {
public:
    TCommonCut() = delete;

    /// Writes the parts <folder>/<base><NN><ext>. False when the request was refused
    /// (no such file, part size 0 or above the source size, source not openable) or a part
    /// could not be written; parts written before a failure stay. GBK (and ASCII) keep
    /// the double-byte rule; in any other encoding a part ends at the last character
    /// boundary of that encoding within the part size (a UTF-8 sequence, a UTF-16 code
    /// unit or surrogate pair, a GB18030 character of one, two or four bytes, a Big5
    /// pair is never cut). The parts joined give back the source byte for byte.
    static bool SplitFile(const FsPath& source, std::uint64_t partSize, const FsPath& folder,
                          platform::Encoding encoding = platform::Encoding::Gbk);
    /// <folder> + "/" + base name + number ("%.2d") + extension. A name too long for the file
    /// system loses the end of its base name at a character boundary, keeping the number
    /// and the extension.
    static FsPath MakePartName(const FsPath& source, const FsPath& folder, std::int32_t partNumber);
    /// Creates `path` (no sharing, replacing a file of that name) and writes the bytes.
    /// False for a null pointer or zero count (nothing touched), or on failure.
    static bool WriteBlock(const FsPath& path, const char* bytes, std::int64_t count);
};

}  // namespace txt
