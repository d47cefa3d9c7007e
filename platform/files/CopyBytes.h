#pragma once

// Copying a range of one open file into another, in the kernel where it can.

#include <cstdint>

#include "platform/files/File.h"

namespace txt::platform {

/// Copies `count` bytes of `source` from `offset` to the current position of `target`,
/// with copy_file_range where the kernel allows it and large buffered copies otherwise.
/// The position of `source` is not used or moved. False on failure (errno-style code in
/// `error`, if given, and in `side` which file failed, where that is known).
enum class CopySide { Source, Target, Either };
bool CopyBytes(File& source, std::int64_t offset, std::int64_t count, File& target,
               int* error = nullptr, CopySide* side = nullptr);

}  // namespace txt::platform
