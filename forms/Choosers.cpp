/*
 * Wraps the open and save choosers so that each starts in a folder kept for its tool. ToolOf turns
 * the owner's window into a key, the remembered folder fills in a chooser that names none, and a
 * completed choice writes its folder back to the settings file. Output folders have keys of their
 * own and fall back to the tool's reading folder.
 */
#include "forms/Choosers.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace txt::forms {

namespace {

// Shared by the whole process; empty selects the default location.
QString foldersFile;

QString FoldersFile() {
    if (!foldersFile.isEmpty()) {
        return foldersFile;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/txtsplitter/folders.ini");
}

// A setting's key for a tool: the class name without its namespace.
QString Key(const QString& tool) {
    return QStringLiteral("folders/") + tool;
}

// The folder of a chosen file.
QString FolderOf(const QString& file) {
    return QFileInfo(file).absolutePath();
}

// The key of a tool's output folder: the tool's with this suffix.
const QString OutputSuffix = QStringLiteral(".output");

// A lone "," counts as no folder too, so the remembered one may replace it.
bool NamesNoFolder(const QString& folder) {
    return folder.isEmpty() || folder == QStringLiteral(",");
}

}  // namespace

QString ToolOf(const QWidget* owner) {
    if (owner == nullptr) {
        return QStringLiteral("main");
    }
    // "txt::forms::TFrmCut" has its last "::" at 10, so mid(12) leaves "TFrmCut". A window class
    // without Q_OBJECT reports its base's name and would share that key.
    QString name = QString::fromLatin1(owner->window()->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

QString RememberedFoldersFile() {
    return FoldersFile();
}

QString RememberedFolder(const QString& tool) {
    const QSettings settings(FoldersFile(), QSettings::IniFormat);
    const QString folder = settings.value(Key(tool)).toString();
    // A folder removed since is no place to open in.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolder(const QString& tool, const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    QSettings settings(FoldersFile(), QSettings::IniFormat);
    // Stored in clean form, because RememberOutputFolder compares a cleaned path with this value.
    settings.setValue(Key(tool), QDir::cleanPath(folder));
}

QString RememberedOutputFolder(const QString& tool) {
    const QString output = RememberedFolder(tool + OutputSuffix);
    return output.isEmpty() ? RememberedFolder(tool) : output;
}

void RememberOutputFolder(const QString& tool, const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    const QSettings settings(FoldersFile(), QSettings::IniFormat);
    // Saving to /a while reading from /a stores nothing, so output keeps following the reading
    // folder. Once an output entry exists it is rewritten even when both are equal; otherwise the
    // old output folder would come back.
    if (!settings.contains(Key(tool + OutputSuffix)) &&
        QDir::cleanPath(folder) == RememberedFolder(tool)) {
        return;
    }
    RememberFolder(tool + OutputSuffix, folder);
}

void SetRememberedFoldersFile(const QString& path) {
    foldersFile = path;
}

std::optional<QStringList> ChooseFilesToOpen(QWidget* owner, OpenFileChooser chooser) {
    const QString tool = ToolOf(owner);
    if (NamesNoFolder(chooser.initialFolder)) {
        const QString remembered = RememberedFolder(tool);
        if (!remembered.isEmpty()) {
            chooser.initialFolder = remembered;
        }
    }
    std::optional<QStringList> chosen = User::Current().ChooseOpenFiles(owner, chooser);
    // A cancelled chooser leaves the remembered folder as it was.
    if (chosen && !chosen->isEmpty()) {
        RememberFolder(tool, FolderOf(chosen->front()));
    }
    return chosen;
}

std::optional<QString> ChooseFileToSave(QWidget* owner, SaveFileChooser chooser) {
    const QString tool = ToolOf(owner);
    if (NamesNoFolder(chooser.initialFolder)) {
        const QString remembered = RememberedOutputFolder(tool);
        if (!remembered.isEmpty()) {
            chooser.initialFolder = remembered;
        }
    }
    std::optional<QString> chosen = User::Current().ChooseSaveFile(owner, chooser);
    if (chosen && !chosen->isEmpty()) {
        RememberOutputFolder(tool, FolderOf(*chosen));
    }
    return chosen;
}

}  // namespace txt::forms
