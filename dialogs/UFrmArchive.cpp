/*
 * Builds the two archive dialogs in code and runs them. The extract dialog lists a zip's members
 * when an archive is taken, but extraction reads the two boxes again, opens the archive afresh and
 * goes from check to plan to writing, stopping where one of these refuses. The names dialog is a
 * dry run followed by a commit: the search fills changes_ and the list together, and applying or
 * undoing empties both, so further renames need a new search. Extracting and renaming run under a
 * progress window, and their results are reported once it returns without being cancelled.
 */
#include "dialogs/UFrmArchive.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/archive/ArchiveMessages.h"
#include "core/archive/UArchiveExtract.h"
#include "core/common/Errors.h"
#include "dialogs/ShowRefusal.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/ProgressWindow.h"
#include "forms/ReportView.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

// The geometry of the conversion dialog: labels over boxes on the left, a column of
// buttons on the right.
constexpr int DialogWidth = 600;
// AddList derives the height of a list from this, so a change here moves the lower edge of both
// lists.
constexpr int DialogHeight = 351;

// The dialog is the parent and so the owner: the returned pointer must not be deleted by the
// caller. The same holds for the other helpers here.
QLabel* AddLabel(QDialog& dialog, const char* name, const QString& text, int y) {
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(20, y, 300, 17);
    return label;
}

// A box runs from x = 20 to 490, which leaves 15 pixels before the column of buttons at 505.
QLineEdit* AddBox(QDialog& dialog, const char* name, int y) {
    auto* box = new QLineEdit(&dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(20, y, 470, 21);
    return box;
}

// autoDefault is switched off because a QPushButton in a QDialog has it on, and Enter pressed in
// one of the boxes would then click a button.
QPushButton* AddButton(QDialog& dialog, const char* name, const QString& text, int y) {
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(505, y, 75, 25);
    button->setAutoDefault(false);
    return button;
}

// The list fills what is left below `y`, less a margin of 20. For y = 125 the height is 351 - 20 -
// 125 = 206, so the list ends at 331.
forms::ReportView* AddList(QDialog& dialog, const char* name, const QStringList& headers, int y) {
    auto* list = new forms::ReportView(&dialog);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(20, y, 470, DialogHeight - 20 - y);
    list->setHeaderLabels(headers);
    list->header()->resizeSection(0, 330);
    return list;
}

void Prepare(QDialog& dialog, const QString& title) {
    dialog.resize(DialogWidth, DialogHeight);
    dialog.setWindowTitle(title);
}

// At most this many lines of refusals in one box, then how many more.
QString Lines(const std::vector<std::string>& lines, const std::string& last) {
    // The cap keeps the message box on the screen. With 12 lines the box shows ten, then a line
    // saying 2 more, then `last`; with exactly 10 there is no line for the rest.
    constexpr std::size_t Shown = 10;
    QStringList shown;
    for (std::size_t i = 0; i < lines.size() && i < Shown; ++i) {
        shown.push_back(QString::fromStdString(lines[i]));
    }
    if (lines.size() > Shown) {
        shown.push_back(QStringLiteral("……另有 %1 处").arg(lines.size() - Shown));
    }
    shown.push_back(QString::fromStdString(last));
    return shown.join(QLatin1Char('\n'));
}

}  // namespace

// The members set here are plain pointers to children of the dialog, which Qt deletes with it.
// Dropping a file on the archive box does the same as choosing it with the button, and of several
// files the first is taken.
TFrmExtract::TFrmExtract(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmExtract"));
    Prepare(*this, QStringLiteral("解压缩文件"));
    AddLabel(*this, "StaticText1", QStringLiteral("需要解压的压缩文件(zip):"), 20);
    TxtArchive = AddBox(*this, "TxtArchive", 42);
    AddLabel(*this, "StaticText2", QStringLiteral("解压到文件夹:"), 72);
    TxtFolder = AddBox(*this, "TxtFolder", 94);
    ListMembers =
        AddList(*this, "ListMembers", {QStringLiteral("文件名"), QStringLiteral("大小")}, 125);
    BtnAdd = AddButton(*this, "BtnAdd", QStringLiteral("选择文件"), 40);
    BtnFolder = AddButton(*this, "BtnFolder", QStringLiteral("选择目录"), 92);
    BtnExtract = AddButton(*this, "BtnExtract", QStringLiteral("开始解压"), 127);
    BtnCancel = AddButton(*this, "BtnCancel", QStringLiteral("取消"), 162);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnCancel);
    forms::Connect(BtnAdd, &QPushButton::clicked, this, &TFrmExtract::BtnAddClick);
    forms::Connect(BtnFolder, &QPushButton::clicked, this, &TFrmExtract::BtnFolderClick);
    forms::Connect(BtnExtract, &QPushButton::clicked, this, &TFrmExtract::BtnExtractClick);
    forms::Connect(BtnCancel, &QPushButton::clicked, this, &TFrmExtract::BtnCancelClick);
    forms::AcceptFileDrops(*TxtArchive, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, QStringLiteral("压缩文件(*.zip)|*.zip"), true, false,
                                [this](const QStringList& files) { TakeArchive(files.front()); });
    });
    forms::AcceptFolderDrops(*TxtFolder,
                             [this](const QString& folder) { TxtFolder->setText(folder); });
}

