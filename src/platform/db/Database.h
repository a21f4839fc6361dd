#pragma once
// The open livestock database: one SQLite connection with the program's
// pragmas and SQL functions, parameterised statements, transactions and
// read-only snapshots of query results.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace vantor::db {

// A stored UTF-8 text as a QString, every character kept: QString::fromUtf8
// drops a leading U+FEFF (a byte-order mark), which would make the text read
// differ from the text stored and compared in SQL. Bytes that are no UTF-8
// (a damaged file) read as U+FFFD, one for each byte of a sequence that is
// cut short or malformed, as QString::fromUtf8 reads them. Every text the
// program reads from SQLite (a column, an argument of its SQL functions, the
// text jet_like() matches) decodes so.
QString storedText(const char* utf8, qsizetype bytes);

// Every failure of this layer (file missing, bad SQL, constraint, no current
// record, malformed LIKE pattern, ...) is thrown as a DbError; what() is a
// message fit to show the user.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0);
    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return code_; }  // SQLite result code, 0 when not from SQLite

private:
    int code_;
};

// The rows of one SELECT, read into memory; read-only. A snapshot opens on
// its first row (bof() and eof() both true when it is empty).
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(QStringList names, QVector<QVariantList> rows);

    int recordCount() const { return int(rows_.size()); }
    bool bof() const { return rows_.isEmpty() || pos_ < 0; }
    bool eof() const { return rows_.isEmpty() || pos_ >= rows_.size(); }
    void moveFirst() { pos_ = 0; }
    void moveLast() { pos_ = int(rows_.size()) - 1; }
    void moveNext();      // stays at eof once there
    void movePrevious();  // stays at bof once there
    int absolutePosition() const { return pos_; }
    void setAbsolutePosition(int row);

    int fieldCount() const { return int(names_.size()); }
    QString fieldName(int i) const { return names_.value(i); }
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    // Field of the current row by name (any letter case) or position;
    // throws DbError when there is no current row or no such field.
    QVariant field(const QString& name) const;
    QVariant field(int i) const;
    QVariant operator[](const QString& name) const { return field(name); }

    const QVector<QVariantList>& rows() const { return rows_; }

private:
    int indexOf(const QString& name) const;
    QStringList names_;
    QVector<QVariantList> rows_;
    int pos_ = 0;
};

class Database;

// The rows of one SELECT read in place, one step at a time: the columns a
// caller asks for are read straight from the statement, without copying
// every row into a Snapshot first. Each column converts as columnValue()
// converts it (text() and integer() give what field(c).toString() and
// field(c).toLongLong() of a snapshot give). The statement comes from the
// database's cache and goes back to it, reset, when the reader ends; a
// second reader of the same text while the first still reads gets a
// statement of its own. Reads join the read transaction as query() does.
class RowReader {
public:
    RowReader(Database& db, const QString& sql, const QVariantList& params = {});
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Steps to the next row: false after the last one. Throws DbError.
    bool next();
    int columnCount() const;
    bool isNull(int column) const;
    qint64 integer(int column) const;  // Null: 0
    double real(int column) const;     // Null: 0
    QString text(int column) const;    // Null: a null QString
    QVariant value(int column) const;  // as columnValue()

private:
    Database& db_;
    sqlite3_stmt* st_ = nullptr;
};

// A cursor that keeps statements stepped between calls (and so holds the
// file's read lock). The database tells it to let go before a write, at the
// end of the read transaction and when the event loop comes back.
class LiveReader {
public:
    virtual ~LiveReader() = default;
    // Keep what the current row shows, then reset every pending statement.
    virtual void releaseRead() = 0;
};

// A table's columns as the schema declares them (pragma table_info and the
// column metadata), in their declared order.
struct TableInfo {
    QString name;  // as the schema spells it
    struct Column {
        QString name, type, collation;  // collation "BINARY" when none is declared
        QVariant defaultValue;          // its SQL text, or Null
        int primaryKey = 0;             // position in the primary key, 0 when not in it
        bool autoIncrement = false;
    };
    QVector<Column> columns;
};

