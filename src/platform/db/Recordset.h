#pragma once
// A table cursor on one table of the database, ordered by one of its named
// indexes and moved by seeks and steps, with a one-row edit buffer.
//
// Order: the index's columns in turn, each with its collation, Null before
// any value, then the row id as the final tie-break. Without an index the
// order is the row id.
//
// Seeks: the keys fix the index's parts from the first one on. A key part
// left out sorts below every value (also below Null), so on ParentKey
// (Archive, Sex, Name, Number) seek(">=", "No") and seek(">", "No") land on
// the first "No" row and seek("=", "No", "Male") on the first row with both.
// The trailing row number that ends most indexes is only a tie-break: when
// the keys fix every part before it, the comparison is over the given parts
// only, so on BreederKey (Breeder, Number) seek(">", "Smith") lands on the
// first breeder after "Smith" and seek("<=", "Smith") on the last "Smith".
// After a seek that finds nothing, noMatch() is true and the cursor is at
// eof() (no current row).
//
// Steps past either end leave the cursor at bof()/eof() with no current
// row; a further step the same way stays there; a step back returns to the
// first/last row. Any move drops a pending edit or new row (as a table
// cursor does); a dropped new row leaves its reserved number unused.
//
// New rows: addNew() on a table whose key is an automatic number reserves
// the next number at once (sqlite_sequence is advanced in its own short
// transaction) so field("Number") is readable before update(); the row is
// written only by update(). cancelUpdate() leaves the number as a gap; it
// is never handed out again. Fields not set take the column defaults.
// After update() of a new row the current row is the one that was current
// before addNew() (or none, as it was); lastModified() is the new row's
// bookmark. After update() of an edit the edited row stays current.
// update() and remove() each run in one transaction (a savepoint when the
// caller has one open). After remove() there is no current row; moveNext()
// goes on to the row that followed the removed one.

#include "platform/db/Database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

namespace vantor::db {

// Action codes of a data control's validate event.
enum DataAction : int {
    DataActionCancel = 0,
    DataActionMoveFirst = 1,
    DataActionMovePrevious = 2,
    DataActionMoveNext = 3,
    DataActionMoveLast = 4,
    DataActionAddNew = 5,
    DataActionUpdate = 6,
    DataActionDelete = 7,
    DataActionFind = 8,
    DataActionBookmark = 9,
    DataActionClose = 10,
    DataActionUnload = 11,
};

enum class SeekOp { Equal, GreaterEqual, Greater, LessEqual, Less };
// "=", ">=", ">", "<=", "<"; throws DbError for anything else.
SeekOp seekOpFromText(const QString& op);

using Bookmark = qint64;  // the row id
constexpr Bookmark NoBookmark = 0;

// Told of every move of a recordset: aboutToMove() before the current row is
// left (with the action code), moved() after the cursor arrived (also when
// it arrived at bof/eof). Exactly one pair per move.
class MoveObserver {
public:
    virtual ~MoveObserver() = default;
    virtual void aboutToMove(int action) = 0;
    virtual void moved() = 0;
};

class Recordset : private LiveReader {
public:
    enum class EditMode { None, Edit, AddNew };

    // Opens a cursor on `table` (name in any letter case; must exist) in row
    // id order, on its first row.
    Recordset(std::shared_ptr<Database> db, const QString& table, bool readOnly = false);
    ~Recordset() override;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    Database& database() const { return *db_; }
    QString table() const { return table_; }
    bool readOnly() const { return readOnly_; }

    // Orders the cursor by the index "<table>_<name>" and moves to its first
    // row (a move: the observer sees DataActionMoveFirst). Throws DbError
    // when the table has no such index. An empty name returns to row id order.
    void setIndex(const QString& name);
    QString index() const { return indexName_; }
    QStringList indexColumns() const;

    void seek(SeekOp op, const QVariantList& keys);
    void seek(const QString& op, const QVariantList& keys) { seek(seekOpFromText(op), keys); }
    template <class... K>
    void seek(const QString& op, const K&... keys)
    {
        seek(seekOpFromText(op), QVariantList{QVariant(keys)...});
    }
    bool noMatch() const { return noMatch_; }

    // Finds the first/last row in the current order, or the next/previous
    // one from the current row, for which `criteria` holds: an SQL condition
    // written by the program over this table's columns, with every value
    // bound through `params` (never pasted into the text). A move
    // (DataActionFind). When nothing matches, noMatch() is true and the
    // current row stays as it was.
    void findFirst(const QString& criteria, const QVariantList& params = {});
    void findLast(const QString& criteria, const QVariantList& params = {});
    void findNext(const QString& criteria, const QVariantList& params = {});
    void findPrevious(const QString& criteria, const QVariantList& params = {});

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool bof() const { return state_ == State::Bof || state_ == State::Empty; }
    bool eof() const { return state_ == State::Eof || state_ == State::Empty; }
    // True when a row is current (or a new row is being entered).
    bool hasCurrent() const;

