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
// BM_ArchiveStop / BM_ArchiveStopPlain: how soon a stop comes through (Esc
//   on the window; an interrupt and rollback on a raw connection).
// BM_DeviceBackupStop / BM_IntegrityCheckStopPlain: how soon the program's
//   end stops the device backup; an integrity check interrupted on a raw
//   connection.
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "admin/Archiving.h"
#include "admin/FmArchive.h"
#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "admin/DeviceBackup.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/LongJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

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

// Runs the event loop until the window's job has returned and its end has
// been handed over.
void waitForJobOf(const QWidget& window)
{
    while (ui::jobRunningFor(&window))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
            waitForJobOf(window);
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

// Where a stop comes: at the first block of the archive, in the middle, and
// before the commit (after the last block).
enum StopAt { kFirst = 0, kMiddle = 1, kLast = 2 };

int stopStep(int at, int steps) { return at == kFirst ? 0 : at == kMiddle ? steps / 2 : steps; }

// Runs `action` on the windows' thread and waits (on the job's thread)
// until it has run.
void onWindowsThread(const std::function<void()>& action)
{
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            action();
            done = true;
        },
        Qt::QueuedConnection);
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// BM_ArchiveStop: Esc pressed on the window at the first block, midway, or
// before the commit; timed from the Esc to the job's return (its end handed
// to the window).
void BM_ArchiveStop(benchmark::State& state)
{
    for (auto _ : state) {
        ArchiveCopy copy(int(state.range(0)));
        resetAppState();
        DataHolding& d = data();
        d.releaseAll();
        d.StockDatabase = db::Database::open(copy.file);
        QElapsedTimer sinceEsc;
        {
            admin::FmArchive window;
            window.show();
            for (int i = 0; i < window.LstStatus->count(); ++i)
                window.LstStatus->item(i)->setCheckState(i % 2 ? Qt::Unchecked : Qt::Checked);
            const int at = int(state.range(1));
            admin::Archiving::setArchiveStepHook([&](int step, int steps) {
                if (step == stopStep(at, steps))
                    onWindowsThread([&] {
                        sinceEsc.start();
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QCoreApplication::sendEvent(&window, &press);
                    });
            });
            window.CmdUpdate_Click();
            waitForJobOf(window);
            const double seconds = sinceEsc.isValid() ? double(sinceEsc.nsecsElapsed()) / 1e9 : 0;
            admin::Archiving::setArchiveStepHook({});
            state.SetIterationTime(seconds);
            if (!sinceEsc.isValid() || window.result() == QDialog::Accepted)
                state.SkipWithError("the archive was not stopped");
        }
        d.releaseAll();
        d.StockDatabase.reset();
    }
}

