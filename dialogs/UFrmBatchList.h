#pragma once

// The batch file list of the replace and add-text dialogs, one implementation for both:
// the report-view list LvFiles with BtnAddFiles and BtnDelete beside it, placed on the
// dialog at their fixed places. Rows hold a file's name and its folder; the list gathers
// files, removes the selected rows, sorts on a header click where the dialog asks for it,
// and gives the paths the batch walk runs over.

#include <QObject>
#include <string>
#include <vector>

#include "platform/TextTypes.h"

class QDialog;
class QPushButton;
class QTreeWidget;

namespace txt {

class TFrmBatchList : public QObject {
    Q_OBJECT
public:
    enum class HeaderClick { Ignored, Sorts };

    /// Creates the three controls on `dialog` (which owns them and this list).
    TFrmBatchList(QDialog& dialog, HeaderClick headerClick);

    QTreeWidget& LvFiles() const { return *lvFiles_; }
    QPushButton& BtnAddFiles() const { return *btnAddFiles_; }
    QPushButton& BtnDelete() const { return *btnDelete_; }

    /// Asks for files (several at a time) and appends one row per chosen file.
    void BtnAddFilesClick();
    /// Removes every selected row.
    void BtnDeleteClick();
    /// Sorts all rows by the clicked column with CompareListItems, then flips
    /// SortAscending.
    void LvFilesColumnClick(int column);

    int RowCount() const;
    /// The path of every row, in the list's order: folder + "/" + name.
    std::vector<FsPath> Paths() const;

private:
    QDialog& dialog_;
    QTreeWidget* lvFiles_;
    QPushButton* btnAddFiles_;
    QPushButton* btnDelete_;
};

}  // namespace txt
