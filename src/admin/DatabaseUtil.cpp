#include "admin/DatabaseUtil.h"

#include "admin/Backups.h"

#include "foundation/AppState.h"
#include "platform/db/Database.h"
#include "platform/db/InterruptOnStop.h"
#include "platform/db/PageReads.h"
#include "platform/db/StepWatch.h"
#include "platform/os/FileCopy.h"
#include "platform/os/Folders.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyState.h"
#include "platform/ui/LongJob.h"
#include "platform/ui/MessageService.h"
#include "admin/LivestockSchema.h"
#include "admin/StockTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace vantor::admin {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// At most this many lines of integrity findings go into a message.
constexpr int kFindingsShown = 10;

QStringList splitFindings(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString findingsText(const QStringList& findings)
{
    QStringList shown = findings.mid(0, kFindingsShown);
    if (findings.size() > kFindingsShown)
        shown << QStringLiteral("... and %1 more").arg(findings.size() - kFindingsShown);
    return shown.join(kCrLf);
}

// Removes a copy in the making with what SQLite may have kept beside it.
void removeIfThere(const QString& path)
{
    if (path.isEmpty())
        return;
    os::removeOwnFile(path);
    for (const char* side : {"-journal", "-wal", "-shm"})
        os::removeOwnFile(path + QLatin1String(side));
}

// A statement ended because the job was asked to stop.
const db::DbError stoppedError()
{
    return db::DbError(QStringLiteral("The job was stopped."), SQLITE_INTERRUPT);
}

// Every this many rows a long loop of the job looks whether it is to stop.
constexpr int kRowsBetweenLooks = 512;

// The columns of `table` in the attached schema `schema`, in their order.
QStringList columnsOf(db::Database& db, const QString& schema, const QString& table)
{
    QStringList names;
    const db::Snapshot s = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2)"), {table, schema});
    for (const auto& row : s.rows())
        names << row.value(0).toString();
    return names;
}

// The columns of each table that name the animal a row belongs to.
QStringList animalColumns(const QString& table)
{
    if (table == QLatin1String("Genes"))
        return {QStringLiteral("StockNo")};
    if (table == QLatin1String("Matings"))
        return {QStringLiteral("Sire"), QStringLiteral("Dam")};
    return {QStringLiteral("Number")};
}

// An animal as a message names it: its number and, where it can be read,
// its name ("12 \"Bess\"", "12 (no name)", "(no number) \"Bess\"").
QString animalText(const QVariant& number, const std::optional<QVariant>& name)
{
    QString text = number.isNull() ? QStringLiteral("(no number)") : number.toString();
    if (name) {
        if (name->isNull() || name->toString().isEmpty())
            text += QStringLiteral(" (no name)");
        else
            text += QStringLiteral(" \"") + name->toString() + QLatin1Char('"');
    }
    return text;
}

// Whether a failed insert was the new table refusing the row (a NOT NULL,
// CHECK, UNIQUE or key rule, a value of the wrong kind), rather than the
// file failing.
bool refusedByRules(const db::DbError& e)
{
    const int primary = e.code() & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH;
}

