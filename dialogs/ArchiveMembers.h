#pragma once

// Zip archives given to the dialogs that read novels, opened read-only: a file box takes
// one .txt member (the only one, or the one chosen in TFrmMembers, which lists them by
// their right names), a list takes all of them in natural order. The members are read
// through private copies that live as long as the dialog that took them. The batch lists
// that rewrite in place refuse archives.

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QListWidget;
class QPushButton;

namespace txt {

class MemberCopies;

/// The open-file filter of the tools that take archives: text files, then zip archives.
QString NovelOrArchiveFilter();
/// True for a path ending in ".zip" (in any case).
bool IsArchivePath(const QString& path);

/// The chooser of one member among several: the names, 确定 and 取消.
class TFrmMembers : public QDialog {
    Q_OBJECT
public:
    TFrmMembers(const QString& archive, const QStringList& names, QWidget* parent = nullptr);
    /// The row chosen, or -1 when the chooser was cancelled.
    int Chosen() const { return chosen_; }

    QListWidget* ListMembers;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

private:
    int chosen_ = -1;
};

/// The archives a dialog was given, and the copies of their members; a child of the
/// dialog, so the copies go when the dialog does.
class TArchiveMembers : public QObject {
    Q_OBJECT
public:
    explicit TArchiveMembers(QDialog& owner);
    ~TArchiveMembers() override;
    /// The one of `dialog`, made at its first need.
    static TArchiveMembers& Of(QDialog& dialog);

    /// For a file box: a path that is no archive, as it is; an archive's one .txt member,
    /// or the one chosen among several. Nothing when the chooser is cancelled or the archive
    /// cannot be read or holds no .txt member (told in a box).
    std::optional<QString> OneNovel(const QString& path);
    /// For a list: every archive replaced by all its .txt members in natural order; an
    /// archive that cannot be read, or holds none, is told and left out.
    QStringList AllNovels(const QStringList& paths);

private:
    QDialog& owner_;
    std::unique_ptr<MemberCopies> copies_;
};

/// For the lists whose files are rewritten in place: `paths` without the archives among
/// them, which one box names ("压缩文件中的文件不能直接修改，请先解压缩：…").
QStringList WithoutArchives(QWidget* owner, const QStringList& paths);

}  // namespace txt
