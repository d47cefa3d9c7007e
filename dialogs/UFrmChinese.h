#pragma once

// The Simplified/Traditional dialog "简繁转换": every listed file converted in place by the
// OpenCC configuration chosen, each in its own encoding.

#include <QDialog>
#include <memory>

#include "core/chinese/UChineseRequest.h"

namespace Ui {
class TFrmChinese;
}

namespace txt {

class TFrmBatchList;

class TFrmChinese : public QDialog {
    Q_OBJECT
public:
    explicit TFrmChinese(QWidget* parent = nullptr);
    ~TFrmChinese() override;

    /// Checks the list, asks which reading to take for each file whose encoding detection is
    /// not sure of, then converts every listed file that exists by CmbConfig's
    /// configuration, each in its encoding (CmbEncoding's choice, the reading picked, or
    /// detected file by file).
    void BtnConvertClick();
    /// Closes the dialog.
    void BtbCloseClick();

    /// The batch file list (LvFiles, BtnAddFiles, BtnDelete and their handlers).
    TFrmBatchList& FileList() const { return *list_; }

private:
    std::unique_ptr<Ui::TFrmChinese> ui;
    TFrmBatchList* list_;
};

}  // namespace txt
