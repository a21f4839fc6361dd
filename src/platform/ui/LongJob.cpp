#include "platform/ui/LongJob.h"

#include "platform/ui/AppExit.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace vantor::ui {

void JobControl::setProgress(int percent) noexcept
{
    percent_.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

void JobControl::setProgress(qint64 done, qint64 total) noexcept
{
    setProgress(total > 0 ? int(std::clamp<qint64>(done, 0, total) * 100 / total) : 0);
}

QString jobLine(const QString& caption, int percent, bool stoppable)
{
    QString line = QStringLiteral("%1: %2%").arg(caption).arg(percent);
    if (stoppable)
        line += QStringLiteral(" (Esc stops)");
    return line;
}

namespace {

// One job of a window, from StartJob until its end has been handed over
// (or let go by its window's going or the program's end). Touched on the
// windows' thread only, but for the control, which the worker shares.
struct WindowJob {
    JobControl control;
    QPointer<QWidget> form;    // the busy form
    QPointer<QWidget> window;  // its top-level window
    bool hadWindow = false;    // the JobSpec named a window (gone by the end?)
    bool stoppable = true;
    bool closeAsked = false;
    quint64 serial = 0;  // which one its worker's end names
    std::thread worker;
    JobEnded ended;
    std::optional<BusyGuard> busy;
    std::unique_ptr<QTimer> timer;
    std::optional<QString> failure;

    JobOutcome outcome() const
    {
        if (failure)
            return JobOutcome::Failed;
        return control.stopRequested() ? JobOutcome::Stopped : JobOutcome::Finished;
    }
    bool belongsTo(const QWidget* top) const { return top && window == top; }
};

// The window jobs under way, in the order they started.
std::vector<std::unique_ptr<WindowJob>>& windowJobs()
{
    static std::vector<std::unique_ptr<WindowJob>> jobs;
    return jobs;
}

// A window whose close was put off during a job, while the job's
// continuation runs: it closes once that has returned. A close that stopped
// the job refuses every job for the window meanwhile; one that came to a
// job that must not be broken off waits for the end of the work, so the
// next step the continuation starts takes the close over.
struct CloseDue {
    QPointer<QWidget> window;
    bool stopped = false;    // the close asked the job to stop
    bool handedOn = false;   // a job started meanwhile closes the window instead
};

std::vector<CloseDue>& closesDue()
{
    static std::vector<CloseDue> windows;
    return windows;
}

// What runs once every window job has returned (the end's unwinding).
std::vector<std::function<void()>>& afterWindowJobs()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

}  // namespace

struct BackgroundJob::State {
    JobControl control;
    std::atomic<bool> ended{false};
    std::thread worker;
};

namespace {

std::vector<BackgroundJob*>& backgroundJobs()
{
    static std::vector<BackgroundJob*> jobs;
    return jobs;
}

std::optional<QString> runGuarded(const std::function<void(JobControl&)>& work, JobControl& control)
{
    try {
        work(control);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("The work failed for a reason it did not give.");
    }
    return std::nullopt;
}

// Esc aimed at a job's busy window, and a close of that window, while jobs
// run. Installed on the application while at least one window job runs.
class JobKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
            type != QEvent::Close)
            return QObject::eventFilter(watched, event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return QObject::eventFilter(watched, event);
        for (const auto& job : windowJobs()) {
            if (!job->window || widget->window() != job->window)
                continue;
            if (type == QEvent::Close) {
                if (widget != job->window)
                    continue;
                // The window goes once the job has returned and its caller
                // has gone on: the close is put off, not lost.
                job->closeAsked = true;
                if (job->stoppable)
                    job->control.requestStop();
                event->ignore();
                return true;
            }
            // Only while the job keeps its window busy: a dialog opened
            // meanwhile is a window of its own and keeps its keys.
            if (!job->form || job->form->isEnabled())
                continue;
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
                continue;
            if (type == QEvent::KeyPress && job->stoppable)
                job->control.requestStop();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

JobKeys* jobKeys()
{
    static JobKeys* keys = nullptr;
    if (!keys && QCoreApplication::instance())
        keys = new JobKeys;
    return keys;
}

// Takes a job off the list (its work has returned): it no longer makes its
// window busy, and the wait cursor stays only while another window's job
// still does.
std::unique_ptr<WindowJob> takeJob(std::vector<std::unique_ptr<WindowJob>>::iterator at)
{
    auto& jobs = windowJobs();
    std::unique_ptr<WindowJob> job = std::move(*at);
    jobs.erase(at);
    if (job->timer)
        job->timer->stop();
    if (job->worker.joinable())
        job->worker.join();
    job->busy.reset();
    if (jobs.empty()) {
        QCoreApplication::instance()->removeEventFilter(jobKeys());
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !QApplication::overrideCursor()) {
        for (const auto& other : jobs)
            if (other->busy) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                break;
            }
    }
    return job;
}

// Once no window job runs, what waited for that (the end's unwinding) runs.
void runAfterWindowJobs()
{
    if (!windowJobs().empty())
        return;
    for (std::function<void()>& next : std::exchange(afterWindowJobs(), {}))
        next();
}

// The caller's continuation, from the event loop: nothing it throws leaves
// it; what it threw is shown and its window is usable.
void handOver(WindowJob& job)
{
    try {
        job.ended(job.outcome(), job.failure.value_or(QString()));
    } catch (const std::exception& e) {
        MsgBox(QString::fromUtf8(e.what()), vbOKOnly | vbCritical, job.window ? job.window->windowTitle() : QString());
    } catch (...) {
        MsgBox(QStringLiteral("The work could not be finished for a reason it did not give."), vbOKOnly | vbCritical,
               job.window ? job.window->windowTitle() : QString());
    }
}

// Runs on the windows' thread once a job's work has returned.
void finishJob(quint64 serial)
{
    auto& jobs = windowJobs();
    const auto at = std::find_if(jobs.begin(), jobs.end(), [serial](const auto& job) { return job->serial == serial; });
    if (at == jobs.end())
        return;  // let go already: its window went, or the end waited for it
    std::unique_ptr<WindowJob> job = takeJob(at);
    // Once the program's end has begun the caller would go no further:
    // what the job hands over is let go unrun. So is a caller's whose
    // window has gone.
    const bool toCaller = job->ended && (!job->hadWindow || job->form) && !programEnding();
    // A close put off during the job comes once the caller has gone on:
    // until then the window stays, and takes no other job.
    const QPointer<QWidget> closing = job->closeAsked ? job->window : nullptr;
    if (closing)
        closesDue().push_back({closing, job->stoppable});
    if (toCaller)
        handOver(*job);
    job.reset();  // and what the continuation held with it
    if (closing) {
        auto& due = closesDue();
        const auto entry = std::find_if(due.begin(), due.end(), [&](const CloseDue& d) { return d.window == closing; });
        const bool handedOn = entry != due.end() && entry->handedOn;
        if (entry != due.end())
            due.erase(entry);
        if (closing && !handedOn && !programEnding())
            closing->close();
    }
    runAfterWindowJobs();
}

// Asks each window job that `mine` picks to stop, waits for its work to
// return and lets it go without handing anything over.
template <class Pick>
void stopAndLetGo(Pick mine)
{
    auto& jobs = windowJobs();
    for (const auto& job : jobs)
        if (mine(*job))
            job->control.requestStop();
    for (auto at = jobs.begin(); at != jobs.end();) {
        if (!mine(**at)) {
            ++at;
            continue;
        }
        const auto index = at - jobs.begin();
        takeJob(at);
        at = jobs.begin() + index;
    }
}

}  // namespace

bool jobRunningFor(const QWidget* window)
{
    if (!window)
        return false;
    const QWidget* top = window->window();
    return std::any_of(windowJobs().begin(), windowJobs().end(), [top](const auto& job) { return job->belongsTo(top); });
}

bool StartJob(const JobSpec& spec, std::function<void(JobControl&)> work, JobEnded ended)
{
    if (!QCoreApplication::instance()) {
        JobControl control;
        const std::optional<QString> failure = runGuarded(work, control);
        if (ended) {
            const JobOutcome outcome =
                failure ? JobOutcome::Failed : control.stopRequested() ? JobOutcome::Stopped : JobOutcome::Finished;
            ended(outcome, failure.value_or(QString()));
        }
        return true;
    }
    CloseDue* closeDue = nullptr;
    if (spec.window) {
        if (jobRunningFor(spec.window))
            return false;
        const QWidget* top = spec.window->window();
        auto& due = closesDue();
        const auto entry = std::find_if(due.begin(), due.end(), [top](const CloseDue& d) { return d.window == top; });
        if (entry != due.end()) {
            if (entry->stopped || spec.stoppable)
                return false;  // the window is closing: no new work
            closeDue = &*entry;
        }
    }

    auto owned = std::make_unique<WindowJob>();
    WindowJob* job = owned.get();
    static quint64 serials = 0;
    job->serial = ++serials;
    job->form = spec.window;
    job->window = spec.window ? spec.window->window() : nullptr;
    job->hadWindow = spec.window != nullptr;
    job->stoppable = spec.stoppable;
    job->ended = std::move(ended);
    if (closeDue) {
        // The next step of work that must not be broken off: the window
        // closes once it has ended.
        closeDue->handedOn = true;
        job->closeAsked = true;
    }
    if (programEnding() || !afterWindowJobs().empty())
        job->control.requestStop();
    if (windowJobs().empty())
        QCoreApplication::instance()->installEventFilter(jobKeys());
    windowJobs().push_back(std::move(owned));

    job->busy.emplace(spec.window);
    auto showLine = [job, caption = spec.caption, show = spec.show, stoppable = spec.stoppable] {
        if (show)
            show(jobLine(caption, job->control.progress(), stoppable));
    };
    showLine();
    job->timer = std::make_unique<QTimer>();
    QObject::connect(job->timer.get(), &QTimer::timeout, job->timer.get(), showLine);
    job->timer->start(std::max(1, spec.tickMs));

    job->worker = std::thread([job, serial = job->serial, work = std::move(work)] {
        job->failure = runGuarded(work, job->control);
        // Handed to the windows' thread; the job lives until it is taken
        // there (or is let go after a wait for it).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [serial] { finishJob(serial); }, Qt::QueuedConnection);
    });
    return true;
}

void waitForWindowJobs(const QWidget* window)
{
    if (!window)
        return;
    const QWidget* top = window->window();
    stopAndLetGo([top](const WindowJob& job) { return job.belongsTo(top); });
    runAfterWindowJobs();
}

void stopWindowJobsThen(std::function<void()> next)
{
    for (const auto& job : windowJobs())
        job->control.requestStop();
    afterWindowJobs().push_back(std::move(next));
    runAfterWindowJobs();
}

BackgroundJob::BackgroundJob(std::function<void(JobControl&)> work, QObject* context,
                             std::function<void(JobOutcome, const QString&)> ended)
    : state_(std::make_shared<State>())
{
    QPointer<QObject> target = context;
    const bool tell = bool(ended) && context;
    state_->worker = std::thread([state = state_, work = std::move(work), target, tell, ended = std::move(ended)] {
        const std::optional<QString> failure = runGuarded(work, state->control);
        const JobOutcome outcome = failure                          ? JobOutcome::Failed
                                   : state->control.stopRequested() ? JobOutcome::Stopped
                                                                    : JobOutcome::Finished;
        const QString error = failure.value_or(QString());
        state->ended = true;
        if (tell && target) {
            // Queued to the context's thread; dropped with the context, and
            // not told once the job has been destroyed.
            std::weak_ptr<State> weak = state;
            QMetaObject::invokeMethod(
                target.data(),
                [weak, ended, outcome, error] {
                    if (weak.lock())
                        ended(outcome, error);
                },
                Qt::QueuedConnection);
        }
    });
    backgroundJobs().push_back(this);
}

BackgroundJob::~BackgroundJob()
{
    stop();
    wait();
    auto& jobs = backgroundJobs();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), this), jobs.end());
}

void BackgroundJob::stop() { state_->control.requestStop(); }

void BackgroundJob::wait()
{
    if (state_->worker.joinable())
        state_->worker.join();
}

bool BackgroundJob::ended() const { return state_->ended; }

bool BackgroundJob::stopped() const { return state_->control.stopRequested(); }

int BackgroundJob::progress() const { return state_->control.progress(); }

bool jobsRunning()
{
    if (!windowJobs().empty())
        return true;
    return std::any_of(backgroundJobs().begin(), backgroundJobs().end(),
                       [](const BackgroundJob* job) { return !job->ended(); });
}

void stopAllJobs()
{
    for (const auto& job : windowJobs())
        job->control.requestStop();
    for (BackgroundJob* job : backgroundJobs())
        job->stop();
}

void stopAndWaitForJobs()
{
    stopAndLetGo([](const WindowJob&) { return true; });
    stopAndWaitForBackgroundJobs();
    runAfterWindowJobs();
}

void stopAndWaitForBackgroundJobs()
{
    for (BackgroundJob* job : backgroundJobs())
        job->stop();
    for (BackgroundJob* job : std::vector<BackgroundJob*>(backgroundJobs()))
        job->wait();
}

}  // namespace vantor::ui
