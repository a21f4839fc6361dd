#include "admin/Archiving.h"

#include "platform/db/LockedCopy.h"

#include <QFile>
#include <QHash>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <sys/stat.h>

namespace vantor::admin::Archiving {

namespace {

// Statuses that sort at or before this text are not offered.
const QString kFirstOffered = QStringLiteral("1");

QString statusText(const QVariant& v) { return v.toString(); }

}  // namespace

QString Empty_List_Text() { return QStringLiteral("No animals with a Status have been entered"); }
QString Empty_List_Title() { return QStringLiteral("No Stock Entered"); }

QList<StatusEntry> Load_Status_List(db::Database& database)
{
    // The first animal of each status group in StatusKey order (status
    // without regard to ASCII letter case, then Number).
    const db::Snapshot groups = database.query(QStringLiteral(
        "SELECT Status, Archive FROM ("
        "  SELECT Status, Archive, \"Number\","
        "         row_number() OVER (PARTITION BY Status COLLATE NOCASE ORDER BY \"Number\") AS Nth"
        "  FROM Stock WHERE Status COLLATE NOCASE > ?1)"
        " WHERE Nth = 1 ORDER BY Status COLLATE NOCASE, \"Number\""),
        {kFirstOffered});

    // Groups that differ only in the letter case of letters outside ASCII
    // join the earlier group.
    QList<StatusEntry> entries;
    QHash<QString, int> byCapitals;
    for (const QVariantList& row : groups.rows()) {
        const QString status = statusText(row.value(0));
        const QString capitals = status.toUpper();
        if (byCapitals.contains(capitals))
            continue;
        byCapitals.insert(capitals, int(entries.size()));
        entries.append({status, row.value(1).toString() == QStringLiteral("Yes")});
    }
    return entries;
}

int Find_Status_Entry(const QList<StatusEntry>& entries, const QString& status)
{
    const QString capitals = status.toUpper();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].status.toUpper() == capitals)
            return i;
    return -1;
}

