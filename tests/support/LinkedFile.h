#pragma once
// A file kept in another folder and linked in under the name a test saves to;
// a folder on another file system to keep it in.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/stat.h>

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

// The file system (device) `path` lies on; 0 when it cannot be told.
inline dev_t deviceOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

// A temporary folder in /dev/shm, a memory file system apart from the one
// `near` lies on (where a second name for a file cannot be made). Null, with
// the reason in `why`, when there is none: the caller skips, saying so.
//   std::string why;
//   auto apart = test::folderApartFrom(QDir::tempPath(), why);
//   if (!apart) GTEST_SKIP() << why;
inline std::unique_ptr<QTemporaryDir> folderApartFrom(const QString& near, std::string& why)
{
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vantor-linked-XXXXXX"));
    if (!dir->isValid()) {
        why = "no folder can be made in /dev/shm (" + dir->errorString().toStdString() +
              "): there is no other file system to keep the file on";
        return nullptr;
    }
    if (deviceOf(dir->path()) == deviceOf(near)) {
        why = "/dev/shm is on the same file system as " + near.toStdString() +
              ": there is no other file system to keep the file on";
        return nullptr;
    }
    return dir;
}

}  // namespace vantor::test