TFrmExtract::~TFrmExtract() = default;

void TFrmExtract::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要解压的压缩文件");
    chooser.defaultExtension = QStringLiteral("*.zip");
    chooser.filter = QStringLiteral("压缩文件(*.zip)|*.zip");
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeArchive(chosen->front());
}

// The box is set and the old rows go before the archive is opened, so if opening throws, the
// members of the previous archive are not left under the new path.
void TFrmExtract::TakeArchive(const QString& path) {
    TxtArchive->setText(path);
    ListMembers->clear();
    const ZipArchive archive = ZipArchive::Open(forms::ToPath(path));
    const std::vector<std::string> names = MemberNamesUtf8(archive);
    forms::SuspendedDrawing suspended(*ListMembers);
    // names[i] and Members()[i] speak of the same member, so one index serves both. The right name
    // comes from the first, the kind and the size from the second.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ArchiveMember& member = archive.Members()[i];
        auto* row = new QTreeWidgetItem(ListMembers);
        // As the member will be written: archivers on Windows separate folders with "\\".
        row->setText(0,
                     QString::fromStdString(names[i]).replace(QLatin1Char('\\'), QLatin1Char('/')));
        // Sizes are rounded up to whole KB: 1 byte and 1024 bytes both give 1 KB, 1025 bytes give
        // 2 KB, and an empty file gives 0 KB. A folder has no size to show.
        row->setText(1, member.kind == MemberKind::Folder
                            ? QString()
                            : QString::number((member.size + 1023) / 1024) + QStringLiteral(" KB"));
    }
}

void TFrmExtract::BtnFolderClick() {
    QString folder;
    if (forms::BrowseForFolder(this, QStringLiteral("选择解压到的文件夹"), folder)) {
        TxtFolder->setText(folder);
    }
}

// Works from the text of the boxes and not from the list, since a path can be typed without its
// members ever being listed.
void TFrmExtract::BtnExtractClick() {
    const FsPath archivePath = forms::ToPath(TxtArchive->text().trimmed());
    const FsPath folder = forms::ToPath(TxtFolder->text().trimmed());
    const Verdict<ExtractFocus> verdict = CheckExtract(archivePath, folder);
    if (!verdict.Passed()) {
        // The boxes themselves do not get the focus: it goes to the button that chooses the value
        // at fault.
        ShowRefusal(this, *verdict.refusal, [this](ExtractFocus focus) -> QWidget* {
            return focus == ExtractFocus::Archive ? BtnAdd : BtnFolder;
        });
        return;
    }
    const ZipArchive archive = ZipArchive::Open(archivePath);
    const ExtractPlan plan = TArchiveExtract::Plan(archive, folder);
    // One refused member stops the whole extraction. The plan is made in full first, so this is
    // decided before Extract is called and the user sees the refusals together.
    if (!plan.refusals.empty()) {
        Application::MessageBox(
            this, Lines(plan.refusals, ArchiveMessages::Refused(plan.refusals.size())),
            MsgIcon::Warning);
        return;
    }
    // Filled in by the work below through a reference capture, and reported only when the run was
    // not cancelled.
    std::uint64_t files = 0;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        files = TArchiveExtract::Extract(archive, plan, folder, &progress);
    });
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ArchiveMessages::ExtractCancelled, outcome);
        return;
    }
    Application::MessageBox(this, QString::fromStdString(ArchiveMessages::Extracted(files)),
                            MsgIcon::Information);
}

void TFrmExtract::BtnCancelClick() {
    reject();
}

