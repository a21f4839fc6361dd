// Long work beside the windows' thread: painted meanwhile, its line shown,
// stopped by Esc at its busy window, by that window's close and by the end.

#include "platform/ui/LongJob.h"

#include "platform/ui/AppExit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace vantor::ui;
using namespace std::chrono_literals;

namespace {

// Work that runs until asked to stop (or for `limit`), counting its steps.
auto stepsUntilStopped(std::atomic<int>& steps, std::chrono::milliseconds limit = 5000ms)
{
    return [&steps, limit](JobControl& job) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!job.stopRequested() && std::chrono::steady_clock::now() < until) {
            ++steps;
            job.setProgress(steps % 100);
            std::this_thread::sleep_for(2ms);
        }
    };
}

void press(QWidget& to, Qt::Key key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&to, &e);
}

}  // namespace

TEST(LongJob, RunsBesideTheWindowWhichIsBusyMeanwhileAndShowsItsLine)
{
    QWidget window;
    QLineEdit box(&window);
    std::atomic<bool> onOtherThread{false};
    bool busyDuring = false;
    int ticks = 0;
    QStringList lines;
    QTimer::singleShot(30, &window, [&] { busyDuring = !window.isEnabled(); });
    const JobOutcome end = RunJob(
        {&window, QStringLiteral("Compacting the database"),
         [&](const QString& line) {
             ++ticks;
             lines << line;
         },
         true, 10},
        [&](JobControl& job) {
            onOtherThread = std::this_thread::get_id() != std::thread::id() &&
                            QThread::currentThread() != QCoreApplication::instance()->thread();
            job.setProgress(40, 100);
            std::this_thread::sleep_for(150ms);
        });
    EXPECT_EQ(end, JobOutcome::Finished);
    EXPECT_TRUE(onOtherThread);
    EXPECT_TRUE(busyDuring);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_GE(ticks, 3);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Compacting the database: 0% (Esc stops)"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Compacting the database: 40% (Esc stops)")));
    EXPECT_EQ(jobLine(QStringLiteral("Backing up"), 7, false), QStringLiteral("Backing up: 7%"));
    EXPECT_FALSE(jobsRunning());
}

TEST(LongJob, WhatTheWorkThrowsComesBackAsAFailure)
{
    QWidget window;
    QString error;
    EXPECT_EQ(RunJob({&window, QStringLiteral("x")}, [](JobControl&) { throw std::runtime_error("disk full"); },
                     &error),
              JobOutcome::Failed);
    EXPECT_EQ(error, QStringLiteral("disk full"));
    EXPECT_TRUE(window.isEnabled());
}

TEST(LongJob, EscAtTheBusyWindowStopsAStoppableJobOnly)
{
    for (const bool stoppable : {true, false}) {
        SCOPED_TRACE(stoppable);
        QWidget window;
        QLineEdit box(&window);
        QWidget dialog;  // a window of its own, opened meanwhile
        std::atomic<int> steps{0};
        QTimer::singleShot(20, &window, [&] {
            press(dialog, Qt::Key_Escape);  // keeps its keys: no stop
            press(window, Qt::Key_A);
        });
        QTimer::singleShot(60, &window, [&] { press(window, Qt::Key_Escape); });
        const auto started = std::chrono::steady_clock::now();
        const JobOutcome end =
            RunJob({&window, QStringLiteral("x"), {}, stoppable}, stepsUntilStopped(steps, 400ms));
        const auto took = std::chrono::steady_clock::now() - started;
        if (stoppable) {
            EXPECT_EQ(end, JobOutcome::Stopped);
            EXPECT_LT(took, 350ms);
        } else {
            EXPECT_EQ(end, JobOutcome::Finished);
            EXPECT_GE(took, 400ms);
        }
        EXPECT_GT(steps.load(), 0);
    }
}

