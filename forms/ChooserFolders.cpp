/*
 * Reads the whole folders file for a lookup and rewrites it whole for a change; nothing is cached
 * between calls. Storable guards both directions: ReadEntries drops lines that fail it and
 * RememberFolder writes no new entry that fails it, so both sides keep to the same line format.
 */
#include "forms/ChooserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <utility>
#include <vector>

namespace txt::forms {

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// A few tools' folders fill a few hundred bytes; anything far larger is not ours.
constexpr qint64 LargestFile = 64 * 1024;

// The first '=' ends the tool's name, so a name may not hold one: "a=b" would read back as tool
// "a". A folder may, since "Merge=/x=y" still splits into "Merge" and "/x=y".
bool Storable(const QString& tool, const QString& folder) {
    return !tool.isEmpty() && !tool.contains(QLatin1Char('=')) &&
           !tool.contains(QLatin1Char('\n')) && QDir::isAbsolutePath(folder) &&
           !folder.contains(QLatin1Char('\n')) && !folder.contains(QLatin1Char('\r'));
}

Entries ReadEntries() {
    Entries entries;
    QFile file(ChooserFoldersFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestFile) {
        return entries;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // This skips lines without '=' (-1) and lines with an empty name (0).
        if (equals <= 0) {
            continue;
        }
        QString folder = line.mid(equals + 1);
        // A file saved with CRLF line ends leaves one '\r' here, which Storable would refuse.
        if (folder.endsWith(QLatin1Char('\r'))) {
            folder.chop(1);
        }
        const QString tool = line.left(equals);
        if (Storable(tool, folder)) {
            entries.emplace_back(tool, folder);
        }
    }
    return entries;
}

}  // namespace

QString ChooserFoldersFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/txtsplitter/folders.conf");
}

QString RememberedFolder(const QString& tool) {
    QString found;
    for (const auto& [name, folder] : ReadEntries()) {
        if (name == tool) {
            // The search goes on, so the last line for a tool wins.
            found = folder;
        }
    }
    return !found.isEmpty() && QFileInfo(found).isDir() ? found : QString();
}

void RememberFolder(const QString& tool, const QString& folder) {
    const QString cleaned = QDir::cleanPath(folder);
    if (!Storable(tool, cleaned)) {
        return;
    }
    Entries entries = ReadEntries();
    // Old entries of this tool go first, so it ends with exactly one line.
    std::erase_if(entries, [&](const auto& entry) { return entry.first == tool; });
    entries.emplace_back(tool, cleaned);
    const QString path = ChooserFoldersFile();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return;
    }
    QString text;
    for (const auto& [name, kept] : entries) {
        text += name + QLatin1Char('=') + kept + QLatin1Char('\n');
    }
    // Written whole beside the old file, then renamed over it: a run that stops halfway
    // leaves the old folders.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        // Without commit the new text is discarded and the old file stays.
        file.commit();
    }
}

}  // namespace txt::forms