// Same build as the extract dialog, with one difference in the drop: a folder dropped on the box
// is searched at once, as one chosen with the button is.
TFrmNames::TFrmNames(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmNames"));
    Prepare(*this, QStringLiteral("修正文件名"));
    AddLabel(*this, "StaticText1",
             QStringLiteral("文件夹(其中GBK、Big5或乱码的文件名改为正确的UTF-8名称):"), 20);
    TxtFolder = AddBox(*this, "TxtFolder", 42);
    ListNames =
        AddList(*this, "ListNames", {QStringLiteral("原名称"), QStringLiteral("新名称")}, 73);
    // Replaces the 330 that AddList gave the first column. 235 is half of the list's 470, so old
    // and new names get equal room.
    ListNames->header()->resizeSection(0, 235);
    BtnFolder = AddButton(*this, "BtnFolder", QStringLiteral("选择目录"), 40);
    BtnFind = AddButton(*this, "BtnFind", QStringLiteral("查找"), 75);
    BtnApply = AddButton(*this, "BtnApply", QStringLiteral("应用"), 110);
    BtnCancel = AddButton(*this, "BtnCancel", QStringLiteral("取消"), 145);
    BtnUndo = AddButton(*this, "BtnUndo", QStringLiteral("撤销上次修改"), 180);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnCancel);
    forms::Connect(BtnFolder, &QPushButton::clicked, this, &TFrmNames::BtnFolderClick);
    forms::Connect(BtnFind, &QPushButton::clicked, this, &TFrmNames::BtnFindClick);
    forms::Connect(BtnApply, &QPushButton::clicked, this, &TFrmNames::BtnApplyClick);
    forms::Connect(BtnUndo, &QPushButton::clicked, this, &TFrmNames::BtnUndoClick);
    forms::Connect(BtnCancel, &QPushButton::clicked, this, &TFrmNames::BtnCancelClick);
    forms::AcceptFolderDrops(*TxtFolder, [this](const QString& folder) {
        TxtFolder->setText(folder);
        BtnFindClick();
    });
}

TFrmNames::~TFrmNames() = default;

void TFrmNames::BtnFolderClick() {
    QString folder;
    if (forms::BrowseForFolder(this, QStringLiteral("选择需要修正文件名的文件夹"), folder)) {
        TxtFolder->setText(folder);
        BtnFindClick();
    }
}

// Looks for the names to repair without renaming anything. BtnApplyClick works from changes_ as
// stored here and does not read the folder box again while there are changes to make.
void TFrmNames::BtnFindClick() {
    const FsPath folder = forms::ToPath(TxtFolder->text().trimmed());
    const Verdict<NamesFocus> verdict = CheckNames(folder);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](NamesFocus) -> QWidget* { return BtnFolder; });
        return;
    }
    // The rows below are made from changes_ in its order and serve for display; the renames
    // themselves are kept in the vector.
    changes_ = TNameRepair::Find(folder);
    ListNames->clear();
    forms::SuspendedDrawing suspended(*ListNames);
    for (const NameChange& change : changes_) {
        auto* row = new QTreeWidgetItem(ListNames);
        row->setText(0, QString::fromStdString(change.shownFrom));
        row->setText(1, QString::fromStdString(change.shownTo));
    }
    if (changes_.empty()) {
        Application::MessageBox(this, QString::fromUtf8(ArchiveMessages::NoRepairs),
                                MsgIcon::Information);
    }
}

void TFrmNames::BtnApplyClick() {
    // With nothing found yet, the button searches instead. From a fresh dialog the first press
    // therefore lists the renames and the second makes them.
    if (changes_.empty()) {
        BtnFindClick();
        return;
    }
    NamesOutcome done;
    const forms::WorkOutcome outcome = forms::RunWithProgress(
        this, [&](Progress& progress) { done = TNameRepair::Apply(changes_, &progress); });
    // Cleared before the outcome is looked at, because a cancelled run may already have made some
    // of the renames, and the old list would no longer match the names on disk.
    changes_.clear();
    ListNames->clear();
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ArchiveMessages::NamesCancelled, outcome);
        return;
    }
    // Names passed over turn the report into a warning that lists them, with the count of renames
    // made as its last line.
    if (!done.passedOver.empty()) {
        Application::MessageBox(
            this, Lines(done.passedOver, ArchiveMessages::Renamed(done.renamed)), MsgIcon::Warning);
        return;
    }
    Application::MessageBox(this, QString::fromStdString(ArchiveMessages::Renamed(done.renamed)),
                            MsgIcon::Information);
}

// Drops the listed changes as well, since names on disk may have moved back and the list was made
// before that. Nothing renamed and nothing passed over means there was nothing to undo; otherwise
// the report has the same two forms as after applying.
void TFrmNames::BtnUndoClick() {
    const NamesOutcome undone = TNameRepair::Undo();
    changes_.clear();
    ListNames->clear();
    if (undone.renamed == 0 && undone.passedOver.empty()) {
        Application::MessageBox(this, QString::fromUtf8(ArchiveMessages::NothingToUndo),
                                MsgIcon::Information);
    } else if (!undone.passedOver.empty()) {
        Application::MessageBox(this,
                                Lines(undone.passedOver, ArchiveMessages::Undone(undone.renamed)),
                                MsgIcon::Warning);
    } else {
        Application::MessageBox(this,
                                QString::fromStdString(ArchiveMessages::Undone(undone.renamed)),
                                MsgIcon::Information);
    }
}

void TFrmNames::BtnCancelClick() {
    reject();
}

}  // namespace txt
