#include "forms/Drops.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "forms/Application.h"
#include "forms/Wiring.h"
#include "platform/files/Paths.h"

namespace txt::forms {

namespace {

// What a path as shown names, by its bytes (a name that is not UTF-8 included).
platform::PathKind KindOfShown(const QString& path) {
    return platform::KindOf(ToPath(path));
}

// The local paths of a drop, in order; empty when anything in it is not a local file.
QStringList LocalPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        // The path's own bytes: a name that is not UTF-8 is shown as it was meant.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        paths.push_back(FromPath(FsPath(bytes.toStdString())));
    }
    return paths;
}

// Whether a drop of these local paths is one the target takes.
using Wanted = std::function<bool(const QStringList& paths)>;

class DropTaker : public QObject {
public:
    DropTaker(QObject* parent, Wanted wanted, std::function<void(const QStringList&)> take)
        : QObject(parent), wanted_(std::move(wanted)), take_(std::move(take)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!Wants(LocalPaths(drag->mimeData()))) {
                    return false;  // the widget's own handling (typed text) stays
                }
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList paths = LocalPaths(drop->mimeData());
                if (!Wants(paths)) {
                    return false;
                }
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                // The file manager waits until the drop event returns: the files are taken
                // once it has, so that a scan or a message box does not hold it up.
                QMetaObject::invokeMethod(
                    this, [this, paths] { Guarded([&] { take_(paths); }); }, Qt::QueuedConnection);
                return true;
            }
            default:
                return false;
        }
    }

private:
    bool Wants(const QStringList& paths) const { return !paths.isEmpty() && wanted_(paths); }

    Wanted wanted_;
    std::function<void(const QStringList&)> take_;
};

// The first of `paths` that is a folder; empty when none is.
QString FirstFolder(const QStringList& paths) {
    for (const QString& path : paths) {
        if (KindOfShown(path) == platform::PathKind::Folder) {
            return path;
        }
    }
    return {};
}

void InstallDropTaker(QWidget& target, Wanted wanted,
                      std::function<void(const QStringList& paths)> take) {
    QWidget* receiver = &target;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&target)) {
        receiver = area->viewport();
    }
    target.setAcceptDrops(true);
    receiver->setAcceptDrops(true);
    receiver->installEventFilter(new DropTaker(receiver, std::move(wanted), std::move(take)));
}

// The patterns of a chooser's filter ("a|*.txt;*.text|b|*.*" -> *.txt, *.text, *.*) as
// expressions, and the first description.
QList<QRegularExpression> Patterns(const QString& filter) {
    QList<QRegularExpression> patterns;
    const QStringList fields = filter.split(QLatin1Char('|'));
    // Descriptions and pattern lists alternate, so the odd fields are the patterns:
    // "a|*.txt;*.text|b|*.*" splits into four fields, of which 1 and 3 are read. A filter without
    // "|" gives no patterns and so shows nothing.
    for (qsizetype i = 1; i < fields.size(); i += 2) {
        for (const QString& pattern : fields[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The converted expression is anchored at both ends: "*.txt" matches "A.TXT" but not
            // "a.txt.bak".
            patterns.push_back(QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                QRegularExpression::CaseInsensitiveOption));
        }
    }
    return patterns;
}

bool Shows(const QList<QRegularExpression>& patterns, const QFileInfo& file) {
    if (KindOfShown(file.filePath()) != platform::PathKind::Regular) {
        return false;
    }
    for (const QRegularExpression& pattern : patterns) {
        if (pattern.match(file.fileName()).hasMatch()) {
            return true;
        }
    }
    return false;
}

}  // namespace

void AcceptFileDrops(QWidget& target, std::function<void(const QStringList& paths)> take) {
    InstallDropTaker(
        target, [](const QStringList&) { return true; }, std::move(take));
}

void AcceptFolderDrops(QWidget& target, std::function<void(const QString& folder)> take) {
    InstallDropTaker(
        target, [](const QStringList& paths) { return !FirstFolder(paths).isEmpty(); },
        [take = std::move(take)](const QStringList& paths) {
            // Looked at again: the folder may have gone since the drop.
            const QString folder = FirstFolder(paths);
            if (!folder.isEmpty()) {
                take(folder);
            }
        });
}

// Both lists keep the order of `paths`. `refused` is appended to, not cleared, so a caller can
// gather several calls in one list.
QStringList ShownByFilter(const QStringList& paths, const QString& filter, QStringList& refused) {
    const QList<QRegularExpression> patterns = Patterns(filter);
    QStringList shown;
    for (const QString& path : paths) {
        if (Shows(patterns, QFileInfo(path))) {
            shown.push_back(path);
        } else {
            refused.push_back(path);
        }
    }
    return shown;
}

QStringList FilesShownIn(const QString& folder, const QString& filter) {
    const QList<QRegularExpression> patterns = Patterns(filter);
    QStringList files;
    // Read by the names' bytes, so that a name that is not UTF-8 is listed as it was
    // meant; hidden files are left out, as the chooser leaves them out.
    const FsPath bytes = ToPath(folder);
    std::string base = bytes.Bytes();
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    for (const std::string& name : platform::FolderEntries(bytes)) {
        const FsPath path(base + name);
        if (name.starts_with('.') || platform::KindOf(path) != platform::PathKind::Regular) {
            continue;
        }
        const QString shown = FromPath(path);
        if (Shows(patterns, QFileInfo(shown))) {
            files.push_back(shown);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

QString NotTakenMessage(const QStringList& refused, const QString& filter) {
    QStringList names;
    for (const QString& path : refused) {
        names.push_back(QFileInfo(path).fileName());
    }
    // The text before the first "|" describes the kind: "文本文档(*.txt)|*.txt" gives "文本文档(*.txt)".
    const QString kind = filter.section(QLatin1Char('|'), 0, 0);
    return QStringLiteral("以下文件不是") + kind + QStringLiteral("，未添加：") +
           names.join(QStringLiteral("、"));
}

void TakeDroppedFiles(QWidget* owner, const QStringList& dropped, const QString& filter,
                      bool firstOnly, bool folders,
                      const std::function<void(const QStringList& files)>& take) {
    QStringList paths;
    for (const QString& path : dropped) {
        const platform::PathKind kind = KindOfShown(path);
        if (kind == platform::PathKind::Missing) {
            // Gone since it was dragged: no file of another kind, and none a chooser offers.
            continue;
        }
        if (folders && kind == platform::PathKind::Folder) {
            paths += FilesShownIn(path, filter);
        } else {
            paths.push_back(path);
        }
    }
    QStringList refused;
    QStringList shown = ShownByFilter(paths, filter, refused);
    if (firstOnly && shown.size() > 1) {
        shown = shown.mid(0, 1);
    }
    if (!shown.isEmpty()) {
        take(shown);
    }
    if (!refused.isEmpty()) {
        Application::MessageBox(owner, NotTakenMessage(refused, filter), MsgIcon::Warning);
    }
}

}  // namespace txt::forms
