// Work off the windows' thread: the windows' events go on meanwhile, and the
// caller goes on only once the work has ended.

#include "platform/ui/OffThread.h"
#include "platform/ui/StopKey.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace vantor::ui;

namespace {

// Counts the Esc presses that reach the object it watches.
struct EscCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            ++count;
        return false;
    }
};

TEST(StopOnEscape, EscInABusyWindowStopsAndGoesNoFurtherWhileTheGuardLives)
{
    QLineEdit box;
    const auto press = [](QWidget& to, Qt::Key key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&to, &e);
    };
    {
        StopOnEscape stop;
        // A window at work (a dialog the job opened) keeps its Esc.
        QLineEdit dialog;
        EscCounter reached;
        dialog.installEventFilter(&reached);
        press(dialog, Qt::Key_Escape, QString());
        EXPECT_EQ(reached.count, 1);
        EXPECT_FALSE(stop.stopped());

        box.setEnabled(false);  // the busy window
        press(box, Qt::Key_A, "a");
        EXPECT_FALSE(stop.stopped());
        press(box, Qt::Key_Escape, QString());
        EXPECT_TRUE(stop.stopped());
        EXPECT_TRUE(stop.flag().load());
    }
    // Once the job is over the keys are the window's again.
    box.setEnabled(true);
    press(box, Qt::Key_B, "b");
    EXPECT_EQ(box.text(), "b");
    StopOnEscape later;
    EXPECT_FALSE(later.stopped());
}

TEST(OffThread, EventsAndTicksRunOnTheWindowsThreadWhileTheWorkRuns)
{
    QThread* const windows = QThread::currentThread();
    std::atomic<bool> release{false};
    QThread* workedOn = nullptr;
    int ticks = 0;
    bool timerFired = false, runningSeen = false;
    // A timer of the window fires while the work is held up, and lets it go.
    QTimer::singleShot(30, [&] {
        timerFired = true;
        runningSeen = OffThreadWorkRunning();
        release = true;
    });
    RunOffThread(
        [&] {
            workedOn = QThread::currentThread();
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&] {
            EXPECT_EQ(QThread::currentThread(), windows);
            ++ticks;
        },
        5);
    EXPECT_NE(workedOn, windows);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(runningSeen);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(OffThreadWorkRunning());
}

TEST(OffThread, TheWorksFailureComesBackToTheCaller)
{
    EXPECT_THROW(RunOffThread([] { throw std::runtime_error("disk gone"); }), std::runtime_error);
    EXPECT_FALSE(OffThreadWorkRunning());
}

// Closing a database from an event handled meanwhile waits for the work.
TEST(OffThread, AWaitFromAnEventReturnsOnlyOnceTheWorkHasEnded)
{
    std::atomic<bool> ended{false};
    bool endedWhenWaited = false;
    QTimer::singleShot(10, [&] {
        WaitForOffThreadWork();
        endedWhenWaited = ended;
    });
    RunOffThread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = true;
    });
    EXPECT_TRUE(endedWhenWaited);
}

}  // namespace
