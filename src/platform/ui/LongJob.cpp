#include "platform/ui/LongJob.h"

#include "platform/ui/AppExit.h"
#include "platform/ui/BusyState.h"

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

// One job under way. Touched on the windows' thread only, but for the
// control, which the worker shares.
struct Running {
    JobControl control;
    QPointer<QWidget> form;    // the busy form
    QPointer<QWidget> window;  // its top-level window
    bool stoppable = true;
    bool closeAsked = false;
    std::thread worker;
    // StartJob's own: what runs once the work has returned, and what the
    // job keeps until then.
    quint64 serial = 0;         // StartJob's: which one its worker's end names
    bool hadWindow = false;     // the JobSpec named a window (gone by the end?)
    JobEnded ended;
    std::optional<BusyGuard> busy;
    std::unique_ptr<QTimer> timer;
    std::optional<QString> failure;
};

std::vector<Running*>& running()
{
    static std::vector<Running*> jobs;
    return jobs;
}

}  // namespace

struct BackgroundJob::State {
    JobControl control;
    std::atomic<bool> ended{false};
    std::thread worker;
};

namespace {

std::vector<BackgroundJob*>& background()
{
    static std::vector<BackgroundJob*> jobs;
    return jobs;
}

std::function<void()>& pendingEnd()
{
    static std::function<void()> end;
    return end;
}

// The jobs StartJob started, until their end has been handed over.
std::vector<std::unique_ptr<Running>>& startedJobs()
{
    static std::vector<std::unique_ptr<Running>> jobs;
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

void join(Running& job)
{
    if (job.worker.joinable())
        job.worker.join();
}

// Esc aimed at a job's busy window, and a close of that window, while jobs
// run. Installed on the application while at least one job runs.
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
        for (Running* job : running()) {
            if (!job->window || widget->window() != job->window)
                continue;
            if (type == QEvent::Close) {
                if (widget != job->window)
                    continue;
                // The window goes once the job has returned and its caller
                // has cleaned up: the close is put off, not lost.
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

void addRunning(Running* job)
{
    if (running().empty())
        QCoreApplication::instance()->installEventFilter(jobKeys());
    running().push_back(job);
}

// Takes the job off the running list and hands on what was put off while
// it ran: the window's close, the program's end.
void removeRunning(Running* job)
{
    auto& jobs = running();
    jobs.erase(std::remove(jobs.begin(), jobs.end(), job), jobs.end());
    QCoreApplication* application = QCoreApplication::instance();
    if (jobs.empty())
        application->removeEventFilter(jobKeys());
    if (job->closeAsked && job->window) {
        QPointer<QWidget> window = job->window;
        QTimer::singleShot(0, window, [window] {
            if (window)
                window->close();
        });
    }
    if (jobs.empty() && pendingEnd()) {
        QTimer::singleShot(0, application, [] {
            if (std::function<void()> end = std::exchange(pendingEnd(), {}))
                end();
        });
    }
}

JobOutcome outcomeOf(const Running& job)
{
    if (job.failure)
        return JobOutcome::Failed;
    return job.control.stopRequested() ? JobOutcome::Stopped : JobOutcome::Finished;
}

// Runs on the windows' thread once a started job's work has returned.
void finishStarted(quint64 serial)
{
    auto& owned = startedJobs();
    const auto it =
        std::find_if(owned.begin(), owned.end(), [serial](const auto& job) { return job->serial == serial; });
    if (it == owned.end())
        return;  // let go by the end, which waited for it
    std::unique_ptr<Running> job = std::move(*it);
    owned.erase(it);
    if (job->timer)
        job->timer->stop();
    join(*job);
    job->busy.reset();
    removeRunning(job.get());
    const JobOutcome outcome = outcomeOf(*job);
    const QString error = job->failure.value_or(QString());
    // Once the program's end has begun the caller would go no further:
    // what the job hands over is let go unrun, as the end lets it go.
    if (job->ended && (!job->hadWindow || job->form) && !programEnding())
        job->ended(outcome, error);
}

}  // namespace

bool jobRunningFor(const QWidget* window)
{
    if (!window)
        return false;
    const QWidget* top = window->window();
    for (const Running* job : running())
        if (job->window && job->window == top)
            return true;
    return false;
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
    if (spec.window && jobRunningFor(spec.window))
        return false;

    auto owned = std::make_unique<Running>();
    Running* job = owned.get();
    static quint64 serials = 0;
    job->serial = ++serials;
    job->form = spec.window;
    job->window = spec.window ? spec.window->window() : nullptr;
    job->hadWindow = spec.window != nullptr;
    job->stoppable = spec.stoppable;
    job->ended = std::move(ended);
    if (pendingEnd() || programEnding())
        job->control.requestStop();
    addRunning(job);
    startedJobs().push_back(std::move(owned));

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
        // there (or the end joins it and lets it go).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [serial] { finishStarted(serial); }, Qt::QueuedConnection);
    });
    return true;
}

BackgroundJob::BackgroundJob(std::function<void(JobControl&)> work, QObject* context,
                             std::function<void(JobOutcome, const QString&)> ended)
    : state_(std::make_shared<State>())
{
    QPointer<QObject> target = context;
    const bool tell = bool(ended) && context;
    state_->worker = std::thread([state = state_, work = std::move(work), target, tell, ended = std::move(ended)] {
        QString error;
        JobOutcome outcome = JobOutcome::Finished;
        try {
            work(state->control);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            outcome = JobOutcome::Failed;
        } catch (...) {
            error = QStringLiteral("The work failed for a reason it did not give.");
            outcome = JobOutcome::Failed;
        }
        if (outcome == JobOutcome::Finished && state->control.stopRequested())
            outcome = JobOutcome::Stopped;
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
    background().push_back(this);
}

BackgroundJob::~BackgroundJob()
{
    stop();
    wait();
    auto& jobs = background();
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
    if (!running().empty())
        return true;
    for (const BackgroundJob* job : background())
        if (!job->ended())
            return true;
    return false;
}

void stopAllJobs()
{
    for (Running* job : running())
        job->control.requestStop();
    for (BackgroundJob* job : background())
        job->stop();
}

void stopWindowJobs()
{
    for (Running* job : running())
        job->control.requestStop();
}

void stopAndWaitForJobs()
{
    stopAllJobs();
    for (Running* job : std::vector<Running*>(running()))
        join(*job);
    // StartJob's jobs, their work returned: what they would hand over goes
    // with them, unrun.
    std::vector<std::unique_ptr<Running>> started = std::move(startedJobs());
    startedJobs().clear();
    for (auto& job : started) {
        if (job->timer)
            job->timer->stop();
        job->busy.reset();
        job->closeAsked = false;
        removeRunning(job.get());
    }
    started.clear();
    for (BackgroundJob* job : std::vector<BackgroundJob*>(background()))
        job->wait();
}

void stopAndWaitForBackgroundJobs()
{
    for (BackgroundJob* job : background())
        job->stop();
    for (BackgroundJob* job : std::vector<BackgroundJob*>(background()))
        job->wait();
}

bool endAfterJobs(std::function<void()> end)
{
    if (running().empty())
        return false;
    if (!pendingEnd())
        pendingEnd() = std::move(end);
    stopAllJobs();
    return true;
}

}  // namespace vantor::ui
