#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <clocale>
#include <stdexcept>

namespace vantor::test {

// Both folders come from paths the build passes in as macros.
QString resourceDir() { return QStringLiteral(VANTOR_TEST_RESOURCE_DIR); }

QString sourceDataDir() { return QStringLiteral(VANTOR_SOURCE_DIR "/data"); }

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void leaveHotJournal(const QString& path, int animals)
{
    // The change is made on a copy in a folder of its own; while it is open
    // (pages already written to the file, their old contents in the journal)
    // the two files are copied back over `path`: the state a crash leaves.
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    const QString live = work.filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, live))
        throw std::runtime_error("cannot copy the database");
    // The copy keeps the source's permissions; owner read and write lets SQLite open it for
    // writing.
    QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner);

    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(live).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        throw std::runtime_error("cannot open the database");
    }
    auto run = [h](const char* sql) {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h));
    };
    // The copy below needs a rollback journal file beside the database, not a write-ahead log.
    run("PRAGMA journal_mode = DELETE");
    // A ten-page cache forces the inserted pages out to the file before commit, so the file itself
    // already holds uncommitted pages.
    run("PRAGMA cache_size = 10");
    run("BEGIN");
    const QByteArray insert = QStringLiteral("INSERT INTO Stock (Name, Notes) SELECT 'Lost ' || value, "
                                             "printf('%.2000c', 'n') FROM generate_series(1, %1)")
                                  .arg(animals)
                                  .toUtf8();
    // generate_series inserts every row in one statement. If that statement fails, the loop below
    // does the same work row by row, still inside the one transaction.
    try {
        run(insert.constData());
    } catch (const std::runtime_error&) {
        // No generate_series in this SQLite: one row at a time.
        for (int i = 1; i <= animals; ++i)
            run(QStringLiteral("INSERT INTO Stock (Name, Notes) VALUES ('Lost %1', printf('%.2000c', 'n'))")
                    .arg(i)
                    .toUtf8()
                    .constData());
    }
    const QString journal = live + QStringLiteral("-journal");
    // The copy happens only while the transaction is still open. The target is replaced by the
    // half-written file, and any old journal beside it is removed (its result ignored, through the
    // comma operator) before the live journal is copied in.
    const bool copied = QFileInfo::exists(journal) && QFile::remove(path) && QFile::copy(live, path) &&
                        (QFile::remove(path + QStringLiteral("-journal")), QFile::copy(journal, path + "-journal"));
    // Rolling back restores only the private copy; the files at `path` keep the crashed state.
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    if (!copied)
        throw std::runtime_error("cannot leave the crashed state");
}

namespace {

// Returns its argument unchanged, so ucase keeps the case.
void standInUcase(sqlite3_context* c, int, sqlite3_value** v)
{
    sqlite3_result_value(c, v[0]);
}

void standInJetLike(sqlite3_context* c, int, sqlite3_value** v)
{
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
    // NULL in either argument gives NULL.
    if (!pattern || !text) {
        sqlite3_result_null(c);
        return;
    }
    // Every '*' is removed, wherever it stands. Pattern '*ab*' against 'Cabbage' becomes a
    // case-insensitive search for 'ab' and gives 1; 'a*b' also searches for 'ab'.
    const QString letters = QString::fromUtf8(pattern).remove(QLatin1Char('*'));
    sqlite3_result_int(c, QString::fromUtf8(text).contains(letters, Qt::CaseInsensitive) ? 1 : 0);
}

}  // namespace

void alterAsAnotherProgram(const QString& path, const QStringList& statements)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        throw std::runtime_error("cannot open the database");
    }
    // DETERMINISTIC and INNOCUOUS let schema objects such as indexes and checks call the
    // functions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(h, "ucase", 1, flags, nullptr, standInUcase, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "jet_like", 2, flags, nullptr, standInJetLike, nullptr, nullptr, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    for (const QString& one : statements) {
        char* error = nullptr;
        // Stops at the first failing statement and names it in the message; statements already run
        // are not undone here.
        if (sqlite3_exec(h, one.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = (one + QStringLiteral(": ")).toStdString() + (error ? error : "");
            sqlite3_free(error);
            sqlite3_close(h);
            throw std::runtime_error(why);
        }
    }
    sqlite3_close(h);
}

QString missingLocale()
{
    QByteArray wanted = qgetenv("LC_ALL");
    if (wanted.isEmpty())
        wanted = qgetenv("LANG");
    // C and POSIX are always present, so nothing is missing.
    if (wanted.isEmpty() || wanted == "C" || wanted == "POSIX" || wanted.startsWith("C."))
        return {};
    // The application set the locale from the environment at its start; a
    // locale that is not installed left it at "C".
    const char* now = std::setlocale(LC_ALL, nullptr);
    // This is an exact comparison with the C library's current setting. LANG=en_GB.UTF-8 with the
    // setting still "C" gives the message.
    if (now && QByteArray(now) == wanted)
        return {};
    return QStringLiteral("the locale %1 is not installed").arg(QString::fromLatin1(wanted));
}

TemplateCopy::TemplateCopy(const QString& name)
{
    // `dir` is built before the body runs; an invalid one leaves no folder to copy into.
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    path = dir.filePath(name);
    if (!QFile::copy(resourceDir() + "/EmptyStock.mdb", path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace vantor::test
