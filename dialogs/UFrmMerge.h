#pragma once

// The merge dialog: an ordered list of files, arranged by the user, joined in list order
// into one new file.

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <array>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TFrmMerge;
}

namespace txt {

enum class MoveDirection { Up, Down };

/// Moves `row` of `list` up or down by one: it trades places with its neighbour and stays
/// selected, the list gets the focus and shows the row. No row carries the keyboard focus
/// mark afterwards. With no row, or at the end it would move past, only the focus moves.
void MoveListItem(QTreeWidget& list, QTreeWidgetItem* row, MoveDirection direction);

class TFrmMerge : public QDialog {
    Q_OBJECT
public:
    /// The data role of column 0 that holds a row's full path (its hidden sub-item 1).
    static constexpr int PathRole = Qt::UserRole;
    /// The data role of column 1 that holds a row's size in bytes (-1: unknown).
    static constexpr int BytesRole = Qt::UserRole + 1;

    explicit TFrmMerge(QWidget* parent = nullptr);
    ~TFrmMerge() override;

    /// Adds the chosen files at the end of the list.
    void BtnAddClick();
    /// Removes the selected row; the selection goes to the row that takes its place.
    void BtnDeleteClick();
    /// Removes every row.
    void BtnClearClick();
    /// Moves the selected row up by one.
    void BtnUpClick();
    /// Moves the selected row down by one.
    void BtnDownClick();
    /// Checks the list, asks for the target and joins the listed files into it.
    void BtnMergeClick();
    /// Closes the dialog.
    void BtnCancelClick();

    /// Picture 0: a plain document sheet (every row shows it); picture 1: a notepad.
    std::array<QIcon, 2> ImageList1;

private:
    /// Appends one row per file, as when they are chosen (the chooser or a drop).
    void AddFiles(const QStringList& paths);
    /// The total under the buttons: how many files, how many bytes.
    void ShowTotal();

    std::unique_ptr<Ui::TFrmMerge> ui;
    QLabel* LblTotal;
};

}  // namespace txt