// Copies every row of `table` that can still be read from the attached file
// "old" into the same table of the main (fresh) file, row by row, so that a
// row the fresh table refuses leaves out that row alone; `leftOut` counts
// those and names their animals. A page that cannot be read ends the scan;
// the rows beyond it are then looked up one by one by row number. `names`
// gathers the names of the animals read from table Stock (copied first), to
// name the animals of refused rows of the other tables.
void salvageTable(db::Database& db, const QString& table, QHash<qint64, QVariant>& names, RowsLeftOut& leftOut,
                  JobSteps& steps)
{
    leftOut.table = table;
    const QStringList fresh = columnsOf(db, QStringLiteral("main"), table);
    QStringList oldCols;
    try {
        oldCols = columnsOf(db, QStringLiteral("old"), table);
    } catch (const db::DbError&) {
        return;
    }
    QStringList cols;
    QStringList bare;
    for (const QString& c : fresh)
        if (oldCols.contains(c, Qt::CaseInsensitive)) {
            cols << db::quoteIdentifier(c);
            bare << c;
        }
    if (cols.isEmpty())
        return;
    const QString list = cols.join(QStringLiteral(", "));
    const QString qt = db::quoteIdentifier(table);

    // The rows are read first (a read that meets a damaged page fails on its
    // own, never inside the write) and written afterwards in one transaction.
    QVector<QVariantList> rows;
    try {
        rows = db.query(QStringLiteral("SELECT %1 FROM old.%2 NOT INDEXED").arg(list, qt)).rows();
    } catch (const db::DbError&) {
        // A page cannot be read: look every row up by its number. The highest
        // number comes from the rightmost pages or the table's counter, the
        // lowest (numbers below 1 are rows a register refuses, but they are
        // named as left out) from the leftmost pages.
        qint64 highest = 0;
        qint64 lowest = 1;
        try {
            highest = db.scalar(QStringLiteral("SELECT max(rowid) FROM old.%1").arg(qt)).toLongLong();
        } catch (const db::DbError&) {
        }
        try {
            lowest = std::min(lowest, db.scalar(QStringLiteral("SELECT min(rowid) FROM old.%1").arg(qt)).toLongLong());
        } catch (const db::DbError&) {
            // the leftmost pages cannot be read: the walk starts at 1
        }
        try {
            highest = std::max(
                highest,
                db.scalar(QStringLiteral("SELECT seq FROM old.sqlite_sequence WHERE name = ?1"), {table}).toLongLong());
        } catch (const db::DbError&) {
        }
        // Bounded so that a garbled number cannot make the walk endless.
        constexpr qint64 kMaxLookups = 5'000'000;
        highest = std::min(highest, kMaxLookups);
        lowest = std::max(lowest, -kMaxLookups);
        const QString one = QStringLiteral("SELECT %1 FROM old.%2 WHERE rowid = ?1").arg(list, qt);
        for (qint64 id = lowest; id <= highest; ++id) {
            if (id % kRowsBetweenLooks == 0 && steps.stopRequested())
                throw stoppedError();
            try {
                const db::Snapshot s = db.query(one, {id});
                if (s.recordCount() == 1)
                    rows.append(s.rows().first());
            } catch (const db::DbError&) {
            }
        }
    }

    const bool stock = table == QLatin1String("Stock");
    const qsizetype nameAt = stock ? bare.indexOf(QStringLiteral("Name")) : -1;
    QList<qsizetype> animalAt;
    for (const QString& c : animalColumns(table))
        if (const qsizetype at = bare.indexOf(c); at >= 0)
            animalAt << at;
    if (stock && !animalAt.isEmpty() && nameAt >= 0)
        for (const QVariantList& row : std::as_const(rows))
            if (!row.at(animalAt.first()).isNull())
                names.insert(row.at(animalAt.first()).toLongLong(), row.at(nameAt));

    QStringList marks;
    for (int i = 1; i <= cols.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString insert =
        QStringLiteral("INSERT INTO main.%1 (%2) VALUES (%3)").arg(qt, list, marks.join(QStringLiteral(", ")));
    db::Transaction t(db);
    qint64 done = 0;
    for (const QVariantList& row : std::as_const(rows)) {
        if (++done % kRowsBetweenLooks == 0) {
            if (steps.stopRequested())
                throw stoppedError();
            steps.at(done, rows.size());
        }
        try {
            db.exec(insert, row);
        } catch (const db::DbError& e) {
            if (!refusedByRules(e))
                throw;
            ++leftOut.count;
            for (const qsizetype at : std::as_const(animalAt)) {
                const QVariant number = row.at(at);
                std::optional<QVariant> name;
                if (stock && nameAt >= 0)
                    name = row.at(nameAt);
                else if (!number.isNull() && names.contains(number.toLongLong()))
                    name = names.value(number.toLongLong());
                const QString text = animalText(number, name);
                if (!leftOut.animals.contains(text))
                    leftOut.animals << text;
            }
        }
    }
    t.commit();
}

// Fills `fresh` (a copy of the empty database) with what can be read of
// `damaged`; `leftOut` receives the rows the fresh tables refused, per table
// that had any. Throws DbError when the damaged file cannot be read at all.
qint64 salvageInto(const QString& damaged, const QString& fresh, QList<RowsLeftOut>& leftOut, JobSteps& steps)
{
    // Without the program's SQL functions, so that a schema calling them
    // still reads; the fresh file's own schema calls none.
    auto db = db::Database::open(fresh, false, db::SqlFunctionUse::Withheld);
    const db::StepWatch watch(db->handle(), [&steps] { return steps.going(); });
    db->exec(QStringLiteral("ATTACH DATABASE ?1 AS old"), {QFileInfo(damaged).absoluteFilePath()});
    // The damaged file's own list of tables must be readable.
    db->scalar(QStringLiteral("SELECT count(*) FROM old.sqlite_master"));
    QHash<qint64, QVariant> names;
    for (const QString& table : Livestock_Tables()) {
        RowsLeftOut table_;
        // Stock holds nearly all of a register's rows.
        const int from = table == QLatin1String("Stock") ? 60 : 76 + 2 * int(Livestock_Tables().indexOf(table) - 1);
        steps.stage(QStringLiteral("copy ") + table, from, table == QLatin1String("Stock") ? 76 : from + 2);
        salvageTable(*db, table, names, table_, steps);
        if (table_.count > 0)
            leftOut << table_;
    }
    try {
        const db::Snapshot seq = db->query(QStringLiteral("SELECT name, seq FROM old.sqlite_sequence"));
        db::Transaction t(*db);
        for (const auto& row : seq.rows()) {
            if (db->exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"),
                         {row.value(0), row.value(1)}) == 0 &&
                db->hasTable(row.value(0).toString()))
                db->exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?1, ?2)"),
                         {row.value(0), row.value(1)});
        }
        t.commit();
    } catch (const db::DbError&) {
        // the numbers in use still keep the next ones apart
    }
    db->exec(QStringLiteral("DETACH DATABASE old"));
    return db->scalar(QStringLiteral("SELECT count(*) FROM Stock")).toLongLong();
}

// Which tables of the sound file `source` hold rows that the new file
// `copy` neither took nor counts as refused (`leftOut`), as a reason fit to
// show; empty when every row is accounted for.
QString rowsLeftBehind(const QString& source, const QString& copy, const QList<RowsLeftOut>& leftOut,
                       JobSteps& steps)
{
    auto db = db::Database::open(copy, /*readOnly=*/true, db::SqlFunctionUse::Withheld);
    const db::StepWatch watch(db->handle(), [&steps] { return steps.going(); });
    db->exec(QStringLiteral("ATTACH DATABASE ?1 AS old"), {QFileInfo(source).absoluteFilePath()});
    QStringList short_;
    for (const QString& table : Livestock_Tables()) {
        const QString qt = db::quoteIdentifier(table);
        qint64 refused = 0;
        for (const RowsLeftOut& r : leftOut)
            if (r.table == table)
                refused = r.count;
        const qint64 had = db->scalar(QStringLiteral("SELECT count(*) FROM old.%1 NOT INDEXED").arg(qt)).toLongLong();
        const qint64 has = db->scalar(QStringLiteral("SELECT count(*) FROM main.%1").arg(qt)).toLongLong();
        if (has + refused != had)
            short_ << QStringLiteral("%1 of the %2 rows of table \"%3\"").arg(had - has - refused).arg(had).arg(table);
    }
    db->exec(QStringLiteral("DETACH DATABASE old"));
    if (short_.isEmpty())
        return QString();
    return QStringLiteral("Not every row could be copied into a new database (%1 missing); "
                          "the database has not been changed.")
        .arg(short_.join(QStringLiteral(", ")));
}

QString dataFolder()
{
    return app().DataFolder.isEmpty() ? os::dataFolder() : app().DataFolder;
}

QString templatePath()
{
    const QString folder = app().ResourceFolder.isEmpty() ? os::resourceFolder() : app().ResourceFolder;
    return QDir(folder).filePath(QStringLiteral("EmptyStock.mdb"));
}

void setStatus(const DatabaseUtil::StatusFn& status, const QString& text)
{
    if (status)
        status(text);
}

std::function<void(const QString&)>& jobStepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// About how many of SQLite's steps (in thousands, as a StepWatch counts
// them) an integrity check takes for each page of the file after its walk.
constexpr double kCheckStepsPerPage = 0.9;
// The share of an integrity check's time (in percent) its first step takes,
// the walk over every page of the file.
constexpr int kCheckWalkShare = 10;

