#include "forms/DialogLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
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
// clicks it; an arrow key on a radio button selects the next one of its group as a click
// does, and the focus stays in the group (Tab, not an arrow, moves on to what the radio
// button enables).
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
                    // The click handler may focus the box the button enables.
                    next->setFocus(Qt::TabFocusReason);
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

// Esc that no control of the dialog took clicks its cancel button. A drop-down list open
// over the dialog is a window of its own: Esc there closes the list only.
class CancelKey : public QObject {
public:
    CancelKey(QDialog& dialog, QAbstractButton& button) : QObject(&dialog), button_(button) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        button_.click();
        return true;
    }

private:
    QAbstractButton& button_;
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
    // The key as the focused control passes it on to the dialog (a shortcut would take it
    // before an open list could).
    dialog.installEventFilter(new CancelKey(dialog, button));
}

}  // namespace txt::forms

namespace txt::forms {

void DeleteKeyClicks(QWidget& list, QAbstractButton& button) {
    auto* shortcut = new QShortcut(QKeySequence::Delete, &list);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &button, [&button] {
        if (button.isEnabled()) {
            button.click();
        }
    });
}

void EnterClicks(QLineEdit& box, QAbstractButton& button) {
    QObject::connect(&box, &QLineEdit::returnPressed, &button, [&button] {
        if (button.isEnabled()) {
            button.click();
        }
    });
}

}  // namespace txt::forms