// Whether a connection has the program's SQL functions (SqlFunctions.h).
// A file whose schema calls one of them cannot be read on a connection that
// has them; one without them reads its schema and its tables (a call to
// them is then an unknown function, met only where it is evaluated), which
// is what checking, repairing and salvaging a file from elsewhere need.
enum class SqlFunctionUse { Registered, Withheld };

class Database {
public:
    // Opens an existing database file (never creates one): trusted_schema=OFF,
    // journal_mode=DELETE, synchronous=FULL, ucase() and jet_like()
    // registered unless withheld. Throws DbError when the file is missing or
    // not a database. `fileLayer` names an SQLite file layer of the
    // program's own (pageCountingLayer of PageReads.h); none: SQLite's.
    static std::shared_ptr<Database> open(const QString& path, bool readOnly = false,
                                          SqlFunctionUse functions = SqlFunctionUse::Registered,
                                          const char* fileLayer = nullptr);
    // Closes every connection of this process still open, at once: its
    // statements finalized, an open transaction rolled back (by the close).
    // For an end of the program that cannot unwind to the owners (a lost
    // display, a fatal message): the objects stay, closed, and nothing may
    // use them afterwards but their destructors. Call once every job has
    // stopped. Returns how many were open.
    static int closeEveryConnection();
    ~Database();
    Database(const Database&) = delete;
    // Gives a connection opened with its functions withheld the program's SQL
    // functions, once its schema has been looked at (a schema object can
    // never call them: they are direct-only).
    void registerFunctions();
    Database& operator=(const Database&) = delete;

