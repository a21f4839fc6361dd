/*
 * Each test gets its own Database handle, opened in SetUp on the file held by the TemplateCopy
 * member, and every helper runs its SQL through that one handle. So none of the helpers may be
 * called before SetUp has run.
 */
#pragma once
// A fresh register made from the template database, with helpers that add
// rows by field name.

#include "platform/db/Database.h"
#include "support/fixtures.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace vantor::stock::test {

class StockTest : public ::testing::Test {
protected:
    void SetUp() override { db = db::Database::open(copy.path); }

    // Adds a row with the given fields; returns its rowid (the Number or Unique).
    long add(const QString& table, const QVariantMap& fields)
    {
        // Column names go through quoteIdentifier and the values are bound as ? parameters, but
        // the table name is spliced in as given. The map's keys are walked once, so each column
        // stays paired with its value.
        QStringList cols, marks;
        QVariantList values;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            cols << db::quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marks.join(',')), values);
        return long(db->lastInsertRowId());
    }
    long animal(const QString& name, const QVariant& sire = QVariant(), const QVariant& dam = QVariant())
    {
        return add(QStringLiteral("Stock"), {{"Name", name}, {"Sire", sire}, {"Dam", dam}});
    }
    void setParents(long number, const QVariant& sire, const QVariant& dam)
    {
        // The numbered parameters ?1 to ?3 follow the order of the bound list: sire, dam, then the
        // number.
        db->exec(QStringLiteral("UPDATE Stock SET Sire = ?1, Dam = ?2 WHERE \"Number\" = ?3"),
                 {sire, dam, qlonglong(number)});
    }
    // The default condition "1" counts every row; any other where text is pasted into the SQL as
    // raw text.
    int count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        return db->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    vantor::test::TemplateCopy copy;
    std::shared_ptr<db::Database> db;
};

// Wraps the number as qlonglong, the type the add and setParents calls already bind numbers with.
inline QVariant n(long v) { return QVariant(qlonglong(v)); }

}  // namespace vantor::stock::test
