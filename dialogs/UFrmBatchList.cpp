#include "dialogs/UFrmBatchList.h"

#include <QDialog>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "core/UBatchList.h"
#include "forms/Application.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

namespace {

/// Drawing suspended for the life of the guard: the list is drawn once afterwards.
class SuspendedDrawing {
public:
    explicit SuspendedDrawing(QWidget& widget) : widget_(widget) {
        widget_.setUpdatesEnabled(false);
    }
    ~SuspendedDrawing() { widget_.setUpdatesEnabled(true); }
    SuspendedDrawing(const SuspendedDrawing&) = delete;
    SuspendedDrawing& operator=(const SuspendedDrawing&) = delete;

private:
    QWidget& widget_;
};

/// A shown text in the code page, as the sort compares it; a name the code page cannot
/// hold compares by its bytes in the file system.
CodePageText CodePageForm(const QString& text) {
    return forms::ToAnsi(text).value_or(CodePageText(forms::ToPath(text).Bytes()));
}

ListRow SortRow(const QTreeWidgetItem& item) {
    return {CodePageForm(item.text(0)), {CodePageForm(item.text(1))}};
}

QPushButton* Button(QDialog& dialog, const char* name, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, &dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TFrmBatchList::TFrmBatchList(QDialog& dialog, HeaderClick headerClick)
    : QObject(&dialog), dialog_(dialog) {
    lvFiles_ = new QTreeWidget(&dialog);
    lvFiles_->setObjectName(QStringLiteral("LvFiles"));
    lvFiles_->setGeometry(20, 42, 475, 185);
    lvFiles_->setColumnCount(2);
    lvFiles_->setHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("所在文件夹")});
    lvFiles_->setColumnWidth(0, 150);
    lvFiles_->setColumnWidth(1, 300);
    lvFiles_->header()->setStretchLastSection(false);
    lvFiles_->header()->setSectionsMovable(false);
    lvFiles_->setRootIsDecorated(false);
    lvFiles_->setUniformRowHeights(true);
    lvFiles_->setItemsExpandable(false);
    lvFiles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvFiles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles_->setAllColumnsShowFocus(true);
    lvFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles_->setSortingEnabled(false);
    // The selection stays visible when the list loses the focus.
    QPalette palette = lvFiles_->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    lvFiles_->setPalette(palette);

    btnAddFiles_ = Button(dialog, "BtnAddFiles", QStringLiteral("添加文件"), {505, 42, 75, 25});
    btnDelete_ = Button(dialog, "BtnDelete", QStringLiteral("删除"), {505, 77, 75, 25});

    forms::Connect(btnAddFiles_, &QPushButton::clicked, this, &TFrmBatchList::BtnAddFilesClick);
    forms::Connect(btnDelete_, &QPushButton::clicked, this, &TFrmBatchList::BtnDeleteClick);
    lvFiles_->header()->setSectionsClickable(headerClick == HeaderClick::Sorts);
    if (headerClick == HeaderClick::Sorts) {
        connect(lvFiles_->header(), &QHeaderView::sectionClicked, this,
                [this](int column) { forms::Guarded([&] { LvFilesColumnClick(column); }); });
    }
}

void TFrmBatchList::BtnAddFilesClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("添加文件");
    chooser.multiSelect = true;
    const auto chosen = forms::User::Current().ChooseOpenFiles(&dialog_, chooser);
    if (!chosen) {
        return;
    }
    SuspendedDrawing suspended(*lvFiles_);
    for (const QString& path : *chosen) {
        const BatchRow row = RowOfPath(forms::ToPath(path));
        auto* item = new QTreeWidgetItem(lvFiles_);
        item->setText(0, forms::FromPath(row.name));
        item->setText(1, forms::FromPath(row.folder));
    }
}

void TFrmBatchList::BtnDeleteClick() {
    SuspendedDrawing suspended(*lvFiles_);
    for (int i = lvFiles_->topLevelItemCount() - 1; i >= 0; --i) {
        if (lvFiles_->topLevelItem(i)->isSelected()) {
            delete lvFiles_->takeTopLevelItem(i);
        }
    }
}

void TFrmBatchList::LvFilesColumnClick(int column) {
    {
        SuspendedDrawing suspended(*lvFiles_);
        struct Sorted {
            ListRow row;
            QTreeWidgetItem* item;
            bool selected;
        };
        std::vector<Sorted> rows;
        QTreeWidgetItem* current = lvFiles_->currentItem();
        while (lvFiles_->topLevelItemCount() > 0) {
            QTreeWidgetItem* item = lvFiles_->topLevelItem(0);
            rows.push_back({SortRow(*item), item, item->isSelected()});
            lvFiles_->takeTopLevelItem(0);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const Sorted& a, const Sorted& b) {
            return CompareListItems(a.row, b.row, column) < 0;
        });
        for (const Sorted& sorted : rows) {
            lvFiles_->addTopLevelItem(sorted.item);
        }
        // A sort changes the order, not the selection.
        for (const Sorted& sorted : rows) {
            sorted.item->setSelected(sorted.selected);
        }
        if (current != nullptr) {
            lvFiles_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        }
    }
    SortAscending = !SortAscending;
}

int TFrmBatchList::RowCount() const {
    return lvFiles_->topLevelItemCount();
}

std::vector<FsPath> TFrmBatchList::Paths() const {
    std::vector<FsPath> paths;
    const int count = lvFiles_->topLevelItemCount();
    paths.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* item = lvFiles_->topLevelItem(i);
        paths.push_back(PathOfRow({forms::ToPath(item->text(0)), forms::ToPath(item->text(1))}));
    }
    return paths;
}

}  // namespace txt
