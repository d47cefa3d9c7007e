/*
 * Connects the two buttons of the custom-development notice: one opens the contact dialog and sets
 * no result on this dialog, the other rejects it. Cancel is also registered through
 * SetCancelButton, apart from its own click connection.
 */
#include "dialogs/UFrmDevelop.h"

#include "dialogs/OpenDialog.h"
#include "dialogs/UFrmFeedBack.h"
#include "dialogs/ui_UFrmDevelop.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt {

TFrmDevelop::TFrmDevelop(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmDevelop) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    forms::Connect(ui->BtnContact, &QPushButton::clicked, this, &TFrmDevelop::BtnContactClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmDevelop::BtnCancelClick);
}

TFrmDevelop::~TFrmDevelop() = default;

void TFrmDevelop::BtnContactClick() {
    OpenDialog<TFrmFeedBack>();
}

void TFrmDevelop::BtnCancelClick() {
    reject();
}

}  // namespace txt
