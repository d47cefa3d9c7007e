#include "forms/ProgressWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt::forms {

namespace {

std::chrono::milliseconds progressDelay{500};

// How often the window shows the progress anew.
constexpr int RefreshMilliseconds = 100;

constexpr int WindowWidth = 400;
constexpr int WindowHeight = 120;

}  // namespace

std::chrono::milliseconds ProgressDelay() {
    return progressDelay;
}

void SetProgressDelay(std::chrono::milliseconds delay) {
    progressDelay = delay;
}

ProgressWindow::ProgressWindow(QWidget* owner, Progress& progress)
    : QDialog(owner != nullptr ? owner->window() : nullptr), progress_(progress) {
    setObjectName(QStringLiteral("ProgressWindow"));
    resize(WindowWidth, WindowHeight);
    amount_ = new QLabel(this);
    amount_->setObjectName(QStringLiteral("LblAmount"));
    amount_->setGeometry(16, 12, WindowWidth - 32, 16);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("PbProgress"));
    bar_->setGeometry(16, 34, WindowWidth - 32, 18);
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    file_ = new QLabel(this);
    file_->setObjectName(QStringLiteral("LblFile"));
    file_->setGeometry(16, 58, WindowWidth - 32, 16);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("BtnCancel"));
    cancel_->setGeometry(WindowWidth - 16 - 75, WindowHeight - 12 - 25, 75, 25);
    connect(cancel_, &QPushButton::clicked, this, [this] { Stop(); });

    ApplyDialogLook(*this);
    // Close only: the work goes on behind it or stops, nothing else.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    QWidget* ownerWindow = owner != nullptr ? owner->window() : nullptr;
    setWindowTitle(ownerWindow != nullptr && !ownerWindow->windowTitle().isEmpty()
                       ? ownerWindow->windowTitle()
                       : Application::Title());
    if (ownerWindow != nullptr) {
        // Over the window it belongs to rather than the middle of the screen.
        move(ownerWindow->frameGeometry().center() - QPoint(WindowWidth / 2, WindowHeight / 2));
    }
    cancel_->setFocus();
    Refresh();
}

void ProgressWindow::Refresh() {
    const ProgressState state = progress_.State();
    amount_->setText(state.begun
                         ? QStringLiteral("已完成 ") + QString::fromUtf8(ProgressAmountText(state))
                         : QString());
    bar_->setValue(ProgressPercent(state));
    const QString path = QString::fromUtf8(state.currentFile.View());
    file_->setText(file_->fontMetrics().elidedText(path, Qt::ElideMiddle, file_->width()));
    file_->setToolTip(path);
}

void ProgressWindow::reject() {
    Stop();  // the window closes when the work has stopped
}

void ProgressWindow::Stop() {
    progress_.Cancel();
    cancel_->setEnabled(false);
    cancel_->setText(QStringLiteral("正在取消…"));
}

WorkOutcome RunWithProgress(QWidget* owner, const std::function<void(Progress&)>& work) {
    Progress progress;
    std::atomic<bool> finished{false};
    std::exception_ptr failure;
    bool cancelled = false;
    QEventLoop loop;
    QObject wakeUp;  // lives on this thread: the worker's last word is queued to it

    std::thread worker([&] {
        // Nothing leaves the worker: what the work throws goes back to the GUI thread.
        try {
            work(progress);
        } catch (const Cancelled&) {
            cancelled = true;
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true);
        QMetaObject::invokeMethod(
            &wakeUp, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    // First the work's moment: no window, no input, as when the work ran on this thread.
    // The worker's quit can only be taken inside the loop; one that comes with the
    // timer's in the same pass is seen through `finished`.
    QTimer::singleShot(ProgressDelay(), &loop, [&loop] { loop.quit(); });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished.load()) {
        ProgressWindow window(owner, progress);
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &window,
                         [&window] { Guarded([&] { window.Refresh(); }); });
        refresh.start(RefreshMilliseconds);
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        window.show();
        if (!finished.load()) {
            loop.exec();
        }
        QApplication::restoreOverrideCursor();
        window.hide();
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return {cancelled, progress.State()};
}

void ShowCancelled(QWidget* owner, const char* text, const WorkOutcome& outcome) {
    Application::MessageBox(owner, QString::fromUtf8(CancelledMessage(text, outcome.state)),
                            MsgIcon::Information);
}

}  // namespace txt::forms
