#pragma once
// How far a statement is inside one long step of its program. SQLite's
// progress handler is asked only between steps, and the integrity check
// begins with one step that walks every page of the file (seconds on a
// large register) without asking it. That walk reads each page it has not
// yet cached from the file: a connection opened through the page-counting
// file layer tells the PageReads watch of the thread running its statement
// of every read of its main file, so the walk's reads, against the file's
// page count, say how far it is.
//
//   auto db = db::Database::open(path, true, db::SqlFunctionUse::Withheld, db::pageCountingLayer());
//   db::PageReads reads([&](qint64 read) { steps.at(read, pages); });
//   db->integrityCheck();
//
// The layer is SQLite's own file layer with the reads of a database file
// counted; everything else passes through unchanged.

#include <QtGlobal>

#include <functional>

namespace vantor::db {

// The name of the page-counting file layer (registered with SQLite on the
// first call), for Database::open.
const char* pageCountingLayer();

// Hears of the reads of the main files of connections opened through the
// page-counting layer, made by statements run on this thread, while it
// lives. `read` is called on this thread with the reads so far, in the
// middle of SQLite's own read: it must not use the connection (a flag or a
// progress value). A watch made inside another hides it until it goes.
class PageReads {
public:
    explicit PageReads(std::function<void(qint64 read)> read);
    ~PageReads();
    PageReads(const PageReads&) = delete;
    PageReads& operator=(const PageReads&) = delete;

    qint64 count() const { return count_; }

private:
    friend struct PageReadsNote;
    std::function<void(qint64)> read_;
    qint64 count_ = 0;
    PageReads* outer_ = nullptr;
};

}  // namespace vantor::db
