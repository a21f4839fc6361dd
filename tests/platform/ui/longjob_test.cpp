// Long work beside the windows' thread: painted meanwhile, its line shown,
// stopped by Esc at its busy window, by that window's close and by the end.

#include "platform/ui/LongJob.h"

#include "platform/ui/AppExit.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowLauncher.h"
#include "support/HangGuard.h"
#include "support/ScriptedMessageService.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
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

constexpr std::chrono::milliseconds kHang(vantor::test::kHangMs);

// Work that runs until asked to stop (or for `limit`), counting its steps;
// `sawStop`, when given, says whether it ended on the stop.
auto stepsUntilStopped(std::atomic<int>& steps, std::chrono::milliseconds limit = kHang,
                       std::atomic<bool>* sawStop = nullptr)
{
    return [&steps, limit, sawStop](JobControl& job) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!job.stopRequested() && std::chrono::steady_clock::now() < until) {
            ++steps;
            job.setProgress(steps % 100);
            std::this_thread::sleep_for(2ms);
        }
        if (sawStop)
            *sawStop = job.stopRequested();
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
bool spinUntil(Pred done, std::chrono::milliseconds limit = kHang)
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
    spinUntil([&] { return ended->has_value(); });
    return *ended;
}
}  // namespace

TEST(LongJob, RunsBesideTheWindowWhichIsBusyMeanwhileAndShowsItsLine)
{
    QWidget window;
    QLineEdit box(&window);
    std::atomic<bool> onOtherThread{false};
    bool busyDuring = false;
    std::atomic<bool> busyLooked{false};
    std::atomic<int> ticks{0};
    QStringList lines;
    QTimer::singleShot(30, &window, [&] {
        busyDuring = !window.isEnabled();
        busyLooked = true;
    });
    const auto end = runToEnd({&window, QStringLiteral("Compacting the database"),
                               [&](const QString& line) {
                                   ++ticks;
                                   lines << line;
                               },
                               true, 10},
                              [&](JobControl& job) {
                                  onOtherThread = QThread::currentThread() != QCoreApplication::instance()->thread();
                                  job.setProgress(40, 100);
                                  // Until the window was looked at and its
                                  // line ticked a few times at 40%.
                                  const int before = ticks;
                                  const auto until = std::chrono::steady_clock::now() + kHang;
                                  while ((!busyLooked || ticks < before + 3) && std::chrono::steady_clock::now() < until)
                                      std::this_thread::sleep_for(1ms);
                              });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->outcome, JobOutcome::Finished);
    EXPECT_TRUE(onOtherThread);
    EXPECT_TRUE(busyDuring);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_GE(ticks.load(), 3);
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
        std::atomic<bool> escPressed{false}, sawStop{false};
        QTimer::singleShot(20, &window, [&] {
            press(dialog, Qt::Key_Escape);  // keeps its keys: no stop
            press(window, Qt::Key_A);
        });
        QTimer::singleShot(60, &window, [&] {
            press(window, Qt::Key_Escape);
            escPressed = true;
        });
        // The work runs until it is stopped; a job that cannot be stopped
        // ends by itself some steps after the Esc.
        const auto end = runToEnd({&window, QStringLiteral("x"), {}, stoppable}, [&](JobControl& job) {
            const auto until = std::chrono::steady_clock::now() + kHang;
            for (int afterEsc = 0; !job.stopRequested() && afterEsc < 20 && std::chrono::steady_clock::now() < until;) {
                ++steps;
                std::this_thread::sleep_for(2ms);
                afterEsc += escPressed ? 1 : 0;
            }
            sawStop = job.stopRequested();
        });
        ASSERT_TRUE(end);
        EXPECT_TRUE(escPressed);
        EXPECT_EQ(sawStop.load(), stoppable);
        EXPECT_EQ(end->outcome, stoppable ? JobOutcome::Stopped : JobOutcome::Finished);
        EXPECT_GT(steps.load(), 0);
    }
}

TEST(LongJob, TheWindowsCloseStopsTheJobAndTheWindowClosesOnceItsContinuationHasReturned)
{
    QWidget window;
    window.show();
    std::atomic<int> steps{0};
    std::optional<JobOutcome> outcome;
    bool shownAtEnd = false, shownAfterItsBox = false, secondStarted = true, returned = false;
    QTimer::singleShot(40, &window, [&] { window.close(); });
    ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, stepsUntilStopped(steps), [&](JobOutcome o, const QString&) {
        outcome = o;
        // The caller's clean-up runs with the window still there ...
        shownAtEnd = window.isVisible();
        // ... through a box it shows (a loop of the box's own) ...
        QEventLoop box;
        QTimer::singleShot(100, &box, &QEventLoop::quit);
        box.exec();
        shownAfterItsBox = window.isVisible();
        // ... and no other job starts for a window about to close.
        secondStarted = StartJob({&window, QStringLiteral("y")}, [](JobControl&) {});
        returned = true;
    }));
    ASSERT_TRUE(spinUntil([&] { return returned; }));
    EXPECT_EQ(*outcome, JobOutcome::Stopped);
    EXPECT_TRUE(shownAtEnd);
    EXPECT_TRUE(shownAfterItsBox) << "the put-off close came inside the continuation";
    EXPECT_FALSE(secondStarted);
    // The close follows once the continuation has returned.
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible(); }));
    EXPECT_FALSE(jobsRunning());
}

