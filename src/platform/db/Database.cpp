#include "platform/db/Database.h"
#include "platform/os/FileCopy.h"

#include "platform/db/CompactCopy.h"
#include "platform/db/LockedCopy.h"
#include "platform/db/SqlFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantor::db {

DbError::DbError(const QString& message, int code) : std::runtime_error(message.toStdString()), code_(code) {}

// ---------------------------------------------------------------- helpers

QString storedText(const char* utf8, qsizetype bytes)
{
    if (!utf8 || bytes <= 0)
        return utf8 ? QString(QLatin1String("")) : QString();
    // The plain decoder drops a byte-order mark at the start (a mark inside
    // a text is an ordinary character to it); only a text that begins with
    // one takes the decoder that keeps it (the same UTF-8 conversion).
    if (bytes >= 3 && std::memcmp(utf8, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decode(QStringDecoder::Utf8,
                              QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
        return decode(QByteArrayView(utf8, bytes));
    }
    return QString::fromUtf8(utf8, bytes);
}

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, i, qint64(v.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = v.toDateTime().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        return QVariant(storedText(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                   sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------- Snapshot

Snapshot::Snapshot(QStringList names, QVector<QVariantList> rows) : names_(std::move(names)), rows_(std::move(rows)) {}

void Snapshot::moveNext()
{
    if (pos_ < rows_.size())
        ++pos_;
}

void Snapshot::movePrevious()
{
    if (pos_ >= 0)
        --pos_;
}

void Snapshot::setAbsolutePosition(int row)
{
    if (row < 0 || row >= rows_.size())
        throw DbError(QStringLiteral("There is no row %1 in this list.").arg(row));
    pos_ = row;
}

int Snapshot::indexOf(const QString& name) const
{
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Snapshot::field(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DbError(QStringLiteral("Item not found in this collection: field \"%1\".").arg(name));
    return field(i);
}

QVariant Snapshot::field(int i) const
{
    if (bof() || eof())
        throw DbError(QStringLiteral("No current record."));
    if (i < 0 || i >= names_.size())
        throw DbError(QStringLiteral("Item not found in this collection: field %1.").arg(i));
    return rows_[pos_].value(i);
}

// ---------------------------------------------------------------- Database

namespace {
// The open connections of this program, so that one about to write first
// ends the read transactions the others hold on the same file. A worker
// thread may open a connection of its own (to another file), so the list is
// kept under a lock. The list and its lock are made once and never
// destroyed: a connection closed at any point of the program's end (by an
// object destroyed at exit, whenever it was made) still finds them.
struct Connections {
    std::mutex mutex;
    QVector<Database*> all;
    // The thread that opened each connection.
    QHash<const Database*, std::thread::id> threads;
};

Connections& connectionList()
{
    static Connections* const list = new Connections;
    return *list;
}

QVector<Database*>& connections() { return connectionList().all; }

std::mutex& connectionsMutex() { return connectionList().mutex; }
}  // namespace


std::shared_ptr<Database> Database::open(const QString& path, bool readOnly, SqlFunctionUse functions,
                                         const char* fileLayer)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw DbError(QStringLiteral("The database file \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    if (!info.isFile())
        throw DbError(QStringLiteral("\"%1\" is not a database file.").arg(path), SQLITE_CANTOPEN);
    const QString abs = info.absoluteFilePath();
    sqlite3* h = nullptr;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(abs).constData(), &h, flags, fileLayer);
    if (rc != SQLITE_OK) {
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("out of memory");
        sqlite3_close(h);
        throw DbError(QStringLiteral("The database \"%1\" cannot be opened: %2").arg(path, msg), rc);
    }
    // A write-protected file opens for reading only.
    std::shared_ptr<Database> db(new Database(h, abs, readOnly || sqlite3_db_readonly(h, "main") == 1));
    sqlite3_extended_result_codes(h, 1);
    struct stat st {};
    if (::stat(QFile::encodeName(abs).constData(), &st) == 0) {
        db->fileDevice_ = quint64(st.st_dev);
        db->fileInode_ = quint64(st.st_ino);
    }
    sqlite3_busy_handler(h, &Database::busyWait, db.get());
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (functions == SqlFunctionUse::Registered)
        registerSqlFunctions(h);
    try {
        db->exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
        // Reading the schema here makes a file that is not a database fail now.
        db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!db->readOnly())
            db->scalar(QStringLiteral("PRAGMA journal_mode = DELETE"));
        db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("The database \"%1\" cannot be opened: %2").arg(path, e.message()), e.code());
    }
    return db;
}

int Database::busyWait(void* p, int count)
{
    auto* db = static_cast<Database*>(p);
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // A copy of the file holds its read lock only while it copies: a save
    // waits for it to end, however long that takes, and is never refused.
    if (count == 0 || lockedCopyHolds(db->fileDevice_, db->fileInode_))
        db->busySince_ = now;
    else if (now - db->busySince_ >= 5000)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
    return 1;
}

void Database::registerFunctions()
{
    registerSqlFunctions(db_);
}

Database::Database(sqlite3* db, QString path, bool readOnly)
    : db_(db), path_(std::move(path)), readOnly_(readOnly), self_(std::make_shared<Database*>(this))
{
    const std::lock_guard lock(connectionsMutex());
    connections().push_back(this);
    connectionList().threads.insert(this, std::this_thread::get_id());
}

Database::~Database()
{
    self_.reset();
    {
        const std::lock_guard lock(connectionsMutex());
        connections().removeAll(this);
        connectionList().threads.remove(this);
    }
    releaseReaders();
    for (sqlite3_stmt* st : std::as_const(cache_))
        sqlite3_finalize(st);
    cache_.clear();
    if (depth_ > 0 && db_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

int Database::closeEveryConnection()
{
    const std::lock_guard lock(connectionsMutex());
    int closed = 0;
    for (Database* d : std::as_const(connections())) {
        if (!d->db_)
            continue;
        // Every statement goes first, the ones its owners still hold
        // included: a connection with a statement left would stay open.
        while (sqlite3_stmt* st = sqlite3_next_stmt(d->db_, nullptr))
            sqlite3_finalize(st);
        d->cache_.clear();
        d->held_.clear();
        d->orphaned_.clear();
        d->readers_.clear();
        sqlite3_close_v2(d->db_);
        d->db_ = nullptr;
        d->depth_ = 0;
        d->readTxn_ = false;
        ++closed;
    }
    return closed;
}

void Database::fail(const QString& what) const
{
    const int code = sqlite3_extended_errcode(db_);
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    if (!what.isEmpty())
        msg = what + QStringLiteral(": ") + msg;
    throw DbError(msg, code);
}

namespace {
sqlite3_stmt* compile(sqlite3* db, const QString& sql, unsigned flags)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), flags, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    if (!st)
        throw DbError(QStringLiteral("The SQL text holds no statement."));
    return st;
}

void bindAll(sqlite3_stmt* st, const QVariantList& params)
{
    sqlite3_clear_bindings(st);
    const int n = sqlite3_bind_parameter_count(st);
    if (params.size() != n) {
        throw DbError(QStringLiteral("The statement takes %1 values but %2 were given.").arg(n).arg(params.size()));
    }
    for (int i = 0; i < n; ++i)
        bindValue(st, i + 1, params[i]);
}
}  // namespace

sqlite3_stmt* Database::prepare(const QString& sql, const QVariantList& params)
{
    auto it = cache_.find(sql);
    sqlite3_stmt* st = it != cache_.end() ? *it : nullptr;
    if (st && held_.contains(st)) {
        // A reader is stepping it: the reader keeps it (and finalizes it),
        // the cache takes a new one.
        orphaned_.push_back(st);
        cache_.erase(it);
        st = nullptr;
    }
    return cachedStatement(sql, st, params);
}

sqlite3_stmt* Database::cachedStatement(const QString& sql, sqlite3_stmt* st, const QVariantList& params)
{
    if (!st) {
        st = compile(db_, sql, SQLITE_PREPARE_PERSISTENT);
        if (!st)
            fail(QString());
        if (cache_.size() >= 256) {  // texts built from many different criteria
            for (sqlite3_stmt* old : std::as_const(cache_)) {
                if (!held_.contains(old))
                    sqlite3_finalize(old);
                else
                    orphaned_.push_back(old);
            }
            cache_.clear();
        }
        cache_.insert(sql, st);
    } else {
        sqlite3_reset(st);
    }
    bindAll(st, params);
    return st;
}

sqlite3_stmt* Database::acquire(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = cache_.value(sql, nullptr);
    if (st && held_.contains(st)) {
        st = compile(db_, sql, 0);
        if (!st)
            fail(QString());
        try {
            bindAll(st, params);
        } catch (...) {
            sqlite3_finalize(st);
            throw;
        }
        return st;
    }
    st = cachedStatement(sql, st, params);
    held_.push_back(st);
    return st;
}

void Database::release(sqlite3_stmt* st)
{
    // A statement the cache still holds goes back to it, reset; one of the
    // reader's own, or one the cache let go meanwhile, is finalized.
    if (held_.removeOne(st) && !orphaned_.removeOne(st))
        sqlite3_reset(st);
    else
        sqlite3_finalize(st);
}

namespace {
struct ResetOnExit {
    sqlite3_stmt* st;
    ~ResetOnExit() { sqlite3_reset(st); }
};

// A query that only reads (no pragma, no transaction control): it may join
// the read transaction.
bool isPlainRead(const QString& sql, sqlite3_stmt* st)
{
    if (!sqlite3_stmt_readonly(st))
        return false;
    const QStringView text = QStringView(sql).trimmed();
    return text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}
}  // namespace

// ---------------------------------------------------------------- read transaction

void Database::addReader(LiveReader* reader) { readers_.push_back(reader); }

void Database::removeReader(LiveReader* reader) { readers_.removeAll(reader); }

void Database::releaseReaders()
{
    ++generation_;
    for (LiveReader* r : std::as_const(readers_))
        r->releaseRead();
}

void Database::beginRead()
{
    if (readTxn_ || depth_ > 0 || !sqlite3_get_autocommit(db_))
        return;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;  // reads then lock statement by statement, as without it
    readTxn_ = true;
    // A connection a worker thread opened for its own job ends its read at
    // its next write or when it closes: the windows' event loop, which ends
    // the reads of the program's connections, must not touch it.
    QCoreApplication* const application = QCoreApplication::instance();
    if (!idlePosted_ && application && QThread::currentThread() == application->thread()) {
        idlePosted_ = true;
        std::weak_ptr<Database*> self = self_;
        QMetaObject::invokeMethod(
            application,
            [self] {
                if (const auto db = self.lock()) {
                    (*db)->idlePosted_ = false;
                    (*db)->endRead();
                }
            },
            Qt::QueuedConnection);
    }
}

void Database::endRead()
{
    if (!readTxn_)
        return;
    releaseReaders();
    readTxn_ = false;
    // Nothing was written in it: ending it only lets go of the lock.
    if (!sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::beforeWrite()
{
    // The reads of the file's other connections opened on this thread end
    // here; only the list is shared between threads. A connection of
    // another thread (a job's beside the windows' thread) is never touched:
    // the write waits for its read to end (busyWait), as for another
    // program's.
    const std::thread::id here = std::this_thread::get_id();
    QVector<Database*> same;
    {
        const std::lock_guard lock(connectionsMutex());
        for (Database* other : std::as_const(connections()))
            if (other != this && other->path_ == path_ && connectionList().threads.value(other) == here)
                same.push_back(other);
    }
    for (Database* other : std::as_const(same))
        if (other->readTxn_)
            other->endRead();
    if (readTxn_)
        endRead();
    else
        releaseReaders();
}

int Database::exec(const QString& sql, const QVariantList& params)
{
    beforeWrite();
    sqlite3_stmt* st = prepare(sql, params);
    ResetOnExit guard{st};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(QString());
    return sqlite3_changes(db_);
}

QStringList Database::columnNames(sqlite3_stmt* st)
{
    const int cols = sqlite3_column_count(st);
    namesKey_.resize(0);
    for (int c = 0; c < cols; ++c) {
        const char* name = sqlite3_column_name(st, c);
        if (!name) {  // out of memory: no name to key by
            QStringList names;
            for (int i = 0; i < cols; ++i)
                names << QString::fromUtf8(sqlite3_column_name(st, i));
            return names;
        }
        namesKey_.append(name, qsizetype(std::strlen(name)) + 1);
    }
    if (const auto it = names_.constFind(namesKey_); it != names_.constEnd())
        return *it;
    QStringList names;
    names.reserve(cols);
    for (int c = 0; c < cols; ++c)
        names << QString::fromUtf8(sqlite3_column_name(st, c));
    if (names_.size() >= 256)  // lists of many different columns
        names_.clear();
    names_.insert(namesKey_, names);
    return names;
}

Snapshot Database::query(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (isPlainRead(sql, st)) {
        beginRead();
    } else {
        beforeWrite();
        st = prepare(sql, params);
    }
    ResetOnExit guard{st};
    // The columns are read after the first step: a cached statement of a
    // table changed since is compiled again by it, with the new columns.
    int rc = sqlite3_step(st);
    const int cols = sqlite3_column_count(st);
    QStringList names = columnNames(st);
    QVector<QVariantList> rows;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row << columnValue(st, c);
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(QString());
    return Snapshot(std::move(names), std::move(rows));
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = prepare(sql, params);
    if (isPlainRead(sql, st)) {
        beginRead();
    } else {
        beforeWrite();
        st = prepare(sql, params);
    }
    ResetOnExit guard{st};
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return sqlite3_column_count(st) > 0 ? columnValue(st, 0) : QVariant();
    if (rc != SQLITE_DONE)
        fail(QString());
    return QVariant();
}

// ---------------------------------------------------------------- RowReader

RowReader::RowReader(Database& db, const QString& sql, const QVariantList& params)
    : db_(db), st_(db.acquire(sql, params))
{
    if (isPlainRead(sql, st_))
        db_.beginRead();
    else
        db_.beforeWrite();
}

RowReader::~RowReader() { db_.release(st_); }

bool RowReader::next()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        db_.fail(QString());
    return false;
}

int RowReader::columnCount() const { return sqlite3_column_count(st_); }

bool RowReader::isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

qint64 RowReader::integer(int c) const
{
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(st_, c);
    case SQLITE_NULL:
        return 0;
    default:
        return columnValue(st_, c).toLongLong();
    }
}

double RowReader::real(int c) const
{
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(st_, c);
    case SQLITE_INTEGER:
        return double(sqlite3_column_int64(st_, c));
    case SQLITE_NULL:
        return 0;
    default:
        return columnValue(st_, c).toDouble();
    }
}

QString RowReader::text(int c) const
{
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_TEXT:
        return storedText(reinterpret_cast<const char*>(sqlite3_column_text(st_, c)), sqlite3_column_bytes(st_, c));
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(st_, c));
    case SQLITE_NULL:
        return QString();
    default:
        return columnValue(st_, c).toString();
    }
}

QVariant RowReader::value(int c) const { return columnValue(st_, c); }

void Database::setExclusiveLock(bool on)
{
    beforeWrite();
    scalar(on ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE") : QStringLiteral("PRAGMA locking_mode = NORMAL"));
    exclusive_ = on;
    if (!on && depth_ == 0)
    {
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));  // the end of the next read drops the lock
        endRead();
    }
}

