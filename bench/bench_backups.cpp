// The rotating copy made at an opening, against copying the file's bytes the
// plain way. Both write a new file beside the copy they replace, flush it to
// disk and rename it over the copy, so they do the same work on the disk.
#include "BenchMainWindow.h"
#include "BenchRegisters.h"

#include "admin/Backups.h"
#include "foundation/AppState.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace vantor;

// The register of `animals` animals as "Rabbits" in a private data folder,
// beside which the copies are made (the same disk as the register).
struct CopySession {
    QTemporaryDir home;
    QString data;
    QString file;

    explicit CopySession(int animals) : home(QFileInfo(bench::registerPath(animals)).absolutePath() + "/copyXXXXXX")
    {
        data = home.filePath("data");
        QDir().mkpath(data);
        file = QDir(data).filePath("Rabbits.mdb");
        if (!QFile::copy(bench::registerPath(animals), file))
            throw std::runtime_error("cannot copy the register");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
};

void BM_RotatingBackup(benchmark::State& state)
{
    CopySession s(int(state.range(0)));
    bench::PrintingMessages messages;
    ui::MessageService* previous = ui::MessageService::install(&messages);
    settings::setConfigHome(s.home.filePath("config"));
    resetAppState();
    AppState& a = app();
    a.DataFolder = s.data;
    a.CurrentDatabase = "Rabbits";
    a.DatabaseFile = s.file;
    // One copy kept, so each one replaces the last, as the plain copy does.
    settings::SaveSetting(a.AppRegName, "Options", "KeepBackUps", "1");
    for (auto _ : state) {
        admin::Rotating_Backup();
        admin::waitForRotatingBackup();
    }
    if (!QFile::exists(QDir(s.data).filePath("Rabbits_1.mdb")))
        state.SkipWithError("no copy was made");
    settings::setConfigHome(QString());
    ui::MessageService::install(previous);
}
// 100,000 animals, and the large register when VANTOR_BENCH_LARGE names it.
void copySizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
}

BENCHMARK(BM_RotatingBackup)
    ->Apply(copySizes)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace vantor::bench {

// The file's bytes copied the plain way: copy_file_range into a new file,
// fsync, rename over the copy.
void plainFileCopy(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray temp = QFile::encodeName(to + ".new");
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat st {};
    if (in < 0 || out < 0 || ::fstat(in, &st) != 0)
        throw std::runtime_error(std::string("cannot copy: ") + std::strerror(errno));
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(left), 0);
        if (n <= 0)
            throw std::runtime_error(std::string("cannot copy: ") + std::strerror(errno));
        left -= n;
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    if (std::rename(temp.constData(), QFile::encodeName(to).constData()) != 0)
        throw std::runtime_error("cannot rename the copy");
}

}  // namespace vantor::bench

namespace {

void BM_RawFileCopy(benchmark::State& state)
{
    CopySession s(int(state.range(0)));
    const QString copy = QDir(s.data).filePath("Rabbits_1.mdb");
    for (auto _ : state)
        bench::plainFileCopy(s.file, copy);
}
BENCHMARK(BM_RawFileCopy)
    ->Apply(copySizes)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
