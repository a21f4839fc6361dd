#pragma once
// A file kept in another folder and linked in under the name a test saves to.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantor::test {

struct LinkedFile {
    QString link;    // dir/<name>, a relative link to elsewhere/<name>
    QString linked;  // dir/elsewhere/<name>, holding "old"
};

// Makes `elsewhere/<name>` in `dir` holding "old" and links `<name>` to it.
inline void makeLinkedFile(const QTemporaryDir& dir, const QString& name, LinkedFile& out)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    out.linked = dir.filePath("elsewhere/" + name);
    QFile f(out.linked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    out.link = dir.filePath(name);
    ASSERT_TRUE(QFile::link("elsewhere/" + name, out.link));
}

}  // namespace vantor::test
