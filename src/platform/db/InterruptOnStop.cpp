#include "platform/db/InterruptOnStop.h"

#include <sqlite3.h>

#include <chrono>

namespace vantor::db {

InterruptOnStop::InterruptOnStop(sqlite3* h, std::function<bool()> stopped, int everyMs)
{
    watch_ = std::thread([this, h, stopped = std::move(stopped), everyMs] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(everyMs), [this] { return ending_; })) {
            // Asked again at every look: a statement begun after the stop
            // is broken off as well.
            if (stopped())
                sqlite3_interrupt(h);
        }
    });
}

InterruptOnStop::~InterruptOnStop()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    watch_.join();
}

}  // namespace vantor::db
