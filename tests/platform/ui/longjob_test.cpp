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


struct Ended {
    JobOutcome outcome = JobOutcome::Finished;
    QString error;
};

// Starts the job and runs the test's loop until its end is handed over.
std::optional<Ended> runToEnd(const JobSpec& spec, std::function<void(JobControl&)> work)
{
    auto ended = std::make_shared<std::optional<Ended>>();
    if (!StartJob(spec, std::move(work), [ended](JobOutcome o, const QString& e) { *ended = Ended{o, e}; }))
        return std::nullopt;
    spinUntil([&] { return ended->has_value(); }, 10000ms);
    return *ended;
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
    const auto end = runToEnd({&window, QStringLiteral("Compacting the database"),
                               [&](const QString& line) {
                                   ++ticks;
                                   lines << line;
                               },
                               true, 10},
                              [&](JobControl& job) {
                                  onOtherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
                                  job.setProgress(40, 100);
                                  std::this_thread::sleep_for(150ms);
                              });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->outcome, JobOutcome::Finished);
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
        const auto end = runToEnd({&window, QStringLiteral("x"), {}, stoppable}, stepsUntilStopped(steps, 400ms));
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(end);
        if (stoppable) {
            EXPECT_EQ(end->outcome, JobOutcome::Stopped);
            EXPECT_LT(took, 350ms);
        } else {
            EXPECT_EQ(end->outcome, JobOutcome::Finished);
            EXPECT_GE(took, 400ms);
        }
        EXPECT_GT(steps.load(), 0);
    }
}

TEST(LongJob, TheWindowsCloseStopsTheJobAndTheWindowClosesOnceItsEndIsHandedOver)
{
    QWidget window;
    window.show();
    std::atomic<int> steps{0};
    std::optional<bool> shownAtEnd;
    std::optional<JobOutcome> outcome;
    QTimer::singleShot(40, &window, [&] { window.close(); });
    ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps), [&](JobOutcome o, const QString&) {
        outcome = o;
        // The caller's clean-up runs with the window still there ...
        shownAtEnd = window.isVisible();
    }));
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }, 2000ms));
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    EXPECT_EQ(shownAtEnd, true);
    // ... and the close follows from the event loop.
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible(); }, 1000ms));
}

TEST(LongJob, TheEndWaitsForEveryJobToStopThenRunsOnce)
{
    QWidget window;
    std::atomic<int> steps{0};
    int ends = 0;
    std::optional<int> endsAtHandOver;
    EXPECT_FALSE(endAfterJobs([&] { ++ends; }));  // no job: the caller ends at once
    QTimer::singleShot(30, &window, [&] {
        EXPECT_TRUE(endAfterJobs([&] { ++ends; }));
        EXPECT_TRUE(endAfterJobs([&] { ends += 100; }));  // a second asks nothing more
    });
    std::optional<JobOutcome> outcome;
    ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps), [&](JobOutcome o, const QString&) {
        outcome = o;
        endsAtHandOver = ends;
    }));
    ASSERT_TRUE(spinUntil([&] { return ends != 0; }, 2000ms));
    EXPECT_EQ(outcome, JobOutcome::Stopped);
    EXPECT_EQ(endsAtHandOver, 0);  // the caller went on before the end
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
}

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
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldByContinuation = held;
    bool handedOver = false;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(StartJob({&other, QStringLiteral("s")}, stepsUntilStopped(otherSteps),
                             [&handedOver, held](JobOutcome, const QString&) { handedOver = true; }));
        QTimer::singleShot(30, &dialog, [] { requestProgramEnd(0); });
        ASSERT_TRUE(StartJob({&dialog, QStringLiteral("x")}, stepsUntilStopped(steps),
                             [&](JobOutcome o, const QString&) { inner = o; }));
    });
    held.reset();
    QElapsedTimer took;
    took.start();
    dialog.exec();
    EXPECT_LT(took.elapsed(), 2000) << "the job was not stopped";
    EXPECT_FALSE(inner) << "an end was handed over once the end had begun";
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
