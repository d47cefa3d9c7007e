/*
 * Turns a drop of files into a run of the handler that normally asks the user for files. The event
 * filter consumes the drag and drop events and queues Take, which sets up an answer to the
 * open-file chooser and then calls the handler. When the handler asks for files, the answer picks
 * them from the dropped paths by that chooser's own filter and multi-select setting. Names turned
 * down on the way gather in two lists, shown in a single warning once the handler is done.
 */
#include "forms/FileDrop.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>

#include "forms/Application.h"
#include "forms/User.h"

namespace txt::forms {

namespace {

// "文本文档(*.txt)|*.txt;*.text" -> {"*.txt", "*.text"}: the patterns of every entry.
QStringList FilterPatterns(const QString& filter) {
    QStringList patterns;
    const QStringList fields = filter.split(QLatin1Char('|'));
    // Fields alternate between description and patterns, so the loop starts at 1 and steps by 2.
    for (qsizetype i = 1; i < fields.size(); i += 2) {
        patterns += fields[i].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return patterns;
}

// The local files and folders of a drop, in the order dropped.
QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // Addresses that are not local are skipped one by one, so the local files of a mixed drop
        // are still taken.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths.push_back(url.toLocalFile());
        }
    }
    return paths;
}

QString ShownName(const QFileInfo& info) {
    // A path ending in a slash, such as "/home/docs/", has an empty file name; the whole path is
    // shown then.
    return info.fileName().isEmpty() ? info.filePath() : info.fileName();
}

// A child of the target, so `target_` stays valid while the filter can run, and a queued Take is
// discarded if the target is destroyed first.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget& target, std::function<void()> chooseFiles, DroppedFolders folders)
        : QObject(&target),
          target_(target),
          chooseFiles_(std::move(chooseFiles)),
          folders_(folders) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Only files are taken: text dragged from elsewhere is not typed into a box.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                // Both branches return true, which keeps the event from the widget's own handling;
                // accept or ignore is what tells the drag source whether a drop is possible here.
                if (DroppedPaths(drag->mimeData()).isEmpty()) {
                    drag->ignore();
                } else {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList paths = DroppedPaths(drop->mimeData());
                if (paths.isEmpty()) {
                    drop->ignore();
                    return true;
                }
                // Copy rather than the proposed action, so that a source offering a move does not
                // remove its originals.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                // The file manager waits for the drop to end: the files are taken once it
                // has, so that a long scan or a message box does not hold it up.
                QMetaObject::invokeMethod(
                    this, [this, paths] { Take(paths); }, Qt::QueuedConnection);
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Take(const QStringList& paths) {
        // Both lists stand outside the block because the answer fills them by reference while the
        // handler runs, and the messages read them after `answer` is destroyed. If the handler
        // asks for no files, they stay empty and no warning appears.
        QStringList refused;
        QStringList emptyFolders;
        {
            ScopedOpenAnswer answer(
                [&](const OpenFileChooser& chooser) -> std::optional<QStringList> {
                    const QStringList patterns = FilterPatterns(chooser.filter);
                    QStringList taken;
                    // With a single-file chooser the cut comes before filtering: dropping a.pdf
                    // and b.txt refuses a.pdf and does not look at b.txt.
                    for (const QString& path : chooser.multiSelect ? paths : paths.mid(0, 1)) {
                        const QFileInfo info(path);
                        // A folder is expanded only when the target allows it and the chooser
                        // takes several files; otherwise it falls to the next branch and is
                        // refused.
                        if (info.isDir() && folders_ == DroppedFolders::AddFiles &&
                            chooser.multiSelect) {
                            // Lists the folder itself, not its subfolders. Hidden files are left
                            // out, and the patterns ignore letter case, as QDir::match does below.
                            const QFileInfoList files =
                                QDir(path).entryInfoList(patterns, QDir::Files, QDir::Name);
                            for (const QFileInfo& file : files) {
                                taken.push_back(file.filePath());
                            }
                            if (files.isEmpty()) {
                                emptyFolders.push_back(ShownName(info));
                            }
                        } else if (info.isDir() ||
                                   (info.isFile() && !QDir::match(patterns, info.fileName()))) {
                            refused.push_back(ShownName(info));
                        } else if (info.isFile()) {
                            taken.push_back(path);
                        }
                        // A file gone since it was dragged is passed over, as a chooser
                        // never offers it.
                    }
                    // No value means that nothing was chosen, so the handler is not given an empty
                    // list.
                    if (taken.isEmpty()) {
                        return std::nullopt;
                    }
                    return taken;
                });
            Guarded(chooseFiles_);
        }
        // One line for each kind of refusal, so a drop with both kinds still opens one box.
        QStringList lines;
        const QString separator = QStringLiteral("、");
        if (!refused.isEmpty()) {
            lines.push_back(QString::fromUtf8(DropMessages::NotText) + refused.join(separator));
        }
        if (!emptyFolders.isEmpty()) {
            lines.push_back(QString::fromUtf8(DropMessages::NoTextInFolder) +
                            emptyFolders.join(separator));
        }
        if (!lines.isEmpty()) {
            Application::MessageBox(target_.window(), lines.join(QLatin1Char('\n')),
                                    MsgIcon::Warning);
        }
    }

    QWidget& target_;
    std::function<void()> chooseFiles_;
    DroppedFolders folders_;
};

}  // namespace

// `chooseFiles` is kept as long as `target` lives, so whatever it refers to must last that long
// too. One filter object serves both the list and its viewport.
void AcceptFileDrops(QWidget& target, std::function<void()> chooseFiles, DroppedFolders folders) {
    auto* filter = new FileDropFilter(target, std::move(chooseFiles), folders);
    target.setAcceptDrops(true);
    target.installEventFilter(filter);
    // A list takes its drops in the viewport it draws its rows in.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&target)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

}  // namespace txt::forms
