/*
 * Turns picked paths into paths of text files that can be read, going through copies when a path
 * is a zip archive. OneNovel yields a single path and puts up the TFrmMembers chooser when an
 * archive holds several members, while AllNovels expands a whole list without asking. Both take
 * their copies from the one MemberCopies held by the dialog's TArchiveMembers, which callers reach
 * through Of. WithoutArchives needs no such object: it only sorts paths by their ending and names
 * those it drops.
 */
#include "dialogs/ArchiveMembers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/archive/ArchiveMessages.h"
#include "core/archive/MemberCopies.h"
#include "core/common/Errors.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/User.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

QString NovelOrArchiveFilter() {
    return QStringLiteral("文本文档(*.txt)|*.txt|压缩文件(*.zip)|*.zip");
}

// Goes by the name alone and opens nothing: "Book.ZIP" counts as an archive, a zip renamed to
// "book.txt" does not.
bool IsArchivePath(const QString& path) {
    return path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

TFrmMembers::TFrmMembers(const QString& archive, const QStringList& names, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmMembers"));
    setWindowTitle(QStringLiteral("选择压缩文件中的小说"));
    resize(400, 300);
    auto* label = new QLabel(QStringLiteral("压缩文件 %1 中有 %2 个文本文件，请选择一个：")
                                 .arg(forms::FromPath(FsPath(forms::ToPath(archive).FileName())))
                                 .arg(names.size()),
                             this);
    label->setObjectName(QStringLiteral("StaticText1"));
    label->setGeometry(20, 12, 360, 20);
    ListMembers = new QListWidget(this);
    ListMembers->setObjectName(QStringLiteral("ListMembers"));
    ListMembers->setGeometry(20, 36, 360, 212);
    ListMembers->addItems(names);
    // With a row current from the start, 确定 pressed at once chooses row 0 rather than handing back
    // -1, which callers take as cancelled.
    ListMembers->setCurrentRow(0);
    BtnOk = new QPushButton(QStringLiteral("确定"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(220, 260, 75, 25);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(305, 260, 75, 25);
    BtnCancel->setAutoDefault(false);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnCancel);
    auto choose = [this] {
        chosen_ = ListMembers->currentRow();
        accept();
    };
    connect(BtnOk, &QPushButton::clicked, this, choose);
    connect(ListMembers, &QListWidget::itemActivated, this, choose);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        chosen_ = -1;
        reject();
    });
}

TArchiveMembers::TArchiveMembers(QDialog& owner)
    : QObject(&owner), owner_(owner), copies_(std::make_unique<MemberCopies>()) {}

// Defined here, where MemberCopies is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TArchiveMembers::~TArchiveMembers() = default;

TArchiveMembers& TArchiveMembers::Of(QDialog& dialog) {
    // Only direct children are searched, so the object of a dialog nested in this one is not taken
    // for its own.
    if (auto* members = dialog.findChild<TArchiveMembers*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *members;
    }
    // Not leaked: the constructor makes the dialog its QObject parent, which deletes it, and the
    // next call finds it as a child.
    return *new TArchiveMembers(dialog);
}

std::optional<QString> TArchiveMembers::OneNovel(const QString& path) {
    if (!IsArchivePath(path)) {
        return path;
    }
    try {
        const ZipArchive archive = ZipArchive::Open(forms::ToPath(path));
        const std::vector<TextMember> members = TextMembers(archive, MemberOrder::Natural);
        if (members.empty()) {
            // Thrown to reach the catch below, so an archive without text members is told in the
            // same box as a failed open or copy.
            throw TxtError(ArchiveMessages::NoTextMembers(path.toStdString()));
        }
        std::size_t chosen = 0;
        if (members.size() > 1) {
            QStringList names;
            for (const TextMember& member : members) {
                // Archivers on Windows put "\\" between folders.
                names.push_back(QString::fromStdString(member.name)
                                    .replace(QLatin1Char('\\'), QLatin1Char('/')));
            }
            // The names go in the order of `members`, so the chosen row is also the index: row 2
            // of the list is members[2]. The slashes are changed only in the shown names, and the
            // copy is made from the untouched member.
            TFrmMembers chooser(path, names);
            forms::KeepWithOwner(chooser, &owner_);
            forms::User::Current().ShowModal(chooser);
            if (chooser.Chosen() < 0) {
                return std::nullopt;
            }
            chosen = static_cast<std::size_t>(chooser.Chosen());
        }
        return forms::FromPath(copies_->Copy(archive, members[chosen]));
    } catch (const TxtError& error) {
        Application::MessageBox(&owner_, QString::fromStdString(error.what()), MsgIcon::Warning);
        return std::nullopt;
    }
}

QStringList TArchiveMembers::AllNovels(const QStringList& paths) {
    QStringList novels;
    for (const QString& path : paths) {
        if (!IsArchivePath(path)) {
            novels.push_back(path);
            continue;
        }
        try {
            const ZipArchive archive = ZipArchive::Open(forms::ToPath(path));
            const std::vector<TextMember> members = TextMembers(archive, MemberOrder::Natural);
            if (members.empty()) {
                throw TxtError(ArchiveMessages::NoTextMembers(path.toStdString()));
            }
            // Gathered apart and added only once every member is copied: if the third of five
            // fails, none of that archive's members enter the list. The loop then goes on with the
            // next path, so each failing archive gets its own box.
            QStringList copies;
            for (const TextMember& member : members) {
                copies.push_back(forms::FromPath(copies_->Copy(archive, member)));
            }
            novels += copies;
        } catch (const TxtError& error) {
            Application::MessageBox(&owner_, QString::fromStdString(error.what()),
                                    MsgIcon::Warning);
        }
    }
    return novels;
}

// Both lists keep the order of `paths`. The box comes once, after the sorting, and shows file
// names without their folders; with no archive among the paths there is no box.
QStringList WithoutArchives(QWidget* owner, const QStringList& paths) {
    QStringList kept;
    QStringList archives;
    for (const QString& path : paths) {
        (IsArchivePath(path) ? archives : kept).push_back(path);
    }
    if (!archives.isEmpty()) {
        QStringList names;
        for (const QString& archive : archives) {
            names.push_back(forms::FromPath(FsPath(forms::ToPath(archive).FileName())));
        }
        Application::MessageBox(owner,
                                QStringLiteral("压缩文件中的文件不能直接修改，请先解压缩：") +
                                    names.join(QStringLiteral("、")),
                                MsgIcon::Warning);
    }
    return kept;
}

}  // namespace txt
