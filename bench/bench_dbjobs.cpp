// Compact, repair and export of a register, each three ways: as the job the
// Database Utilities and Import/Export windows run (beside the windows'
// thread), the same work on the windows' thread as it was done before the
// jobs, and a plain twin doing the same SQLite work the plainest way. Each
// reports the windows' longest freeze while it ran (freeze_ms). And how
// soon compact, restore, export and import return after Esc pressed while
// they copy (stop_ms), beside the time the whole job takes (job_ms).
#include "BenchMainWindow.h"
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/db/LockedCopy.h"
#include "platform/os/ByteCopy.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

namespace {

using namespace vantor;

// Answers every question Yes, prints every other message.
class YesMessages : public ui::MessageService {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        if (box.style.buttons == ui::vbYesNo || box.style.buttons == ui::vbYesNoCancel)
            return ui::MsgAnswer::Yes;
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
        return ui::MsgAnswer::OK;
    }
    std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }
};

// The register of `animals` animals as "Rabbits" in a private data folder
// on the register's disk, with a drive folder beside it; the program's state
// and settings pointed there for as long as it lives.
struct JobSession {
    QTemporaryDir home;
    QString data;
    QString drive;
    QString file;
    YesMessages messages;
    ui::MessageService* previous = nullptr;

    explicit JobSession(int animals) : home(QFileInfo(bench::registerPath(animals)).absolutePath() + "/jobsXXXXXX")
    {
        data = home.filePath("data");
        drive = home.filePath("drive");
        QDir().mkpath(data);
        QDir().mkpath(drive);
        file = QDir(data).filePath("Rabbits.mdb");
        if (!QFile::copy(bench::registerPath(animals), file))
            throw std::runtime_error("cannot copy the register");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        previous = ui::MessageService::install(&messages);
        settings::setConfigHome(home.filePath("config"));
        resetAppState();
        AppState& a = app();
        a.DataFolder = data;
        a.ResourceFolder = bench::resourceFolder();
        a.DatabaseList = {"Rabbits"};
        bench::registerRabbits(a.AppRegName, "");
    }
    ~JobSession()
    {
        settings::setConfigHome(QString());
        ui::MessageService::install(previous);
    }
    QString keep() const { return QDir(data).filePath("C_Rabbits.mdb"); }
};

enum class Way { Job, WindowsThread };

// Runs `work` once per iteration with the freeze meter running; reports the
// longest freeze of all iterations.
template <class Work>
void measured(benchmark::State& state, Work work)
{
    bench::FreezeMeter meter;
    qint64 longest = 0;
    for (auto _ : state) {
        meter.start();
        work();
        longest = std::max(longest, meter.stop());
    }
    state.counters["freeze_ms"] = double(longest);
}

// Starts a job with a continuation and runs the event loop until the
// continuation has run; its value.
template <class T>
T runToEnd(const std::function<void(std::function<void(T)>)>& start)
{
    std::optional<T> result;
    QEventLoop loop;
    start([&](T value) {
        result = value;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return *result;
}


bool compactToEnd(const QString& type, const admin::DatabaseUtil::StatusFn& status, QWidget* form)
{
    return runToEnd<bool>(
        [&](std::function<void(bool)> ended) { admin::DatabaseUtil::Compact(type, status, form, ended); });
}
bool repairToEnd(const QString& type, const admin::DatabaseUtil::StatusFn& status, QWidget* form)
{
    return runToEnd<bool>(
        [&](std::function<void(bool)> ended) { admin::DatabaseUtil::Repair(type, status, form, ended); });
}
bool exportToEnd(const QString& root, const QStringList& types, const QString& data, QWidget* form)
{
    return runToEnd<bool>([&](std::function<void(bool)> ended) {
        admin::ImportExport::Export_Databases(root, types, data, form, {}, ended);
    });
}


void sqliteOrThrow(sqlite3* h, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(h));
}

// ---- compact ------------------------------------------------------------------

void BM_CompactJob(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    QWidget window;
    measured(state, [&] {
        if (!compactToEnd("Rabbits", {}, &window))
            state.SkipWithError("not compacted");
    });
}

void BM_CompactOnWindowsThread(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    measured(state, [&] {
        if (!admin::Compact_Database_File(s.file, s.keep()).ok)
            state.SkipWithError("not compacted");
    });
}

// The plain twin: VACUUM INTO a new file beside the register, renamed over it.
void BM_RawCompact(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    const QByteArray path = QFile::encodeName(s.file);
    const QByteArray temp = path + ".new";
    measured(state, [&] {
        sqlite3* h = nullptr;
        sqliteOrThrow(h, sqlite3_open(path.constData(), &h), "open");
        sqlite3_stmt* st = nullptr;
        sqliteOrThrow(h, sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &st, nullptr), "prepare");
        sqlite3_bind_text(st, 1, temp.constData(), -1, SQLITE_STATIC);
        sqliteOrThrow(h, sqlite3_step(st), "vacuum");
        sqlite3_finalize(st);
        sqlite3_close(h);
        if (std::rename(temp.constData(), path.constData()) != 0)
            throw std::runtime_error("cannot rename the copy");
    });
}

