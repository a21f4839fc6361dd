#pragma once
// A job's stop reaching a statement that runs long between the steps of its
// program: SQLite's progress handler is asked only between steps, and one
// step can take seconds (the walk over every page of the file that an
// integrity check begins with). This watch looks at the stop on a thread of
// its own every few milliseconds and, once it is asked, interrupts the
// connection (sqlite3_interrupt), which such a step heeds; the statement
// then ends with SQLITE_INTERRUPT as after a progress handler's stop.
//
//   db::InterruptOnStop interrupt(db->handle(), [&] { return job.stopRequested(); });
//   db->integrityCheck();   // throws DbError (isInterrupted) once stopped

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vantor::db {

class InterruptOnStop {
public:
    // Watches `h` until destroyed; `stopped` is called on the watch's own
    // thread, so it must be safe there (an atomic flag).
    InterruptOnStop(sqlite3* h, std::function<bool()> stopped, int everyMs = 20);
    // Ends the watch: after it returns the connection is never touched
    // again, so it may be closed.
    ~InterruptOnStop();
    InterruptOnStop(const InterruptOnStop&) = delete;
    InterruptOnStop& operator=(const InterruptOnStop&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread watch_;
};

}  // namespace vantor::db
