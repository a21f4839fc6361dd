// Auto Archive: every animal's archive flag written from the ticks of the
// window's status list, as "&Ok" does, against the same SQLite work done the
// plain way. Each run starts from a fresh copy of the generated register
// (not timed), since the archive changes it.
//
// BM_ArchiveWindow: the window's Ok, the work beside the windows' thread;
//   counters: "freeze_ms", the windows' thread's longest gap meanwhile.
// BM_ArchivePlain: the job's statements (a table of the flags, then one
//   UPDATE ... FROM over every animal), one transaction, no blocks.
// BM_ArchiveOldStatements: the statements the window used to run on the
//   windows' thread (one UPDATE for each status, every animal of a ticked or
//   unticked status written), prepared, in one transaction: what the window
//   froze for.
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "admin/Archiving.h"
#include "admin/FmArchive.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

using namespace vantor;

// A fresh copy of the register of `animals` animals.
struct ArchiveCopy {
    QTemporaryDir dir;
    QString file;
    explicit ArchiveCopy(int animals) : dir(QFileInfo(bench::registerPath(animals)).absolutePath() + "/archiveXXXXXX")
    {
        file = dir.filePath("Rabbits.mdb");
        if (!QFile::copy(bench::registerPath(animals), file))
            throw std::runtime_error("cannot copy the register");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
};

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

// The ticks as the window first shows them, and each status of the register
// with the flag it gets.
QList<admin::Archiving::StatusEntry> entriesOf(const QString& file)
{
    auto db = db::Database::open(file);
    return admin::Archiving::Load_Status_List(*db);
}

QList<std::pair<QString, QString>> flagsOf(sqlite3* db, const QList<admin::Archiving::StatusEntry>& entries)
{
    QList<std::pair<QString, QString>> flags;
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, "SELECT DISTINCT Status COLLATE NOCASE FROM Stock WHERE Status IS NOT NULL", -1,
                                 &st, nullptr));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString status = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const int entry = admin::Archiving::Find_Status_Entry(entries, status);
        if (entry >= 0)
            flags.append({status, entries[entry].ticked ? QStringLiteral("Yes") : QStringLiteral("No")});
    }
    sqlite3_finalize(st);
    return flags;
}

void exec(sqlite3* db, const char* sql) { check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)); }

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void BM_ArchiveWindow(benchmark::State& state)
{
    qint64 longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ArchiveCopy copy(int(state.range(0)));
        resetAppState();
        DataHolding& d = data();
        d.releaseAll();
        d.StockDatabase = db::Database::open(copy.file);
        {
            admin::FmArchive window;
            window.show();
            // Shown and painted before the measure: the freeze is the job's.
            QElapsedTimer painted;
            painted.start();
            while (painted.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            bench::FreezeMeter meter;
            state.ResumeTiming();
            meter.start();
            window.CmdUpdate_Click();
            longest = std::max(longest, meter.stop());
            state.PauseTiming();
            if (window.result() != QDialog::Accepted)
                state.SkipWithError("the archive was not written");
        }
        d.releaseAll();
        d.StockDatabase.reset();
        state.ResumeTiming();
    }
    state.counters["freeze_ms"] = double(longest);
}

// Each iteration on a fresh copy of the register: `write` runs in one write
// transaction on a plain connection, timed from the opening to the close.
template <typename Write>
void timedPlainWrites(benchmark::State& state, Write write)
{
    for (auto _ : state) {
        state.PauseTiming();
        ArchiveCopy copy(int(state.range(0)));
        const QList<admin::Archiving::StatusEntry> entries = entriesOf(copy.file);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        check(db, sqlite3_open_v2(QFile::encodeName(copy.file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr));
        exec(db, "BEGIN IMMEDIATE");
        write(db, entries);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
}

void BM_ArchivePlain(benchmark::State& state)
{
    timedPlainWrites(state, [](sqlite3* db, const QList<admin::Archiving::StatusEntry>& entries) {
        exec(db, "CREATE TEMP TABLE ArchiveFlags (Status TEXT COLLATE NOCASE PRIMARY KEY, Flag TEXT NOT NULL)");
        sqlite3_stmt* insert = nullptr;
        check(db, sqlite3_prepare_v2(db, "INSERT INTO temp.ArchiveFlags (Status, Flag) VALUES (?1, ?2)", -1, &insert,
                                     nullptr));
        for (const auto& [status, flag] : flagsOf(db, entries)) {
            bindText(insert, 1, status);
            bindText(insert, 2, flag);
            check(db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "UPDATE Stock SET Archive = f.Flag FROM temp.ArchiveFlags AS f"
                 " WHERE Stock.Status COLLATE NOCASE = f.Status AND Stock.Archive COLLATE BINARY IS NOT f.Flag");
        exec(db, "DROP TABLE temp.ArchiveFlags");
    });
}

void BM_ArchiveOldStatements(benchmark::State& state)
{
    timedPlainWrites(state, [](sqlite3* db, const QList<admin::Archiving::StatusEntry>& entries) {
        sqlite3_stmt* update = nullptr;
        check(db, sqlite3_prepare_v2(db, "UPDATE Stock SET Archive = ?1 WHERE Status COLLATE NOCASE = ?2", -1, &update,
                                     nullptr));
        for (const auto& [status, flag] : flagsOf(db, entries)) {
            bindText(update, 1, flag);
            bindText(update, 2, status);
            check(db, sqlite3_step(update));
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
    });
}

// 100,000 animals, and the large register when VANTOR_BENCH_LARGE names it.
void archiveSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
}

BENCHMARK(BM_ArchiveWindow)->Apply(archiveSizes)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchivePlain)->Apply(archiveSizes)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveOldStatements)->Apply(archiveSizes)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
