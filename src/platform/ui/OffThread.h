#pragma once
// Long work away from the windows' thread, the windows kept painted.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vantor::ui {

// Runs `work` on a worker thread while this thread, the windows' one, goes
// on handling events (paint and timers; input as far as the modal window
// allows), so the window of a long job stays painted. `tick`, when given, is
// called on this thread every `tickMs` milliseconds while the work runs (to
// show its progress). Returns once `work` has ended, also when the event
// loops are told to quit meanwhile; what `work` threw is thrown again here.
// Without an application object the work simply runs here. With
// `holdInput`, what is typed and clicked meanwhile waits until the work has
// ended (the windows are still painted), for short work done while the user
// waits on it.
void RunOffThread(const std::function<void()>& work, const std::function<void()>& tick = {}, int tickMs = 100,
                  bool holdInput = false);

// Whether RunOffThread has work running, and a wait until all of it has
// ended (returns at once when there is none). Closing a database that work
// reads calls it. Call both from the windows' thread only.
bool OffThreadWorkRunning();
void WaitForOffThreadWork();

// Work that runs on a worker thread while the windows' thread goes on with
// its own events, without waiting for it: the windows' thread looks at
// ended() when it likes (a timer) and takes the work's results then. The
// work is handed a stop flag and returns soon after the flag is set; what
// it throws is caught and dropped, so it reports its own failures through
// its results. WaitForOffThreadWork stops and waits for such work as well,
// so closing the database the work reads ends it first. Create, stop, wait
// for and destroy it on the windows' thread.
class BackgroundWork {
public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;
    explicit BackgroundWork(Work work);
    // Stops the work and waits for it.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Asks the work to stop; returns at once.
    void stop();
    // Blocks until the work has returned.
    void wait();
    bool ended() const { return state_->ended; }
    bool stopped() const { return state_->stop; }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
    };
    std::shared_ptr<State> state_;
    std::unique_ptr<std::thread> worker_;
};

}  // namespace vantor::ui
