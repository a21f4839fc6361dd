// The genetics windows at their largest: the whole-register check over a
// generated register of 20,000 animals coloured from the shipped rabbit set,
// and the Genetics window calculating and listing the worst test mating.
#include "BenchRegisters.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/FmGenCheck.h"
#include "genetics/FmGenetics.h"
#include "genetics/GeneticCheck.h"
#include "genetics/MGenes.h"
#include "genetics/ResultListModel.h"
#include "platform/db/Database.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>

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
        data().releaseAll();
        const QString path = home.filePath("Rabbits.mdb");
        QFile::remove(path);
        QFile::copy(source, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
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

}  // namespace
