#pragma once

// The contact dialog: the maker's numbers and addresses in edit boxes, two links to its web
// pages, and a cancel button.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmFeedBack;
}

namespace txt {

class TFrmFeedBack : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFeedBack(QWidget* parent = nullptr);
    ~TFrmFeedBack() override;

    /// Opens the home page.
    void TxtHomePageClick();
    /// Opens the online shop.
    void TxtTaoBaoClick();
    /// Closes this dialog.
    void BtnCancelClick();

private:
    std::unique_ptr<Ui::TFrmFeedBack> ui;
};

}  // namespace txt
