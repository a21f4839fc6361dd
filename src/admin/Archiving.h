#pragma once
// Archiving by status: every animal's archive flag set from its status in
// one pass. The user ticks the statuses whose animals belong in the archive;
// applying writes Archive = "Yes" for every animal with a ticked status and
// "No" for every animal with an unticked one.
//
// Statuses are grouped without regard to letter case (also outside ASCII)
// and listed in StatusKey order: the status text in the column's order, the
// animal's Number breaking ties. Only statuses that sort after the text "1"
// are offered (so the empty status, "1" and Null never are); animals whose
// status is not offered keep their flag.
//
// The window FmArchive wires its controls to these functions.

#include "platform/db/Database.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

namespace vantor::admin::Archiving {

// One entry of the status list.
struct StatusEntry {
    QString status;        // as written in the first record of its group
    bool ticked = false;   // its animals go into the archive
    friend bool operator==(const StatusEntry&, const StatusEntry&) = default;
};

// The distinct statuses of table Stock in StatusKey order, each pre-ticked
// when the first animal of its group is archived (Archive exactly "Yes").
// Throws db::DbError.
QList<StatusEntry> Load_Status_List(db::Database& database);

// Index of the first entry whose status equals `status` without regard to
// letter case; -1 when there is none.
int Find_Status_Entry(const QList<StatusEntry>& entries, const QString& status);

// Writes every animal's archive flag from the ticks, in one transaction:
// an animal whose status has an entry gets "Yes" when that entry is ticked
// and "No" when not; an animal without a status, or with one that has no
// entry, keeps its flag. The animals are written in blocks of their
// numbers, so `progress` (optional) hears 0 to 100 as the work goes on.
// Returns the number of animals whose flag changed.
//
// `stop` (optional) is looked at between blocks and, through SQLite's
// progress handler, within a statement: once it is set the transaction is
// rolled back, nothing is changed, and -1 is returned. On failure nothing is
// changed and db::DbError is thrown. Runs on the thread that uses
// `database` (a job's own connection).
int Apply_Archive_Status(db::Database& database, const QList<StatusEntry>& entries,
                         const std::function<void(int percent)>& progress = {},
                         const std::atomic<bool>* stop = nullptr);

// The same on a connection of its own to the register `path`, for a job
// beside the windows' thread: it first waits (stoppable) for a rotating copy
// that still reads the file, then writes. Returns -1 when stopped.
int Apply_Archive_Status_To(const QString& path, const QList<StatusEntry>& entries,
                            const std::function<void(int percent)>& progress, const std::atomic<bool>* stop);

// For tests: called on the thread that writes before each block of animals
// (step 0 to steps - 1) and once more before the commit (step == steps), so
// a test can ask for a stop at a known point. Empty by default.
void setArchiveStepHook(std::function<void(int step, int steps)> hook);

// Texts of the window.
QString Empty_List_Text();   // "No animals with a Status have been entered"
QString Empty_List_Title();  // "No Stock Entered"

}  // namespace vantor::admin::Archiving
