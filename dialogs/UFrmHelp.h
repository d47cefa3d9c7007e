#pragma once

// The offline help: the program's own help page, shown in a window when a link cannot be
// opened because no browser could be started (it then names the address as well).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace txt {

class TFrmHelp : public QDialog {
    Q_OBJECT
public:
    /// The help page; `address` (when not empty) is the link that no browser took.
    explicit TFrmHelp(const QString& address = {}, QWidget* owner = nullptr);

    /// Closes the window.
    void BtnCloseClick();

private:
    QLabel* LblAddress;
    QLineEdit* TxtAddress;
    QTextBrowser* TxtHelp;
    QPushButton* BtnClose;
};

/// The help page's text (HTML), bundled with the program.
QString HelpPage();

}  // namespace txt
