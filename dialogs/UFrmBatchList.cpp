/*
 * Runs a list of files for a host dialog that owns the controls. Files come from the chooser or
 * from a drop, lose their archives on the way, and end as rows of name and folder. The text of the
 * rows is the sole record kept of the files: sorting compares it and the batch paths are put
 * together from it again, so a change to what a row shows changes which file is worked on.
 */
#include "dialogs/UFrmBatchList.h"

#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <algorithm>

#include "core/batch/UBatchList.h"
#include "dialogs/ArchiveMembers.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/ReportView.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

namespace {

/// A shown text in the code page, as the sort compares it; a name the code page cannot
/// hold compares by its bytes in the file system.
CodePageText CodePageForm(const QString& text) {
    // ToAnsi gives nothing for a text the code page cannot hold, and the fallback keeps such a
    // name sortable instead of failing the sort.
    return forms::ToAnsi(text).value_or(CodePageText(forms::ToPath(text).Bytes()));
}

// The name is the row's main text and the folder its one further column, the shape
// CompareListItems takes.
ListRow SortRow(const QTreeWidgetItem& item) {
    return {CodePageForm(item.text(0)), {CodePageForm(item.text(1))}};
}

}  // namespace

// The controls are kept as references and must outlive this object, which is a child of the same
// dialog. Header clicks are connected only for HeaderClick::Sorts; otherwise the header is not
// clickable at all.
TFrmBatchList::TFrmBatchList(QDialog& dialog, forms::ReportView& lvFiles, QPushButton& btnAddFiles,
                             QPushButton& btnDelete, HeaderClick headerClick)
    : QObject(&dialog),
      dialog_(dialog),
      lvFiles_(lvFiles),
      btnAddFiles_(btnAddFiles),
      btnDelete_(btnDelete) {
    lvFiles_.setColumnWidth(0, 150);
    lvFiles_.setColumnWidth(1, 300);
    // The dialogs open with the focus on the first control of their tab order.
    btnAddFiles_.setFocus();
    forms::Connect(&btnAddFiles_, &QPushButton::clicked, this, &TFrmBatchList::BtnAddFilesClick);
    forms::Connect(&btnDelete_, &QPushButton::clicked, this, &TFrmBatchList::BtnDeleteClick);
    forms::DeleteKeyClicks(lvFiles_, btnDelete_);
    // A folder dropped onto the list stands for its text files.
    forms::AcceptFileDrops(lvFiles_, [this](const QStringList& dropped) {
        // The files of an archive cannot be rewritten in place: one box names the archives.
        const QStringList files = WithoutArchives(&dialog_, dropped);
        // A drop of nothing but archives ends here, after the box about them.
        if (!files.isEmpty()) {
            forms::TakeDroppedFiles(&dialog_, files, forms::OpenFileChooser().filter, false, true,
                                    [this](const QStringList& taken) { AddFiles(taken); });
        }
    });
    lvFiles_.header()->setSectionsClickable(headerClick == HeaderClick::Sorts);
    if (headerClick == HeaderClick::Sorts) {
        connect(lvFiles_.header(), &QHeaderView::sectionClicked, this,
                [this](int column) { forms::Guarded([&] { LvFilesColumnClick(column); }); });
    }
}

void TFrmBatchList::BtnAddFilesClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("添加文件");
    chooser.multiSelect = true;
    const auto chosen = forms::ChooseFilesToOpen(&dialog_, chooser);
    if (!chosen) {
        return;
    }
    AddFiles(*chosen);
}

// Chooser and drop both end here. No row is compared with those already listed, so a file added
// twice has two rows.
void TFrmBatchList::AddFiles(const QStringList& chosen) {
    const QStringList paths = WithoutArchives(&dialog_, chosen);
    forms::SuspendedDrawing suspended(lvFiles_);
    for (const QString& path : paths) {
        const BatchRow row = RowOfPath(forms::ToPath(path));
        auto* item = new QTreeWidgetItem(&lvFiles_);
        item->setText(0, forms::FromPath(row.name));
        item->setText(1, forms::FromPath(row.folder));
    }
}

void TFrmBatchList::BtnDeleteClick() {
    forms::SuspendedDrawing suspended(lvFiles_);
    // Goes from the last row up, because taking a row out shifts the ones after it. With rows 1
    // and 2 of four selected, row 2 goes first and row 1 is still at index 1.
    for (int i = lvFiles_.topLevelItemCount() - 1; i >= 0; --i) {
        if (lvFiles_.topLevelItem(i)->isSelected()) {
            // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
            delete lvFiles_.takeTopLevelItem(i);
        }
    }
}

// Takes the items out, sorts them beside their compare keys and puts the same items back, so no
// row is rebuilt. The keys are made once per row and not at each comparison.
void TFrmBatchList::LvFilesColumnClick(int column) {
    {
        forms::SuspendedDrawing suspended(lvFiles_);
        struct Sorted {
            ListRow row;
            QTreeWidgetItem* item;
            bool selected;
        };
        std::vector<Sorted> rows;
        QTreeWidgetItem* current = lvFiles_.currentItem();
        while (lvFiles_.topLevelItemCount() > 0) {
            QTreeWidgetItem* item = lvFiles_.topLevelItem(0);
            // The selection is read before the item leaves the list, since an item outside a list
            // has none.
            rows.push_back({SortRow(*item), item, item->isSelected()});
            lvFiles_.takeTopLevelItem(0);
        }
        // The stable sort keeps rows that compare equal in the order they had before the click.
        std::stable_sort(rows.begin(), rows.end(), [&](const Sorted& a, const Sorted& b) {
            return CompareListItems(a.row, b.row, column) < 0;
        });
        for (const Sorted& sorted : rows) {
            lvFiles_.addTopLevelItem(sorted.item);
        }
        // A sort changes the order, not the selection.
        for (const Sorted& sorted : rows) {
            sorted.item->setSelected(sorted.selected);
        }
        // Restores the keyboard position; NoUpdate keeps this from altering the selection just put
        // back.
        if (current != nullptr) {
            lvFiles_.setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        }
    }
    // Flipped after the comparisons are done and whichever column was clicked: one flag serves
    // both columns.
    SortAscending = !SortAscending;
}

// An empty list gives an empty vector.
std::vector<FsPath> TFrmBatchList::Paths() const {
    std::vector<FsPath> paths;
    const int count = lvFiles_.topLevelItemCount();
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = lvFiles_.topLevelItem(i);
        paths.push_back(PathOfRow({forms::ToPath(item->text(0)), forms::ToPath(item->text(1))}));
    }
    return paths;
}

}  // namespace txt
