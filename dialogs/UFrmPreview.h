#pragma once

// A small window over the chapter dialog with the first lines of one chapter, read-only:
// the chapter dialog has no room of its own to show them.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace txt {

class TFrmPreview : public QDialog {
    Q_OBJECT
public:
    /// A preview titled after `heading` that shows `text` (its first lines).
    TFrmPreview(const QString& heading, const QString& text, QWidget* owner = nullptr);

    /// Closes the window.
    void BtnCloseClick();

private:
    QPlainTextEdit* TxtOpening;
    QPushButton* BtnClose;
};

}  // namespace txt
