#pragma once

// The batch file list without its window: rows of name and folder, the path of a row,
// the header-click comparison with its one direction flag, and the walk that hands each
// listed file that still exists to a per-file operation.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/Progress.h"

namespace txt {

/// One row of a batch list: the file's name and its folder, up to and including the last
/// "/" ("/home/a/b.txt" -> "b.txt", "/home/a/").
struct BatchRow {
    FsPath name;
    FsPath folder;
};

/// The row of a chosen path, split at its last "/".
BatchRow RowOfPath(const FsPath& path);
/// The path of a row: folder + "/" + name, the doubled separator and all ("/home/a//b.txt").
FsPath PathOfRow(const BatchRow& row);

/// A row as the header-click sort sees it: its caption and its sub-items, in the code
/// page.
struct ListRow {
    CodePageText caption;
    std::vector<CodePageText> subItems;
};

/// The list's byte comparison: the first differing bytes decide, the small ASCII letters
/// folded to capitals, else the lengths ("b" > "A", "_a" > "b", "10" < "9").
int CompareTexts(std::string_view first, std::string_view second);

/// The direction of the next header-click sort, for the whole run: false (descending) at
/// start, flipped after every header click.
extern bool SortAscending;

/// The order of two rows for `column` (0 the caption, n the sub-item n - 1; 0 when either
/// row lacks it), negated unless SortAscending.
int CompareListItems(const ListRow& first, const ListRow& second, int column);

/// Calls `perFile` with each path that names an existing file (not a folder), in order;
/// other paths are passed over. An error of `perFile` ends the walk, but for a
/// PassedOverError: the file is passed over and the walk goes on; at its end a TxtError
/// gives the texts of all such errors, one line each. `progress` counts the paths handled
/// (passed over or not); a stop throws Cancelled before the next path.
/// Why WalkBatch passes over `path`: "" for an existing regular file, else "a folder",
/// "a FIFO", "a device", "a socket", or the system's text for why it cannot be found ("No
/// such file or directory", "File name too long", ...).
std::string PassedOverReason(const FsPath& path);

void WalkBatch(const std::vector<FsPath>& paths, const std::function<void(const FsPath&)>& perFile,
               Progress* progress = nullptr);

}  // namespace txt
