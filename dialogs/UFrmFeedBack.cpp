/*
 * Fills the contact dialog from constants and opens two web pages on request. Each link's click
 * handler takes its address from the program, not from the label's text, so changing what a label
 * shows does not change where it leads.
 */
#include "dialogs/UFrmFeedBack.h"

#include <algorithm>

#include "core/common/Constants.h"
#include "core/common/UUtils.h"
#include "dialogs/ui_UFrmFeedBack.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt {

TFrmFeedBack::TFrmFeedBack(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmFeedBack) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    // The boxes may be typed into; nothing reads them back.
    ui->Edit1->setText(QString::fromUtf8(ServiceQQNumber));
    ui->Edit4->setText(QString::fromUtf8(QQGroupNumber));
    ui->Edit2->setText(QString::fromUtf8(ContactEmail));
    ui->Edit3->setText(QString::fromUtf8(ShopMessengerAccount));
    ui->TxtHomePage->setText(QString::fromUtf8(HomePageAddress));
    ui->TxtTaoBao->setText(QString::fromUtf8(ShopPageAddress));
    // The addresses are fixed when the program is built: their links grow to show them whole.
    for (QLabel* link :
         {static_cast<QLabel*>(ui->TxtHomePage), static_cast<QLabel*>(ui->TxtTaoBao)}) {
        // Needs the texts set above, as sizeHint depends on them. The width only grows: a link 100
        // wide with a hint of 160 becomes 160, with a hint of 80 it stays 100.
        link->resize(std::max(link->width(), link->sizeHint().width()), link->height());
    }
    forms::Connect(ui->TxtHomePage, &forms::LinkLabel::clicked, this,
                   &TFrmFeedBack::TxtHomePageClick);
    forms::Connect(ui->TxtTaoBao, &forms::LinkLabel::clicked, this, &TFrmFeedBack::TxtTaoBaoClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmFeedBack::BtnCancelClick);
}

// Placed where Ui::TFrmFeedBack is complete, which unique_ptr needs to delete it.
TFrmFeedBack::~TFrmFeedBack() = default;

void TFrmFeedBack::TxtHomePageClick() {
    TUtils::OpenHomePage();
}

void TFrmFeedBack::TxtTaoBaoClick() {
    TUtils::OpenUrl(Utf8Text(ShopPageAddress));
}

void TFrmFeedBack::BtnCancelClick() {
    reject();
}

}  // namespace txt
