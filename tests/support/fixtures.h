#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vantor::test {

// Folder of the build tree that holds the program's resources
// (EmptyStock.mdb, StockTypes.Txt, help pages).
QString resourceDir();

// The source tree's data/ folder (schema.sql and friends).
QString sourceDataDir();

// The whole content of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// A fresh copy of the template database in a temporary folder; the folder
// lives as long as the fixture.
struct TemplateCopy {
    QTemporaryDir dir;
    QString path;  // <dir>/<name>
    explicit TemplateCopy(const QString& name = "Rabbits.mdb");
};

}  // namespace vantor::test
