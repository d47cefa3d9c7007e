/*
 * Polls for the progress window with a timer, records what it shows and runs a callback once. The
 * timer fires only while an event loop runs, so the work being watched has to process events.
 */
#include "tests/support/ProgressWatch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace txt::test {

ProgressWatch::ProgressWatch(std::function<void(forms::ProgressWindow&)> onSeen,
                             std::function<bool(const SeenProgress&)> when)
    : onSeen_(std::move(onSeen)), when_(std::move(when)) {
    // The timer is a member, so the connection ends with the object that the lambda points to.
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
    // ASSERT returns from this function only; the calling test goes on.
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
    window->Refresh();
    SeenProgress now;
    now.seen = true;
    now.title = window->windowTitle();
    now.amount = window->findChild<QLabel*>(QStringLiteral("LblAmount"))->text();
    now.file = window->findChild<QLabel*>(QStringLiteral("LblFile"))->toolTip();
    now.button = window->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->text();
    now.flags = window->windowFlags();
    now.modality = window->windowModality();
    // Nothing has been stored yet, so a refused state is looked at afresh on the next tick.
    if (when_ && !when_(now)) {
        return;
    }
    // Stored before the callback runs: if that processes events, a nested tick returns at the top
    // instead of calling it again.
    seen_ = now;
    if (onSeen_) {
        onSeen_(*window);
    }
}

}  // namespace txt::test
