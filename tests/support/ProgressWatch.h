#pragma once

// Watches for the progress window while work runs, as a user looking at the screen:
// what it showed, and an action to take the first time it is seen (click 取消, let slow
// work go on).

#include <QString>
#include <QTimer>
#include <functional>

#include "forms/ProgressWindow.h"

namespace txt::test {

/// What the progress window showed when it was first seen.
struct SeenProgress {
    bool seen = false;
    QString title;
    QString amount;  ///< LblAmount
    QString file;    ///< LblFile's tool tip: the whole path
    QString button;  ///< BtnCancel
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
};

class ProgressWatch {
public:
    /// Looks every few milliseconds from now on until destroyed; `onSeen` runs once, the
    /// first time the window is visible and shows what `when` waits for (anything, if null).
    explicit ProgressWatch(std::function<void(forms::ProgressWindow&)> onSeen = nullptr,
                           std::function<bool(const SeenProgress&)> when = nullptr);

    const SeenProgress& Seen() const { return seen_; }

    /// The visible progress window, or null.
    static forms::ProgressWindow* Visible();
    /// Clicks the window's 取消.
    static void ClickCancel(forms::ProgressWindow& window);

private:
    void Look();

    std::function<void(forms::ProgressWindow&)> onSeen_;
    std::function<bool(const SeenProgress&)> when_;
    SeenProgress seen_;
    QTimer timer_;
};

}  // namespace txt::test
