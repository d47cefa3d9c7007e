// Work on a worker thread behind a progress window that shows only when the work lasts.

#include "forms/ProgressWindow.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/common/Errors.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/QtPrint.h"

namespace txt::forms {
namespace {

using namespace std::chrono_literals;
using test::ProgressWatch;

// Holds slow work until the test lets it go on (or until long after any test would have).
class Gate {
public:
    // The predicate is tested before sleeping, so an Open that came first is not missed, and a
    // spurious wake-up does not let the work through. After 20 s Wait returns even if the gate is
    // still shut, so a broken test fails on its checks and does not hang.
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, 20s, [this] { return open_; });
    }
    // The flag is set under the mutex so that the change cannot fall between a waiter's test and
    // its sleep. The gate never shuts again, so opening it repeatedly does no harm.
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    // Guards `open_`, which the working thread and the opening thread share.
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Work that reaches a safe point every millisecond until it is stopped (or 20 s pass).
void UntilStopped(Progress& progress) {
    // One file out of ten is done before the loop; the cancel test expects exactly these numbers
    // in the outcome.
    progress.Begin(ProgressUnit::Files, 10, 10);
    progress.SetCurrentFile(FsPath("/books/1.txt"));
    progress.FileDone();
    for (int i = 0; i < 20000; ++i) {
        // No result is looked at here, so an early stop depends on this call leaving the function
        // by itself.
        progress.CheckCancel();
        std::this_thread::sleep_for(1ms);
    }
}

// The delay outlives a single test. The destructor puts back 500 ms even when an ASSERT ends the
// test early, so a delay shortened to 20 ms does not reach the next one.
class ProgressWindowTest : public ::testing::Test {
protected:
    ~ProgressWindowTest() override { SetProgressDelay(500ms); }
};

TEST_F(ProgressWindowTest, WorkThatEndsSoonShowsNoWindowAndRunsOffTheGuiThread) {
    ProgressWatch watch;
    // Set on the worker and compared once RunWithProgress has returned, when the work is over.
    std::thread::id workedOn;
    const WorkOutcome outcome = RunWithProgress(nullptr, [&](Progress& progress) {
        workedOn = std::this_thread::get_id();
        progress.Begin(ProgressUnit::Files, 2, 2);
        progress.FileDone();
        progress.FileDone();
    });
    EXPECT_FALSE(watch.Seen().seen);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.state.filesDone, 2u);
    EXPECT_NE(workedOn, std::this_thread::get_id());
}

// The worker finishes one file, raises `waiting` and stops at the gate. The watch accepts the
// window only once `waiting` is set, and its action then opens the gate. The window is therefore
// read at 1 of 3, however the threads are scheduled.
TEST_F(ProgressWindowTest, LastingWorkShowsHowFarItHasComeUntilItEnds) {
    SetProgressDelay(20ms);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("普通分割 - a.txt"));
    Gate gate;
    std::atomic<bool> waiting{false};
    ProgressWatch watch([&](ProgressWindow&) { gate.Open(); },
                        [&](const test::SeenProgress&) { return waiting.load(); });
    const WorkOutcome outcome = RunWithProgress(&owner, [&](Progress& progress) {
        progress.Begin(ProgressUnit::Files, 3, 3);
        progress.SetCurrentFile(FsPath("/books/a.txt"));
        progress.FileDone();
        // Must come after FileDone; raised earlier, it could let the watch read a window that
        // still shows 0 of 3.
        waiting = true;
        gate.Wait();
        progress.FileDone();
        progress.FileDone();
    });
    const test::SeenProgress& seen = watch.Seen();
    ASSERT_TRUE(seen.seen);
    // The progress window takes over its owner's title.
    EXPECT_EQ(seen.title, QStringLiteral("普通分割 - a.txt"));
    EXPECT_EQ(seen.amount, QStringLiteral("已完成 1/3 个文件"));
    EXPECT_EQ(seen.file, QStringLiteral("/books/a.txt"));
    EXPECT_EQ(seen.button, QStringLiteral("取消"));
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.state.filesDone, 3u);
    EXPECT_EQ(ProgressWatch::Visible(), nullptr);  // gone with the work
}

