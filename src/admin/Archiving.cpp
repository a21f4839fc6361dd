#include "admin/Archiving.h"

#include "admin/Backups.h"

#include <QHash>
#include <QVariant>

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

int Apply_Archive_Status(db::Database& database, const QList<StatusEntry>& entries,
                         const std::function<void(int)>& progress)
{
    waitForRotatingBackup();  // one transaction over the register: after the copy of it
    auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    report(0);

    db::Transaction tx(database);
    // Each distinct status (ASCII letter case ignored, as the column
    // compares) is written with one update on StatusKey; spellings that
    // differ in other letters' case reach the same entry through capitals.
    const db::Snapshot statuses = database.query(QStringLiteral(
        "SELECT DISTINCT Status COLLATE NOCASE FROM Stock WHERE Status IS NOT NULL"));
    const int total = statuses.recordCount();
    int written = 0;
    int done = 0;
    for (const QVariantList& row : statuses.rows()) {
        const QString status = statusText(row.value(0));
        const int entry = Find_Status_Entry(entries, status);
        if (entry >= 0) {
            const QString flag = entries[entry].ticked ? QStringLiteral("Yes") : QStringLiteral("No");
            written += database.exec(
                QStringLiteral("UPDATE Stock SET Archive = ?1 WHERE Status COLLATE NOCASE = ?2"), {flag, status});
        }
        ++done;
        report(done * 100 / total);
    }
    tx.commit();
    report(100);
    return written;
}

}  // namespace vantor::admin::Archiving
