#pragma once
// A livestock register in write-ahead-log mode whose latest changes are
// still in its "-wal" file (as one that was written by another program and
// then write-protected keeps them), and a way to make a file or folder
// read-only for this very process even when it runs as root.
//
//   test::LoggedRegister r = test::makeLoggedRegister(path, 3, 40);
//   test::ReadOnlyView ro(path);   // or the folder
//   if (!ro.ok()) GTEST_SKIP() << ro.why();

#include "support/fixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <string>

#include <sqlite3.h>
#include <sys/mount.h>

namespace vantor::test {

struct LoggedRegister {
    int animals = 0;       // as SQLite reads the register with its log
    int animalsInFile = 0; // in the file's own bytes, without the log
    bool made = false;
};

// Makes `path` (and `path`-wal) a register with `inFile` animals in its
// file and `inLog` more committed only to its log. With `cutShort` the
// file is left as a checkpoint stopped half way leaves it: its first pages
// already the new ones, the rest still the old (the log whole beside it).
inline LoggedRegister makeLoggedRegister(const QString& path, int inFile, int inLog, bool cutShort = false)
{
    LoggedRegister r;
    QTemporaryDir work;
    const QString source = work.filePath("Work.mdb");
    if (!QFile::copy(resourceDir() + "/EmptyStock.mdb", source))
        return r;
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(source).constData(), &db) != SQLITE_OK)
        return r;
    auto exec = [&](const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; };
    bool ok = exec("BEGIN");
    for (int i = 0; i < inFile; ++i)
        ok = ok && exec("INSERT INTO Stock (Name) VALUES ('In the file " + QByteArray::number(i) + "')");
    ok = ok && exec("COMMIT") && exec("PRAGMA journal_mode = WAL") && exec("PRAGMA wal_autocheckpoint = 0");
    const QByteArray before = fileBytes(source);
    // Each animal is its own commit, with a long text, so the log holds many
    // pages of the table and its indexes.
    for (int i = 0; i < inLog && ok; ++i)
        ok = exec("INSERT INTO Stock (Name) VALUES ('In the log " + QByteArray::number(i) + " " +
                  QByteArray(200, char('a' + i % 26)) + "')");
    // The files as they are while the connection holds them: the log not
    // yet folded into the file.
    const QByteArray log = fileBytes(source + "-wal");
    QByteArray main = fileBytes(source);
    if (ok && cutShort) {
        // A checkpoint folds every page in; one cut short wrote the first
        // pages only.
        ok = exec("PRAGMA wal_checkpoint(FULL)");
        const QByteArray after = fileBytes(source);
        sqlite3_stmt* st = nullptr;
        int size = 4096;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // Pages are written in their order: the cut came half way through
        // the old file's pages, before any page it had to grow by.
        const int half = int(before.size() / size / 2) * size;
        main = after.left(half) + before.mid(half);
    }
    sqlite3_close(db);
    if (!ok || log.isEmpty())
        return r;
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    QFile m(path), l(path + "-wal");
    if (!m.open(QIODevice::WriteOnly) || m.write(main) != main.size() || !l.open(QIODevice::WriteOnly) ||
        l.write(log) != log.size())
        return r;
    m.close();
    l.close();
    r.animals = inFile + inLog;
    r.animalsInFile = inFile;
    r.made = true;
    return r;
}

// Makes `path` (a file or a folder) read-only for everyone, this process
// included, for as long as it lives: a read-only bind mount of it over
// itself. Without the right to mount the test skips, saying why.
class ReadOnlyView {
public:
    explicit ReadOnlyView(const QString& path) : path_(QFile::encodeName(QFileInfo(path).absoluteFilePath()))
    {
        if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = "cannot bind-mount here (" + std::string(std::strerror(errno)) + "); a read-only view needs it";
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            why_ = "cannot make the view read-only (" + std::string(std::strerror(errno)) + ")";
    }
    ~ReadOnlyView()
    {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    ReadOnlyView(const ReadOnlyView&) = delete;
    ReadOnlyView& operator=(const ReadOnlyView&) = delete;

    bool ok() const { return mounted_ && why_.empty(); }
    const std::string& why() const { return why_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace vantor::test
