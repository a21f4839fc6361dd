#pragma once
// A test on the program's open livestock database: a fresh copy of the
// template database opened as vantor::data().StockDatabase, the data
// controls the test names bound to it as the main window binds them, and
// everything released (and the shared state reset) on teardown.
//
//   class MyTest : public test::StockDataTest {
//       void SetUp() override
//       {
//           resetAppState();
//           openStockData({&data().Parent, &data().Stock});
//       }
//   };
//   const long rex = addAnimal({{"Name", "Rex"}, {"Sex", "Buck"}});

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/db/Database.h"
#include "support/fixtures.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace vantor::test {

// The animals in the database file at `path`, opened read-only; -1 when it
// is not a readable livestock database.
inline int animalsIn(const QString& path)
{
    try {
        auto db = db::Database::open(path, true);
        return db->scalar("SELECT count(*) FROM Stock").toInt();
    } catch (const db::DbError&) {
        return -1;
    }
}

class StockDataTest : public ::testing::Test {
protected:
    // The rabbit words for the sexes and parents.
    static void useRabbitTerms()
    {
        AppState& a = app();
        a.MaleTerm = QStringLiteral("Buck");
        a.FemaleTerm = QStringLiteral("Doe");
        a.SireTerm = QStringLiteral("Sire");
        a.DamTerm = QStringLiteral("Dam");
    }

    // Dates shown and typed as dd/MM/yyyy.
    static void useSlashDates()
    {
        AppState& a = app();
        a.DateFormat = QStringLiteral("dd/MM/yyyy");
        a.DateMask = QStringLiteral("##/##/####");
        a.EmptyDateMask = QStringLiteral("__/__/____");
    }

    // Releases whatever is still open, opens the copy, binds `controls` to
    // it and makes it StockDatabase.
    void openStockData(std::initializer_list<db::DataControl*> controls = {})
    {
        data().releaseAll();
        db = db::Database::open(copy.path);
        for (db::DataControl* c : controls)
            DataHolding::bind(*c, db);
        data().StockDatabase = db;
    }

    void TearDown() override
    {
        data().releaseAll();
        resetAppState();
    }

    // Adds a row to Stock with the given fields; returns its Number.
    long addAnimal(const QVariantMap& fields)
    {
        QStringList cols, marks;
        QVariantList values;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            cols << '"' + it.key() + '"';
            marks << "?";
            values << it.value();
        }
        db->exec("INSERT INTO Stock (" + cols.join(',') + ") VALUES (" + marks.join(',') + ")", values);
        return long(db->lastInsertRowId());
    }

    TemplateCopy copy;
    std::shared_ptr<db::Database> db;
};

}  // namespace vantor::test
