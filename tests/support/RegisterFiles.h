#pragma once
// Livestock database files made for a test.

#include "platform/db/Database.h"
#include "support/fixtures.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace vantor::test {

// A database at `path` (replacing any file there), private to its owner, of
// `animals` animals named "Animal0001"... with some notes so that the table
// spans many pages, and one diary entry.
inline void makeDatabase(const QString& path, int animals)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(resourceDir() + "/EmptyStock.mdb", path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = db::Database::open(path);
    db::Transaction t(*db);
    for (int i = 1; i <= animals; ++i)
        db->exec("INSERT INTO Stock (Name, Notes) VALUES (?1, ?2)",
                 {QString("Animal%1").arg(i, 4, 10, QChar('0')), QString(300, QChar('n'))});
    db->exec("INSERT INTO BreedNote (\"Number\", \"Date\", Notes) VALUES (1, '2026-01-02', 'Mated')");
    t.commit();
}

}  // namespace vantor::test