TEST(LongJob, TheWindowsCloseStopsTheJobAndTheWindowClosesOnceItHasReturned)
{
    QWidget window;
    window.show();
    std::atomic<int> steps{0};
    bool shownAfterReturn = false;
    QTimer::singleShot(40, &window, [&] { window.close(); });
    const JobOutcome end = RunJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps));
    EXPECT_EQ(end, JobOutcome::Stopped);
    // The caller's clean-up runs with the window still there ...
    shownAfterReturn = window.isVisible();
    EXPECT_TRUE(shownAfterReturn);
    // ... and the close follows from the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

TEST(LongJob, TheEndWaitsForEveryJobToStopThenRunsOnce)
{
    QWidget window;
    std::atomic<int> steps{0};
    int ends = 0;
    bool endRanBeforeReturn = false;
    EXPECT_FALSE(endAfterJobs([&] { ++ends; }));  // no job: the caller ends at once
    QTimer::singleShot(30, &window, [&] {
        EXPECT_TRUE(endAfterJobs([&] { ++ends; }));
        EXPECT_TRUE(endAfterJobs([&] { ends += 100; }));  // a second asks nothing more
    });
    const JobOutcome end = RunJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps));
    endRanBeforeReturn = ends != 0;
    EXPECT_EQ(end, JobOutcome::Stopped);
    EXPECT_FALSE(endRanBeforeReturn);
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
}

TEST(LongJob, BackgroundJobTellsItsEndAndStopsWithTheProgramsEnd)
{
    QObject context;
    std::atomic<int> steps{0};
    int told = 0;
    JobOutcome seen = JobOutcome::Failed;
    {
        BackgroundJob job(
            [&](JobControl& control) {
                control.setProgress(50);
                while (!control.stopRequested())
                    std::this_thread::sleep_for(1ms);
            },
            &context,
            [&](JobOutcome outcome, const QString&) {
                ++told;
                seen = outcome;
            });
        EXPECT_TRUE(jobsRunning());
        stopAndWaitForJobs();
        EXPECT_TRUE(job.ended());
        EXPECT_FALSE(jobsRunning());
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 1);
        EXPECT_EQ(seen, JobOutcome::Stopped);
    }
    // Destroyed before its end was handled: not told.
    {
        BackgroundJob job([&](JobControl&) { ++steps; }, &context, [&](JobOutcome, const QString&) { ++told; });
        job.wait();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(steps.load(), 1);
}

namespace {

// Runs the event loop until `done` holds or the time is up (the test's own
// loop: the program's code runs none).
template <class Pred>
bool spinUntil(Pred done, std::chrono::milliseconds limit = 5000ms)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

}  // namespace

TEST(StartJob, ReturnsAtOnceAndItsEndRunsFromTheLoopWithTheWindowUsableAgain)
{
    QWidget window;
    std::atomic<bool> release{false};
    std::optional<JobOutcome> outcome;
    bool usableAtEnd = false;
    ASSERT_TRUE(StartJob(
        {&window, QStringLiteral("x")},
        [&](JobControl&) {
            while (!release)
                std::this_thread::sleep_for(1ms);
        },
        [&](JobOutcome o, const QString&) {
            outcome = o;
            usableAtEnd = window.isEnabled();
        }));
    // Back at once, the window busy, the job running for it.
    EXPECT_FALSE(window.isEnabled());
    EXPECT_TRUE(jobRunningFor(&window));
    EXPECT_TRUE(jobsRunning());
    // A second job for the same window is refused and never ends.
    bool secondEnded = false;
    EXPECT_FALSE(StartJob({&window, QStringLiteral("y")}, [](JobControl&) {},
                          [&](JobOutcome, const QString&) { secondEnded = true; }));
    release = true;
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, JobOutcome::Finished);
    EXPECT_TRUE(usableAtEnd);
    EXPECT_FALSE(secondEnded);
    EXPECT_FALSE(jobsRunning());
}

