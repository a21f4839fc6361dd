/*
 * A script of input steps driven against the running program under X. Chained calls append steps:
 * xdotool key presses, typing, clicks, other commands, keys repeated until a condition holds,
 * waits and in-process actions. run() carries them out in order from a 10 ms timer inside a local
 * event loop, so the program keeps handling events, modal windows included, while the script
 * waits. A failed check, a timeout or a failed command stops the script, closes the popups and
 * modal windows left open and reports once through Google Test. readBack reads one value from a
 * database file for checks.
 */
#include "Script.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace vantor::test {

QPoint globalPoint(const QWidget* widget, QPoint at)
{
    // The point (-1, -1) stands for the widget's centre; any other point is in widget coordinates.
    return widget->mapToGlobal(at == QPoint(-1, -1) ? widget->rect().center() : at);
}

bool isActive(const QWidget* window)
{
    // Compares with the widget's top-level window, so a child widget counts as active when its
    // window is.
    return window && window->isVisible() && QApplication::activeWindow() == window->window();
}

Script::Step& Script::add(Step::Kind kind, const QString& what)
{
    // Returns the new step for the caller to fill in its kind-specific fields.
    Step& step = steps_.emplace_back();
    step.kind = kind;
    step.what = what;
    return step;
}

Script& Script::key(const QStringList& keys, int delayMs)
{
    // --delay is the pause xdotool leaves between the keys given.
    const QStringList args = QStringList{"key", "--delay", QString::number(delayMs)} + keys;
    add(Step::Command, "keys " + keys.join(' ')).command = [args] { return QStringList{"xdotool"} + args; };
    return *this;
}

Script& Script::keyIf(const QString& what, std::function<bool()> when, const QStringList& keys)
{
    Step& step = add(Step::Command, what);
    step.optional = true;
    // The condition is checked when the step is reached, not when it is added. A false condition
    // yields an empty command, which run() skips because the step is optional.
    step.command = [when, keys]() -> QStringList {
        if (!when())
            return {};
        return QStringList{"xdotool", "key"} + keys;
    };
    return *this;
}

Script& Script::type(const QString& text, int delayMs)
{
    // "--" ends xdotool's options, so text beginning with '-' is typed as it is; only the step's
    // label is cut to 40 characters.
    const QStringList args{"xdotool", "type", "--delay", QString::number(delayMs), "--", text};
    add(Step::Command, "typing \"" + text.left(40) + "\"").command = [args] { return args; };
    return *this;
}

Script& Script::click(std::function<QWidget*()> target, QPoint at)
{
    return clickAt([target, at]() -> QPoint {
        QWidget* w = target();
        // A missing or hidden widget gives (-1, -1). The click step turns that into an empty
        // command, and run() turns that into a "nothing to click" failure.
        return w && w->isVisible() ? globalPoint(w, at) : QPoint(-1, -1);
    });
}

Script& Script::clickAt(std::function<QPoint()> globalPos)
{
    add(Step::Command, "a click").command = [globalPos]() -> QStringList {
        const QPoint p = globalPos();
        if (p == QPoint(-1, -1))
            return {};
        // The server takes the move before the click, as it takes all input
        // in order. (--sync would wait for ever for a pointer already there.)
        return {"xdotool", "mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"};
    };
    return *this;
}

Script& Script::command(const QString& program, const QStringList& args, const QString& what)
{
    const QStringList all = QStringList{program} + args;
    add(Step::Command, what).command = [all] { return all; };
    return *this;
}

Script& Script::xdotool(const QString& what, std::function<QStringList()> args)
{
    add(Step::Command, what).command = [args]() -> QStringList {
        const QStringList a = args();
        // An empty argument list yields no command, which fails the step since it is not optional.
        return a.isEmpty() ? QStringList{} : QStringList{"xdotool"} + a;
    };
    return *this;
}

Script& Script::keyUntil(const QString& key, const QString& what, std::function<bool()> done, int most)
{
    Step& step = add(Step::KeyUntil, what);
    step.done = std::move(done);
    step.key = key;
    // most caps how many keys are sent before the step fails.
    step.most = most;
    return *this;
}

Script& Script::waitFor(const QString& what, std::function<bool()> done)
{
    // With most left at 0, the wait has no limit of its own, only the step's and the run's
    // deadlines.
    add(Step::Wait, "waiting for " + what).done = std::move(done);
    return *this;
}