// A type name that cannot name files is refused before any file is touched.
bool checkTypeName(const QString& type)
{
    if (isValidLivestockTypeName(type))
        return true;
    ui::MsgBox(invalidLivestockTypeNameMessage(), ui::vbOKOnly | ui::vbCritical, QStringLiteral("Database Error"));
    return false;
}

}  // namespace

// ---- names and look-ups --------------------------------------------------

QString Database_File_Name(const QString& type) { return type + QStringLiteral(".mdb"); }
QString Compact_Work_Copy_Name(const QString& type) { return QStringLiteral("C_") + type + QStringLiteral(".mdb"); }
QString Device_Work_Copy_Name(const QString& type) { return type + QStringLiteral("_Compact.Mdb"); }

FileLookup Look_Up_File(const QString& folder, const QString& name)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !info.isDir() || !info.isReadable() ||
        !info.isExecutable())
        return FileLookup::FolderUnreadable;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return files.contains(name, Qt::CaseSensitive) ? FileLookup::Found : FileLookup::NotFound;
}

QStringList Livestock_Tables()
{
    return {QStringLiteral("Stock"),   QStringLiteral("Genes"),  QStringLiteral("BreedNote"),
            QStringLiteral("Matings"), QStringLiteral("Awards"), QStringLiteral("Images")};
}

// ---- checking a file from elsewhere --------------------------------------

void JobSteps::stage(const QString& name, int from, int to)
{
    name_ = name;
    from_ = from;
    to_ = to;
    pages_ = 0;
    expected_ = 0;
    read_ = 0;
    steps_ = 0;
    if (job_)
        job_->setProgress(from);
    if (jobStepHook())
        jobStepHook()(name);
}

void JobSteps::at(qint64 done, qint64 total)
{
    if (!job_ || total <= 0)
        return;
    job_->setProgress(from_ + int(qint64(to_ - from_) * std::clamp<qint64>(done, 0, total) / total));
}

void JobSteps::expectCheck(qint64 pages)
{
    pages_ = std::max<qint64>(pages, 1);
    expected_ = std::max<qint64>(qint64(double(pages_) * kCheckStepsPerPage), 1);
}

void JobSteps::pageRead(qint64 read)
{
    read_ = read;
    if (pages_ > 0)
        showCheck();
}

void JobSteps::showCheck()
{
    if (!job_)
        return;
    // In ten-thousandths of the stage: the walk's share as its pages are
    // read, then the rest as the program steps on (its end is estimated, so
    // the bar stops short of the stage's end until the next stage begins).
    constexpr qint64 whole = 10000;
    const qint64 walk = whole * kCheckWalkShare / 100;
    const qint64 done = walk * std::min(read_, pages_) / pages_ +
                        (whole - walk) * std::min(steps_, expected_ * 99 / 100) / expected_;
    job_->setProgress(from_ + int(qint64(to_ - from_) * done / whole));
}

bool JobSteps::going()
{
    if (steps_++ == 0 && jobStepHook())
        jobStepHook()(name_ + QStringLiteral(" going"));
    if (pages_ > 0)
        showCheck();
    return !stopRequested();
}

bool JobSteps::stopRequested() const { return job_ && job_->stopRequested(); }

const std::atomic<bool>* JobSteps::stopFlag() const { return job_ ? &job_->stopFlag() : nullptr; }

void setJobStepHook(std::function<void(const QString& step)> hook) { jobStepHook() = std::move(hook); }

FileCheck checkLivestockFile(const QString& path, JobSteps* steps)
{
    FileCheck result;
    try {
        auto db = db::Database::open(path, /*readOnly=*/true, db::SqlFunctionUse::Withheld,
                                     steps ? db::pageCountingLayer() : nullptr);
        std::optional<db::StepWatch> watch;
        // The check's first step walks every page of the file at once: the
        // stop reaches it from beside, and its reads say how far it is.
        std::optional<db::InterruptOnStop> interrupt;
        std::optional<db::PageReads> reads;
        if (steps) {
            watch.emplace(db->handle(), [steps] { return steps->going(); });
            interrupt.emplace(db->handle(), [steps] { return steps->stopRequested(); });
            steps->expectCheck(db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong());
            reads.emplace([steps](qint64 read) { steps->pageRead(read); });
        }
        const QStringList problems = livestockSchemaProblems(*db);
        if (!problems.isEmpty()) {
            result.problem = QStringLiteral("The file is not a livestock database:") + kCrLf + problems.join(kCrLf);
            return result;
        }
        const QString check = db->integrityCheck();
        if (check != QLatin1String("ok")) {
            result.problem = QStringLiteral("The database is damaged:") + kCrLf + findingsText(splitFindings(check));
            return result;
        }
    } catch (const db::DbError& e) {
        result.stopped = db::isInterrupted(e) && steps && steps->stopRequested();
        result.problem = e.message();
        return result;
    }
    result.ok = true;
    return result;
}

bool Replace_Database_File(const QString& newFile, const QString& target, QString* error)
{
    return Replace_Database_File(newFile, os::Replacement(target), error);
}

bool Replace_Database_File(const QString& newFile, const os::Replacement& target, QString* error)
{
    // A register linked in from another folder stays linked: the file the
    // link named when the job began is replaced, and only while it still
    // names that file. A journal left by a run that ended mid-change belongs
    // to the old file; it goes before the rename (never opened), so that it
    // can never be rolled into the new one.
    QString why;
    if (!target.unchanged(&why) || !os::clearStaleJournals(target.file(), &why) ||
        !target.putInPlace(newFile, &why)) {
        if (error)
            *error = why;
        QFile::remove(newFile);
        return false;
    }
    return true;
}

