// The breeder's daily road through the main window on a generated register:
// opening the database to the first shown record, filling every value list,
// showing one animal, and browsing forward.
#include "BenchRegisters.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Recordset.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"
#include "register/RecordPanel.h"
#include "shell/FmStock.h"
#include "shell/LivestockDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cstdio>
#include <memory>

namespace {

using namespace vantor;

// No box may wait for an answer in a benchmark: print it and go on.
class PrintingMessages : public ui::MessageService {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text));
        return ui::MsgAnswer::OK;
    }
    std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }
};

// A main window with the generated register of `animals` animals registered
// as "Rabbits" in private settings and data folders.
struct Session {
    QTemporaryDir home;
    PrintingMessages messages;
    ui::MessageService* previous = nullptr;
    std::unique_ptr<shell::FmStock> window;

    explicit Session(int animals)
    {
        previous = ui::MessageService::install(&messages);
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        settings::setConfigHome(home.filePath("config"));
        QDir().mkpath(home.filePath("data"));
        QFile::copy(bench::registerPath(animals), home.filePath("data/Rabbits.mdb"));
        QFile::setPermissions(home.filePath("data/Rabbits.mdb"), QFile::ReadOwner | QFile::WriteOwner);

        resetAppState();
        AppState& a = app();
        a.DataFolder = home.filePath("data");
        a.ResourceFolder = bench::resourceFolder();
        a.DateFormat = "dd/MM/yyyy";
        a.DateMask = "##/##/####";
        a.EmptyDateMask = "__/__/____";
        const QString app = a.AppRegName;
        settings::SaveSetting(app, "Databases", "Rabbits", "");
        for (auto [key, value] : {std::pair{"StudName", "Hillside Stud"}, {"Female", "Doe"}, {"Male", "Buck"},
                                  {"Mother", "Dam"}, {"Father", "Sire"}, {"Id", "Ear Tattoo"}})
            settings::SaveSetting(app, "Rabbits", key, value);

        window = std::make_unique<shell::FmStock>();
        window->resize(1280, 960);
        shell::Open_Livestock_Database(*window);
        a.StartupDone = true;
        a.RepositionEnabled = true;
        window->Set_Display_Enabled(true);
    }
    ~Session()
    {
        shell::Close_Databases(*window);
        window.reset();
        data().releaseAll();
        ui::MessageService::install(previous);
        settings::setConfigHome(QString());
    }
    RecordPanel& record() { return *window->Record(); }
};

void BM_OpenToFirstRecord(benchmark::State& state)
{
    Session s(int(state.range(0)));
    for (auto _ : state) {
        shell::Close_Databases(*s.window);
        shell::Open_Livestock_Database(*s.window);
        s.window->Set_Display_Enabled(true);
        app().RepositionEnabled = true;
        s.record().CmdBrowse_Click();
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
        s.record().CmdBrowseCancel_Click();
    }
}
BENCHMARK(BM_OpenToFirstRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same opening done the plainest way: open the file with the program's
// pragmas, read each value list and the sire and dam lists with one
// statement each, read the first record in name order, close.
void BM_RawOpenToFirstRecord(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(bench::registerPath(int(state.range(0))));
    const char* const queries[] = {
        "SELECT DISTINCT Breeder FROM Stock WHERE Breeder > '' ORDER BY Breeder",
        "SELECT DISTINCT Colour FROM Stock WHERE Colour > '' ORDER BY Colour",
        "SELECT DISTINCT Status FROM Stock WHERE Status > '' ORDER BY Status",
        "SELECT DISTINCT \"Type\" FROM Stock WHERE \"Type\" > '' ORDER BY \"Type\"",
        "SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Buck' AND Name IS NOT NULL "
        "ORDER BY Archive, Sex, Name, \"Number\"",
        "SELECT Name, \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Doe' AND Name IS NOT NULL "
        "ORDER BY Archive, Sex, Name, \"Number\"",
        "SELECT * FROM Stock ORDER BY Name, \"Number\" LIMIT 1",
    };
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA trusted_schema = OFF; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL",
                     nullptr, nullptr, nullptr);
        QStringList values;
        for (const char* sql : queries) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(values);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_RawOpenToFirstRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FillEveryValueList(benchmark::State& state)
{
    Session s(int(state.range(0)));
    for (auto _ : state)
        s.window->Refresh_Lookup_Lists();
}
BENCHMARK(BM_FillEveryValueList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ShowOneRecord(benchmark::State& state)
{
    const int n = int(state.range(0));
    Session s(n);
    s.record().CmdBrowse_Click();
    db::Recordset& rs = data().Stock.recordset();
    rs.setIndex("NumberKey");
    qint64 number = n / 2;
    for (auto _ : state) {
        rs.seek("=", number);  // the display follows the move: fields, age, parents, offspring check
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
        number = number % n + 1;
    }
}
BENCHMARK(BM_ShowOneRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Browse1000RecordsShown(benchmark::State& state)
{
    Session s(int(state.range(0)));
    s.record().CmdBrowse_Click();
    for (auto _ : state) {
        s.record().Navigate(1);
        for (int i = 0; i < 1000; ++i)
            s.record().Navigate(3);
        benchmark::DoNotOptimize(s.record().Controls().TxtName->text());
    }
}
BENCHMARK(BM_Browse1000RecordsShown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
