/*
 * Fills a small fixed-size window with a heading and a text the user can read but not edit, then
 * hands focus to the text. The constructor does all the work; closing goes through reject.
 */
#include "dialogs/UFrmPreview.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "forms/DialogLook.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

TFrmPreview::TFrmPreview(const QString& heading, const QString& text, QWidget* owner)
    : QDialog(nullptr),
      TxtOpening(new QPlainTextEdit(this)),
      BtnClose(new QPushButton(QStringLiteral("关闭"), this)) {
    setObjectName(QStringLiteral("TFrmPreview"));
    setWindowTitle(QStringLiteral("章节预览 - ") + heading);
    resize(420, 300);
    TxtOpening->setObjectName(QStringLiteral("TxtOpening"));
    TxtOpening->setGeometry(10, 10, 400, 245);
    TxtOpening->setReadOnly(true);
    TxtOpening->setPlainText(text);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(335, 265, 75, 25);
    // QDialog makes its push buttons auto-default, which lets Enter press them; this turns that
    // off.
    BtnClose->setAutoDefault(false);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnClose);
    forms::Connect(BtnClose, &QPushButton::clicked, this, &TFrmPreview::BtnCloseClick);
    forms::KeepWithOwner(*this, owner);
    TxtOpening->setFocus();
}

void TFrmPreview::BtnCloseClick() {
    reject();
}

}  // namespace txt