QString Missing_Linked_Database_Text(const QString& type, const QString& path)
{
    // The system follows the links on its own bytes: a file it finds is
    // there, also under a name that is not valid text.
    if (!QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        return {};
    QString why;
    if (!os::finalFile(path, &why).isEmpty())
        return {};
    const QString missing = os::missingLinkedFile(path);
    if (missing.isEmpty())
        return QStringLiteral("The database for ") + type + QStringLiteral(" cannot be found: ") + why;
    return QStringLiteral("The database for ") + type + QStringLiteral(" is kept in ") +
           QDir::toNativeSeparators(missing) + QStringLiteral(", which cannot be found.");
}

QStringList Remove_Leftover_Copies(const QString& dataFolder)
{
    QStringList removed;
    if (dataFolder.isEmpty())
        return removed;
    const QDir folder(dataFolder);
    const auto files = QDir::Files | QDir::Hidden | QDir::System;
    removed = os::removeTemporaryFilesIn(dataFolder);
    // A register linked in from another folder gets its new copies made
    // beside it there: only those copies of that very file go.
    for (const QFileInfo& link : folder.entryInfoList(files, QDir::Name)) {
        if (!link.isSymLink())
            continue;
        const QFileInfo linked(os::finalFile(link.filePath()));
        if (linked.fileName().isEmpty() || linked.absoluteDir() == folder)
            continue;
        const QDir there = linked.absoluteDir();
        for (const QString& name : os::removeLeftoversOf(link.filePath()))
            removed << there.filePath(name);
    }
    return removed;
}

// ---- the work on files ----------------------------------------------------

namespace {

// Puts the new copy `temp` in place of `path` once it passes the livestock
// file check, first keeping the old file as `keepCopy` when one is named.
// `what` names the copy in the message of a failed check. On failure the
// copy is removed, `error` says why and false comes back.
// In a job (`steps`) the check is its stage "check" and the job may be
// stopped until the old file is kept ("keep"): the copy then goes and
// `stopped` is set.
bool putCopyInPlace(const QString& temp, const os::Replacement& path, const QString& keepCopy, const QString& what,
                    QString& error, JobSteps& steps, bool& stopped, int checkFrom)
{
    steps.stage(QStringLiteral("check"), checkFrom, 97);
    const FileCheck check = checkLivestockFile(temp, &steps);
    if (check.stopped || steps.stopRequested()) {
        removeIfThere(temp);
        stopped = true;
        return false;
    }
    steps.stage(QStringLiteral("keep"), 97, 100);
    if (steps.stopRequested()) {
        removeIfThere(temp);
        stopped = true;
        return false;
    }
    if (!check) {
        removeIfThere(temp);
        error = QStringLiteral("The ") + what + QStringLiteral(" copy failed its check: ") + check.problem;
        return false;
    }
    // The old file is kept by a copy that a stop still breaks off (the
    // earlier kept copy stays as it was); from its end on the job goes on
    // to its end: the new file is put in place.
    QString why;
    if (!keepCopy.isEmpty() &&
        (!path.unchanged(&why) || !os::clearStaleJournals(keepCopy, &why) ||
         !os::copyPrivateFileAtomically(
             path.file(), keepCopy, &why, [&steps](qint64 done, qint64 total) { steps.at(done, total); },
             steps.stopFlag()))) {
        removeIfThere(temp);
        if (steps.stopRequested()) {
            stopped = true;
            return false;
        }
        error = why;
        return false;
    }
    if (!Replace_Database_File(temp, path, &why)) {
        error = why;
        return false;
    }
    return true;
}

// A full disk beside `file`, where the new copy of it is made: said as the
// other jobs say it.
void noRoomForCopy(FileJobResult& result, const QString& file)
{
    result.code = SQLITE_FULL;
    result.error = os::noRoomText(QFileInfo(file).absolutePath(), QStringLiteral("a copy of ") + QFileInfo(file).fileName());
}

// The outcome of a job on `file` that the database engine stopped.
void jobError(FileJobResult& result, const db::DbError& e, const QString& file)
{
    if ((e.code() & 0xff) == SQLITE_FULL) {
        noRoomForCopy(result, file);
        return;
    }
    result.code = e.code();
    result.error = e.message();
}

}  // namespace

FileJobResult Compact_Database_File(const QString& path, const QString& keepCopy, JobSteps* jobSteps)
{
    JobSteps alone;
    JobSteps& steps = jobSteps ? *jobSteps : alone;
    FileJobResult result;
    const os::Replacement target(path);
    if (!target.isValid()) {
        result.error = target.error();
        return result;
    }
    const QString temp = target.temporaryName();
    try {
        steps.stage(QStringLiteral("copy"), 0, 60);
        if (steps.stopRequested()) {
            removeIfThere(temp);  // never made: its note goes
            result.stopped = true;
            return result;
        }
        {
            // Opened for writing so that a change left half done by an
            // earlier run is rolled back before the copy is taken. The copy
            // is made on this connection of the job's own, and stops with it.
            auto db = db::Database::open(target.file());
            db->copyInto(
                temp, [&steps](qint64 done, qint64 total) { steps.at(done, total); },
                [&steps] { return steps.going(); });
        }
        if (!putCopyInPlace(temp, target, keepCopy, QStringLiteral("compacted"), result.error, steps, result.stopped,
                            60))
            return result;
    } catch (const db::DbError& e) {
        removeIfThere(temp);
        if (db::isInterrupted(e) && steps.stopRequested()) {
            result.stopped = true;
            return result;
        }
        result.code = e.code();
        result.error = e.message();
        return result;
    }
    result.ok = true;
    return result;
}

namespace {

RepairResult repairFile(const QString& linkedPath, const QString& templateFile, const QString& keepCopy,
                        JobSteps& steps);

}  // namespace

RepairResult Repair_Database_File(const QString& linkedPath, const QString& templateFile, const QString& keepCopy,
                                  JobSteps* jobSteps)
{
    JobSteps alone;
    JobSteps& steps = jobSteps ? *jobSteps : alone;
    RepairResult result = repairFile(linkedPath, templateFile, keepCopy, steps);
    // A sound file ends with its check, a reindexed one with its rebuild:
    // the bar goes to its end however the repair ended well.
    if (result.ok)
        steps.stage(QStringLiteral("done"), 100, 100);
    return result;
}

namespace {

RepairResult repairFile(const QString& linkedPath, const QString& templateFile, const QString& keepCopy,
                        JobSteps& steps)
{
    RepairResult result;
    // Asked to stop before anything is replaced: every file as it was.
    const auto stopped = [&result] {
        result = RepairResult();
        result.stopped = true;
        return result;
    };
    // The file a link names is found once; the job works on it alone.
    const os::Replacement target(linkedPath);
    if (!target.isValid()) {
        result.error = target.error();
        return result;
    }
    const QString& path = target.file();
    try {
        bool sound = false;
        steps.stage(QStringLiteral("check"), 0, 40);
        if (steps.stopRequested())
            return stopped();
        {
            // Without the program's SQL functions, so that a schema calling
            // them reads and nothing of its own is evaluated.
            auto db = db::Database::open(path, false, db::SqlFunctionUse::Withheld, db::pageCountingLayer());
            const db::StepWatch watch(db->handle(), [&steps] { return steps.going(); });
            // The check's first step walks every page of the file: its reads
            // say how far it is, and the stop reaches it from beside.
            const db::PageReads reads([&steps](qint64 read) { steps.pageRead(read); });
            const db::InterruptOnStop interrupt(db->handle(), [&steps] { return steps.stopRequested(); });
            try {
                steps.expectCheck(db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong());
            } catch (const db::DbError&) {
                // the bar stays put: the check says what is wrong
            }
            try {
                const QStringList missing = livestockSchemaProblems(*db, SchemaCheck::Required, 0);
                if (!missing.isEmpty()) {
                    result.outcome = RepairResult::Outcome::NotARegister;
                    result.findings = missing;
                    result.error = QStringLiteral("The file is not a livestock database.");
                    return result;
                }
                result.foreign = livestockSchemaProblems(*db, SchemaCheck::Exact, 0);
            } catch (const db::DbError&) {
                // its list of tables is damaged: the integrity check says how
            }
            // A file with objects of its own is copied into a new file, which
            // takes the rows and makes its own indexes: only the tables need
            // to be sound, and the file's own index expressions stay
            // unevaluated. Its CHECK constraints are left out of the check
            // too: a rule of its own (one calling the program's functions,
            // or one its rows were never made to keep) is no damage, and the
            // new file applies the register's rules to every row it takes.
            const bool ownRules = !result.foreign.isEmpty();
            QString check;
            try {
                if (ownRules)
                    db->exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
                check = db->integrityCheck(/*tablesOnly=*/ownRules);
            } catch (const db::DbError& e) {
                check = e.message();
            }
            if (steps.stopRequested())
                return stopped();
            sound = check == QLatin1String("ok");
            if (sound && result.foreign.isEmpty()) {
                result.ok = true;
                result.outcome = RepairResult::Outcome::Sound;
                return result;
            }
            if (!sound) {
                result.findings = splitFindings(check);
                // Rebuilt in place only when the file holds nothing of its
                // own; otherwise it is copied into a new file below.
                if (result.foreign.isEmpty()) {
                    // The rebuild and the check that follows it are one
                    // transaction: kept only when the file is then sound, and
                    // rolled back when it is not or the job is stopped.
                    steps.stage(QStringLiteral("reindex"), 40, 60);
                    try {
                        db::Transaction t(*db);
                        db->exec(QStringLiteral("REINDEX"));
                        if (db->integrityCheck() == QLatin1String("ok") && !steps.stopRequested()) {
                            t.commit();
                            result.ok = true;
                            result.outcome = RepairResult::Outcome::Reindexed;
                            return result;
                        }
                    } catch (const db::DbError&) {
                        // the tables themselves are damaged: recover below
                    }
                    if (steps.stopRequested())
                        return stopped();
                }
            }
        }

        // A fresh file made from the empty database takes the rows.
        steps.stage(QStringLiteral("copy"), 60, 60);
        if (steps.stopRequested())
            return stopped();
        QString why;
        bool full = false;
        const QString temp = target.temporaryName();
        if (!os::copyIntoNewFile(templateFile, temp, os::kPrivateFilePermissions, &why, &full, {}, steps.stopFlag())) {
            if (steps.stopRequested())
                return stopped();
            if (full)
                noRoomForCopy(result, path);
            else
                result.error = QStringLiteral("The empty database could not be copied: ") + why;
            return result;
        }
        try {
            result.animalsRecovered = salvageInto(path, temp, result.leftOut, steps);
            if (sound) {
                steps.stage(QStringLiteral("count"), 86, 86);
                why = rowsLeftBehind(path, temp, result.leftOut, steps);
                if (!why.isEmpty()) {
                    removeIfThere(temp);
                    result.error = why;
                    return result;
                }
            }
        } catch (const db::DbError& e) {
            removeIfThere(temp);
            if (steps.stopRequested())
                return stopped();
            jobError(result, e, path);
            return result;
        }
        bool stop = false;
        if (!putCopyInPlace(temp, target, keepCopy, sound ? QStringLiteral("rebuilt") : QStringLiteral("recovered"),
                            result.error, steps, stop, 86))
            return stop ? stopped() : result;
        result.ok = true;
        result.outcome = sound ? RepairResult::Outcome::Rebuilt : RepairResult::Outcome::Recovered;
    } catch (const db::DbError& e) {
        if (steps.stopRequested())
            return stopped();
        jobError(result, e, path);
    }
    return result;
}

}  // namespace

bool Restore_Database_File(const QString& source, const QString& target, QString* error, JobSteps* jobSteps,
                           bool* stopped)
{
    JobSteps alone;
    JobSteps& steps = jobSteps ? *jobSteps : alone;
    if (stopped)
        *stopped = false;
    auto stop = [&](const QString& temp) {
        removeIfThere(temp);
        if (stopped)
            *stopped = true;
        return false;
    };
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo src(source);
    if (!src.isFile())
        return fail(QStringLiteral("The backup copy %1 cannot be found.").arg(source));
    const os::Replacement found(target);
    if (!found.isValid())
        return fail(found.error());
    const QFileInfo dst(found.file());
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return fail(QStringLiteral("The backup copy is the database itself."));

    QString why;
    const QString temp = found.temporaryName();
    steps.stage(QStringLiteral("copy"), 0, 30);
    if (steps.stopRequested())
        return stop(temp);
    if (!os::copyIntoNewFile(
            source, temp, os::kPrivateFilePermissions, &why, nullptr,
            [&steps](qint64 done, qint64 total) { steps.at(done, total); }, steps.stopFlag())) {
        if (steps.stopRequested())
            return stop(temp);
        removeIfThere(temp);
        return fail(why);
    }
    steps.stage(QStringLiteral("check"), 30, 97);
    const FileCheck check = checkLivestockFile(temp, &steps);
    if (check.stopped || steps.stopRequested())
        return stop(temp);
    if (!check) {
        removeIfThere(temp);
        return fail(check.problem);
    }
    steps.stage(QStringLiteral("replace"), 97, 100);
    if (steps.stopRequested())
        return stop(temp);
    if (!Replace_Database_File(temp, found, &why))
        return fail(why);
    return true;
}

QStringList Type_Files(const QString& dataFolder, const QString& type, const QStringList& otherTypes)
{
    QStringList spared;
    for (const QString& other : otherTypes)
        if (other != type)
            spared << Database_File_Name(other);

    const QRegularExpression rotating(QStringLiteral("^") + QRegularExpression::escape(type) +
                                      QStringLiteral("_[0-9]+\\.mdb$"));
    const QStringList exact{Database_File_Name(type), Compact_Work_Copy_Name(type), Device_Work_Copy_Name(type)};
    QStringList found;
    const QStringList files = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        if (spared.contains(name))
            continue;
        if (exact.contains(name) || rotating.match(name).hasMatch())
            found << name;
    }
    return found;
}

