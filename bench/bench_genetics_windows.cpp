// The genetics windows at their largest: the whole-register check over a
// generated register of 20,000 animals coloured from the shipped rabbit set,
// the Genetics window calculating and listing the worst test mating, and its
// Find Colour over registers of 200,000 and 1,000,000 animals with genetic
// codes beside the same search done plainly.
#include "BenchRegisters.h"
#include "FreezeMeter.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/FmGenCheck.h"
#include "genetics/FmGenetics.h"
#include "genetics/GeneticCheck.h"
#include "genetics/MGenes.h"
#include "genetics/ResultListModel.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>

#include <cstdio>
#include <memory>
#include <random>
#include <unordered_set>

namespace {

using namespace vantor;
using namespace vantor::genetics;

// Questions are answered No, and nothing waits.
class QuietMessages : public ui::MessageService {
protected:
    ui::MsgAnswer showMessage(const ui::MessageBoxRequest& box) override
    {
        ++shown;
        return box.style.buttons == ui::vbYesNo ? ui::vbNo : ui::vbOK;
    }
    std::optional<QString> showInput(const ui::InputBoxRequest&) override { return std::nullopt; }

public:
    int shown = 0;
};

struct GeneticsSession {
    QTemporaryDir home;
    QuietMessages messages;
    ui::MessageService* previous = nullptr;
    std::shared_ptr<db::Database> db;

