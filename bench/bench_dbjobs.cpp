// Compact, repair and export of a register, each three ways: as the job the
// Database Utilities and Import/Export windows run (beside the windows'
// thread), the same work on the windows' thread as it was done before the
// jobs, and a plain twin doing the same SQLite work the plainest way. Each
// reports the windows' longest freeze while it ran (freeze_ms).
#include "BenchMainWindow.h"
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "admin/DatabaseUtil.h"
#include "admin/ImportExport.h"
#include "foundation/AppState.h"
#include "platform/db/LockedCopy.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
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
        if (!admin::DatabaseUtil::Compact("Rabbits", {}, &window))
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
        if (!admin::DatabaseUtil::Repair("Rabbits", {}, &window))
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
        if (!admin::ImportExport::Export_Databases(s.drive, {"Rabbits"}, s.data, &window))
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
