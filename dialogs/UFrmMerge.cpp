#include "dialogs/UFrmMerge.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Progress.h"
#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "core/merge/UFileMerge.h"
#include "core/merge/UMergeRequest.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/ui_UFrmMerge.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/ProgressWindow.h"
#include "forms/ReportView.h"
#include "forms/Wiring.h"
#include "platform/files/FileServices.h"

// Resources of a static library are registered by hand, from the global namespace.
static void InitMergeResources() {
    Q_INIT_RESOURCE(UFrmMerge);
}

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

// Column 1 shows the size text, which is not edited; only the caption is.
class NoEditDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // A null editor tells the view that the cell cannot be edited. The row's ItemIsEditable
        // flag covers both columns, so the size column needs this to stay fixed.
        return nullptr;
    }
};

// Null stands for no selection; MoveListItem and BtnDeleteClick both accept it.
QTreeWidgetItem* SelectedRow(const QTreeWidget& list) {
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Makes `row` (or nothing, for null) the one selected row.
void SelectOnly(QTreeWidget& list, QTreeWidgetItem* row) {
    list.clearSelection();
    if (row != nullptr) {
        row->setSelected(true);
    }
}

void ClearFocusMark(QTreeWidget& list) {
    // NoUpdate drops the current index without touching the selection, which is kept separately.
    list.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

}  // namespace

void MoveListItem(QTreeWidget& list, QTreeWidgetItem* row, MoveDirection direction) {
    list.setFocus();
    const int index = row != nullptr ? list.indexOfTopLevelItem(row) : -1;
    const bool up = direction == MoveDirection::Up;
    // An index of -1 covers both no row and a row that is not in this list. With three rows, index
    // 0 cannot go up and index 2 cannot go down; the selection is then left as it was.
    if (index < 0 || (up && index == 0) || (!up && index == list.topLevelItemCount() - 1)) {
        return;
    }
    ClearFocusMark(list);
    list.clearSelection();
    {
        // The row itself moves, with everything it carries (caption, size, path, picture,
        // flags); the neighbour takes its old place.
        forms::SuspendedDrawing suspended(list);
        list.takeTopLevelItem(index);
        // The removal has already closed the gap, so the new index counts the remaining rows.
        // Moving B of A, B, C down leaves A, C and inserts at 2, giving A, C, B; moving it up
        // inserts at 0, giving B, A, C.
        list.insertTopLevelItem(up ? index - 1 : index + 1, row);
        ClearFocusMark(list);
        SelectOnly(list, row);
    }
    list.setFocus();
    list.scrollToItem(row, QAbstractItemView::EnsureVisible);
}

TFrmMerge::TFrmMerge(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmMerge) {
    InitMergeResources();
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);

    ImageList1 = {QIcon(QStringLiteral(":/merge/document.png")),
                  QIcon(QStringLiteral(":/merge/notepad.png"))};

    QTreeWidget& list = *ui->LvFiles;
    // The size column always shows its texts whole: as wide as the widest (at least 50
    // pixels), with the name column taking what the list has left beside the scroll bar.
    list.header()->setMinimumSectionSize(50);
    list.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list.header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list.headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    list.headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list.setItemDelegateForColumn(1, new NoEditDelegate(&list));
    // F2 edits the caption wherever in the row the focus mark was put.
    connect(list.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&list](const QModelIndex& current) {
                if (current.isValid() && current.column() != 0) {
                    list.selectionModel()->setCurrentIndex(current.siblingAtColumn(0),
                                                           QItemSelectionModel::NoUpdate);
                }
            });

    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmMerge::BtnAddClick);
    forms::AcceptFileDrops(*ui->LvFiles, [this](const QStringList& dropped) {
        // A folder adds its text files, by name, after the rows already listed.
        forms::TakeDroppedFiles(this, dropped, NovelOrArchiveFilter(), false, true,
                                [this](const QStringList& files) { AddFiles(files); });
    });
    forms::Connect(ui->BtnDelete, &QPushButton::clicked, this, &TFrmMerge::BtnDeleteClick);
    forms::DeleteKeyClicks(*ui->LvFiles, *ui->BtnDelete);
    // The total stands in the room below the buttons.
    LblTotal = new QLabel(ui->LvFiles->parentWidget());
    LblTotal->setObjectName(QStringLiteral("LblTotal"));
    LblTotal->setGeometry(505, 265, 90, 34);
    LblTotal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    forms::Connect(ui->BtnClear, &QPushButton::clicked, this, &TFrmMerge::BtnClearClick);
    forms::Connect(ui->BtnUp, &QPushButton::clicked, this, &TFrmMerge::BtnUpClick);
    forms::Connect(ui->BtnDown, &QPushButton::clicked, this, &TFrmMerge::BtnDownClick);
    forms::Connect(ui->BtnMerge, &QPushButton::clicked, this, &TFrmMerge::BtnMergeClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmMerge::BtnCancelClick);
}

TFrmMerge::~TFrmMerge() = default;

void TFrmMerge::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的文件");
    chooser.filter = NovelOrArchiveFilter();
    chooser.multiSelect = true;
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen) {
        return;
    }
    AddFiles(*chosen);
}