qint64 Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

void Database::begin()
{
    beforeWrite();
    if (depth_ == 0)
        exec(readOnly_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    else
        exec(QStringLiteral("SAVEPOINT vantor_%1").arg(depth_));
    ++depth_;
}

void Database::commit()
{
    if (depth_ <= 0)
        throw DbError(QStringLiteral("Commit without a transaction."));
    if (depth_ == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE vantor_%1").arg(depth_ - 1));
    --depth_;
}

void Database::rollback()
{
    if (depth_ <= 0)
        throw DbError(QStringLiteral("Rollback without a transaction."));
    releaseReaders();  // what they read may be undone
    --depth_;
    if (depth_ == 0) {
        if (sqlite3_get_autocommit(db_) == 0)
            exec(QStringLiteral("ROLLBACK"));
    } else {
        exec(QStringLiteral("ROLLBACK TO vantor_%1").arg(depth_));
        exec(QStringLiteral("RELEASE vantor_%1").arg(depth_));
    }
}

Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

Transaction::~Transaction()
{
    if (!done_) {
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (done_)
        throw DbError(QStringLiteral("The transaction has already ended."));
    db_.commit();
    done_ = true;
}

bool Database::hasTable(const QString& name)
{
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                  {name})
               .toLongLong() > 0;
}

QStringList Database::tables()
{
    QStringList out;
    const Snapshot s = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    for (const auto& r : s.rows())
        out << r.value(0).toString();
    return out;
}

QStringList Database::columns(const QString& table)
{
    // The layout is kept for the data controls bound to the table later.
    QStringList out;
    if (const std::shared_ptr<const TableInfo> info = tableInfo(table))
        for (const TableInfo::Column& c : info->columns)
            out << c.name;
    return out;
}

std::shared_ptr<const TableInfo> Database::tableInfo(const QString& table)
{
    qint64 schema = 0;
    if (readPragma(QStringLiteral("PRAGMA main.schema_version"),
                   [&](sqlite3_stmt* st) { schema = sqlite3_column_int64(st, 0); }) == 0)
        fail(QString());
    if (schema != tablesSchema_) {
        tables_.clear();
        tablesSchema_ = schema;
    }
    if (const auto it = tables_.constFind(table); it != tables_.constEnd())
        return *it;
    const QVariant real = scalar(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"), {table});
    if (real.isNull())
        return nullptr;
    auto info = std::make_shared<TableInfo>();
    info->name = real.toString();
    const QByteArray tableName = info->name.toUtf8();
    // Rows in column order: cid, name, type, notnull, dflt_value, pk.
    readPragma(QStringLiteral("PRAGMA main.table_info(") + quoteIdentifier(info->name) + QLatin1Char(')'),
               [&](sqlite3_stmt* st) {
        TableInfo::Column c;
        c.name = columnValue(st, 1).toString();
        c.type = columnValue(st, 2).toString();
        c.primaryKey = sqlite3_column_int(st, 5);
        c.defaultValue = columnValue(st, 4);
        const QByteArray columnName = c.name.toUtf8();
        const char* collation = nullptr;
        int autoIncrement = 0;
        sqlite3_table_column_metadata(db_, "main", tableName.constData(), columnName.constData(), nullptr, &collation,
                                      nullptr, nullptr, &autoIncrement);
        c.collation = collation ? QString::fromUtf8(collation) : QStringLiteral("BINARY");
        c.autoIncrement = autoIncrement != 0;
        info->columns << c;
    });
    tables_.insert(table, info);
    return info;
}

int Database::readPragma(const QString& sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* st = prepare(sql);
    beginRead();
    const ResetOnExit guard{st};
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        row(st);
        ++rows;
    }
    if (rc != SQLITE_DONE)
        fail(QString());
    return rows;
}

QString Database::integrityCheck(bool tablesOnly)
{
    const Snapshot s = query(tablesOnly ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    for (const auto& r : s.rows())
        lines << r.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Watches the new file grow while VACUUM INTO fills it (SQLite's progress
// handler, every few thousand steps of its program) and reports its size
// against the source's whenever it has grown: the copy of a compact file is
// about as large as the file.
// `going`, when given, is asked at each of those steps whether the copy is to
// go on; when not, it is interrupted (SQLITE_INTERRUPT).
struct VacuumWatch {
    QByteArray newFile;
    qint64 total = 0;
    qint64 reported = -1;
    const os::CopyProgress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;  // breaks the copy off once set
    const std::function<bool()>* going = nullptr;  // likewise once it says false

    static int step(void* p)
    {
        auto* w = static_cast<VacuumWatch*>(p);
        if (w->stop && w->stop->load())
            return 1;
        struct stat st {};
        if (w->progress && *w->progress && ::stat(w->newFile.constData(), &st) == 0 &&
            qint64(st.st_size) != w->reported) {
            w->reported = qint64(st.st_size);
            (*w->progress)(std::min(w->reported, w->total), w->total);
        }
        return w->going && !(*w->going)() ? 1 : 0;
    }
};

// Fills `newFile`, a name no file has yet, with a compacted copy of the
// database the connection `h` has open (the file `source`) by VACUUM INTO.
// The copy is the breeder's private file from its first byte: it is created
// empty, readable and writable by its owner only (VACUUM INTO takes an
// empty file and keeps its permissions). On failure it is removed and
// DbError is thrown (SQLITE_FULL, with a message that says so, when the disk
// is full).
void vacuumInto(sqlite3* h, const QString& source, const QString& newFile, const os::CopyProgress& progress,
                const std::atomic<bool>* stop = nullptr, const std::function<bool()>& going = {})
{
    {
        // Held from its making until it is put in place or removed, so no
        // sweep of leftovers (another copy of the program starting) takes it.
        int code = 0;
        const int created = os::createHeldFile(newFile, QFile::ReadOwner | QFile::WriteOwner, code);
        if (created < 0)
            throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2")
                              .arg(newFile, QString::fromLocal8Bit(std::strerror(code))));
        ::close(created);
    }
    VacuumWatch watch;
    const bool watched = progress || stop || going;
    if (watched) {
        watch.newFile = QFile::encodeName(newFile);
        watch.total = QFileInfo(source).size();
        watch.progress = progress ? &progress : nullptr;
        watch.stop = stop;
        watch.going = going ? &going : nullptr;
        sqlite3_progress_handler(h, 1000, &VacuumWatch::step, &watch);
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray name = newFile.toUtf8();
    int rc = sqlite3_prepare_v2(h, "VACUUM INTO ?1", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    const int code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(h);
    const QString why = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    if (watched)
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
    if (code == SQLITE_OK) {
        if (progress)
            progress(QFileInfo(newFile).size(), QFileInfo(newFile).size());
        return;
    }
    QFile::remove(newFile);
    if ((code & 0xff) == SQLITE_FULL)
        throw DbError(os::noRoomText(QFileInfo(newFile).absolutePath(),
                                     QStringLiteral("a copy of ") + QFileInfo(source).fileName()),
                      code);
    throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2").arg(newFile, why), code);
}

// Puts a compacted copy of the file `source` in place of the file `target`
// names: `fill` writes it into a temporary file beside that file, which is
// renamed over it while `target` still names it. On failure the old target
// is left as it was and DbError is thrown.
void replaceByCompactCopy(const QString& source, const QString& target,
                          const std::function<void(const QString& temp)>& fill)
{
    // A link at `target` stays a link: the copy replaces the file it names,
    // found once here and replaced only while the link still names it.
    const os::Replacement replaced(target);
    if (!replaced.isValid())
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2").arg(target, replaced.error()));
    const QString temp = replaced.temporaryName();
    try {
        fill(temp);
    } catch (const DbError& e) {
        // Whatever of the copy was made goes, and the record of unfinished
        // targets is told.
        os::removeOwnFile(temp);
        if ((e.code() & 0xff) == SQLITE_FULL)
            throw;
        throw DbError(QStringLiteral("The copy \"%1\" could not be written: %2").arg(target, e.message()), e.code());
    }
    QString why;
    if (replaced.file() != os::finalFile(source) && !os::clearStaleJournals(replaced.file(), &why)) {
        os::removeOwnFile(temp);
        throw DbError(QStringLiteral("The copy \"%1\" could not be put in place: %2").arg(target, why));
    }
    if (!replaced.putInPlace(temp, &why)) {
        os::removeOwnFile(temp);
        throw DbError(QStringLiteral("The copy \"%1\" could not be put in place: %2").arg(target, why));
    }
}

}  // namespace

void Database::copyInto(const QString& newFile, const os::CopyProgress& progress, const std::function<bool()>& going)
{
    if (depth_ > 0)
        throw DbError(QStringLiteral("A copy of the database cannot be made while changes are in progress."));
    endRead();
    beforeWrite();
    vacuumInto(db_, path_, newFile, progress, nullptr, going);
}

void Database::backupTo(const QString& target)
{
    if (depth_ > 0)
        throw DbError(QStringLiteral("A copy of the database cannot be made while changes are in progress."));
    endRead();
    LockedCopy(path_).writeTo(target);
}

void Database::compactTo(const QString& target)
{
    replaceByCompactCopy(path_, target, [this](const QString& temp) { copyInto(temp); });
}

void compactFileTo(const QString& path, const QString& target, const os::CopyProgress& progress,
                   const std::atomic<bool>* stop)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(abs).isFile())
        throw DbError(QStringLiteral("The database file \"%1\" does not exist.").arg(path), SQLITE_CANTOPEN);
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(abs).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    struct Close {
        sqlite3* h;
        ~Close() { sqlite3_close_v2(h); }
    } close{h};
    if (rc != SQLITE_OK)
        throw DbError(QStringLiteral("The database \"%1\" cannot be opened: %2")
                          .arg(path, h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("out of memory")),
                      rc);
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, 5000);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    registerSqlFunctions(h);
    // Reading the schema here makes a file that is not a database fail now
    // (and rolls back a journal a crash left, as any opening does).
    if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("The database \"%1\" cannot be opened: %2")
                          .arg(path, QString::fromUtf8(sqlite3_errmsg(h))),
                      sqlite3_extended_errcode(h));
    replaceByCompactCopy(abs, target, [&](const QString& temp) { vacuumInto(h, abs, temp, progress, stop); });
}

}  // namespace vantor::db
