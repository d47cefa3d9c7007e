#pragma once

// The batch file list of the replace and add-text dialogs, one implementation for both:
// the report-view list LvFiles with BtnAddFiles and BtnDelete beside it, which each dialog's
// form places. Rows hold a file's name and its folder; the list gathers
// files, removes the selected rows, sorts on a header click where the dialog asks for it,
// and gives the paths the batch walk runs over.

#include <QObject>
#include <string>
#include <vector>

#include "platform/text/TextTypes.h"

class QDialog;
class QPushButton;

namespace txt::forms {
class ReportView;
}

namespace txt {

class TFrmBatchList : public QObject {
    Q_OBJECT
public:
    enum class HeaderClick { Ignored, Sorts };

    /// Runs the three controls of `dialog`'s form (the dialog owns them and this list).
    TFrmBatchList(QDialog& dialog, forms::ReportView& lvFiles, QPushButton& btnAddFiles,
                  QPushButton& btnDelete, HeaderClick headerClick);

    /// Where a dialog's refusal of an empty list sends the focus.
    QPushButton& BtnAddFiles() const { return btnAddFiles_; }

    /// Asks for files (several at a time) and appends one row per chosen file.
    void BtnAddFilesClick();
    /// Removes every selected row.
    void BtnDeleteClick();
    /// Sorts all rows by the clicked column with CompareListItems, then flips
    /// SortAscending.
    void LvFilesColumnClick(int column);

    /// The path of every row, in the list's order: folder + "/" + name.
    std::vector<FsPath> Paths() const;

private:
    /// Appends one row per file, as when they are chosen (the chooser or a drop).
    void AddFiles(const QStringList& paths);

    QDialog& dialog_;
    forms::ReportView& lvFiles_;
    QPushButton& btnAddFiles_;
    QPushButton& btnDelete_;
};

}  // namespace txt
