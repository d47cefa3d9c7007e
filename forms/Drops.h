#pragma once

// Files dropped from a file manager onto a box or a list, taken as if they were chosen in
// the tool's open-file chooser: only what its filter would show is taken; a clear message
// names the rest.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace txt::forms {

/// Makes `target` (a box, or a list: its viewport then takes the drops) take drops of
/// local files and folders: `take` gets their paths in the order dropped, on the GUI
/// thread, guarded like a handler, once the drop has ended. Other drops are refused.
void AcceptFileDrops(QWidget& target, std::function<void(const QStringList& paths)> take);
/// Makes `target` take drops that hold a local folder: `take` gets the first folder of the
/// drop, as AcceptFileDrops passes paths. A drop of files only is refused, as before.
void AcceptFolderDrops(QWidget& target, std::function<void(const QString& folder)> take);

/// Of `paths`, the files that the chooser's `filter` ("文本文档(*.txt)|*.txt") shows: a
/// file whose name matches one of its patterns, letters compared without regard to case.
/// The others (folders among them) are added to `refused`.
QStringList ShownByFilter(const QStringList& paths, const QString& filter, QStringList& refused);
/// The files of `folder` that the filter shows, sorted by name; hidden files and its
/// subfolders are left out, as the chooser leaves them out.
QStringList FilesShownIn(const QString& folder, const QString& filter);
/// The message for dropped paths the chooser would not have shown:
/// "以下文件不是文本文档(*.txt)，未添加：a.doc、b.pdf".
QString NotTakenMessage(const QStringList& refused, const QString& filter);

/// The common handling of a drop: the shown files go to `take` (all of them, or the first
/// only with `firstOnly`); then, if any were not taken, the message in a warning box over
/// `owner`. With `folders`, a dropped folder stands for the files of it the filter shows.
/// A path gone since it was dragged is passed over.
void TakeDroppedFiles(QWidget* owner, const QStringList& dropped, const QString& filter,
                      bool firstOnly, bool folders,
                      const std::function<void(const QStringList& files)>& take);

}  // namespace txt::forms
