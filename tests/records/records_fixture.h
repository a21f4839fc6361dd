/*
 * Builds the shared starting point for record-book tests on top of StockDataTest. SetUp first
 * resets the global AppState, then fills in date, terminology, database and options fields,
 * deletes the stored settings section and only then opens the stock data holders. The helpers
 * addDiary and addAward insert rows through `db` and return the new row id, `count` reads a single
 * scalar, and `current` sets the current-animal fields in AppState without touching any recordset.
 */
#pragma once
// A register for the record-book tests: the template database with the
// main window's data controls bound, the terms and dates of a rabbit stud,
// a fixed clock, and a settings section cleared for each test.

#include "foundation/AppState.h"
#include "foundation/DataHolding.h"
#include "platform/settings/Settings.h"
#include "support/DataFixture.h"
#include "support/ScriptedMessageService.h"
#include "support/ScriptedServices.h"

#include <QDate>
#include <gtest/gtest.h>

#include <memory>

namespace vantor::test {

class RecordsTest : public StockDataTest {
protected:
    void SetUp() override
    {
        resetAppState();
        AppState& a = app();
        useSlashDates();
        a.DateBoxWidth = 1335;
        useRabbitTerms();
        a.CurrentDatabase = QStringLiteral("Rabbits");
        a.OptionsSection = QStringLiteral("Rabbits\\Options");
        a.StartupDone = true;
        // The section is deleted before the data holders open, so options written by an earlier
        // test cannot reach this one.
        settings::DeleteSetting(a.AppRegName, QStringLiteral("Rabbits"));
        openStockData({&data().Stock, &data().StockUtil, &data().Parent, &data().BRNot, &data().Matings,
                       &data().Awards, &data().dbImages});
    }

    long addDiary(long number, const QString& iso, const QString& notes)
    {
        db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (?, ?, ?)", {qlonglong(number), iso, notes});
        // This is the rowid of the insert just executed on the same connection, which is the new
        // diary entry's key.
        return long(db->lastInsertRowId());
    }

    long addAward(long number, const QString& iso, const QVariantMap& fields = {})
    {
        // Extra columns come after Number and Date in the map's key order. Keys go into the SQL
        // text as written, and only the values are bound. For example, {"Award": "BOB"} gives
        // INSERT INTO Awards ("Number","Date",Award) VALUES (?,?,?).
        QStringList cols{"\"Number\"", "\"Date\""}, marks{"?", "?"};
        QVariantList values{qlonglong(number), iso};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            cols << it.key();
            marks << "?";
            values << it.value();
        }
        db->exec("INSERT INTO Awards (" + cols.join(',') + ") VALUES (" + marks.join(',') + ")", values);
        return long(db->lastInsertRowId());
    }

    // A NULL or non-numeric result converts to 0 through QVariant::toInt.
    int count(const QString& sql, const QVariantList& params = {}) { return db->scalar(sql, params).toInt(); }

    // This changes only the AppState fields. The shown record and the recordset stay where they
    // are.
    void current(long number, const QString& name)
    {
        app().CurrentStockNo = number;
        app().CurrentStockName = name;
    }

    // The clock is fixed, so any value derived from today's date is the same on every run.
    FixedClock clock{QDate(2024, 3, 10)};
    ScriptedWindowLauncher launcher;
};

}  // namespace vantor::test
