#pragma once

// The choosers as the tools use them: each opens in the folder the user last chose in that
// tool, and remembers the folder of what is chosen; the folders of what a tool reads and
// of what it writes are remembered apart. The folders are kept in the user's
// configuration folder (txtsplitter/folders.ini); nothing else is stored there.

#include <QString>
#include <QStringList>
#include <optional>

#include "forms/User.h"

class QWidget;

namespace txt::forms {

/// The tool a chooser belongs to: the class of `owner`'s window ("TFrmCut").
QString ToolOf(const QWidget* owner);

/// The folder last chosen in `tool`, or "" when none is known.
QString RememberedFolder(const QString& tool);
/// The file the folders (and the dialogs' kept choices) are kept in.
QString RememberedFoldersFile();
/// Keeps `folder` as the one last chosen in `tool`.
void RememberFolder(const QString& tool, const QString& folder);
/// The folder last written to in `tool` (a save chooser's, a folder chooser's), else the
/// one last chosen to read from, or "" when none is known.
QString RememberedOutputFolder(const QString& tool);
/// Keeps `folder` as the one last written to in `tool` (a folder that is the one read
/// from needs no entry of its own).
void RememberOutputFolder(const QString& tool, const QString& folder);
/// The file the folders are kept in (tests point it elsewhere; "" restores the default,
/// $XDG_CONFIG_HOME/txtsplitter/folders.ini).
void SetRememberedFoldersFile(const QString& path);

/// User::Current()'s open-file chooser, opening in the tool's remembered folder (when the
/// settings name none of their own); remembers the folder of the first file chosen.
std::optional<QStringList> ChooseFilesToOpen(QWidget* owner, OpenFileChooser chooser);
/// The save-file chooser, likewise.
std::optional<QString> ChooseFileToSave(QWidget* owner, SaveFileChooser chooser);

}  // namespace txt::forms
