#include "forms/DialogLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <utility>

namespace txt::forms {

namespace {

// The keys of the windows as desktop users expect them: Enter on a focused push button
// clicks it; an arrow key on a radio button focuses and selects the next one of its group
// as a click does, so that what the click handler focuses keeps the focus.
class DialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier) {
            return false;
        }
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                button->click();
                return true;
            }
            return false;
        }
        if (auto* radio = qobject_cast<QRadioButton*>(watched)) {
            const int step = Step(key->key());
            if (step != 0 && radio->autoExclusive()) {
                if (QRadioButton* next = Neighbour(*radio, step)) {
                    next->setFocus(Qt::TabFocusReason);
                    next->click();
                }
                return true;
            }
        }
        return false;
    }

private:
    static int Step(int key) {
        switch (key) {
            case Qt::Key_Down:
            case Qt::Key_Right:
                return 1;
            case Qt::Key_Up:
            case Qt::Key_Left:
                return -1;
            default:
                return 0;
        }
    }

    // The radio button `step` places from `radio` among its group (its siblings), top to
    // bottom and left to right, wrapping round.
    static QRadioButton* Neighbour(QRadioButton& radio, int step) {
        QList<QRadioButton*> group;
        for (QObject* sibling : radio.parent()->children()) {
            auto* other = qobject_cast<QRadioButton*>(sibling);
            if (other != nullptr && other->autoExclusive() &&
                (other == &radio || (other->isEnabled() && other->isVisibleTo(radio.window())))) {
                group.push_back(other);
            }
        }
        std::stable_sort(group.begin(), group.end(), [](QRadioButton* a, QRadioButton* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        if (group.size() < 2) {
            return nullptr;
        }
        const qsizetype at = group.indexOf(&radio);
        return group[(at + step + group.size()) % group.size()];
    }
};

}  // namespace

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

    UseWindowKeys(dialog);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        dialog.move(area.center() - QPoint(width / 2, height / 2));
    }
}

void UseWindowKeys(QWidget& window) {
    auto* keys = new DialogKeys(&window);
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        button->installEventFilter(keys);
    }
}

void SetCancelButton(QDialog& dialog, QAbstractButton& button) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &dialog);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &button, &QAbstractButton::click);
}

}  // namespace txt::forms