// ---- the utilities' commands ----------------------------------------------

namespace {

// Asks "Are you sure you want to <verb> the <type> Database?" (Yes, No,
// Cancel) and checks the type's name; true when the job may go on.
bool confirmJob(const QString& type, const QString& verb)
{
    if (type.isEmpty())
        return false;
    if (ui::MsgBox(QStringLiteral("Are you sure you want to ") + verb + QStringLiteral(" the ") + type +
                       QStringLiteral(" Database?"),
                   ui::vbYesNoCancel, QStringLiteral("Repair Damaged Database")) != ui::vbYes)
        return false;
    return checkTypeName(type);
}

// "1 animal", "40 animals".
QString animalsText(qint64 n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" animal") : QStringLiteral(" animals"));
}

// At most this many animals are named per table of rows left out.
constexpr int kAnimalsNamed = 6;

// What a copy into a new file left out, a line per table ("Stock: 2 records
// - animals 0 "Bess", 12 (no name)"), under a heading; empty when nothing.
QString leftOutText(const QList<RowsLeftOut>& leftOut)
{
    if (leftOut.isEmpty())
        return QString();
    QStringList lines{QStringLiteral("Left out, as a livestock database does not take them:")};
    for (const RowsLeftOut& r : leftOut) {
        QString line = r.table + QStringLiteral(": ") + QString::number(r.count) +
                       (r.count == 1 ? QStringLiteral(" record") : QStringLiteral(" records"));
        if (!r.animals.isEmpty()) {
            line += r.animals.size() == 1 ? QStringLiteral(" - animal ") : QStringLiteral(" - animals ");
            line += r.animals.mid(0, kAnimalsNamed).join(QStringLiteral(", "));
            if (r.animals.size() > kAnimalsNamed)
                line += QStringLiteral(" and %1 more").arg(r.animals.size() - kAnimalsNamed);
        }
        lines << line;
    }
    return lines.join(kCrLf);
}