    Bookmark bookmark() const;  // throws when no current row
    void setBookmark(Bookmark b);  // a move (DataActionBookmark); throws when the row is gone
    Bookmark lastModified() const { return lastModified_; }
    // Number of rows of the table.
    int recordCount();
    // Re-reads the table and moves to the first row (DataActionMoveFirst).
    void requery();
    // Re-reads the current row's values in place (no move).
    void refreshCurrent();

    int fieldCount() const { return int(columns_.size()); }
    QString fieldName(int i) const { return columns_.value(i); }
    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    // Value of a field of the current row (or of the edit buffer while
    // editing); names in any letter case. Throws DbError when there is no
    // current row or no such field.
    QVariant field(const QString& name) const;
    QVariant operator[](const QString& name) const { return field(name); }
    // Sets a field of the edit buffer; only between edit()/addNew() and
    // update()/cancelUpdate().
    void setField(const QString& name, const QVariant& value);

    void addNew();        // a move (DataActionAddNew)
    void edit();          // throws when no current row or read-only
    void update();        // writes the changed fields
    void cancelUpdate();  // drops the edit buffer
    void remove();        // deletes the current row
    EditMode editMode() const { return editMode_; }

    void setObserver(MoveObserver* observer) { observer_ = observer; }
    MoveObserver* observer() const { return observer_; }

private:
    enum class State { Empty, Bof, Eof, Row, Removed };
    struct Part {
        int column;  // index into columns_, -1 for the row id
        QString expr;     // SQL expression of the part ("Name" or rowid)
        QString collate;  // empty when the column's own collation applies
    };
    class MoveScope;

    int columnIndex(const QString& name) const;
    void requireCurrent() const;
    void requireWritable() const;
    QString selectList() const;
    bool loadBy(const QString& where, const QVariantList& params, const QString& orderBy, bool useIndex = true);
    void rebuildSql();
    QString buildOrderBy(bool forward) const;
    bool findBeyond(int parts, const QVariantList& vals, bool inclusive, bool forward);
    bool runCandidate(const QStringList& conds, const QVariantList& params, bool forward);
    QString orderBy(bool forward) const;
    void dropPending();
    void find(const QString& criteria, const QVariantList& params, bool fromCurrent, bool forward);

    // Rows are read straight from the statement that found them; a column
    // is converted when asked for, and the rest when the statement must go
    // on or let go (materialize()).
    void takeRow(sqlite3_stmt* st);
    QVariant columnAt(int i) const;
    void materialize() const;
    const QVariantList& position() const;  // key tuple of the current (or removed) row
    void keepAllValues(const QVariantList& values);

    // One of this cursor's own prepared statements, reset and bound.
    sqlite3_stmt* statement(const QString& sql, const QVariantList& params, int forStream = -1);

    // Streams: per direction, one live statement stepped row by row. A walk
    // from a row runs a chain of segments (each an index range), nearest
    // first, that together hold every row beyond it in order.
    struct Segment {
        QString sql;
        QVariantList params;
    };
    struct Stream {
        QVector<Segment> chain;
        int at = -1;
        sqlite3_stmt* st = nullptr;
        quint64 generation = 0;
        qint64 changes = 0;
    };
    enum { Forward = 0, Backward = 1 };
    bool startStream(int dir, bool fromCurrent);
    bool streamStep(int dir);
    bool streamUsable(int dir) const;
    void dropStreams();
    QVector<Segment> chainFrom(const QVariantList& vals, bool forward) const;
    void releaseRead() override;

    struct OwnStatements {
        QHash<QString, sqlite3_stmt*> byText;
        ~OwnStatements();
    };

    std::shared_ptr<Database> db_;
    QString table_;
    bool readOnly_ = false;
    QStringList columns_;
    QStringList collations_;  // declared collation of each column
    int rowidColumn_ = -1;    // column that is the row id, -1 when none
    bool autoNumber_ = false;

    QString indexName_;
    QString indexSql_;  // quoted real index name, empty in row id order
    QVector<Part> parts_;
    int declaredParts_ = 0;
    QVector<QVariant> defaults_;  // column defaults shown in a new row
    QString selectSql_, indexClause_, orderFwd_, orderBwd_;
    QString filter_;  // extra condition of a find, empty otherwise
    QVariantList filterParams_;

    OwnStatements own_;
    Stream streams_[2];
    int synced_ = -1;  // the stream stepped to the current row, -1 none

    State state_ = State::Empty;
    bool noMatch_ = false;
    qint64 rowid_ = 0;
    mutable QVariantList values_;
    mutable QVector<bool> have_;
    mutable sqlite3_stmt* rowStmt_ = nullptr;  // holds the current row's unread columns
    mutable QVariantList position_;
    mutable bool positionKnown_ = false;

    EditMode editMode_ = EditMode::None;
    QVariantList buffer_;
    QVector<bool> changed_;
    std::optional<qint64> reserved_;
    State savedState_ = State::Empty;
    qint64 savedRowid_ = 0;
    QVariantList savedValues_, savedPosition_;
    bool savedPositionKnown_ = false;
    Bookmark lastModified_ = NoBookmark;

    MoveObserver* observer_ = nullptr;
};

}  // namespace vantor::db
