#pragma once
// A genetics test on an open register: a small three-gene definition loaded,
// genetics on, the sex words of rabbits, and helpers to put and read alleles.
//
//   Agouti (Id 1): A, at, a      Brown (Id 2): B, b      Dilute (Id 4): D, d

#include "GeneticsFixture.h"

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "genetics/MGenes.h"
#include "platform/settings/Settings.h"
#include "support/DataFixture.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace vantor::genetics::test {

inline Definition threeGenes()
{
    Definition d;
    d.GeneTable = {gene(1, "Agouti", {"A", "at", "a"}), gene(2, "Brown", {"B", "b"}), gene(4, "Dilute", {"D", "d"})};
    d.GeneTable[0].Description[1] = "Agouti";
    d.Colours = {colour("Black", {{3, 3}, {1, 0}, {1, 0}}), colour("Blue", {{3, 3}, {1, 0}, {2, 2}}),
                 colour("Chocolate", {{3, 3}, {2, 2}, {1, 0}}), colour("Castor", {{1, 0}, {1, 0}, {1, 0}}),
                 colour("Any", {})};
    return d;
}

// Lets the event loop run (the ends of jobs, queued calls) until `done`
// holds or `ms` have passed; whether it holds.
inline bool spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class GeneticsDbTest : public vantor::test::StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        openStockData({&data().Stock});
        AppState& a = app();
        a.CurrentDatabase = "Rabbits";
        a.MaleTerm = "Buck";
        a.FemaleTerm = "Doe";
        a.GeneticsOn = true;
        a.GeneticsLoaded = true;
        a.GeneticsFile = "Rabbits";
        settings::DeleteSetting(a.AppRegName, "Rabbits\\Genetics Map");
        MGenes::setDefinition(threeGenes());
        geneticsState() = GeneticsState{};
    }
    void TearDown() override
    {
        settings::DeleteSetting(app().AppRegName, "Rabbits\\Genetics Map");
        MGenes::setDefinition(Definition{});
        vantor::test::StockDataTest::TearDown();
    }

    long animal(const QString& name, const QString& sex = {}, long sire = 0, long dam = 0, const QString& colour = {})
    {
        QVariantMap f{{"Name", name}, {"Sex", sex}, {"Colour", colour}};
        if (sire)
            f["Sire"] = qlonglong(sire);
        if (dam)
            f["Dam"] = qlonglong(dam);
        return addAnimal(f);
    }
    // Stores pairs per gene index (0,0 = no row), as found in the table.
    void putGenes(long number, std::initializer_list<std::pair<int, int>> pairs)
    {
        int g = 0;
        for (auto [a, b] : pairs) {
            const int id = MGenes::def().GeneTable[std::size_t(g++)].ID;
            if (a || b)
                db->exec("INSERT INTO Genes (StockNo, Id, allele1, allele2) VALUES (?, ?, ?, ?)",
                         {qlonglong(number), id, a, b});
        }
    }
    // The animal's rows as "Id:a1,a2" in Id order.
    QStringList genesOf(long number)
    {
        QStringList l;
        const auto s = db->query("SELECT Id, allele1, allele2 FROM Genes WHERE StockNo = ? ORDER BY Id", {qlonglong(number)});
        for (const QVariantList& r : s.rows())
            l << QString("%1:%2,%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
        return l;
    }
    QString genoTypeOf(long number)
    {
        return db->scalar("SELECT GenoType FROM Stock WHERE \"Number\" = ?", {qlonglong(number)}).toString();
    }
    QString mapEntry(const QString& key)
    {
        return settings::GetSetting(app().AppRegName, "Rabbits\\Genetics Map", key, "<none>");
    }
};

}  // namespace vantor::genetics::test