// "Could not <verb> database - Error <number>" CR <error>, as a critical
// box; the number is the program's own for SQLite's result `code`.
void jobFailed(const QString& verb, int code, const QString& error)
{
    ui::MsgBox(QStringLiteral("Could not ") + verb + QStringLiteral(" database - Error ") +
                   QString::number(Error_Number(code)) +
                   QLatin1Char('\r') + error,
               ui::vbOKOnly | ui::vbCritical, QStringLiteral("Database Error"));
}

// Starts `work` as a job of `form` (ui::StartJob), its line "<caption>: 40%
// (Esc stops)" in the status bar, and returns at once. The rotating copy
// still in the making reads the register to its end: it is stopped, and
// its end (within a tenth of a second) is the job's first step, the window
// painted meanwhile. `end` runs on the windows' thread once the work has
// returned, the job's line gone and that copy's end settled. False when a
// job of the window is under way (nothing is started).
bool startFileJob(QWidget* form, const QString& caption, const DatabaseUtil::StatusFn& status,
                  std::function<void(JobSteps&)> work, std::function<void(ui::JobOutcome, const QString&)> end,
                  bool stoppable = true)
{
    ui::JobSpec spec;
    spec.window = form;
    spec.caption = caption;
    spec.stoppable = stoppable;
    if (status)
        spec.show = [status](const QString& line) { status(line); };
    const std::function<void()> copyEnded = stopRotatingBackupForJob();
    return ui::StartJob(
        spec,
        [copyEnded, work = std::move(work)](ui::JobControl& job) {
            copyEnded();
            JobSteps steps(&job);
            work(steps);
        },
        [status, end = std::move(end)](ui::JobOutcome outcome, const QString& thrown) {
            setStatus(status, QString());
            waitForRotatingBackup();  // ended already: only what follows it is done
            end(outcome, thrown);
        });
}

}  // namespace

int Error_Number(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return kErrDiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return kErrNotADatabase;
    default:
        return kErrFileAccess;
    }
}

