#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantor::test {

// Folder of the build tree that holds the program's resources
// (EmptyStock.mdb, StockTypes.Txt, help pages).
QString resourceDir();

// The source tree's data/ folder (schema.sql and friends).
QString sourceDataDir();

// The whole content of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// Leaves `path` as a run that died in the middle of a change leaves it: the
// file already holds some pages of `animals` uncommitted new animals (with
// long notes, so that they spill out of the cache) and a hot journal
// "<path>-journal" beside it holds what those pages were. Opening the file
// rolls the change back; the same journal rolled into any other file damages
// it. `path` must be a livestock database. Throws when it cannot be made.
void leaveHotJournal(const QString& path, int animals = 400);

// Runs `statements` one after another on `path` as
// another program might: on a plain connection where "ucase" and "jet_like"
// are ordinary functions that a schema may call (stand-ins: ucase gives its
// text, jet_like gives 1 when the text holds the pattern's letters between
// "*"), and where the text of a table's CREATE statement may be rewritten
// through sqlite_master (writable_schema). Throws with SQLite's message.
void alterAsAnotherProgram(const QString& path, const QStringList& statements);

// Empty when the locale the run asks for (LC_ALL, else LANG) is in effect,
// otherwise why not: the tests that run under a regional locale skip with it
// on a machine where that locale is not installed.
//   if (const QString why = test::missingLocale(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
QString missingLocale();

// A fresh copy of the template database in a temporary folder; the folder
// lives as long as the fixture.
struct TemplateCopy {
    QTemporaryDir dir;
    QString path;  // <dir>/<name>
    explicit TemplateCopy(const QString& name = "Rabbits.mdb");
};

}  // namespace vantor::test
