#pragma once

// The 关于 window: the program's name and version, the libraries it is built with and
// their licences, and where it keeps its settings.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace txt {

class TFrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAbout(QWidget* owner = nullptr);

    /// Closes the window.
    void BtnCloseClick();

private:
    QLabel* LblName;
    QTextBrowser* TxtDetails;
    QPushButton* BtnClose;
};

/// What the window says below the name (HTML): the libraries with their versions and
/// licences, and the settings file.
QString AboutDetails();

}  // namespace txt
