#pragma once
// A compacted copy of a database file made away from the windows' thread.

#include "platform/os/ByteCopy.h"

#include <QString>

#include <atomic>

namespace vantor::db {

// Writes a compacted copy of the database file `path` to `target` as
// Database::compactTo does (VACUUM INTO a temporary file beside the file
// `target` names, renamed over it once complete), on a connection of its own
// that the rest of the program never sees, so it may run on a worker thread
// (the program's own connections to `path` must then be left alone until it
// returns). `progress`, when given, is told on that thread the bytes of the
// copy written so far against the file's size whenever the copy has grown
// (a copy of a compact file is about as large as the file), and its final
// size at the end. Throws DbError.
// `stop`, when given, breaks the copy off once set (DbError, code
// SQLITE_INTERRUPT): the target is then as it was and no temporary file
// stays.
void compactFileTo(const QString& path, const QString& target, const os::CopyProgress& progress = {},
                   const std::atomic<bool>* stop = nullptr);

}  // namespace vantor::db
