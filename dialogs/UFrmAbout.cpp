/*
 * Builds the window that tells the program's version, its libraries and where its settings are
 * kept. AboutDetails composes the lower part as HTML from the running Qt, LinkedLibraries and the
 * two settings paths, and the constructor puts it into the text browser once, so an open window
 * does not follow later changes.
 */
#include "dialogs/UFrmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QtGlobal>

#include "core/common/Constants.h"
#include "core/common/Libraries.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/KeptChoices.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

QString AboutDetails() {
    QString text = QStringLiteral("<p>使用的程序库：</p><table cellspacing=\"4\">");
    const auto row = [&text](const QString& name, const QString& version, const QString& licence) {
        // Escaped so that a "<" or "&" in a value shows as text. The three values go in by one arg
        // call, so a "%2" inside a name is not taken for a placeholder.
        text += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(name.toHtmlEscaped(), version.toHtmlEscaped(), licence.toHtmlEscaped());
    };
    // qVersion gives the version of the Qt loaded at run time, which may differ from the one
    // compiled against.
    row(QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0-only"));
    for (const LinkedLibrary& library : LinkedLibraries()) {
        row(QString::fromStdString(library.name), QString::fromStdString(library.version),
            QString::fromStdString(library.licence));
    }
    text += QStringLiteral("</table><p>设置保存在：<br>%1<br>%2</p>")
                .arg(forms::RememberedFoldersFile().toHtmlEscaped(),
                     forms::KeptChoicesFile().toHtmlEscaped());
    return text;
}

// The base gets no parent; the owner, null by default, is handed only to KeepWithOwner at the end.
TFrmAbout::TFrmAbout(QWidget* owner)
    : QDialog(nullptr),
      LblName(new QLabel(this)),
      TxtDetails(new QTextBrowser(this)),
      BtnClose(new QPushButton(QStringLiteral("确定"), this)) {
    setObjectName(QStringLiteral("TFrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    resize(400, 260);
    LblName->setObjectName(QStringLiteral("LblName"));
    LblName->setGeometry(20, 15, 360, 20);
    LblName->setText(QStringLiteral("沐篱Txt分割器 (txtsplitter) 版本 ") +
                     QString::fromLatin1(ProgramVersion));
    TxtDetails->setObjectName(QStringLiteral("TxtDetails"));
    TxtDetails->setGeometry(20, 42, 360, 168);
    TxtDetails->setHtml(AboutDetails());
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(305, 222, 75, 25);
    BtnClose->setAutoDefault(false);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *BtnClose);
    forms::Connect(BtnClose, &QPushButton::clicked, this, &TFrmAbout::BtnCloseClick);
    forms::KeepWithOwner(*this, owner);
}

void TFrmAbout::BtnCloseClick() {
    accept();
}

}  // namespace txt