namespace DatabaseUtil {

void Repair(const QString& type, const StatusFn& status, QWidget* form, const Ended& ended)
{
    const auto tell = [ended](bool done) {
        if (ended)
            ended(done);
    };
    if (!confirmJob(type, QStringLiteral("repair")))
        return tell(false);
    const QDir folder(dataFolder());
    const auto r = std::make_shared<RepairResult>();
    const QString path = folder.filePath(Database_File_Name(type));
    const QString keep = folder.filePath(Compact_Work_Copy_Name(type));
    const QString empty = templatePath();
    const QString caption = QStringLiteral("Please Wait - Repairing Database");
    const auto end = [r, type, status, tell, caption](ui::JobOutcome outcome, const QString& thrown) {
        if (outcome == ui::JobOutcome::Failed) {
            jobFailed(QStringLiteral("repair"), 0, thrown);
            return tell(false);
        }
        // A repair that ended well ran to its end: the status line says so
        // while its report shows.
        if (r->ok && !r->stopped)
            setStatus(status, ui::jobLine(caption, 100, /*stoppable=*/false));
        // A stop that came once the new file was being put in place let the
        // job run to its end: said as any end.
        if (r->stopped) {
            setStatus(status, QStringLiteral("Repair stopped - the database has not been changed"));
            return tell(false);
        }
        const QString title = QStringLiteral("Repair Damaged Database");
        switch (r->outcome) {
        case RepairResult::Outcome::Failed:
            jobFailed(QStringLiteral("repair"), r->code, r->error);
            return tell(false);
        case RepairResult::Outcome::NotARegister:
            ui::MsgBox(QStringLiteral("The ") + type +
                           QStringLiteral(" Database is not a livestock database and cannot be repaired:") + kCrLf +
                           findingsText(r->findings) + kCrLf + kCrLf +
                           QStringLiteral("The file has not been changed."),
                       ui::vbOKOnly | ui::vbCritical, title);
            return tell(false);
        case RepairResult::Outcome::Sound:
            ui::MsgBox(QStringLiteral("No faults were found in the ") + type + QStringLiteral(" Database"),
                       ui::vbOKOnly | ui::vbInformation, title);
            break;
        case RepairResult::Outcome::Reindexed:
            ui::MsgBox(QStringLiteral("Faults were found in the ") + type +
                           QStringLiteral(" Database and repaired by rebuilding its indexes:") + kCrLf + kCrLf +
                           findingsText(r->findings),
                       ui::vbOKOnly | ui::vbInformation, title);
            break;
        case RepairResult::Outcome::Rebuilt:
            ui::MsgBox(QStringLiteral("The ") + type +
                           QStringLiteral(" Database is not damaged, but it held objects that are never part of a "
                                          "livestock database:") +
                           kCrLf + findingsText(r->foreign) + kCrLf + kCrLf +
                           (r->leftOut.isEmpty()
                                ? QStringLiteral("Its data have been copied into a new database without them; every "
                                                 "record has been kept (%1).")
                                      .arg(animalsText(r->animalsRecovered))
                                : QStringLiteral("Its data have been copied into a new database without them (%1).")
                                          .arg(animalsText(r->animalsRecovered)) +
                                      kCrLf + kCrLf + leftOutText(r->leftOut)) +
                           kCrLf + kCrLf + QStringLiteral("The original file has been kept as ") +
                           Compact_Work_Copy_Name(type),
                       ui::vbOKOnly | ui::vbExclamation, title);
            break;
        case RepairResult::Outcome::Recovered:
            ui::MsgBox(QStringLiteral("The ") + type +
                           QStringLiteral(" Database was damaged and has been recovered into a new file (%1).")
                               .arg(animalsText(r->animalsRecovered)) +
                           (r->leftOut.isEmpty() ? QString() : kCrLf + kCrLf + leftOutText(r->leftOut)) + kCrLf +
                           kCrLf + QStringLiteral("The damaged file has been kept as ") +
                           Compact_Work_Copy_Name(type) + kCrLf + kCrLf + QStringLiteral("Faults found:") + kCrLf +
                           findingsText(r->findings) +
                           (r->foreign.isEmpty()
                                ? QString()
                                : kCrLf + kCrLf + QStringLiteral("Left out as never part of a livestock database:") +
                                      kCrLf + findingsText(r->foreign)),
                       ui::vbOKOnly | ui::vbExclamation, title);
            break;
        }
        setStatus(status, QString());
        tell(true);
    };
    if (!startFileJob(
            form, caption, status,
            [r, path, empty, keep](JobSteps& steps) { *r = Repair_Database_File(path, empty, keep, &steps); }, end))
        tell(false);
}

void Compact(const QString& type, const StatusFn& status, QWidget* form, const Ended& ended)
{
    const auto tell = [ended](bool done) {
        if (ended)
            ended(done);
    };
    if (!confirmJob(type, QStringLiteral("compact")))
        return tell(false);
    const QDir folder(dataFolder());
    const auto r = std::make_shared<FileJobResult>();
    const QString path = folder.filePath(Database_File_Name(type));
    const QString keep = folder.filePath(Compact_Work_Copy_Name(type));
    const auto end = [r, status, tell](ui::JobOutcome outcome, const QString& thrown) {
        if (outcome == ui::JobOutcome::Failed) {
            jobFailed(QStringLiteral("compact"), 0, thrown);
            return tell(false);
        }
        if (r->stopped) {
            setStatus(status, QStringLiteral("Compacting stopped - the database has not been changed"));
            return tell(false);
        }
        if (!r->ok) {
            jobFailed(QStringLiteral("compact"), r->code, r->error);
            return tell(false);
        }
        setStatus(status, QStringLiteral("Database compacted"));
        tell(true);
    };
    if (!startFileJob(
            form, QStringLiteral("Please Wait - Compacting Database"), status,
            [r, path, keep](JobSteps& steps) { *r = Compact_Database_File(path, keep, &steps); }, end))
        tell(false);
}

QList<RestoreEntry> Restore_List(const QString& type, const QString& device)
{
    QList<RestoreEntry> list;
    QString folder = device;
    if (folder.endsWith(QLatin1Char('\\')) || (folder.endsWith(QLatin1Char('/')) && folder.size() > 1))
        folder.chop(1);
    if (!folder.isEmpty()) {
        const QString devicePath = folder + QLatin1Char('/') + Database_File_Name(type);
        list.append({devicePath + QLatin1Char(' '), devicePath, true});
    }

    if (!isValidLivestockTypeName(type))
        return list;
    const QString data = dataFolder();
    for (int n = 1; n <= 10; ++n) {
        const QString value = settings::GetSetting(app().AppRegName, type, QStringLiteral("Backup ") + QString::number(n),
                                                   QStringLiteral("X"));
        if (value == QLatin1String("X"))
            continue;
        const int at = value.indexOf(QLatin1String(".mdb "));
        if (at < 0)
            continue;
        const QString file = value.left(at + 5).trimmed();
        // Only a plain file name of the data folder, never a path.
        if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) || file.startsWith(QLatin1Char('.')))
            continue;
        if (file == Database_File_Name(type))
            continue;
        if (Look_Up_File(data, file) == FileLookup::Found)
            list.append({Backup_Record_Shown(value), QDir(data).filePath(file), false});
    }
    return list;
}