// Work that must not be broken off: a close waits for its last step, which
// the continuation of the step before starts.
TEST(LongJob, AClosePutOffDuringWorkThatMustNotBeBrokenOffWaitsForItsLastStep)
{
    QWidget window;
    window.show();
    std::optional<JobOutcome> first, second;
    bool secondStarted = false, shownAtSecondsEnd = false;
    const auto step = [](JobControl&) { std::this_thread::sleep_for(60ms); };
    QTimer::singleShot(20, &window, [&] { window.close(); });
    ASSERT_TRUE(StartJob({&window, QStringLiteral("one"), {}, false}, step, [&](JobOutcome o, const QString&) {
        first = o;
        secondStarted = StartJob({&window, QStringLiteral("two"), {}, false}, step, [&](JobOutcome o2, const QString&) {
            second = o2;
            shownAtSecondsEnd = window.isVisible();
        });
    }));
    ASSERT_TRUE(spinUntil([&] { return second.has_value() || (first && !secondStarted); }));
    EXPECT_EQ(first, JobOutcome::Finished);
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(second, JobOutcome::Finished);
    EXPECT_TRUE(shownAtSecondsEnd);
    EXPECT_TRUE(spinUntil([&] { return !window.isVisible(); }));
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
        ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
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

// The end that unwinds, asked for while a modal window's job runs: every
// window's job is stopped and has returned before the window's exec
// returns, a loop started afterwards returns at once; what a started job
// would hand over is let go unrun, and its window is usable again.
TEST(ProgramEnd, StopsTheJobsClosesTheModalWindowAndLeavesEveryLoop)
{
    QDialog dialog;
    QWidget other;
    std::atomic<int> steps{0}, otherSteps{0};
    std::atomic<bool> sawStop{false}, otherSawStop{false};
    std::optional<JobOutcome> inner;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldByContinuation = held;
    bool handedOver = false;
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(StartJob({&other, QStringLiteral("s")}, stepsUntilStopped(otherSteps, kHang, &otherSawStop),
                             [&handedOver, held](JobOutcome, const QString&) { handedOver = true; }));
        QTimer::singleShot(30, &dialog, [] { requestProgramEnd(0); });
        ASSERT_TRUE(StartJob({&dialog, QStringLiteral("x")}, stepsUntilStopped(steps, kHang, &sawStop),
                             [&](JobOutcome o, const QString&) { inner = o; }));
    });
    held.reset();
    dialog.exec();
    EXPECT_TRUE(sawStop) << "the job was not stopped";
    EXPECT_TRUE(otherSawStop) << "the other window's job was not stopped";
    EXPECT_FALSE(inner) << "an end was handed over once the end had begun";
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(programEndCode(), 0);
    // A loop started once the end has begun returns at once, not from its
    // own time-out.
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(vantor::test::kHangMs, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_FALSE(timedOut) << "the loop ran although the end had begun";
    // The end waited for every window's job, not the dialog's alone: each
    // stopped, its continuation let go unrun with what it holds, its window
    // usable again.
    EXPECT_FALSE(jobsRunning());
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(heldByContinuation.expired());
    EXPECT_TRUE(other.isEnabled());
    EXPECT_GT(otherSteps.load(), 0);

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

namespace {

// A window that says when it is hidden and destroyed, so work on another
// thread can tell whether its window was still there.
class WatchedWindow : public QDialog {
public:
    WatchedWindow(std::atomic<bool>& hidden, std::atomic<bool>& destroyed) : hidden_(hidden), destroyed_(destroyed) {}
    ~WatchedWindow() override { destroyed_ = true; }

protected:
    void hideEvent(QHideEvent* e) override
    {
        hidden_ = true;
        QDialog::hideEvent(e);
    }

private:
    std::atomic<bool>& hidden_;
    std::atomic<bool>& destroyed_;
};

}  // namespace

// A modal window's job reads its window until it has returned: the end
// hides the window only after that, and neither the end nor the window's
// own done() destroys it meanwhile.
TEST(ProgramEnd, AModalWindowGoesOnlyAfterItsJobHasReturned)
{
    enum class Ends { ByTheEnd, ByItsOwnDone };
    for (const Ends how : {Ends::ByTheEnd, Ends::ByItsOwnDone}) {
        SCOPED_TRACE(how == Ends::ByTheEnd ? "the end" : "its own done()");
        std::atomic<bool> hidden{false}, destroyed{false}, hiddenDuring{true}, destroyedDuring{true}, sawStop{false};
        WatchedWindow* shown = nullptr;
        WindowRegistry::add(QStringLiteral("LongJobWatched"), QStringLiteral("Watched"), [&](QWidget* parent) {
            auto* window = new WatchedWindow(hidden, destroyed);
            window->setParent(parent, window->windowFlags());
            shown = window;
            QTimer::singleShot(0, window, [&, window] {
                ASSERT_TRUE(StartJob({window, QStringLiteral("x")}, [&](JobControl& job) {
                    while (!job.stopRequested())
                        std::this_thread::sleep_for(2ms);
                    sawStop = true;
                    // A slow last step, still reading the window.
                    std::this_thread::sleep_for(60ms);
                    hiddenDuring = hidden.load();
                    destroyedDuring = destroyed.load();
                }));
                QTimer::singleShot(30, window, [how, window] {
                    if (how == Ends::ByTheEnd)
                        requestProgramEnd(0);
                    else
                        window->done(QDialog::Rejected);
                });
            });
            return window;
        });
        ShowModal(QStringLiteral("LongJobWatched"));
        WindowRegistry::remove(QStringLiteral("LongJobWatched"));
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(sawStop);
        if (how == Ends::ByTheEnd) {
            EXPECT_FALSE(hiddenDuring) << "the end hid the window while its job ran";
        }
        EXPECT_FALSE(destroyedDuring) << "the window was destroyed while its job ran";
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(jobsRunning());
        resetProgramEnd();
    }
}

TEST(StartJob, TheWaitCursorStaysWhileAnyWindowsJobRuns)
{
    QWidget first, second;
    std::atomic<bool> releaseSecond{false};
    bool firstEnded = false, secondEnded = false;
    std::optional<Qt::CursorShape> betweenEnds;
    ASSERT_TRUE(StartJob({&first, QStringLiteral("a")}, [](JobControl&) { std::this_thread::sleep_for(20ms); },
                         [&](JobOutcome, const QString&) { firstEnded = true; }));
    ASSERT_TRUE(StartJob(
        {&second, QStringLiteral("b")},
        [&](JobControl&) {
            while (!releaseSecond)
                std::this_thread::sleep_for(1ms);
        },
        [&](JobOutcome, const QString&) { secondEnded = true; }));
    ASSERT_TRUE(spinUntil([&] { return firstEnded; }));
    if (const QCursor* cursor = QApplication::overrideCursor())
        betweenEnds = cursor->shape();
    releaseSecond = true;
    ASSERT_TRUE(spinUntil([&] { return secondEnded; }));
    EXPECT_EQ(betweenEnds, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(StartJob, WhatTheContinuationThrowsIsShownAndGoesNoFurther)
{
    vantor::test::ScriptedMessageService messages;
    messages.expectBox(vantor::test::containing(QStringLiteral("The list could not be shown."), QStringLiteral("Sums"),
                                                MsgIcon::Critical));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sums"));
    bool thrown = false;
    ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, [](JobControl&) {}, [&](JobOutcome, const QString&) {
        thrown = true;
        throw std::runtime_error("The list could not be shown.");
    }));
    ASSERT_TRUE(spinUntil([&] { return thrown && messages.pending() == 0; }));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(jobsRunning());
}

// The unload's wait asks every job to stop and is over as soon as each has
// seen it: never the whole job's time.
TEST(ProgramEnd, TheUnloadsWaitEndsOnceEveryJobSawTheStop)
{
    QWidget window;
    std::atomic<bool> windowSawStop{false}, backgroundSawStop{false};
    const auto untilStopped = [](std::atomic<bool>& saw) {
        return [&saw](JobControl& job) {
            const auto until = std::chrono::steady_clock::now() + kHang;
            while (std::chrono::steady_clock::now() < until) {
                if (job.stopRequested()) {
                    saw = true;
                    return;
                }
                std::this_thread::sleep_for(2ms);
            }
        };
    };
    bool handedOver = false;
    ASSERT_TRUE(StartJob({&window, QStringLiteral("x")}, untilStopped(windowSawStop),
                         [&](JobOutcome, const QString&) { handedOver = true; }));
    BackgroundJob background(untilStopped(backgroundSawStop));
    std::this_thread::sleep_for(20ms);
    // Each job runs until it sees the stop: the wait ends with them.
    stopAndWaitForJobs();
    EXPECT_TRUE(windowSawStop);
    EXPECT_TRUE(backgroundSawStop);
    EXPECT_FALSE(jobsRunning());
    EXPECT_TRUE(window.isEnabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(handedOver);
}
