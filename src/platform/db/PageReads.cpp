#include "platform/db/PageReads.h"

#include <sqlite3.h>

#include <algorithm>
#include <list>
#include <mutex>

namespace vantor::db {

namespace {

thread_local PageReads* listening = nullptr;

// SQLite's own file layer, which the counting layer passes everything to.
sqlite3_vfs* realLayer = nullptr;

// A database file's methods as the real layer gave them, with its reads
// counted. `methods` comes first: a file's method pointer, pointing at it,
// leads back to the whole.
struct CountedMethods {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* real;
};

const sqlite3_io_methods* realMethods(sqlite3_file* f)
{
    return reinterpret_cast<const CountedMethods*>(f->pMethods)->real;
}

}  // namespace

// Tells the thread's watch of one read.
struct PageReadsNote {
    static void read()
    {
        if (PageReads* w = listening) {
            ++w->count_;
            if (w->read_)
                w->read_(w->count_);
        }
    }
};

namespace {

int countedRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    const int rc = realMethods(f)->xRead(f, buffer, amount, offset);
    PageReadsNote::read();
    return rc;
}

int countedFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** page)
{
    const int rc = realMethods(f)->xFetch(f, offset, amount, page);
    // A page mapped into memory is read as well; one not mapped is read
    // through xRead next, and counted there.
    if (rc == SQLITE_OK && page && *page)
        PageReadsNote::read();
    return rc;
}

// The counted methods for the real layer's `real`, made once for each set
// it uses and kept for the rest of the run (files point at them).
const sqlite3_io_methods* countedMethodsFor(const sqlite3_io_methods* real)
{
    static std::mutex mutex;
    static std::list<CountedMethods> made;
    const std::lock_guard lock(mutex);
    for (const CountedMethods& m : made)
        if (m.real == real)
            return &m.methods;
    CountedMethods& m = made.emplace_back();
    m.methods = *real;
    m.real = real;
    m.methods.xRead = &countedRead;
    if (real->iVersion >= 3 && real->xFetch)
        m.methods.xFetch = &countedFetch;
    return &m.methods;
}

int countedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    const int rc = realLayer->xOpen(realLayer, name, f, flags, outFlags);
    if (rc == SQLITE_OK && f->pMethods && (flags & SQLITE_OPEN_MAIN_DB))
        f->pMethods = countedMethodsFor(f->pMethods);
    return rc;
}

sqlite3_vfs countingLayer;

void makeCountingLayer()
{
    realLayer = sqlite3_vfs_find(nullptr);
    if (!realLayer)
        return;
    sqlite3_vfs& v = countingLayer;
    v.iVersion = std::min(realLayer->iVersion, 3);
    v.szOsFile = realLayer->szOsFile;  // the real layer's file, its methods swapped
    v.mxPathname = realLayer->mxPathname;
    v.zName = "vantor-page-reads";
    v.xOpen = &countedOpen;
    // Everything else is the real layer's, called on the real layer.
    v.xDelete = [](sqlite3_vfs*, const char* n, int sync) { return realLayer->xDelete(realLayer, n, sync); };
    v.xAccess = [](sqlite3_vfs*, const char* n, int fl, int* out) { return realLayer->xAccess(realLayer, n, fl, out); };
    v.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
        return realLayer->xFullPathname(realLayer, n, size, out);
    };
    v.xDlOpen = [](sqlite3_vfs*, const char* n) { return realLayer->xDlOpen(realLayer, n); };
    v.xDlError = [](sqlite3_vfs*, int size, char* out) { realLayer->xDlError(realLayer, size, out); };
    v.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return realLayer->xDlSym(realLayer, h, s); };
    v.xDlClose = [](sqlite3_vfs*, void* h) { realLayer->xDlClose(realLayer, h); };
    v.xRandomness = [](sqlite3_vfs*, int size, char* out) { return realLayer->xRandomness(realLayer, size, out); };
    v.xSleep = [](sqlite3_vfs*, int us) { return realLayer->xSleep(realLayer, us); };
    v.xCurrentTime = [](sqlite3_vfs*, double* t) { return realLayer->xCurrentTime(realLayer, t); };
    v.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return realLayer->xGetLastError(realLayer, size, out); };
    if (v.iVersion >= 2)
        v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return realLayer->xCurrentTimeInt64(realLayer, t); };
    if (v.iVersion >= 3) {
        v.xSetSystemCall = [](sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
            return realLayer->xSetSystemCall(realLayer, n, p);
        };
        v.xGetSystemCall = [](sqlite3_vfs*, const char* n) { return realLayer->xGetSystemCall(realLayer, n); };
        v.xNextSystemCall = [](sqlite3_vfs*, const char* n) { return realLayer->xNextSystemCall(realLayer, n); };
    }
    if (sqlite3_vfs_register(&v, /*makeDflt=*/0) != SQLITE_OK)
        realLayer = nullptr;
}

}  // namespace

const char* pageCountingLayer()
{
    static std::once_flag once;
    std::call_once(once, makeCountingLayer);
    // Where it could not be made, SQLite's own layer (reads go uncounted).
    return realLayer ? countingLayer.zName : nullptr;
}

PageReads::PageReads(std::function<void(qint64 read)> read) : read_(std::move(read)), outer_(listening)
{
    listening = this;
}

PageReads::~PageReads() { listening = outer_; }

}  // namespace vantor::db