Script& Script::waitUpTo(int ms, const QString& what, std::function<bool()> done)
{
    Step& step = add(Step::Wait, "waiting for " + what);
    step.done = std::move(done);
    // When ms runs out, the step ends without failing, whether or not done held.
    step.most = ms;
    return *this;
}

Script& Script::quiet(int ms, const QString& what)
{
    // A condition that never holds makes the step simply let ms pass while the program runs.
    return waitUpTo(ms, what, [] { return false; });
}

Script& Script::act(const QString& what, std::function<void()> action)
{
    add(Step::Act, what).action = std::move(action);
    return *this;
}

namespace {

// Each step gets 30 seconds, counted again from the end of the step before.
constexpr int kStepMs = 30000;

// With VANTOR_XINPUT_SHOTS naming a folder, the screen as it was when a
// script failed is kept there, named after the test.
void keepScreen(const QString& why)
{
    const QString folder = qEnvironmentVariable("VANTOR_XINPUT_SHOTS");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (folder.isEmpty() || !screen)
        return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = test ? QString::fromStdString(std::string(test->test_suite_name()) + "." + test->name())
                              : QStringLiteral("script");
    // Window 0 grabs the whole screen.
    screen->grabWindow(0).save(QDir(folder).filePath(name + ".png"));
    std::fprintf(stderr, "screen kept for: %s\n", qPrintable(why));
}

// Closes what a failed script left open, topmost first: true once nothing is.
bool closeOneLeftOpen()
{
    // Closes one window per call, popups before modals, so each tick sees what closing the last
    // one uncovered.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return false;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A dialog is rejected so that its exec() returns; other modal widgets are closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        return false;
    }
    return true;
}

}  // namespace

