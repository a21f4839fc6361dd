/*
 * Installs SQLite's progress handler for as long as the watch lives and removes it in the
 * destructor; the handler returns nonzero, which interrupts the statement, once `going_` returns
 * false.
 */
#include "platform/db/StepWatch.h"

#include "platform/db/Database.h"

#include <sqlite3.h>

namespace vantor::db {

StepWatch::StepWatch(sqlite3* h, std::function<bool()> going, int everySteps) : h_(h), going_(std::move(going))
{
    if (h_ && going_)
        sqlite3_progress_handler(h_, everySteps, &StepWatch::step, this);
}

StepWatch::~StepWatch()
{
    if (h_ && going_)
        sqlite3_progress_handler(h_, 0, nullptr, nullptr);
}

int StepWatch::step(void* watch) { return static_cast<StepWatch*>(watch)->going_() ? 0 : 1; }

// The low byte of an extended result code is its primary code, so extended interrupt codes match
// too.
bool isInterrupted(const DbError& e) { return (e.code() & 0xff) == SQLITE_INTERRUPT; }

}  // namespace vantor::db