    GeneticsSession()
    {
        previous = ui::MessageService::install(&messages);
        settings::setConfigHome(home.filePath("config"));
        resetAppState();
        AppState& a = app();
        a.CurrentDatabase = "Rabbits";
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.SireTerm = "Sire";
        a.DamTerm = "Dam";
        a.ResourceFolder = bench::resourceFolder();
        a.GeneticsOn = true;
        a.GeneticsFile = "Rabbits";
    }
    void open(const QString& source)
    {
        const QString path = home.filePath("Rabbits.mdb");
        QFile::remove(path);
        QFile::copy(source, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        openInPlace(path);
    }
    // For work that writes nothing: the file itself.
    void openInPlace(const QString& path)
    {
        data().releaseAll();
        db = db::Database::open(path);
        DataHolding::bind(data().Stock, db);
        data().StockDatabase = db;
    }
    ~GeneticsSession()
    {
        data().releaseAll();
        ui::MessageService::install(previous);
        settings::setConfigHome(QString());
        MGenes::setDefinition(Definition{});
    }
};

// The generated register with every animal given a colour of the shipped
// rabbit set (a few with colours the set does not know, mapped once).
QString colouredRegister(int animals)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Coloured%1.mdb").arg(animals));
    if (QFile::exists(path))
        return path;
    QFile::copy(bench::registerPath(animals), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const LoadResult set = readDefinition(bench::resourceFolder(), "Rabbits");
    auto db = db::Database::open(path);
    std::mt19937 rng(7);
    const db::Snapshot numbers = db->query("SELECT \"Number\" FROM Stock");
    db::Transaction t(*db);
    db->exec("DELETE FROM Genes");
    for (const QVariantList& r : numbers.rows()) {
        const auto& c = set.definition.Colours[rng() % set.definition.Colours.size()];
        db->exec("UPDATE Stock SET Colour = ?, GenoType = '' WHERE \"Number\" = ?", {c.Name, r[0]});
    }
    t.commit();
    return path;
}

// The walk alone: every animal treated, nothing shown.
void BM_GeneticCheck20000(benchmark::State& state)
{
    const QString source = colouredRegister(20000);
    GeneticsSession s;
    for (auto _ : state) {
        state.PauseTiming();
        s.open(source);
        app().GeneticsLoaded = false;
        state.ResumeTiming();
        // Its steps run here, one after the other; a question is answered
        // as the window would have it answered (No, or the dialog cancelled).
        GeneticCheck walk;
        walk.begin();
        while (!walk.ended()) {
            walk.step({});
            walk.takeUnknownGenes();
            if (Treatment* t = walk.treatment()) {
                ++s.messages.shown;
                if (t->question() == Treatment::Question::ColourMatch)
                    walk.answerColour(QString(), false);
                else
                    t->answerUpdate(false);
            }
        }
        state.counters["animals"] = walk.result().done;
    }
    state.counters["coded"] = double(s.db->scalar("SELECT count(DISTINCT StockNo) FROM Genes").toLongLong());
    state.counters["questions"] = s.messages.shown;
}
BENCHMARK(BM_GeneticCheck20000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same walk driven by its window, shown (offscreen), with the names and
// the progress bar following it.
void BM_GeneticCheck20000Window(benchmark::State& state)
{
    const QString source = colouredRegister(20000);
    GeneticsSession s;
    for (auto _ : state) {
        state.PauseTiming();
        s.open(source);
        app().GeneticsLoaded = false;
        auto w = std::make_unique<FmGenCheck>();
        w->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w->Run_Genetic_Check();
        while (w->walking())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.counters["animals"] = w->lastResult().done;
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["coded"] = double(s.db->scalar("SELECT count(DISTINCT StockNo) FROM Genes").toLongLong());
    state.counters["questions"] = s.messages.shown;
}
BENCHMARK(BM_GeneticCheck20000Window)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The worst test mating (10 genes of 9 alleles, 2,400 colours) calculated
// and listed in the Genetics window, shown (offscreen), genotype view.
void BM_GeneticsWindowWorstMating(benchmark::State& state)
{
    GeneticsSession s;
    s.open(bench::resourceFolder() + "/EmptyStock.mdb");
    std::mt19937 rng(2);
    Definition d;
    for (int g = 0; g < 10; ++g) {
        GeneRec r;
        r.ID = std::uint8_t(g + 1);
        r.Name = QStringLiteral("Gene %1").arg(g + 1);
        for (int a = 1; a <= 9; ++a)
            r.Allele[std::size_t(a)] = QStringLiteral("%1%2").arg(QChar('A' + g)).arg(a);
        r.alleleCount = 9;
        d.GeneTable.push_back(r);
    }
    for (int i = 0; i < 2400; ++i) {
        ColourRec c;
        c.Name = QStringLiteral("Colour %1").arg(i + 1);
        for (int g = 0; g < 10; ++g) {
            const int kind = int(rng() % 10);
            const std::uint8_t a = std::uint8_t(1 + rng() % 4), b = std::uint8_t(1 + rng() % 4);
            c.Genes[std::size_t(g)] = kind < 4 ? AllelePair{} : kind < 7 ? AllelePair{a, 0} : MGenes::ordered({a, b});
        }
        d.Colours.push_back(c);
    }
    MGenes::setDefinition(d);
    app().GeneticsLoaded = true;
    s.db->exec("INSERT INTO Stock (Name, Sex) VALUES ('Sire', 'Buck'), ('Dam', 'Doe')");
    for (int g = 1; g <= 10; ++g)
        s.db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (1, ?, 1, 2), (2, ?, 3, 4)", {g, g});
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<FmGenetics>();
        w->show();
        QCoreApplication::processEvents();
        w->CmdTestMate_Click();
        w->CmbSire->setCurrentIndex(1);
        w->CmbDam->setCurrentIndex(1);
        w->ChkColOnly->setChecked(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w->CmdCalculate_Click();
        QCoreApplication::processEvents();  // the list drawn
        lines = std::size_t(w->resultModel(0)->rowCount());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_GeneticsWindowWorstMating)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- Find Colour -------------------------------------------------------------------------

// The colour sought: the shipped rabbit set lists each colour combined with
// each pattern ("Black Solid", "Black Dutch", ...), never a bare colour.
const char* const FoundColour = "Black Solid";

// The generated register with genetic codes: of the animals the Genetics
// window lists (unarchived bucks and does) about 3,000, spread evenly,
// have every gene of the shipped rabbit set, their alleles drawn at random.
// So the walk is the same size (some two million pairs) at every register
// size, and the reading of the lists grows with the register. The large
// register's copy is kept beside it.
QString codedRegister(int animals)
{
    static QTemporaryDir dir;
    const QString source = bench::registerPath(animals);
    const QFileInfo large(source);
    const QString path = animals == bench::LargeRegister && bench::largeRegisterWanted()
                             ? large.absolutePath() + "/" + large.completeBaseName() + "_Coded.mdb"
                             : dir.filePath(QStringLiteral("Coded%1.mdb").arg(animals));
    if (QFile::exists(path))
        return path;
    const QString partial = path + ".partial";
    QFile::remove(partial);
    QFile::copy(source, partial);
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner);
    const Definition d = readDefinition(bench::resourceFolder(), "Rabbits").definition;
    {
        auto db = db::Database::open(partial);
        const db::Snapshot listed = db->query(
            "SELECT \"Number\" FROM Stock WHERE Archive = 'No' AND Sex IN ('Buck', 'Doe') ORDER BY \"Number\"");
        const int every = std::max(1, int(listed.rows().size() / 3000));
        std::mt19937 rng(11);
        db::Transaction t(*db);
        db->exec("DELETE FROM Genes");
        for (int i = 0; i < listed.rows().size(); i += every)
            for (const GeneRec& g : d.GeneTable)
                db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?)",
                         {listed.rows()[i][0], int(g.ID), int(1 + rng() % unsigned(g.alleleCount)),
                          int(1 + rng() % unsigned(g.alleleCount))});
        t.commit();
    }
    QFile::rename(partial, path);
    return path;
}

void findColourSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(200000);
    if (bench::largeRegisterWanted())
        b->Arg(bench::LargeRegister);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

// The Genetics window shown (offscreen) on the Breed Colour panel with the
// colour chosen; Calculate clicked, and the events run as the program's
// loop runs them until the list is shown. "freezeMs": the windows' longest
// time without handling its events from the click to the list shown (a
// timer every 5 ms); "clickMs": how long the click held the windows' thread.
void BM_FindColourWindow(benchmark::State& state)
{
    const QString path = codedRegister(int(state.range(0)));
    GeneticsSession s;
    s.openInPlace(path);
    MGenes::setDefinition(readDefinition(bench::resourceFolder(), "Rabbits").definition);
    app().GeneticsLoaded = true;
    qint64 freeze = 0, click = 0;
    int lines = 0, bucks = 0, does = 0;
    bool listed = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<FmGenetics>();
        w->show();
        QCoreApplication::processEvents();
        w->CmdColour_Click();
        const int chosen = w->CmbColour->findText(FoundColour);
        if (chosen < 0) {
            state.SkipWithError(QStringLiteral("no colour \"%1\" among the window's %2 colours")
                                    .arg(FoundColour)
                                    .arg(w->CmbColour->count())
                                    .toUtf8()
                                    .constData());
            return;
        }
        w->CmbColour->setCurrentIndex(chosen);
        QCoreApplication::processEvents();
        bucks = w->CmbSire->count() - 1;
        does = w->CmbDam->count() - 1;
        state.ResumeTiming();
        bench::FreezeMeter meter;
        meter.start();
        QElapsedTimer atClick;
        atClick.start();
        w->CmdCalculate->click();
        click = atClick.elapsed();
        // Waiting for events between them, as the program's loop does (the
        // meter's timer wakes it every 5 ms); a loop that polls would take
        // a core from the job.
        while (ui::jobRunningFor(w.get()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();  // the list drawn
        freeze = meter.stop();
        lines = w->resultModel(1)->rowCount();
        listed = lines > 0 && w->Lv[1]->isVisible();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    if (!listed)
        state.SkipWithError(QStringLiteral("no matings listed (%1 messages)").arg(s.messages.shown).toUtf8().constData());
    state.counters["freezeMs"] = double(freeze);
    state.counters["clickMs"] = double(click);
    state.counters["lines"] = lines;
    state.counters["bucks"] = bucks;
    state.counters["does"] = does;
}
BENCHMARK(BM_FindColourWindow)->Apply(findColourSizes);

// The twin, with the program's plan done the plain way (raw SQLite): a
// connection of its own opened for the search; in one read transaction the
// animals with genes stored found in one reading, and of the lists' animals
// (in the lists' order) only those read, one statement each for the animal
// and for its genes; the same walk; and the lines made (one per pair, the
// colour's code on each) and sorted on the sire with a plain stable sort.
void BM_FindColourTwin(benchmark::State& state)
{
    const QString path = codedRegister(int(state.range(0)));
    const Definition d = readDefinition(bench::resourceFolder(), "Rabbits").definition;
    const auto sought = std::find_if(d.Colours.begin(), d.Colours.end(),
                                     [](const ColourRec& c) { return c.Name == QLatin1String(FoundColour); });
    if (sought == d.Colours.end()) {
        state.SkipWithError(QStringLiteral("no colour \"%1\" in the set").arg(FoundColour).toUtf8().constData());
        return;
    }
    const int colour = int(sought - d.Colours.begin());
    const QString code = MGenes::genotypeText(d, sought->Genes);
    const QByteArray file = path.toUtf8();
    auto text = [](sqlite3_stmt* st, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    // The numbers of the window's lists, as it fills them when it opens.
    std::array<std::vector<long>, 2> numbers;
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        for (int sex = 0; sex < 2; ++sex) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h,
                               sex == 0 ? "SELECT \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Buck' ORDER BY Name, \"Number\""
                                        : "SELECT \"Number\" FROM Stock WHERE Archive = 'No' AND Sex = 'Doe' AND Name <> '' "
                                          "ORDER BY Name, \"Number\"",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                numbers[std::size_t(sex)].push_back(long(sqlite3_column_int64(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
    }
    struct Line {
        QString sire, dam, code;
        double percent;
    };
    std::size_t lines = 0;
    for (auto _ : state) {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError("the register did not open");
            sqlite3_close(h);
            break;
        }
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        std::unordered_set<long> stored;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "SELECT DISTINCT StockNo FROM Genes", -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                stored.insert(long(sqlite3_column_int64(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_stmt* animal = nullptr;
        sqlite3_stmt* genes = nullptr;
        sqlite3_prepare_v2(h, "SELECT Name, Archive FROM Stock WHERE \"Number\" = ?", -1, &animal, nullptr);
        sqlite3_prepare_v2(h, "SELECT Id, allele1, allele2 FROM Genes WHERE StockNo = ? ORDER BY Id", -1, &genes,
                           nullptr);
        std::array<std::vector<MatingCandidate>, 2> candidates;
        for (int sex = 0; sex < 2; ++sex) {
            for (long n : numbers[std::size_t(sex)]) {
                if (!stored.count(n))
                    continue;
                sqlite3_reset(animal);
                sqlite3_bind_int64(animal, 1, n);
                if (sqlite3_step(animal) != SQLITE_ROW || text(animal, 1) != QLatin1String("No"))
                    continue;
                MatingCandidate c;
                c.number = n;
                c.name = text(animal, 0);
                bool any = false;
                sqlite3_reset(genes);
                sqlite3_bind_int64(genes, 1, n);
                while (sqlite3_step(genes) == SQLITE_ROW) {
                    const int g = d.geneIndexOfId(sqlite3_column_int(genes, 0));
                    if (g < 0)
                        continue;
                    c.genes[std::size_t(g)] = {std::uint8_t(sqlite3_column_int(genes, 1)),
                                               std::uint8_t(sqlite3_column_int(genes, 2))};
                    any = true;
                }
                if (any)
                    candidates[std::size_t(sex)].push_back(c);
            }
        }
        sqlite3_finalize(animal);
        sqlite3_finalize(genes);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        const auto& sires = candidates[0];
        const auto& dams = candidates[1];
        const std::vector<ColourMating> found = findColourMatings(d, colour, sires, dams);
        std::vector<Line> list;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const ColourMating& m = found[i];
            if (i > 0 && found[i - 1].sire == m.sire && found[i - 1].dam == m.dam)
                list.back().percent += m.Percent;
            else
                list.push_back({sires[std::size_t(m.sire)].name, dams[std::size_t(m.dam)].name, code, m.Percent});
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const Line& a, const Line& b) { return a.sire.compare(b.sire, Qt::CaseInsensitive) < 0; });
        lines = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_FindColourTwin)->Apply(findColourSizes);

}  // namespace