TEST(StartJob, JobsOfTwoWindowsEndEachWhenItsWorkEndsWhateverStartedLater)
{
    QWidget first, second;
    std::atomic<bool> releaseSecond{false};
    std::vector<int> order;
    ASSERT_TRUE(StartJob({&first, QStringLiteral("a")}, [](JobControl&) { std::this_thread::sleep_for(30ms); },
                         [&](JobOutcome, const QString&) { order.push_back(1); }));
    ASSERT_TRUE(StartJob(
        {&second, QStringLiteral("b")},
        [&](JobControl&) {
            while (!releaseSecond)
                std::this_thread::sleep_for(1ms);
        },
        [&](JobOutcome, const QString&) { order.push_back(2); }));
    // The first job's end is handed over while the second still runs.
    ASSERT_TRUE(spinUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_TRUE(first.isEnabled());
    EXPECT_FALSE(second.isEnabled());
    releaseSecond = true;
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(StartJob, StopsFailsAndOutlivesItsWindow)
{
    // Esc at the busy window: Stopped, never Failed.
    {
        QWidget window;
        std::atomic<int> steps{0};
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps),
                             [&](JobOutcome o, const QString&) { outcome = o; }));
        QTimer::singleShot(20, &window, [&] { press(window, Qt::Key_Escape); });
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 1000ms));
        EXPECT_EQ(*outcome, JobOutcome::Stopped);
    }
    // What the work threw comes back with its text.
    {
        QWidget window;
        QString error;
        std::optional<JobOutcome> outcome;
        ASSERT_TRUE(StartJob({&window, QStringLiteral("x")},
                             [](JobControl&) { throw std::runtime_error("disk full"); },
                             [&](JobOutcome o, const QString& e) {
                                 outcome = o;
                                 error = e;
                             }));
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, JobOutcome::Failed);
        EXPECT_EQ(error, QStringLiteral("disk full"));
    }
    // The window deleted while the work runs: no crash, no end handed to
    // a caller whose window is gone.
    {
        auto* window = new QWidget;
        std::atomic<int> steps{0};
        bool ended = false;
        ASSERT_TRUE(StartJob({window, QStringLiteral("x")}, stepsUntilStopped(steps, 100ms),
                             [&](JobOutcome, const QString&) { ended = true; }));
        delete window;
        ASSERT_TRUE(spinUntil([&] { return !jobsRunning(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended);
    }
}

// The end that unwinds, asked for while a job runs in the loop of a modal
// window's job: the job is stopped and returns to its caller, the window's
// exec returns, a loop started afterwards returns at once; what a started
// job would hand over is let go unrun, and its window is usable again.
TEST(ProgramEnd, StopsTheJobsClosesTheModalWindowAndLeavesEveryLoop)
{
    QDialog dialog;
    QWidget other;
    std::atomic<int> steps{0}, otherSteps{0};
    std::optional<JobOutcome> inner;
    bool endingSeenByCaller = false;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldByContinuation = held;
    bool handedOver = false;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(StartJob({&other, QStringLiteral("s")}, stepsUntilStopped(otherSteps),
                             [&handedOver, held](JobOutcome, const QString&) { handedOver = true; }));
        QTimer::singleShot(30, &dialog, [] { requestProgramEnd(0); });
        inner = RunJob({&dialog, QStringLiteral("x")}, stepsUntilStopped(steps));
        endingSeenByCaller = programEnding();
    });
    held.reset();
    QElapsedTimer took;
    took.start();
    dialog.exec();
    EXPECT_LT(took.elapsed(), 2000) << "the job was not stopped";
    EXPECT_EQ(inner, JobOutcome::Stopped);
    EXPECT_TRUE(endingSeenByCaller);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(programEndCode(), 0);
    // A loop started once the end has begun returns at once.
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    took.restart();
    loop.exec();
    EXPECT_LT(took.elapsed(), 1000);
    // The unload's wait: the started job stops, its continuation goes unrun
    // with what it holds, its window is usable again.
    EXPECT_TRUE(jobsRunning());
    stopAndWaitForJobs();
    EXPECT_FALSE(jobsRunning());
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(heldByContinuation.expired());
    EXPECT_TRUE(other.isEnabled());

    // Back to no end, and to loops that run, for the tests that follow.
    resetProgramEnd();
    QEventLoop again;
    bool ran = false;
    QTimer::singleShot(0, &again, [&] {
        ran = true;
        again.quit();
    });
    again.exec();
    EXPECT_TRUE(ran);
}