// All three ways of stopping must end alike. A cancel is no error: RunWithProgress returns
// normally, and the outcome keeps the state reached, 1 file of 10.
TEST_F(ProgressWindowTest, CancelStopsTheWorkAtItsNextSafePoint) {
    SetProgressDelay(20ms);
    struct Case {
        const char* name;
        std::function<void(ProgressWindow&)> stop;
    };
    const std::vector<Case> cases = {
        {"取消 clicked", [](ProgressWindow& window) { ProgressWatch::ClickCancel(window); }},
        {"Esc", [](ProgressWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"closed from the title bar", [](ProgressWindow& window) { window.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressWatch watch(c.stop);
        const WorkOutcome outcome = RunWithProgress(nullptr, UntilStopped);
        EXPECT_TRUE(watch.Seen().seen);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.state.filesDone, 1u);
        EXPECT_EQ(outcome.state.filesTotal, 10u);
        EXPECT_EQ(ProgressWatch::Visible(), nullptr);
    }
}

// An exception that escapes a std::thread ends the program, so the error has to be carried over
// and thrown again from RunWithProgress, where the caller can catch it.
TEST_F(ProgressWindowTest, AnErrorOfTheWorkIsRaisedOnTheGuiThread) {
    SetProgressDelay(20ms);
    struct Case {
        const char* name;
        bool lasting;
    };
    for (const Case& c : {Case{"soon", false}, Case{"lasting", true}}) {
        SCOPED_TRACE(c.name);
        Gate gate;
        // In the lasting case the gate opens only once the window is up, so the error arrives
        // while it is showing. In the soon case nobody waits at the gate.
        ProgressWatch watch([&](ProgressWindow&) { gate.Open(); });
        std::string raised;
        try {
            RunWithProgress(nullptr, [&](Progress&) {
                if (c.lasting) {
                    gate.Wait();
                }
                throw TxtError("Stream write error");
            });
        } catch (const TxtError& error) {
            raised = error.what();
        }
        EXPECT_EQ(raised, "Stream write error");
        EXPECT_EQ(watch.Seen().seen, c.lasting);
    }
}

TEST_F(ProgressWindowTest, WindowsRepaintWhileTheWorkRuns) {
    // A window that counts its paintings, asked to repaint while the work waits.
    class Counting : public QWidget {
    public:
        // Atomic because the GUI thread counts and the worker reads.
        std::atomic<int> paints{0};

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Counting window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets paintings still pending from the first show happen now, so they are part of `before`.
    QApplication::processEvents();
    const int before = window.paints;
    Gate gate;
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        window.update();
        // update() only schedules a painting, so the count grows on later turns of the event loop.
        // With `before` at 1 the gate opens once 4 paintings are counted, which needs the GUI
        // thread to keep handling events during the work.
        if (window.paints > before + 2) {
            gate.Open();
        }
    });
    repaint.start(5);
    std::atomic<int> paintsSeenByTheWork{0};
    RunWithProgress(&window, [&](Progress&) {
        gate.Wait();
        // Taken inside the work, so paintings made after it has ended cannot help the test pass.
        // With a blocked GUI thread the gate gives up after 20 s and the count has not grown.
        paintsSeenByTheWork = window.paints.load();
    });
    EXPECT_GT(paintsSeenByTheWork, before + 2);
}

TEST_F(ProgressWindowTest, TheArrowStandsOverTheWindowAndTheHourglassReturnsAfter) {
    SetProgressDelay(20ms);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));  // the tool's hourglass
    // Starts as the wait cursor, so the check for the arrow fails if the window never appears.
    Qt::CursorShape whileShown = Qt::WaitCursor;
    Gate gate;
    ProgressWatch watch([&](ProgressWindow&) {
        whileShown = QApplication::overrideCursor()->shape();
        gate.Open();
    });
    RunWithProgress(nullptr, [&](Progress&) { gate.Wait(); });
    EXPECT_EQ(whileShown, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Removes the hourglass this test set, so that later tests start without an override cursor.
    QApplication::restoreOverrideCursor();
}

}  // namespace
}  // namespace txt::forms
