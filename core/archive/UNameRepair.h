#pragma once

// Mending file names in place: under a folder, every name that is GBK or Big5 bytes, or
// UTF-8 mojibake of such a name (read as code page 437, as unzip does, or as Latin-1),
// gets its right UTF-8 name. A dry run lists the renames; applying them never replaces
// what stands under a new name, and a record of the renames made is kept so that they
// can be taken back.

#include <cstddef>
#include <string>
#include <vector>

#include "core/archive/NameEncodings.h"
#include "core/common/Progress.h"
#include "core/common/Refusal.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// One rename: full paths, the folders above as they stand when its turn comes (a
/// folder's entries are renamed before the folder itself).
struct NameChange {
    FsPath from;
    FsPath to;
    std::string shownFrom;  ///< relative to the folder, bytes of no UTF-8 character as \xHH
    std::string shownTo;    ///< relative to the folder, UTF-8
    NameReading reading = NameReading::Raw;
};

/// What applying (or taking back) renames did.
struct NamesOutcome {
    std::size_t renamed = 0;
    std::vector<std::string> passedOver;  ///< one message per rename not made
};

enum class NamesFocus { Folder };

/// The names dialog's check: an existing folder.
Verdict<NamesFocus> CheckNames(const FsPath& folder);

/// A name or path as a list shows it: UTF-8 as it is, other bytes and control characters
/// as \xHH.
std::string ShownName(std::string_view bytes);

class TNameRepair {
public:
    /// The renames that mend the names under `folder` (not following symbolic links), in
    /// the order they are to be made. Counts the entries looked at.
    static std::vector<NameChange> Find(const FsPath& folder, Progress* progress = nullptr);
    /// Makes the renames, each only when nothing stands under its new name; records those
    /// made (RecordPath) for Undo. A stop (Cancelled) keeps and records those made so far.
    static NamesOutcome Apply(const std::vector<NameChange>& changes, Progress* progress = nullptr);
    /// Takes back the renames of the last Apply, newest first, each only when its old
    /// name is free again; the record is removed when all were taken back.
    static NamesOutcome Undo();
    /// Where the record of the last renames is kept: $XDG_CACHE_HOME/txtsplitter/
    /// last-names (~/.cache when unset).
    static FsPath RecordPath();
};

}  // namespace txt
