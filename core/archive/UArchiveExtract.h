#pragma once

// Extracting a zip archive into a folder: the members under their right UTF-8 names, and
// nothing anywhere else. Every member is checked before anything is written; an archive
// with one member that would write outside the folder (a "../" or absolute name, a
// symbolic link), that is no plain file, that is encrypted, that inflates far beyond its
// packed size (a bomb), or whose target already stands there is refused whole. Each file
// is written without a name (or under a temporary one) and named only once its bytes are
// whole and matched the sizes the archive records, so a failure or a stop never leaves a
// partial file under a member's name, and no existing file is ever written over.

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/ZipArchive.h"
#include "core/common/Progress.h"
#include "core/common/Refusal.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// A member that inflates to more than this many times its packed size is a bomb, once it
/// is larger than BombFloorSize (text deflates to a third or a fifth; zeros to a
/// thousandth).
inline constexpr std::uint64_t BombRatio = 100;
inline constexpr std::uint64_t BombFloorSize = 1024 * 1024;
/// The most an archive may inflate to in all.
inline constexpr std::uint64_t ArchiveSizeLimit = 16ULL * 1024 * 1024 * 1024;

/// The members' names in UTF-8 as they were meant, in the archive's order: the flagged
/// ones as they are, the others in the code page that all of them together read in
/// (GBK, GB18030, Big5, or UTF-8 without the flag), each falling back to another reading
/// where that one cannot decode it (code page 437 last, which decodes every byte).
std::vector<std::string> MemberNamesUtf8(const ZipArchive& archive);

/// One member to write, at `path` (relative to the folder, "/" between folders).
struct ExtractEntry {
    const ArchiveMember* member = nullptr;
    std::string path;
};

/// What the checks of an extraction found.
struct ExtractPlan {
    std::vector<ExtractEntry> entries;
    std::vector<std::string> refusals;  ///< one line per refused member or target
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
};

enum class ExtractFocus { Archive, Folder };

/// The extract dialog's checks on its two boxes: an archive and an existing folder.
Verdict<ExtractFocus> CheckExtract(const FsPath& archive, const FsPath& folder);

class TArchiveExtract {
public:
    /// Checks every member of `archive` for extraction into `folder`.
    static ExtractPlan Plan(const ZipArchive& archive, const FsPath& folder);
    /// Writes the entries of a plan without refusals; gives the files written. Raises
    /// TxtError (the file being written is not left) and Cancelled at a stop.
    static std::uint64_t Extract(const ZipArchive& archive, const ExtractPlan& plan,
                                 const FsPath& folder, Progress* progress);
};

}  // namespace txt
