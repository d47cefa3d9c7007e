#include "tests/support/ProgressWatch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace txt::test {

ProgressWatch::ProgressWatch(std::function<void(forms::ProgressWindow&)> onSeen)
    : onSeen_(std::move(onSeen)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(5);
}

forms::ProgressWindow* ProgressWatch::Visible() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<forms::ProgressWindow*>(widget);
        if (window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void ProgressWatch::ClickCancel(forms::ProgressWindow& window) {
    auto* button = window.findChild<QPushButton*>(QStringLiteral("BtnCancel"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ProgressWatch::Look() {
    if (seen_.seen) {
        return;
    }
    forms::ProgressWindow* window = Visible();
    if (window == nullptr) {
        return;
    }
    seen_.seen = true;
    window->Refresh();
    seen_.title = window->windowTitle();
    seen_.amount = window->findChild<QLabel*>(QStringLiteral("LblAmount"))->text();
    seen_.file = window->findChild<QLabel*>(QStringLiteral("LblFile"))->toolTip();
    seen_.button = window->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->text();
    seen_.flags = window->windowFlags();
    seen_.modality = window->windowModality();
    if (onSeen_) {
        onSeen_(*window);
    }
}

}  // namespace txt::test
