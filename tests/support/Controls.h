#pragma once

// Finding a dialog's controls by their names, their tab order, and showing a dialog so that
// focus is tracked.

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace txt::test {

/// A UTF-8 string (a path, a text typed in) as Qt takes it.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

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

/// Where the text of `label` ends, in its parent's coordinates.
inline int EndOfText(const QLabel& label) {
    return label.x() + label.fontMetrics().horizontalAdvance(label.text());
}

/// The geometry of a piece of a sentence that follows `before` on its line: the place the
/// form gives it, moved left to where the text of `before` ends.
inline QRect JoinedTo(const QLabel& before, QRect formPlace) {
    formPlace.moveLeft(std::min(formPlace.x(), EndOfText(before)));
    return formPlace;
}

/// Object name of the widget that has the focus ("" when none has).
inline QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

/// Drags `urls` onto `target` (a list: onto the viewport its rows are drawn in) and drops
/// them there, as a file manager does, then lets the target take them. True when the
/// target accepted the drag and the drop.
inline bool DropUrls(QWidget& target, const QList<QUrl>& urls) {
    QWidget* onto = &target;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(&target)) {
        onto = area->viewport();
    }
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = onto->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(centre), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onto, &drop);
    // The target takes the files once the drop has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

/// Drops the local files (or folders) `paths`, in this order, onto `target`.
inline bool DropFiles(QWidget& target, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
    }
    return DropUrls(target, urls);
}

}  // namespace txt::test