namespace {

// Animals written by one statement: few enough that the bar moves often
// and the look at the stop between blocks comes well within a tenth of a
// second; SQLite's progress handler looks within a statement as well.
constexpr qint64 kBlockAnimals = 2000;

std::function<void(int, int)>& stepHook()
{
    static std::function<void(int, int)> hook;
    return hook;
}

// SQLite's progress handler on the connection while the archive is written:
// a statement under way is broken off once the stop is asked for.
class StopHandler {
public:
    StopHandler(db::Database& database, const std::atomic<bool>* stop) : db_(database.handle()), stop_(stop)
    {
        if (stop_)
            sqlite3_progress_handler(db_, 1000, &StopHandler::asked, const_cast<std::atomic<bool>*>(stop_));
    }
    ~StopHandler()
    {
        if (stop_)
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    StopHandler(const StopHandler&) = delete;
    StopHandler& operator=(const StopHandler&) = delete;

private:
    static int asked(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; }
    sqlite3* db_;
    const std::atomic<bool>* stop_;
};

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

}  // namespace

void setArchiveStepHook(std::function<void(int step, int steps)> hook) { stepHook() = std::move(hook); }

int Apply_Archive_Status(db::Database& database, const QList<StatusEntry>& entries,
                         const std::function<void(int)>& progress, const std::atomic<bool>* stop)
{
    auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    const std::function<void(int, int)> hook = stepHook();
    report(0);
    if (stopped(stop))
        return -1;

    const StopHandler handler(database, stop);
    // The changed pages stay in memory until the commit, never spilled into
    // the file half way: a stop then only drops them, where pages written
    // back would have to be put back from the journal first, taking the
    // longer the further the work got.
    database.exec(QStringLiteral("PRAGMA cache_spill = OFF"));
    struct SpillAgain {
        db::Database& database;
        ~SpillAgain()
        {
            try {
                database.exec(QStringLiteral("PRAGMA cache_spill = ON"));
            } catch (const db::DbError& e) {
                // Only the memory the connection may keep is at stake.
                qWarning("cache_spill could not be set again: %s", qUtf8Printable(e.message()));
            }
        }
    } spillAgain{database};
    try {
        db::Transaction tx(database);
        // Each distinct status (ASCII letter case ignored, as the column
        // compares) gets its flag; spellings that differ in other letters'
        // case reach the same entry through capitals. The flags are kept in
        // a table of the connection's own, so each block of animals is
        // written by one statement whatever the number of statuses.
        database.exec(QStringLiteral("DROP TABLE IF EXISTS temp.ArchiveFlags"));
        database.exec(QStringLiteral(
            "CREATE TEMP TABLE ArchiveFlags (Status TEXT COLLATE NOCASE PRIMARY KEY, Flag TEXT NOT NULL)"));
        const db::Snapshot statuses = database.query(QStringLiteral(
            "SELECT DISTINCT Status COLLATE NOCASE FROM Stock WHERE Status IS NOT NULL"));
        for (const QVariantList& row : statuses.rows()) {
            const QString status = statusText(row.value(0));
            const int entry = Find_Status_Entry(entries, status);
            if (entry < 0)
                continue;
            database.exec(QStringLiteral("INSERT INTO temp.ArchiveFlags (Status, Flag) VALUES (?1, ?2)"),
                          {status, entries[entry].ticked ? QStringLiteral("Yes") : QStringLiteral("No")});
        }

        // The blocks follow the animals, not the numbers between them: each
        // is the next kBlockAnimals animals in Number order (numbers may lie
        // far apart, up to the largest a 64-bit number holds).
        const QVariantList bounds =
            database.query(QStringLiteral("SELECT min(\"Number\"), max(\"Number\"), count(*) FROM Stock")).rows().value(0);
        const qint64 animals = bounds.value(2).toLongLong();
        const qint64 blocks = (animals + kBlockAnimals - 1) / kBlockAnimals;
        const int steps = int(std::min<qint64>(blocks, std::numeric_limits<int>::max()));
        // An animal whose flag is already the one it gets is left as it is:
        // the rows end the same, and only those that change are written.
        const QString update = QStringLiteral(
            "UPDATE Stock SET Archive = f.Flag FROM temp.ArchiveFlags AS f"
            " WHERE Stock.\"Number\" BETWEEN ?1 AND ?2 AND Stock.Status COLLATE NOCASE = f.Status"
            " AND Stock.Archive COLLATE BINARY IS NOT f.Flag");
        const QString blockEnd = QStringLiteral(
            "SELECT \"Number\" FROM Stock WHERE \"Number\" >= ?1 ORDER BY \"Number\" LIMIT 1 OFFSET ?2");
        int written = 0;
        qint64 block = 0;
        if (animals > 0) {
            const qint64 last = bounds.value(1).toLongLong();
            qint64 from = bounds.value(0).toLongLong();
            for (;;) {
                if (hook)
                    hook(int(std::min<qint64>(block, steps)), steps);
                if (stopped(stop))
                    return -1;
                const QVariant end = database.scalar(blockEnd, {from, kBlockAnimals - 1});
                const qint64 to = end.isNull() ? last : end.toLongLong();
                written += database.exec(update, {from, to});
                ++block;
                report(int(std::min<qint64>(block, blocks) * 100 / blocks));
                if (to >= last)
                    break;
                from = to + 1;
            }
        }
        // Every animal was in a block: the last block reached the largest
        // number. Anything else is no archive, and nothing is kept.
        if (block != blocks)
            throw db::DbError(QStringLiteral("The archive reached %1 of %2 blocks of animals").arg(block).arg(blocks));
        database.exec(QStringLiteral("DROP TABLE temp.ArchiveFlags"));
        if (hook)
            hook(steps, steps);
        if (stopped(stop))
            return -1;
        tx.commit();
        report(100);
        return written;
    } catch (const db::DbError&) {
        // A statement broken off by the stop: the transaction is rolled
        // back by now, and the stop is no failure.
        if (stopped(stop))
            return -1;
        throw;
    }
}

int Apply_Archive_Status_To(const QString& path, const QList<StatusEntry>& entries,
                            const std::function<void(int)>& progress, const std::atomic<bool>* stop)
{
    // A rotating copy still reading the file would hold the commit up: it
    // ends first, the stop looked at meanwhile.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        while (db::lockedCopyHolds(quint64(st.st_dev), quint64(st.st_ino))) {
            if (stopped(stop))
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const std::shared_ptr<db::Database> database = db::Database::open(path);
    return Apply_Archive_Status(*database, entries, progress, stop);
}

}  // namespace vantor::admin::Archiving
