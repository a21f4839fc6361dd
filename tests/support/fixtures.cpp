#include "fixtures.h"

#include <QFile>
#include <stdexcept>

namespace vantor::test {

QString resourceDir() { return QStringLiteral(VANTOR_TEST_RESOURCE_DIR); }

QString sourceDataDir() { return QStringLiteral(VANTOR_SOURCE_DIR "/data"); }

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TemplateCopy::TemplateCopy(const QString& name)
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    path = dir.filePath(name);
    if (!QFile::copy(resourceDir() + "/EmptyStock.mdb", path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace vantor::test