// The plain twin: the same UPDATE over every animal on a raw connection,
// interrupted (sqlite3_interrupt) when as far as the window's stop, then
// rolled back; timed from the interrupt to the end of the rollback.
void BM_ArchiveStopPlain(benchmark::State& state)
{
    for (auto _ : state) {
        ArchiveCopy copy(int(state.range(0)));
        const QList<admin::Archiving::StatusEntry> entries = entriesOf(copy.file);
        sqlite3* db = nullptr;
        check(db, sqlite3_open_v2(QFile::encodeName(copy.file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr));
        exec(db, "BEGIN IMMEDIATE");
        exec(db, "CREATE TEMP TABLE ArchiveFlags (Status TEXT COLLATE NOCASE PRIMARY KEY, Flag TEXT NOT NULL)");
        for (const auto& [status, flag] : flagsOf(db, entries)) {
            sqlite3_stmt* insert = nullptr;
            check(db, sqlite3_prepare_v2(db, "INSERT INTO temp.ArchiveFlags (Status, Flag) VALUES (?1, ?2)", -1,
                                         &insert, nullptr));
            bindText(insert, 1, status);
            bindText(insert, 2, flag);
            sqlite3_step(insert);
            sqlite3_finalize(insert);
        }
        const qint64 animals = state.range(0);
        const qint64 upTo = state.range(1) == kFirst ? 0 : state.range(1) == kMiddle ? animals / 2 : animals;
        sqlite3_stmt* update = nullptr;
        check(db, sqlite3_prepare_v2(db,
                                     "UPDATE Stock SET Archive = f.Flag FROM temp.ArchiveFlags AS f"
                                     " WHERE Stock.\"Number\" <= ?1 AND Stock.Status COLLATE NOCASE = f.Status"
                                     " AND Stock.Archive COLLATE BINARY IS NOT f.Flag",
                                     -1, &update, nullptr));
        sqlite3_bind_int64(update, 1, upTo);
        sqlite3_step(update);
        sqlite3_finalize(update);
        QElapsedTimer since;
        since.start();
        sqlite3_interrupt(db);
        exec(db, "ROLLBACK");
        state.SetIterationTime(double(since.nsecsElapsed()) / 1e9);
        sqlite3_close(db);
    }
}

// BM_DeviceBackupStop: the program's end asked while the device backup's
// compaction (0), the check of the compacted copy (1) or the copy to the
// device (2) is midway (its bar at 40%); timed from the end's stop to the
// backup's end handed back.
void BM_DeviceBackupStop(benchmark::State& state)
{
    for (auto _ : state) {
        ArchiveCopy copy(int(state.range(0)));
        QTemporaryDir stick;
        resetAppState();
        AppState& a = app();
        a.DataFolder = copy.dir.path();
        a.CurrentDatabase = QStringLiteral("Rabbits");
        a.DatabaseFile = copy.file;
        const QString stepText[] = {QStringLiteral("Compacting Database"), QStringLiteral("Checking Database"),
                                    QStringLiteral("Rabbits.mdb")};
        const QString wanted = stepText[state.range(1)];
        QString shown;
        QElapsedTimer sinceStop;
        bool ended = false;
        admin::DeviceBackup::Outcome outcome = admin::DeviceBackup::Outcome::Copied;
        admin::DeviceBackup::Backup_To_Device(
            stick.path(),
            [&](admin::DeviceBackup::Outcome o) {
                outcome = o;
                ended = true;
            },
            [&](const QString& step) { shown = step; },
            [&](int percent) {
                if (!sinceStop.isValid() && shown == wanted && percent >= 40) {
                    sinceStop.start();
                    ui::stopAllJobs();
                }
            });
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(sinceStop.isValid() ? double(sinceStop.nsecsElapsed()) / 1e9 : 0);
        if (outcome != admin::DeviceBackup::Outcome::Stopped)
            state.SkipWithError("the backup was not stopped");
    }
}

// The plain twin of the check's stop: PRAGMA integrity_check on a raw
// connection, interrupted from beside after a while (as far into the walk
// over the pages as the window's stop); timed from the interrupt to the
// statement's return.
void BM_IntegrityCheckStopPlain(benchmark::State& state)
{
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(db, sqlite3_open_v2(QFile::encodeName(bench::registerPath(int(state.range(0)))).constData(), &db,
                                  SQLITE_OPEN_READONLY, nullptr));
        std::atomic<qint64> interruptedAt{0};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            interruptedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            sqlite3_interrupt(db);
        });
        sqlite3_exec(db, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
        const qint64 now = std::chrono::steady_clock::now().time_since_epoch().count();
        stopper.join();
        state.SetIterationTime(double(now - interruptedAt.load()) / 1e9);
        sqlite3_close(db);
    }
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

// The stops, at each of three points.
void stopSizes(benchmark::internal::Benchmark* b)
{
    for (const int at : {kFirst, kMiddle, kLast}) {
        b->Args({100000, at});
        if (bench::largeRegisterWanted())
            b->Args({bench::LargeRegister, at});
    }
}

BENCHMARK(BM_ArchiveStop)->Apply(stopSizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveStopPlain)->Apply(stopSizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeviceBackupStop)->Apply(stopSizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrityCheckStopPlain)->Apply(archiveSizes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
