#pragma once

// Finding a dialog's controls by their names, their tab order, and showing a dialog so that
// focus is tracked.

#include <gtest/gtest.h>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace txt::test {

/// The child named `name` (the test fails with an exception when there is none).
template <typename T = QWidget>
T& Control(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return *found;
}

/// Shows `window` and waits until it is exposed and active, so that the focus is tracked.
inline void ShowAndWait(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

/// The names of the widgets Tab stops at, from `first` once round its window's chain,
/// separated by spaces.
inline QString TabOrder(QWidget& first) {
    QStringList order;
    QWidget* w = &first;
    do {
        if (w->focusPolicy() & Qt::TabFocus) {
            order.push_back(w->objectName());
        }
        w = w->nextInFocusChain();
    } while (w != &first);
    return order.join(QLatin1Char(' '));
}

/// Object name of the widget that has the focus ("" when none has).
inline QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

}  // namespace txt::test