bool Script::run(int timeoutMs)
{
    // Nested event loops of dialogs that actions open still deliver this run's timer ticks.
    QEventLoop loop;
    const QDeadlineTimer deadline(timeoutMs);
    // After a failure, windows left open must close within 20 seconds past the run's time, or the
    // process aborts.
    const QDeadlineTimer lastResort(timeoutMs + 20000);
    size_t at = 0;
    QDeadlineTimer stepEnds(kStepMs);                                     // each step has its own time as well
    const bool trace = qEnvironmentVariableIsSet("VANTOR_XINPUT_TRACE");  // each step's end on stderr
    QElapsedTimer clock;
    clock.start();
    QString failure;
    std::unique_ptr<QProcess> process;
    // Set by the posted action as it begins; shared so that the action's copy and the run's copy
    // are the same flag.
    auto started = std::make_shared<bool>(false);  // the current action has begun
    bool posted = false;
    int presses = 0;                // KeyUntil: keys sent so far
    QPointer<QWidget> focusBefore;  // KeyUntil: the focus when the last was sent
    QDeadlineTimer focusMoved;      // KeyUntil: how long to wait for it to move
    bool waitStarted = false;       // Wait with a limit: its time runs
    QDeadlineTimer waitEnds;
    bool ended = false;
    QDeadlineTimer unwindBy;  // once ended, the run must return by then
    bool leftOpen = false;

    QTimer tick;
    tick.setInterval(10);
    // Each tick checks, in this order: the unwinding after the end, the closing after a failure, a
    // failed check, the deadlines, then the steps.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (ended) {
            // The run cannot return while a window the script opened runs
            // its own event loop over it: such a window is closed.
            if (unwindBy.hasExpired()) {
                // Having to close windows after the end fails the run even when nothing else did.
                leftOpen = true;
                closeOneLeftOpen();
            }
            return;
        }
        if (!failure.isEmpty()) {
            if (lastResort.hasExpired())
                qFatal("the script could not close what it left open: %s", qPrintable(failure));
            // Once nothing is left open, the run ends as a normal one would, with 5 seconds to
            // unwind.
            if (closeOneLeftOpen()) {
                ended = true;
                unwindBy = QDeadlineTimer(5000);
                loop.exit();
            }
            return;
        }
        // A failed EXPECT inside a condition or action also stops the script, at the step it was
        // on.
        if (::testing::Test::HasFailure()) {
            failure = QStringLiteral("stopped at step %1 (%2) after a failed check")
                          .arg(at + 1)
                          .arg(at < steps_.size() ? steps_[at].what : QString());
            keepScreen(failure);
            return;
        }
        // Either the whole run's time or the current step's 30 seconds may run out.
        if (deadline.hasExpired() || stepEnds.hasExpired()) {
            failure = QStringLiteral("timed out at step %1 (%2)").arg(at + 1).arg(steps_[at].what);
            keepScreen(failure);
            return;
        }
        // Steps that are already done finish in the same tick; the loop returns as soon as a step
        // must wait.
        while (at < steps_.size()) {
            Step& step = steps_[at];
            if (step.kind == Step::Command) {
                if (!process) {
                    // The command is built only now, from the program's current state, so a click
                    // lands where the widget is at that moment.
                    const QStringList command = step.command();
                    if (command.isEmpty() && step.optional) {
                        ++at;
                        stepEnds = QDeadlineTimer(kStepMs);
                        continue;
                    }
                    if (command.isEmpty()) {
                        failure = QStringLiteral("step %1 (%2): nothing to click").arg(at + 1).arg(step.what);
                        return;
                    }
                    process = std::make_unique<QProcess>();
                    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                    // Started without waiting; later ticks poll its state.
                    process->start(command.front(), command.mid(1));
                    return;
                }
                if (process->state() != QProcess::NotRunning)
                    return;
                // A command that did not start, crashed or exited non-zero fails the step.
                if (process->error() == QProcess::FailedToStart || process->exitStatus() != QProcess::NormalExit ||
                    process->exitCode() != 0) {
                    failure =
                        QStringLiteral("step %1 (%2) failed: %3").arg(at + 1).arg(step.what, process->errorString());
                    return;
                }
                process.reset();
            } else if (step.kind == Step::KeyUntil) {
                if (process) {
                    if (process->state() != QProcess::NotRunning)
                        return;
                    // After the key's process exits, up to 10 seconds are given for the focus to
                    // move before done is checked, so the check sees the key's effect.
                    if (QApplication::focusWidget() == focusBefore && !focusMoved.hasExpired())
                        return;
                    process.reset();
                }
                if (!step.done()) {
                    // Counts keys already sent. With most 3, three keys go out, and a fourth check
                    // that still fails stops the script.
                    if (presses++ >= step.most) {
                        failure = QStringLiteral("step %1 (%2): not reached").arg(at + 1).arg(step.what);
                        keepScreen(failure);
                        return;
                    }
                    focusBefore = QApplication::focusWidget();
                    focusMoved = QDeadlineTimer(10000);
                    process = std::make_unique<QProcess>();
                    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                    process->start("xdotool", {"key", step.key});
                    return;
                }
                // Reset for the next KeyUntil step.
                presses = 0;
            } else if (step.kind == Step::Wait) {
                // The limit starts when the step is first reached, not when the run begins.
                if (step.most > 0 && !waitStarted) {
                    waitStarted = true;
                    waitEnds = QDeadlineTimer(step.most);
                }
                if (!step.done() && !(step.most > 0 && waitEnds.hasExpired()))
                    return;
                waitStarted = false;
            } else {
                // The action is posted rather than called here. An action that opens a modal
                // window then blocks inside that window's own loop, while later ticks go on
                // driving the script against it.
                if (!posted) {
                    posted = true;
                    *started = false;
                    QTimer::singleShot(0, &loop, [started, action = step.action] {
                        *started = true;
                        action();
                    });
                    return;
                }
                // The step ends once the action has begun, not when it returns.
                if (!*started)
                    return;
                posted = false;
            }
            if (trace)
                std::fprintf(stderr, "%6lld ms  step %zu done: %s\n", qint64(clock.elapsed()), at + 1,
                             qPrintable(step.what));
            ++at;
            stepEnds = QDeadlineTimer(kStepMs);
        }
        // Every step is done.
        ended = true;
        unwindBy = QDeadlineTimer(5000);
        loop.exit();
    });
    tick.start();
    loop.exec();
    // A command still running when the run ended is stopped.
    if (process) {
        process->kill();
        process->waitForFinished(5000);
    }
    // A window closed after the end is reported only when nothing else failed.
    if (leftOpen && failure.isEmpty())
        failure = QStringLiteral("the script ended with a window it opened still open");
    // A failure is added to the test only when the test has none yet; otherwise it is just
    // printed, so the first failed check stays the reported cause.
    if (!failure.isEmpty() && !::testing::Test::HasFailure())
        ADD_FAILURE() << failure.toStdString();
    else if (!failure.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    return failure.isEmpty();
}

// Opens the file read-only and returns the first column of the first row as text. The result is
// empty when there is no row or the value is NULL, and "<error: …>" with SQLite's message when
// opening, preparing or stepping fails.
QString readBack(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        result = QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return result;
    }
    // Waits up to 5 seconds on a lock the program holds instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        result = QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    } else {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else if (rc != SQLITE_DONE)
            result = QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

}  // namespace vantor::test
