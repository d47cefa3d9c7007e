#pragma once

// The custom-development notice: three lines of text, a contact button that opens the
// contact dialog on top, and a cancel button.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmDevelop;
}

namespace txt {

class TFrmDevelop : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDevelop(QWidget* parent = nullptr);
    ~TFrmDevelop() override;

    /// Opens a new contact dialog modally over this one.
    void BtnContactClick();
    /// Closes this dialog.
    void BtnCancelClick();

private:
    std::unique_ptr<Ui::TFrmDevelop> ui;
};

}  // namespace txt
