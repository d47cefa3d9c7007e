#pragma once

// The folder each tool's choosers open in: the folder last chosen in that tool, kept from
// one run to the next in one small file of the user's configuration folder (one line
// "tool=folder" a tool, UTF-8). Nothing else is stored there.

#include <QString>

namespace txt::forms {

/// "<configuration folder>/txtsplitter/folders.conf" (XDG_CONFIG_HOME or ~/.config).
QString ChooserFoldersFile();

/// The folder last chosen in `tool`; empty when none is kept, when the file is missing or
/// unreadable, or when that folder no longer exists.
QString RememberedFolder(const QString& tool);

/// Keeps `folder` (absolute) as the folder last chosen in `tool`, beside the other tools'
/// folders. A file that cannot be written leaves the choosers at their defaults: nothing
/// is reported.
void RememberFolder(const QString& tool, const QString& folder);

}  // namespace txt::forms