void Restore(const QString& type, const RestoreEntry& entry, const StatusFn& status, QWidget* form,
             const RestoreEnded& ended)
{
    const auto tell = [ended](RestoreOutcome outcome) {
        if (ended)
            ended(outcome);
    };
    if (type.isEmpty() || entry.source.isEmpty())
        return tell(RestoreOutcome::Cancelled);
    const QString shown = entry.device ? entry.source : QFileInfo(entry.source).fileName();
    if (ui::MsgBox(QStringLiteral("Restore Database ") + shown + QStringLiteral("?"), ui::vbYesNo,
                   QStringLiteral("Restore Database")) != ui::vbYes)
        return tell(RestoreOutcome::Cancelled);
    if (ui::MsgBox(QStringLiteral("This Backup will overwrite your existing ") + type + QStringLiteral(" Database") +
                       kCrLf + kCrLf + QStringLiteral("All changes made to this database since the Backup will be lost") +
                       kCrLf + kCrLf + QStringLiteral("Are you sure you want to continue?"),
                   ui::vbYesNo, QStringLiteral("Overwrite Existing Database")) != ui::vbYes)
        return tell(RestoreOutcome::Cancelled);
    if (!checkTypeName(type))
        return tell(RestoreOutcome::Refused);

    const QString title = QStringLiteral("Restore Error");
    if (entry.device) {
        const QFileInfo info(entry.source);
        switch (Look_Up_File(info.path(), Database_File_Name(type))) {
        case FileLookup::FolderUnreadable:
            ui::MsgBox(QStringLiteral("Cannot access backup drive"), ui::vbOKOnly | ui::vbCritical, title);
            return tell(RestoreOutcome::Refused);
        case FileLookup::NotFound:
            ui::MsgBox(QStringLiteral("Cannot restore from backup drive - backup not found"),
                       ui::vbOKOnly | ui::vbCritical, title);
            return tell(RestoreOutcome::Refused);
        case FileLookup::Found:
            break;
        }
    }

    struct Run {
        QString why;
        bool done = false;
        bool stopped = false;
    };
    const auto run = std::make_shared<Run>();
    const QString source = entry.source;
    const QString target = QDir(dataFolder()).filePath(Database_File_Name(type));
    const auto end = [run, status, tell, shown, title](ui::JobOutcome outcome, const QString& thrown) {
        if (outcome == ui::JobOutcome::Failed) {
            run->done = false;
            run->why = thrown;
        }
        if (run->stopped) {
            setStatus(status, QStringLiteral("Restore stopped - the database has not been changed"));
            return tell(RestoreOutcome::Cancelled);
        }
        if (!run->done) {
            ui::MsgBox(QStringLiteral("Could not restore database from ") + shown + kCrLf + kCrLf + run->why +
                           kCrLf + kCrLf + QStringLiteral("Your existing database has not been changed."),
                       ui::vbOKOnly | ui::vbCritical, title);
            return tell(RestoreOutcome::Refused);
        }
        setStatus(status, QStringLiteral("Database restored"));
        tell(RestoreOutcome::Restored);
    };
    if (!startFileJob(
            form, QStringLiteral("Please Wait - Restoring Database"), status,
            [run, source, target](JobSteps& steps) {
                run->done = Restore_Database_File(source, target, &run->why, &steps, &run->stopped);
            },
            end))
        tell(RestoreOutcome::Refused);
}

void Remove(const QString& type, const StatusFn& status, QWidget* form, const Ended& ended)
{
    const auto tell = [ended](bool done) {
        if (ended)
            ended(done);
    };
    if (type.isEmpty())
        return tell(false);
    const QString title = QStringLiteral("Are you sure");
    if (ui::MsgBox(QStringLiteral("Remove all information from the ") + type + QStringLiteral(" Database"),
                   ui::vbYesNoCancel, title) != ui::vbYes)
        return tell(false);
    if (ui::MsgBox(QStringLiteral("All records will be lost? Are You Sure?"), ui::vbYesNoCancel, title) != ui::vbYes)
        return tell(false);

    // The files go once the rotating copy still in the making has let go of
    // them (a job of its own, which only waits for that): the copy would
    // otherwise write its file after they had gone. The removal itself is
    // quick, and runs on the windows' thread with its settings.
    QPointer<QWidget> window(form);
    const auto remove = [type, status, window, tell](ui::JobOutcome, const QString&) {
        const QString appName = app().AppRegName;
        QStringList failed;
        {
            ui::BusyGuard busy(window.data());
            // A name that cannot name files has none to remove; its settings go.
            if (isValidLivestockTypeName(type)) {
                QStringList others = app().DatabaseList;
                for (const auto& [key, value] : settings::GetAllSettings(appName, QStringLiteral("Databases")))
                    others << key;
                const QString data = dataFolder();
                const QStringList files = Type_Files(data, type, others);
                auto removeFiles = [&](const QString& text, auto wanted) {
                    setStatus(status, text);
                    for (const QString& name : files) {
                        if (!wanted(name))
                            continue;
                        QFile file(QDir(data).filePath(name));
                        if (!file.remove())
                            failed << name;
                    }
                };
                const QString database = Database_File_Name(type);
                const QString compact = Compact_Work_Copy_Name(type);
                removeFiles(QStringLiteral("Removing Database"), [&](const QString& n) { return n == database; });
                removeFiles(QStringLiteral("Removing Backup Databases"),
                            [&](const QString& n) { return n != database && n != compact; });
                removeFiles(QStringLiteral("Removing Compact Copy Databases"),
                            [&](const QString& n) { return n == compact; });
            }
            setStatus(status, QStringLiteral("Removing Registry For Database"));
            settings::DeleteSetting(appName, QStringLiteral("Databases"), type);
            settings::DeleteSetting(appName, type);
            settings::DeleteSetting(appName, QStringLiteral("General"), QStringLiteral("Lastdatabase"));
            app().DatabaseList.removeAll(type);
            setStatus(status, QString());
        }
        if (!failed.isEmpty())
            ui::MsgBox(QStringLiteral("The following files could not be removed:") + kCrLf + failed.join(kCrLf),
                       ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Remove Database"));
        tell(true);
    };
    if (!startFileJob(form, QStringLiteral("Removing Database"), {}, [](JobSteps&) {}, remove, /*stoppable=*/false))
        tell(false);
}

}  // namespace DatabaseUtil

}  // namespace vantor::admin
