#pragma once
// A register for the pedigree tests: the template database as the open
// file, the terms of a rabbit stud and a few helpers to add animals.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "support/DataFixture.h"

#include <QVariantMap>

namespace vantor::test {

class PedigreeTest : public StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        useRabbitTerms();
        a.IdLabel1 = QStringLiteral("Ring No");
        a.ColourTerm = QStringLiteral("Colour");
        a.PedigreeTerm = QStringLiteral("Pedigree");
        a.WeightUnit = QStringLiteral("lbs");
        a.DateFormat = QStringLiteral("dd/MM/yyyy");
        a.EmptyDateMask = QStringLiteral("__/__/____");
        a.StudName = QStringLiteral("Redwood Stud");
        a.CurrentDatabase = QStringLiteral("Rabbits");
        a.OptionsSection = QStringLiteral("Rabbits\\Options");
        a.AutoPrefix = QStringLiteral("A");
        a.StartupDone = true;
        DataHolding& d = data();
        openStockData({&d.Parent, &d.StockUtil, &d.Stock, &d.Awards, &d.dbImages});
    }

    // An animal with parents (0: none), returning its Number.
    long animal(const QString& name, long sire = 0, long dam = 0, QVariantMap more = {})
    {
        more.insert(QStringLiteral("Name"), name);
        if (sire)
            more.insert(QStringLiteral("Sire"), qlonglong(sire));
        if (dam)
            more.insert(QStringLiteral("Dam"), qlonglong(dam));
        return addAnimal(more);
    }
};

}  // namespace vantor::test
