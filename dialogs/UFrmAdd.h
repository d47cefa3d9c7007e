#pragma once

// The add-text dialog "添加字符": lines put at the start and at the end of every listed
// file.

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/batch/UBatchRequest.h"
#include "core/common/Errors.h"

class QPlainTextEdit;

namespace Ui {
class TFrmAdd;
}

namespace txt {

class TFrmBatchList;

class TFrmAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAdd(QWidget* parent = nullptr);
    ~TFrmAdd() override;

    /// Checks the list, asks which reading to take for each file whose encoding detection is
    /// not sure of, then rewrites every listed file that exists, each in its encoding
    /// (CmbEncoding's choice, the reading picked, or detected file by file).
    void BtnAddClick();
    /// Closes the dialog.
    void BtbCloseClick();

    /// The lines of a memo as it shows them: one per display line, a typed line that
    /// wraps counting as several; the last display line left out when it is empty.
    static QStringList MemoLines(QPlainTextEdit& memo);

    /// The batch file list (LvFiles, BtnAddFiles, BtnDelete and their handlers).
    TFrmBatchList& FileList() const { return *list_; }

private:
    /// The add-text request as the dialog stands.
    EncodedAddRequest Request() const;

    std::unique_ptr<Ui::TFrmAdd> ui;
    TFrmBatchList* list_;
};

}  // namespace txt
