#pragma once

// The replace dialog "字符替换": a text replaced by another in every listed file, letters
// compared without regard to case.

#include <QDialog>
#include <memory>

#include "core/common/Errors.h"

namespace Ui {
class TFrmReplace;
}

namespace txt {

class TFrmBatchList;

class TFrmReplace : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReplace(QWidget* parent = nullptr);
    ~TFrmReplace() override;

    /// Checks the list and the two texts, asks which reading to take for each file whose
    /// encoding detection is not sure of, then rewrites every listed file that exists, each
    /// in its encoding (CmbEncoding's choice, the reading picked, or detected file by file).
    void BtnReplaceClick();
    /// Opens the custom-development notice over this dialog.
    void TxtDevelopClick();
    /// Closes the dialog.
    void BtbCloseClick();

    /// The batch file list (LvFiles, BtnAddFiles, BtnDelete and their handlers).
    TFrmBatchList& FileList() const { return *list_; }

private:
    std::unique_ptr<Ui::TFrmReplace> ui;
    TFrmBatchList* list_;
};

}  // namespace txt