void TFrmMerge::AddFiles(const QStringList& chosen) {
    // An archive stands for all its members in natural order, read through copies.
    for (const QString& path : TArchiveMembers::Of(*this).AllNovels(chosen)) {
        const FsPath file = forms::ToPath(path);
        auto* row = new QTreeWidgetItem;
        row->setText(0, forms::FromPath(platform::ExtractFileName(file)));
        row->setIcon(0, ImageList1[0]);
        row->setText(1, forms::FromAnsi(TUtils::FormatFileSize(file)));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setData(0, PathRole, path);
        row->setData(1, BytesRole, static_cast<qlonglong>(TUtils::FileSizeOf(file)));
        // What the merge would read it as: the same for every row, or the merge asks first.
        try {
            row->setToolTip(0, QStringLiteral("编码：") + QString::fromUtf8(platform::EncodingLabel(
                                                              ResolveEncoding(file, {}))));
        } catch (const std::exception&) {
            // A file that cannot be read shows its size text "无法读取" and no encoding.
        }
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        ui->LvFiles->addTopLevelItem(row);
    }
    ShowTotal();
}

void TFrmMerge::ShowTotal() {
    const QTreeWidget& list = *ui->LvFiles;
    std::uint64_t bytes = 0;
    bool known = true;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const qlonglong size = list.topLevelItem(i)->data(1, BytesRole).toLongLong();
        known = known && size >= 0;
        bytes += static_cast<std::uint64_t>(std::max<qlonglong>(size, 0));
    }
    LblTotal->setText(list.topLevelItemCount() == 0
                          ? QString()
                          : QStringLiteral("共 %1 个文件\n%2%3")
                                .arg(list.topLevelItemCount())
                                .arg(QString::fromStdString(ByteAmountText(bytes)),
                                     known ? QString() : QStringLiteral("+")));
}

void TFrmMerge::BtnDeleteClick() {
    QTreeWidget& list = *ui->LvFiles;
    QTreeWidgetItem* row = SelectedRow(list);
    if (row == nullptr) {
        return;
    }
    const int index = list.indexOfTopLevelItem(row);
    const int count = list.topLevelItemCount();
    // The row below takes the deleted row's place; the last row gives way to the one above.
    QTreeWidgetItem* next = index == count - 1 && count > 1 ? list.topLevelItem(index - 1)
                                                            : list.topLevelItem(index + 1);
    SelectOnly(list, next);
    delete row;
    list.setFocus();
    ShowTotal();
}

void TFrmMerge::BtnClearClick() {
    ui->LvFiles->clear();
    ShowTotal();
}

void TFrmMerge::BtnUpClick() {
    MoveListItem(*ui->LvFiles, SelectedRow(*ui->LvFiles), MoveDirection::Up);
}

void TFrmMerge::BtnDownClick() {
    MoveListItem(*ui->LvFiles, SelectedRow(*ui->LvFiles), MoveDirection::Down);
}

void TFrmMerge::BtnMergeClick() {
    QTreeWidget& list = *ui->LvFiles;
    MergeRequest request;
    request.fileCount = static_cast<std::size_t>(list.topLevelItemCount());
    const Verdict<MergeFocus> verdict = CheckMergeRequest(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](MergeFocus focus) -> QWidget* {
            return focus == MergeFocus::BtnAdd ? ui->BtnAdd : nullptr;
        });
        return;
    }
    // The merge reads each row's path, whatever its caption was renamed to.
    std::vector<FsPath> sources;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        sources.push_back(forms::ToPath(list.topLevelItem(i)->data(0, PathRole).toString()));
    }
    // Files in different encodings merge into a file of mixed encodings: the user decides.
    if (std::optional<std::string> mixed = CheckMergeEncodings(sources)) {
        const QString question = QString::fromStdString(*mixed) + QLatin1Char('\n') +
                                 QString::fromUtf8(MergeMessages::MixedQuestion);
        if (Application::MessageBox(this, question, MsgIcon::Warning, forms::MsgButtons::YesNo) !=
            forms::MsgResult::Yes) {
            return;
        }
    }
    forms::SaveFileChooser chooser;
    chooser.title = QStringLiteral("文件合并另存为");
    // The first file's name says what the merged file holds: "novel_合并.txt".
    chooser.proposedName =
        QFileInfo(list.topLevelItem(0)->data(0, PathRole).toString()).completeBaseName() +
        QStringLiteral("_合并.txt");
    const auto target = forms::ChooseFileToSave(this, chooser);
    if (!target) {
        return;
    }
    const FsPath targetPath(forms::ToPath(*target));
    forms::WorkOutcome outcome;
    {
        forms::BusyCursor busy;
        outcome = forms::RunWithProgress(this, [&](Progress& progress) {
            TFileMerge::MergeFiles(targetPath, sources, &progress);
        });
    }
    if (outcome.cancelled) {
        forms::ShowCancelled(this, MergeMessages::Cancelled, outcome);
        return;
    }
    Application::MessageBox(this, QString::fromUtf8(MergeMessages::Merged), MsgIcon::Information);
}

void TFrmMerge::BtnCancelClick() {
    reject();
}

}  // namespace txt