// ---- repair (of a sound register: its check) ------------------------------------

void BM_RepairJob(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    QWidget window;
    measured(state, [&] {
        if (!repairToEnd("Rabbits", {}, &window))
            state.SkipWithError("not checked");
    });
}

void BM_RepairOnWindowsThread(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    const QString empty = QDir(bench::resourceFolder()).filePath("EmptyStock.mdb");
    measured(state, [&] {
        if (admin::Repair_Database_File(s.file, empty, s.keep()).outcome != admin::RepairResult::Outcome::Sound)
            state.SkipWithError("not found sound");
    });
}

// The plain twin: SQLite's integrity check.
void BM_RawRepair(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    const QByteArray path = QFile::encodeName(s.file);
    measured(state, [&] {
        sqlite3* h = nullptr;
        sqliteOrThrow(h, sqlite3_open(path.constData(), &h), "open");
        sqliteOrThrow(h, sqlite3_exec(h, "PRAGMA integrity_check", nullptr, nullptr, nullptr), "check");
        sqlite3_close(h);
    });
}

// ---- export ---------------------------------------------------------------------

void BM_ExportJob(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    QWidget window;
    measured(state, [&] {
        if (!exportToEnd(s.drive, {"Rabbits"}, s.data, &window))
            state.SkipWithError("not exported");
    });
}

void BM_ExportOnWindowsThread(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    const QString target = QDir(s.drive).filePath("Rabbits.mdb");
    measured(state, [&] { db::LockedCopy(s.file).writeTo(target); });
}

// The plain twin: the file's bytes copied, flushed and renamed over the copy.
void BM_RawExport(benchmark::State& state)
{
    JobSession s(int(state.range(0)));
    const QString target = QDir(s.drive).filePath("Rabbits.mdb");
    measured(state, [&] { bench::plainFileCopy(s.file, target); });
}

// ---- Esc while a job copies ------------------------------------------------------

enum class StopJob { Compact, Restore, Export, Import, Repair };

// Starts the job (its window shown), presses Esc at its window once the
// job's first file copy has copied `escAtBytes` (or, with none, once the
// job has run for `escAfterMs`), and runs the event loop until the job's
// end has been handed over. Milliseconds from Esc to that end (-1: the job
// ended first); `total`: from the start.
double escToEnd(QWidget& window, const std::function<void(std::function<void()>)>& start, qint64 escAtBytes,
                int escAfterMs, double& total)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<qint64> escAt;
    std::optional<qint64> endAt;
    const auto pressEsc = [&] {
        if (escAt || endAt)
            return;
        escAt = clock.elapsed();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
    };
    QEventLoop loop;
    QTimer esc;
    esc.setSingleShot(true);
    QObject::connect(&esc, &QTimer::timeout, pressEsc);
    std::atomic<bool> posted{false};
    if (escAtBytes > 0) {
        // On the job's thread, as the copy goes: Esc is pressed on the
        // windows' thread as soon as it gets there.
        os::setByteCopyHook([&](qint64 done) {
            if (done >= escAtBytes && !posted.exchange(true))
                QMetaObject::invokeMethod(&loop, pressEsc, Qt::QueuedConnection);
        });
    } else {
        esc.start(escAfterMs);
    }
    start([&] {
        endAt = clock.elapsed();
        loop.quit();
    });
    if (!endAt)
        loop.exec();
    os::setByteCopyHook({});
    total = double(*endAt);
    return escAt ? double(*endAt - *escAt) : -1.0;
}

