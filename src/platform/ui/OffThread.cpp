#include "platform/ui/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vantor::ui {

namespace {

// Work in the making, newest last. Touched on the windows' thread only.
struct Running {
    std::thread worker;
};

std::vector<Running*>& running()
{
    static std::vector<Running*> jobs;
    return jobs;
}

// Background work under way. Touched on the windows' thread only.
std::vector<BackgroundWork*>& background()
{
    static std::vector<BackgroundWork*> works;
    return works;
}

void join(Running& job)
{
    if (job.worker.joinable())
        job.worker.join();
}

}  // namespace

void RunOffThread(const std::function<void()>& work, const std::function<void()>& tick, int tickMs, bool holdInput)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    Running job;
    running().push_back(&job);
    struct Unlist {
        Running& job;
        ~Unlist()
        {
            join(job);
            auto& jobs = running();
            jobs.erase(std::remove(jobs.begin(), jobs.end(), &job), jobs.end());
        }
    } unlist{job};

    job.worker = std::thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // The loop lives until this thread has been joined, so the event
        // posted to it is either handled or dropped with it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QTimer timer;
    if (tick) {
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (done)
                return;
            try {
                tick();
            } catch (...) {
                // Only a sign of the progress is lost.
            }
        });
        timer.start(std::max(1, tickMs));
    }
    // The loop also ends when the program is told to end: the work is
    // waited for all the same.
    if (!done)
        loop.exec(holdInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    timer.stop();
    join(job);
    if (failure)
        std::rethrow_exception(failure);
}

bool OffThreadWorkRunning()
{
    if (!running().empty())
        return true;
    for (const BackgroundWork* work : background())
        if (!work->ended())
            return true;
    return false;
}

void WaitForOffThreadWork()
{
    for (Running* job : std::vector<Running*>(running()))
        join(*job);
    for (BackgroundWork* work : std::vector<BackgroundWork*>(background())) {
        work->stop();
        work->wait();
    }
}

BackgroundWork::BackgroundWork(Work work) : state_(std::make_shared<State>())
{
    worker_ = std::make_unique<std::thread>([state = state_, work = std::move(work)] {
        try {
            work(state->stop);
        } catch (...) {
            // The work reports its failures through its own results; what
            // escapes it has nothing left to tell.
        }
        state->ended = true;
    });
    background().push_back(this);
}

BackgroundWork::~BackgroundWork()
{
    stop();
    wait();
    auto& works = background();
    works.erase(std::remove(works.begin(), works.end(), this), works.end());
}

void BackgroundWork::stop() { state_->stop = true; }

void BackgroundWork::wait()
{
    if (worker_ && worker_->joinable())
        worker_->join();
}

}  // namespace vantor::ui
