#pragma once

// Long work off the GUI thread: the work runs on a worker thread while the GUI thread keeps
// drawing; work that outlasts a moment shows a progress window (how much of how much, the
// current file, 取消) until it ends.

#include <QDialog>
#include <chrono>
#include <functional>

#include "core/common/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace txt::forms {

/// The window of one piece of work: modal, with close (= 取消) only.
class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    ProgressWindow(QWidget* owner, Progress& progress);

    /// Shows the state of the progress now.
    void Refresh();

protected:
    void reject() override;  // Esc and the title bar's close stop the work

private:
    void Stop();

    Progress& progress_;
    QLabel* amount_;
    QProgressBar* bar_;
    QLabel* file_;
    QPushButton* cancel_;
};

/// How a piece of work ended, and how far it had come.
struct WorkOutcome {
    bool cancelled = false;
    ProgressState state;
};

/// The time work may take before its progress window shows.
std::chrono::milliseconds ProgressDelay();
/// Sets it (tests make it short; production keeps the default, half a second).
void SetProgressDelay(std::chrono::milliseconds delay);

/// Runs `work` on a worker thread and waits for it on this (the GUI) thread. Meanwhile
/// the windows repaint and timers run, but user input waits, as while the work ran here;
/// once the work has taken ProgressDelay(), a ProgressWindow owned by `owner`'s window
/// shows and takes the input until the work ends (the hourglass gives way to the arrow
/// while it shows). The work stops with Cancelled at a safe point after 取消: the outcome
/// says so. Any other exception of the work is thrown again here, on the GUI thread.
WorkOutcome RunWithProgress(QWidget* owner, const std::function<void(Progress&)>& work);

/// The tool's message after a stop, its counts filled in from `outcome` (CancelledMessage),
/// in an information box over `owner`.
void ShowCancelled(QWidget* owner, const char* text, const WorkOutcome& outcome);

}  // namespace txt::forms