// Esc a quarter of the way into the job's copy (compact and repair: a quarter
// of the way into the job, measured once unstopped); stop_ms is the longest of the
// runs, job_ms how long a run took to its stop.
void BM_EscStopsJob(benchmark::State& state)
{
    const auto job = StopJob(state.range(1));
    JobSession s(int(state.range(0)));
    QWidget window;
    window.show();
    // The copies a job reads from: the backup restored, the file imported.
    const QString backup = QDir(s.data).filePath("Rabbits_1.mdb");
    const QString onDrive = QDir(s.drive).filePath("Rabbits.mdb");
    if (job == StopJob::Restore) {
        QFile::copy(s.file, backup);
        settings::SaveSetting(app().AppRegName, "Rabbits", "Backup 1", "Rabbits_1.mdb - 01/02/2025 10:00:00");
    }
    if (job == StopJob::Import)
        QFile::copy(s.file, onDrive);
    const auto start = [&](std::function<void()> ended) {
        switch (job) {
        case StopJob::Compact:
            admin::DatabaseUtil::Compact("Rabbits", {}, &window, [ended](bool) { ended(); });
            break;
        case StopJob::Repair:
            admin::DatabaseUtil::Repair("Rabbits", {}, &window, [ended](bool) { ended(); });
            break;
        case StopJob::Restore: {
            const auto list = admin::DatabaseUtil::Restore_List("Rabbits", QString());
            admin::DatabaseUtil::Restore("Rabbits", list.first(), {}, &window,
                                         [ended](admin::DatabaseUtil::RestoreOutcome) { ended(); });
            break;
        }
        case StopJob::Export:
            admin::ImportExport::Export_Databases(s.drive, {"Rabbits"}, s.data, &window, {},
                                                  [ended](bool) { ended(); });
            break;
        case StopJob::Import:
            admin::ImportExport::Import_Databases(s.drive, {"Rabbits"}, s.data, &window, {},
                                                  [ended](bool) { ended(); });
            break;
        }
    };
    qint64 escAtBytes = 0;
    int escAfterMs = 0;
    if (job == StopJob::Compact || job == StopJob::Repair) {
        double whole = 0;
        escToEnd(window, start, 0, 24 * 3600 * 1000, whole);
        escAfterMs = std::max(1, int(whole / 4));
        state.counters["whole_ms"] = whole;
    } else {
        escAtBytes = std::max<qint64>(1, QFileInfo(s.file).size() / 4);
    }
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        const double stop = escToEnd(window, start, escAtBytes, escAfterMs, total);
        if (stop < 0)
            state.SkipWithError("the job ended before Esc");
        longest = std::max(longest, stop);
    }
    state.counters["stop_ms"] = longest;
    state.counters["job_ms"] = total;
}

void stopJobs(benchmark::internal::Benchmark* b)
{
    for (const int animals : {100000, bench::LargeRegister}) {
        if (animals == bench::LargeRegister && !bench::largeRegisterWanted())
            continue;
        for (const StopJob job : {StopJob::Compact, StopJob::Restore, StopJob::Export, StopJob::Import, StopJob::Repair})
            b->Args({animals, int(job)});
    }
}

BENCHMARK(BM_EscStopsJob)->Apply(stopJobs)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// 100,000 animals, and the large register when VANTOR_BENCH_LARGE names it.
void jobSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
}

#define JOB_BENCHMARK(name) \
    BENCHMARK(name)->Apply(jobSizes)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond)

JOB_BENCHMARK(BM_CompactJob);
JOB_BENCHMARK(BM_CompactOnWindowsThread);
JOB_BENCHMARK(BM_RawCompact);
JOB_BENCHMARK(BM_RepairJob);
JOB_BENCHMARK(BM_RepairOnWindowsThread);
JOB_BENCHMARK(BM_RawRepair);
JOB_BENCHMARK(BM_ExportJob);
JOB_BENCHMARK(BM_ExportOnWindowsThread);
JOB_BENCHMARK(BM_RawExport);

}  // namespace
