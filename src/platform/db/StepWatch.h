#pragma once
// A job's hold on the statements of a connection of its own: SQLite's
// progress handler asks the job every so many steps of a statement's program
// whether it is to go on (where the job also notes how far it is), and when
// not, ends the statement with SQLITE_INTERRUPT. The statement's changes are
// then rolled back as after any failure.
//
//   db::StepWatch watch(db->handle(), [&] { ++ticks; return !job.stopRequested(); });
//   db->exec("REINDEX");   // throws DbError (isInterrupted) once stopped

#include <functional>

struct sqlite3;

namespace vantor::db {

class DbError;

class StepWatch {
public:
    // Watches `h` until destroyed. SQLite keeps one handler per connection:
    // the last one set wins, and this watch's end removes it.
    StepWatch(sqlite3* h, std::function<bool()> going, int everySteps = 1000);
    ~StepWatch();
    StepWatch(const StepWatch&) = delete;
    StepWatch& operator=(const StepWatch&) = delete;

private:
    static int step(void* watch);

    sqlite3* h_;
    std::function<bool()> going_;
};

// Whether the failure is a statement interrupted on request.
bool isInterrupted(const DbError& e);

}  // namespace vantor::db
