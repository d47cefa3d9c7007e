#include "forms/DialogLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShortcut>

namespace txt::forms {

void ApplyWindowFont(QWidget& widget, int pixelHeight, bool bold) {
    QFont font = QApplication::font();
    // WenQuanYi Micro Hei draws the Chinese texts, and its Latin letters are narrow enough
    // for the texts to fit the widths the windows give them; the system's sans serif stands
    // in where it is missing.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), font.family()});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    widget.setFont(font);
}

void ApplyDialogLook(QDialog& dialog) {
    const int width = dialog.width();
    const int height = dialog.height();
    // Dialog border: close and context help in the title bar, no minimise or maximise.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowContextHelpButtonHint);
    dialog.setFixedSize(width, height);
    dialog.setSizeGripEnabled(false);

    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
    ApplyWindowFont(dialog);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog.move(area.center() - QPoint(width / 2, height / 2));
    }
}

void SetCancelButton(QDialog& dialog, QAbstractButton& button) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &dialog);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &button, &QAbstractButton::click);
}

}  // namespace txt::forms
