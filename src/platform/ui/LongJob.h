#pragma once
// Long work: the one shape of every job that may take more than a moment
// (copies, compacting, repair, archiving, import and export, reports,
// printouts, the Excel copy, pictures decoded).
//
//   ui::StartJob(
//       {form, QStringLiteral("Compacting the database"), [&](const QString& s) { statusBar(s); }},
//       [=](ui::JobControl& job) {
//           for (qint64 i = 0; i < n; ++i) {
//               if (job.stopRequested())
//                   return;            // after putting back what it changed
//               job.setProgress(i, n);
//               ...
//           }
//       },
//       [=](ui::JobOutcome outcome, const QString& error) { /* the caller goes on here */ });
//
// The work runs on a worker thread, beside the windows' thread. While it
// runs:
// - the job's window is busy (it takes no input, the wait cursor shows)
//   and stays painted; every tenth of a second `show` is handed the job's
//   line, "Compacting the database: 40% (Esc stops)";
// - Esc aimed at the busy window, a close of that window, and the
//   program's end (File > Exit, a signal, a lost display) ask the work to
//   stop. The work looks at stopRequested() at least every tenth of a
//   second; when asked, it leaves the register and every file it was
//   writing as they were before it began (a transaction rolled back, its
//   temporary files removed) and returns. Its caller then hands nothing
//   over and opens nothing.
// - a close of the window is put off until the job has returned and its
//   caller's continuation has returned too (its boxes answered); the window
//   then closes. Until then no other job starts for it, but the next step
//   of work that must not be broken off (stoppable false), which the close
//   waits for: that step takes the close over.
// The program's end asks every job to stop and hides the modal windows only
// once each has returned; the main window's unload waits for every job to
// stop (never for the whole job). A window is destroyed only after its jobs
// have returned (waitForWindowJobs). The single-instance lock is let go only
// once no job runs.

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace vantor::ui {

enum class JobOutcome {
    Finished,  // the work returned without being asked to stop
    Stopped,   // the work was asked to stop (Esc, the window's close, the end) and returned
    Failed,    // the work threw; the error says why
};

// What the work is handed: whether it should stop, and where its progress
// goes. Safe to use from the worker thread.
class JobControl {
public:
    JobControl() = default;
    JobControl(const JobControl&) = delete;
    JobControl& operator=(const JobControl&) = delete;

    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // The same as a flag, for code that takes one.
    const std::atomic<bool>& stopFlag() const noexcept { return stop_; }
    // Asks the work to stop (any thread).
    void requestStop() noexcept { stop_ = true; }

    // How far the work is, 0 to 100.
    void setProgress(int percent) noexcept;
    void setProgress(qint64 done, qint64 total) noexcept;
    int progress() const noexcept { return percent_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> percent_{0};
};

struct JobSpec {
    JobSpec() = default;
    JobSpec(QWidget* window_, QString caption_, std::function<void(const QString&)> show_ = {},
            bool stoppable_ = true, int tickMs_ = 100)
        : window(window_), caption(std::move(caption_)), show(std::move(show_)), stoppable(stoppable_),
          tickMs(tickMs_)
    {
    }

    // The window the job belongs to: busy while the job runs; Esc aimed at
    // its top-level window and that window's close stop the job. May be
    // null (no window is made busy; only the program's end stops it).
    QWidget* window = nullptr;
    // What the job does, as the status line names it.
    QString caption;
    // Where the job's line goes (the window's status bar or a label); every
    // tenth of a second and once at the start. May be empty.
    std::function<void(const QString& line)> show;
    // Whether Esc and the window's close stop the job. A job that must not
    // be broken off (one whose window closes only when it ends) says false:
    // Esc then does nothing and a close waits for the end. The program's
    // end asks every job to stop all the same.
    bool stoppable = true;
    // How often `show` is called, in milliseconds.
    int tickMs = 100;
};

// "Compacting the database: 40% (Esc stops)", or without the last part for
// a job Esc does not stop.
QString jobLine(const QString& caption, int percent, bool stoppable);

// How a job ended, handed to the caller's continuation on the windows'
// thread. `error` is what the work threw (Failed only).
using JobEnded = std::function<void(JobOutcome outcome, const QString& error)>;

// Starts `work` beside the windows' thread and returns at once: no event
// loop runs inside it. While the work runs the JobSpec's window is busy and
// its line shown, as above. Once the work has returned (finished, stopped
// or failed) the window is made usable again and `ended` runs on the
// windows' thread, from the event loop, whatever other job started after
// this one; a close of the window put off meanwhile follows once `ended`
// has returned. What `ended` throws is shown (a critical box) and goes no
// further. `ended` is not run when the JobSpec's window is gone by then,
// nor once the program's end has begun (it is let go unrun, and what it
// holds with it). What the work threw comes back as Failed with its text.
// One job at a time per window: while a job of the same top-level window
// runs, or its put-off close waits for a continuation (but for the next
// step of work that must not be broken off, as above), StartJob refuses
// (returns false, runs nothing, and `ended` is never called). Once the
// program's end has begun, a job starts already asked to stop. Without an
// application object the work and `ended` run here, at once. Call on the
// windows' thread.
bool StartJob(const JobSpec& spec, std::function<void(JobControl&)> work, JobEnded ended = {});

// Whether a job started by StartJob runs for this window's
// top-level window.
bool jobRunningFor(const QWidget* window);

// Work that runs beside the windows' thread while its window stays usable:
// a search's reading, a picture decoded for a window that goes on taking
// input. Nothing is made busy and nothing waits for it; `ended`, when given,
// runs on the windows' thread (through `context`, so not after the context
// is gone) once the work has returned, unless the job was destroyed first.
// The program's end stops it and waits for that (stopAndWaitForJobs), as
// does destroying it. Create, stop and destroy it on the windows' thread.
class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void(JobControl&)> work, QObject* context = nullptr,
                           std::function<void(JobOutcome, const QString& error)> ended = {});
    // Stops the work and waits for it.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Asks the work to stop; returns at once.
    void stop();
    // Blocks until the work has returned.
    void wait();
    bool ended() const;
    bool stopped() const;
    int progress() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Whether any job runs, StartJob's or a BackgroundJob (windows' thread).
bool jobsRunning();
// Asks every running job, StartJob's and BackgroundJob, to stop; returns at
// once (windows' thread).
void stopAllJobs();
// Before a window goes: asks every job of `window`'s top-level window
// (StartJob's) to stop and blocks, without handling events, until each has
// returned (they stop within a tenth of a second). What they would have
// handed over is let go unrun, with all it holds. Whatever owns a window
// calls it before the window is destroyed, so no work outlives what it
// reads (the window launcher does so for every modal window). Windows'
// thread.
void waitForWindowJobs(const QWidget* window);
// The end's first step: asks every job of a window (StartJob's) to stop
// and runs `next` from the event loop once each has returned (at once when
// none runs), with nothing handed over to their callers, since the end has
// begun. The windows stay painted meanwhile. A BackgroundJob goes on.
// Windows' thread.
void stopWindowJobsThen(std::function<void()> next);
// Asks every running job to stop and blocks, without handling events, until
// each has returned: for the program's end. What StartJob's jobs would have
// handed to their callers is let go without being run (the end has begun:
// a caller would go no further), and so is all it holds; their windows are
// usable again (windows' thread).
void stopAndWaitForJobs();

// Asks every BackgroundJob to stop and blocks, without handling events,
// until each has returned; a window's jobs are left alone. Closing a database
// that such work reads (a search's reading) calls it (windows' thread).
void stopAndWaitForBackgroundJobs();

}  // namespace vantor::ui
