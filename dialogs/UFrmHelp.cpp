/*
 * Shows the bundled help page in a window laid out in code, with or without a failed link's
 * address above it. The constructor decides between the two layouts once, from whether the address
 * is empty.
 */
#include "dialogs/UFrmHelp.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>

#include "forms/DialogLook.h"
#include "forms/User.h"
#include "forms/Wiring.h"

// Resources of a static library are registered by hand, from the global namespace.
static void InitHelpResources() {
    Q_INIT_RESOURCE(UFrmHelp);
}

namespace txt {

// Registers the resources before opening the page, since the ":/" path is not found until then. If
// it cannot be opened the text is empty and the window shows a blank page.
QString HelpPage() {
    InitHelpResources();
    QFile page(QStringLiteral(":/help/help.html"));
    if (!page.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(page.readAll());
}

// The owner is not the Qt parent; it is only handed to KeepWithOwner at the end.
TFrmHelp::TFrmHelp(const QString& address, QWidget* owner)
    : QDialog(nullptr),
      LblAddress(new QLabel(this)),
      TxtAddress(new QLineEdit(this)),
      TxtHelp(new QTextBrowser(this)),
      BtnClose(new QPushButton(QStringLiteral("关闭"), this)) {
    setObjectName(QStringLiteral("TFrmHelp"));
    setWindowTitle(QStringLiteral("使用帮助"));
    resize(480, 400);
    const bool link = !address.isEmpty();
    LblAddress->setObjectName(QStringLiteral("LblAddress"));
    LblAddress->setText(QStringLiteral("无法启动浏览器打开下面的网址，可以复制后在浏览器中打开："));
    LblAddress->setGeometry(10, 10, 460, 17);
    LblAddress->setVisible(link);
    TxtAddress->setObjectName(QStringLiteral("TxtAddress"));
    TxtAddress->setGeometry(10, 30, 460, 21);
    TxtAddress->setReadOnly(true);
    TxtAddress->setText(address);
    TxtAddress->setVisible(link);
    TxtHelp->setObjectName(QStringLiteral("TxtHelp"));
    // Both layouts end at 355, ten pixels above the button: 60 + 295 with an address, 10 + 345
    // without.
    TxtHelp->setGeometry(10, link ? 60 : 10, 460, link ? 295 : 345);
    // Clicked links must not replace the help page in the browser.
    TxtHelp->setOpenLinks(false);
    TxtHelp->setHtml(HelpPage());
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(395, 365, 75, 25);
    // Otherwise Enter in the address box could press this button and close the window.
    BtnClose->setAutoDefault(false);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnClose);
    forms::Connect(BtnClose, &QPushButton::clicked, this, &TFrmHelp::BtnCloseClick);
    forms::KeepWithOwner(*this, owner);
}

void TFrmHelp::BtnCloseClick() {
    reject();
}

}  // namespace txt