    QString path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    // Runs one statement with bound parameters (positional ? or ?NNN);
    // returns the number of rows changed.
    int exec(const QString& sql, const QVariantList& params = {});
    // Runs a SELECT with bound parameters and returns all its rows.
    Snapshot query(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant when no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    qint64 lastInsertRowId() const;

    // Transactions nest: the outermost begin() starts a transaction, inner
    // ones are savepoints. Prefer the Transaction guard below.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }

    bool hasTable(const QString& name);
    QStringList tables();
    // Real column names of a table in their declared order (empty if none).
    QStringList columns(const QString& table);
    // The table named `table` (letter case of ASCII letters not counting),
    // or null when there is none. Kept from call to call while the file's
    // schema stays as it was (whichever connection changes it).
    std::shared_ptr<const TableInfo> tableInfo(const QString& table);
    // "ok" when the file is sound, otherwise SQLite's findings, one per line.
    // `tablesOnly` leaves out whether the indexes match their tables (quick
    // check): no index expression or WHERE clause is evaluated.
    QString integrityCheck(bool tablesOnly = false);
    // Writes a complete copy of the database into `newFile`, a name no file
    // has yet (a copy in the making, os::Replacement::temporaryName): created
    // readable and writable by its owner only (0600) and filled by VACUUM
    // INTO. On failure it is removed and DbError is thrown (SQLITE_FULL,
    // with a message that says so, when the disk is full). `progress`, when
    // given, is told the copy's bytes so far against the file's size when
    // they have grown; `going`, when given, is asked every few thousand steps
    // of the copy whether it is to go on: when not, the copy ends
    // (SQLITE_INTERRUPT) and is removed.
    void copyInto(const QString& newFile, const std::function<void(qint64 done, qint64 total)>& progress = {},
                  const std::function<bool()>& going = {});
    // Writes a compacted copy of the database to `target` (copyInto a
    // temporary file beside the file `target` names, then renamed over that
    // file while `target` still names it). On failure the old target is left
    // as it was and DbError is thrown.
    void compactTo(const QString& target);
    // Writes a copy of the file's bytes to `target` as they are under a read
    // transaction of a connection of its own (LockedCopy), in the same way:
    // far quicker than a compacted copy, which rebuilds every table and
    // index. Throws DbError on failure (SQLITE_FULL when the disk is full).
    void backupTo(const QString& target);

    // Keeps the file locked by this connection between statements (SQLite's
    // exclusive locking mode) so that reads skip the per-statement lock and
    // cache check: several times faster browsing and look-ups, but no other
    // connection (in this program or another) can use the file meanwhile.
    // Off by default; turning it off releases the lock.
    void setExclusiveLock(bool on);
    bool exclusiveLock() const { return exclusive_; }

    sqlite3* handle() const { return db_; }

    // The read transaction: reads outside a write transaction share one
    // (deferred) transaction, opened by the first read and ended when the
    // event loop next runs, at the next write or transaction, or by
    // endRead(), so one user action pays the file lock once and a cursor's
    // live statements stay valid across it. No other connection can write
    // the file meanwhile; the program holds its file alone.
    void beginRead();
    void endRead();
    bool inReadTransaction() const { return readTxn_; }
    // Counts the ends of read transactions and the writes of this
    // connection; a live statement older than the current value is stale.
    quint64 readGeneration() const { return generation_; }
    void addReader(LiveReader* reader);
    void removeReader(LiveReader* reader);

    // Statement cache used by this layer; the statement comes back reset
    // with its parameters bound. Internal use.
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params = {});
    // Steps a pragma that reads, as a cached statement of its own inside the
    // read transaction (its table-valued form compiles it again on every
    // read), handing each row to `row`; returns the rows read. Throws DbError.
    int readPragma(const QString& sql, const std::function<void(sqlite3_stmt*)>& row);
    [[noreturn]] void fail(const QString& what) const;

private:
    friend class RowReader;
    // A writer that finds the file busy waits: for as long as a LockedCopy
    // holds it, and for five seconds otherwise.
    static int busyWait(void* db, int count);
    quint64 fileDevice_ = 0;
    quint64 fileInode_ = 0;
    qint64 busySince_ = 0;
    Database(sqlite3* db, QString path, bool readOnly);
    // A statement for a reader: the cached one, unless another reader holds
    // it; then one of the reader's own. release() resets a cached statement
    // and finalizes any other.
    sqlite3_stmt* acquire(const QString& sql, const QVariantList& params);
    void release(sqlite3_stmt* st);
    // The cached statement `st` of `sql` reset (or compiled and cached when
    // null), with `params` bound.
    sqlite3_stmt* cachedStatement(const QString& sql, sqlite3_stmt* st, const QVariantList& params);
    QVector<sqlite3_stmt*> held_;      // cached statements that a reader is stepping
    QVector<sqlite3_stmt*> orphaned_;  // of those, the ones the cache has let go
    qint64 tablesSchema_ = -1;     // the schema version tables_ was read at
    QHash<QString, std::shared_ptr<const TableInfo>> tables_;
    sqlite3* db_ = nullptr;
    QString path_;
    bool readOnly_ = false;
    int depth_ = 0;
    bool exclusive_ = false;
    bool readTxn_ = false;
    bool idlePosted_ = false;
    quint64 generation_ = 1;
    QVector<LiveReader*> readers_;
    std::shared_ptr<Database*> self_;  // the idle release's weak handle
    QHash<QString, sqlite3_stmt*> cache_;
    // The field names of a statement's columns, shared by every snapshot of
    // the same columns: looked up by the names as SQLite gives them (each
    // followed by a 0 byte), so a statement compiled again after a change
    // of the schema finds its new names.
    QStringList columnNames(sqlite3_stmt* st);
    QHash<QByteArray, QStringList> names_;
    QByteArray namesKey_;
    void releaseReaders();
    void beforeWrite();
};

// Rolls back unless commit() was called. Nested guards are savepoints.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

// Binds a value: a null or invalid QVariant is SQL NULL; bool -> 0/1;
// integers -> INTEGER; double -> REAL; QByteArray -> BLOB; QDate -> ISO text;
// anything else -> its text.
void bindValue(sqlite3_stmt* st, int index, const QVariant& value);
// Reads a column: INTEGER -> qlonglong, REAL -> double, TEXT -> QString,
// BLOB -> QByteArray, NULL -> QVariant().
QVariant columnValue(sqlite3_stmt* st, int column);
// Quotes an identifier taken from the schema ("Name" with quotes doubled).
QString quoteIdentifier(const QString& name);

}  // namespace vantor::db
