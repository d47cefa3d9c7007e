#include "forms/User.h"

#include "forms/Choosers.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

namespace txt::forms {

namespace {

User* installedUser = nullptr;

constexpr int MessageBoxMinimumWidth = 200;

QMessageBox::Icon QtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Warning:
            return QMessageBox::Warning;
        case MsgIcon::Error:
            return QMessageBox::Critical;
        case MsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// "文本文档(*.txt)|*.txt" -> {"文本文档(*.txt)"}: entries are description|pattern pairs. Qt
// reads the patterns from the parentheses of the name, so a description that does not
// already show its pattern gets it appended.
QStringList NameFilters(const QString& filter) {
    QStringList names;
    const QStringList fields = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString& description = fields[i];
        const QString patterns = QString(fields[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))) {
            names.push_back(description);
        } else {
            names.push_back(description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
        }
    }
    return names;
}

// "*.txt" -> "txt": the chooser appends the suffix itself, with the dot.
QString Suffix(const QString& defaultExtension) {
    QString suffix = defaultExtension;
    if (suffix.startsWith(QLatin1Char('*'))) {
        suffix.remove(0, 1);
    }
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    return suffix;
}

void ApplyFilter(QFileDialog& dialog, const QString& filter, const QString& defaultExtension) {
    const QStringList names = ChooserNameFilters(filter);
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.front());
    }
    dialog.setDefaultSuffix(Suffix(defaultExtension));
}

}  // namespace

QStringList ChooserNameFilters(const QString& filter) {
    QStringList names = NameFilters(filter);
    const QString any = QStringLiteral("所有文件 (*)");
    if (!names.isEmpty() && !names.contains(any)) {
        names.push_back(any);
    }
    return names;
}

void KeepWithOwner(QDialog& dialog, QWidget* owner) {
    if (owner == nullptr || dialog.parentWidget() != nullptr || owner == &dialog) {
        return;
    }
    // A dialog without a parent widget still belongs to the window that opened it: the
    // window manager keeps it above that window and minimises them together.
    dialog.winId();
    owner->window()->winId();
    if (QWindow* handle = dialog.windowHandle()) {
        handle->setTransientParent(owner->window()->windowHandle());
    }
}

User& User::Current() {
    static QtUser qtUser;
    return installedUser != nullptr ? *installedUser : qtUser;
}

bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder) {
    const QString tool = ToolOf(owner);
    folder = User::Current()
                 .ChooseFolder(owner, title, RememberedOutputFolder(tool))
                 .value_or(QString());
    if (folder.isEmpty()) {
        return false;
    }
    RememberOutputFolder(tool, folder);
    return true;
}

ScopedUser::ScopedUser(User& user) : previous_(installedUser) {
    installedUser = &user;
}

ScopedUser::~ScopedUser() {
    installedUser = previous_;
}

MsgResult QtUser::MessageBox(QWidget* parent, const QString& caption, const QString& text,
                             MsgIcon icon, MsgButtons buttons) {
    QMessageBox box(QtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // A short text ("转换成功!") makes a box so narrow that a window manager cuts its title
    // to "…": the box keeps a width that leaves the title room beside the title bar's
    // buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth, 0, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (buttons == MsgButtons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // The title-bar close and Esc answer No: the question has no third way out.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MsgResult::Yes : MsgResult::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return MsgResult::Ok;
}

std::optional<QStringList> QtUser::ChooseOpenFiles(QWidget* parent,
                                                   const OpenFileChooser& chooser) {
    QFileDialog dialog(parent, chooser.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(chooser.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    // "," (and an empty text) names no folder: the chooser's own default applies.
    if (!chooser.initialFolder.isEmpty() && chooser.initialFolder != QStringLiteral(",")) {
        dialog.setDirectory(chooser.initialFolder);
    }
    ApplyFilter(dialog, chooser.filter, chooser.defaultExtension);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return files;
}

std::optional<QString> QtUser::ChooseSaveFile(QWidget* parent, const SaveFileChooser& chooser) {
    QFileDialog dialog(parent, chooser.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!chooser.initialFolder.isEmpty() && chooser.initialFolder != QStringLiteral(",")) {
        dialog.setDirectory(chooser.initialFolder);
    }
    ApplyFilter(dialog, chooser.filter, chooser.defaultExtension);
    if (!chooser.proposedName.isEmpty()) {
        dialog.selectFile(chooser.proposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

std::optional<QString> QtUser::ChooseFolder(QWidget* parent, const QString& title,
                                            const QString& initialFolder) {
    const QString folder =
        QFileDialog::getExistingDirectory(parent, title, initialFolder, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder;
}

void QtUser::ShowModal(QDialog& dialog) {
    KeepWithOwner(dialog, QApplication::activeWindow());
    dialog.exec();
}

}  // namespace txt::forms
