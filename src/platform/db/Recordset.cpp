/*
 * Gives one table a cursor that reads its rows one at a time in the order of a key: the row id by
 * default, or an index chosen by setIndex with the row id added as a last part. Rows come from
 * prepared statements cached by SQL text. A move either steps an open stream, a statement still
 * walking in the same direction, or starts a new one from the current row's key tuple as a chain
 * of segment queries, each one index range. Seeks, finds and bookmarks run single LIMIT 1 queries
 * through loadBy. Column values are read lazily from the statement that produced the row, and
 * materialize copies them out before that statement is reset or stepped. Edits wait in a buffer
 * until update writes them in a transaction, and MoveScope wraps each move to tell the observer
 * and drop any pending edit.
 */
#include "platform/db/Recordset.h"

#include <sqlite3.h>

namespace vantor::db {

// Only the five comparison spellings are accepted, with surrounding blanks ignored, so " >= "
// gives GreaterEqual; any other text throws, quoting the text as given.
SeekOp seekOpFromText(const QString& op)
{
    const QString o = op.trimmed();
    if (o == QLatin1String("="))
        return SeekOp::Equal;
    if (o == QLatin1String(">="))
        return SeekOp::GreaterEqual;
    if (o == QLatin1String(">"))
        return SeekOp::Greater;
    if (o == QLatin1String("<="))
        return SeekOp::LessEqual;
    if (o == QLatin1String("<"))
        return SeekOp::Less;
    throw DbError(QStringLiteral("\"%1\" is not a seek comparison.").arg(op));
}

namespace {

// Decodes a column default written as a plain literal; anything else
// (an expression) is left to the database and reads as Null until saved.
QVariant literalDefault(const QVariant& dflt)
{
    // An invalid variant and a Null variant both mean the column has no default.
    if (!dflt.isValid() || dflt.isNull())
        return QVariant();
    QString s = dflt.toString().trimmed();
    // Strips any number of enclosing parentheses, so "((5))" is read as "5".
    while (s.size() >= 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
        s = s.mid(1, s.size() - 2).trimmed();
    // A quoted literal loses its quotes and has doubled quotes undone: 'it''s' gives it's.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) {
        QString body = s.mid(1, s.size() - 2);
        body.replace(QLatin1String("''"), QLatin1String("'"));
        return body;
    }
    if (s.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    bool ok = false;
    // Integers are tried before doubles, so "5" stays an integer, "2.5" becomes a double, and a
    // word such as CURRENT_TIMESTAMP falls through to Null.
    const qlonglong i = s.toLongLong(&ok);
    if (ok)
        return i;
    const double d = s.toDouble(&ok);
    if (ok)
        return d;
    return QVariant();
}

// Treats an invalid variant and a Null variant alike as SQL Null.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

// ---------------------------------------------------------------- set-up

Recordset::Recordset(std::shared_ptr<Database> db, const QString& table, bool readOnly)
    : db_(std::move(db)), readOnly_(readOnly)
{
    if (!db_)
        throw DbError(QStringLiteral("No database is open."));
    // table_ then takes the name as the schema spells it, not as the caller typed it.
    const std::shared_ptr<const TableInfo> info = db_->tableInfo(table);
    if (!info)
        throw DbError(QStringLiteral("The table \"%1\" does not exist in this database.").arg(table));
    table_ = info->name;
    // A read-only database forces the recordset read-only whatever the caller asked.
    if (db_->readOnly())
        readOnly_ = true;

    // An INTEGER column in the primary key becomes the row id column, but only when it is the only
    // key column; a composite key drops it again below, and ordering then uses the bare rowid.
    int pkCount = 0;
    QVector<QVariant> defaults;
    for (const TableInfo::Column& c : info->columns) {
        columns_ << c.name;
        defaults << literalDefault(c.defaultValue);
        collations_ << c.collation;
        if (c.primaryKey > 0) {
            ++pkCount;
            if (c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
                rowidColumn_ = int(columns_.size()) - 1;
                autoNumber_ = c.autoIncrement;
            }
        }
    }
    if (pkCount != 1) {
        rowidColumn_ = -1;
        autoNumber_ = false;
    }
    defaults_ = defaults;
    // The default order is by row id alone, through its named column when there is one.
    parts_ = {Part{rowidColumn_, rowidColumn_ >= 0 ? quoteIdentifier(columns_[rowidColumn_]) : QStringLiteral("rowid"),
                   QString()}};
    declaredParts_ = 1;
    rebuildSql();
    // Registered before the first read; if loading the first row throws, it is unregistered again
    // so the database keeps no pointer to an object that was never built.
    db_->addReader(this);
    try {
        if (!startStream(Forward, false))
            state_ = State::Empty;
    } catch (...) {
        db_->removeReader(this);
        throw;
    }
}

// Finalizes every statement the recordset prepared, including those still held by a stream or the
// current row.
Recordset::OwnStatements::~OwnStatements()
{
    for (sqlite3_stmt* st : std::as_const(byText))
        sqlite3_finalize(st);
}

// Must run after parts_ or indexSql_ change, since every query is assembled from these cached
// pieces. The select list always puts rowid first, so table column i is result column i + 1.
void Recordset::rebuildSql()
{
    selectSql_ = QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + quoteIdentifier(table_);
    indexClause_ = indexSql_.isEmpty() ? QString() : QStringLiteral(" INDEXED BY ") + indexSql_;
    orderFwd_ = buildOrderBy(true);
    orderBwd_ = buildOrderBy(false);
}

Recordset::~Recordset() { db_->removeReader(this); }

// Names the key parts in order, writing "rowid" for a part that has no named column.
QStringList Recordset::indexColumns() const
{
    QStringList out;
    for (const auto& p : parts_)
        out << (p.column >= 0 ? columns_[p.column] : QStringLiteral("rowid"));
    return out;
}

int Recordset::columnIndex(const QString& name) const
{
    // Most callers spell the name as the table does.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i] == name)
            return i;
    // A case-insensitive match is the fallback; the result is -1 when neither pass finds the name.
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Recordset::selectList() const
{
    QStringList cols{QStringLiteral("rowid")};
    for (const auto& c : columns_)
        cols << quoteIdentifier(c);
    return cols.join(QLatin1String(", "));
}

QString Recordset::orderBy(bool forward) const { return forward ? orderFwd_ : orderBwd_; }

// Backward order puts DESC on every part after its collation, so parts a and rowid give "a, rowid"
// forward and "a DESC, rowid DESC" backward.
QString Recordset::buildOrderBy(bool forward) const
{
    QStringList terms;
    for (const auto& p : parts_)
        terms << p.expr + p.collate + (forward ? QString() : QStringLiteral(" DESC"));
    return terms.join(QLatin1String(", "));
}

// ---------------------------------------------------------------- cursor

void Recordset::takeRow(sqlite3_stmt* st)
{
    // Makes a stepped row current without reading its columns: have_ is cleared, and columnAt
    // reads each value from st on first use for as long as rowStmt_ still points at it.
    rowid_ = sqlite3_column_int64(st, 0);
    const int n = int(columns_.size());
    if (values_.size() != n)
        values_ = QVariantList(n);
    have_.fill(false, n);
    rowStmt_ = st;
    positionKnown_ = false;
    state_ = State::Row;
}

// Caches into mutable members from a const method. With no statement behind the row, an unread
// column comes back Null.
QVariant Recordset::columnAt(int i) const
{
    if (!have_[i]) {
        values_[i] = rowStmt_ ? columnValue(rowStmt_, i + 1) : QVariant();
        have_[i] = true;
    }
    return values_[i];
}

// Copies every unread column and then detaches from the statement, so that resetting or stepping
// it later leaves the current values intact.
void Recordset::materialize() const
{
    if (!rowStmt_)
        return;
    for (int i = 0; i < have_.size(); ++i)
        columnAt(i);
    rowStmt_ = nullptr;
}

// Installs values as if all had been read, with no statement behind them. It is used to restore a
// row saved before a find or an addNew.
void Recordset::keepAllValues(const QVariantList& values)
{
    values_ = values;
    have_.fill(true, int(values_.size()));
    rowStmt_ = nullptr;
}

// The current row's key tuple in parts_ order, with rowid_ standing in for a part without a named
// column. It is cached until the next takeRow, and later moves on a removed row start from it.
const QVariantList& Recordset::position() const
{
    if (!positionKnown_) {
        position_.clear();
        for (const auto& p : parts_)
            position_ << (p.column >= 0 ? columnAt(p.column) : QVariant(rowid_));
        positionKnown_ = true;
    }
    return position_;
}

// Hands out the cached statement for sql, preparing it once; forStream is the direction of the
// stream that will own it.
sqlite3_stmt* Recordset::statement(const QString& sql, const QVariantList& params, int forStream)
{
    sqlite3_stmt* st = own_.byText.value(sql, nullptr);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(db_->handle(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            db_->fail(QStringLiteral("Reading table \"%1\"").arg(table_));
        }
        // Once 64 texts are cached, every statement not held by a stream or the current row is
        // finalized before the new one is added; the held ones stay valid.
        if (own_.byText.size() >= 64) {  // seeks with many different Null patterns
            for (auto it = own_.byText.begin(); it != own_.byText.end();) {
                if (*it == streams_[0].st || *it == streams_[1].st || *it == rowStmt_) {
                    ++it;
                } else {
                    sqlite3_finalize(*it);
                    it = own_.byText.erase(it);
                }
            }
        }
        own_.byText.insert(sql, st);
    } else {
        // The statement may hold the current row or a stream: the caller is
        // about to move, so what it held is no longer wanted.
        if (st == rowStmt_)
            rowStmt_ = nullptr;
        // A stream of the other direction that shares this statement text loses it, since
        // rebinding would move it off its place.
        for (int d = 0; d < 2; ++d)
            if (d != forStream && streams_[d].st == st) {
                streams_[d] = Stream();
                if (synced_ == d)
                    synced_ = -1;
            }
        // Reset and cleared before binding, so parameters from the last use never leak into this
        // one.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    for (int i = 0; i < params.size(); ++i)
        bindValue(st, i + 1, params[i]);
    return st;
}

// Runs one "first row in order" query; on a row makes it current.
bool Recordset::loadBy(const QString& where, const QVariantList& params, const QString& order, bool useIndex)
{
    // Builds SELECT … [INDEXED BY …] WHERE (filter) AND where ORDER BY order LIMIT 1. The filter
    // parameters are bound first because the filter comes first in the text: filter "a = ?" with
    // [5] and where "b > ?" with [2] bind [5, 2].
    QString sql;
    sql.reserve(selectSql_.size() + indexClause_.size() + where.size() + order.size() + 32);
    sql += selectSql_;
    if (useIndex)
        sql += indexClause_;
    QVariantList all;
    const QVariantList* bound = &params;
    if (!filter_.isEmpty()) {
        sql += QLatin1String(" WHERE (") + filter_ + QLatin1Char(')');
        if (!where.isEmpty())
            sql += QLatin1String(" AND ") + where;
        all = filterParams_ + params;
        bound = &all;
    } else if (!where.isEmpty()) {
        sql += QLatin1String(" WHERE ") + where;
    }
    if (!order.isEmpty())
        sql += QLatin1String(" ORDER BY ") + order;
    sql += QLatin1String(" LIMIT 1");
    // beginRead is called before the statement is fetched or stepped.
    db_->beginRead();
    sqlite3_stmt* st = statement(sql, *bound);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        takeRow(st);
        // The row came from no stream, so neither stream may simply step on from it.
        synced_ = -1;
        return true;
    }
    // Reset on no row so the statement holds no read.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        db_->fail(QStringLiteral("Reading table \"%1\"").arg(table_));
    return false;
}

// Joins the conditions with AND and takes the first row in the order of that direction.
bool Recordset::runCandidate(const QStringList& conds, const QVariantList& params, bool forward)
{
    return loadBy(conds.join(QLatin1String(" AND ")), params, orderBy(forward));
}

// Finds the first row (forward) or last row (backward) whose first `n`
// key parts compare beyond `vals`: greater (forward) or less (backward),
// or equal too when `inclusive`. Each candidate query fixes a prefix of the
// key by equality and puts a range on the next part, so each is one index
// seek; the candidates are tried nearest first.
bool Recordset::findBeyond(int n, const QVariantList& vals, bool inclusive, bool forward)
{
    // Forward from a key without Nulls, one row-value comparison does: a row
    // with a Null part sorts below the key at that part, and the comparison
    // leaves it out, as it should.
    if (forward && n > 1) {
        // The single comparison is used only when no part is Null or has its own collation. Keys
        // a, rowid with values (3, 7), exclusive, give "(a, rowid) > (?, ?)" bound to [3, 7].
        bool plain = true;
        for (int i = 0; i < n && plain; ++i)
            plain = !isNull(vals[i]) && parts_[i].collate.isEmpty();
        if (plain) {
            QStringList exprs, marks;
            QVariantList params;
            for (int i = 0; i < n; ++i) {
                exprs << parts_[i].expr;
                marks << QStringLiteral("?");
                params << vals[i];
            }
            return loadBy(QLatin1Char('(') + exprs.join(QLatin1String(", ")) +
                              (inclusive ? QStringLiteral(") >= (") : QStringLiteral(") > (")) +
                              marks.join(QLatin1String(", ")) + QLatin1Char(')'),
                          params, orderBy(true));
        }
    }
    // Candidates go from the last part to the first. Forward from (3, 7) on parts a, b tries "a =
    // 3 AND b > 7" and then "a > 3". Inclusive applies to the last part only, so the first try
    // becomes b >= 7.
    for (int j = n - 1; j >= 0; --j) {
        QStringList eq;
        QVariantList params;
        for (int i = 0; i < j; ++i) {
            const Part& p = parts_[i];
            if (isNull(vals[i])) {
                eq << p.expr + QStringLiteral(" IS NULL");
            } else {
                eq << p.expr + p.collate + QStringLiteral(" = ?");
                params << vals[i];
            }
        }
        const Part& p = parts_[j];
        const bool incl = inclusive && j == n - 1;
        const QVariant& v = vals[j];
        if (forward) {
            QStringList conds = eq;
            QVariantList ps = params;
            // A Null key value sorts lowest, so forward every non-Null value at that part is
            // beyond it. Inclusive adds no condition, leaving just the equal prefix.
            if (isNull(v)) {
                if (!incl)
                    conds << p.expr + QStringLiteral(" IS NOT NULL");
            } else {
                conds << p.expr + p.collate + (incl ? QStringLiteral(" >= ?") : QStringLiteral(" > ?"));
                ps << v;
            }
            if (runCandidate(conds, ps, true))
                return true;
        } else {
            // Backward, smaller values come first, then the Null range, since Nulls sort below
            // every value.
            if (!isNull(v)) {
                QStringList conds = eq;
                QVariantList ps = params;
                conds << p.expr + p.collate + (incl ? QStringLiteral(" <= ?") : QStringLiteral(" < ?"));
                ps << v;
                if (runCandidate(conds, ps, false))
                    return true;
            }
            // From a Null value nothing is smaller at that part, so only the inclusive case tries
            // the Null rows themselves.
            if (!isNull(v) || incl) {
                QStringList conds = eq;
                conds << p.expr + QStringLiteral(" IS NULL");
                if (runCandidate(conds, params, false))
                    return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- streams

// The segments that hold, in order, every row beyond the key tuple `vals`
// (all parts, so no row is equal to it). Each fixes a prefix of the key and
// puts a range on the next part; Nulls sort first, so going back a Null
// range follows each value range.
QVector<Recordset::Segment> Recordset::chainFrom(const QVariantList& vals, bool forward) const
{
    // Each segment keeps the current index clause and order but no find filter. Backward from (3,
    // 10) on parts a, rowid gives "a = 3 AND rowid < 10", "a = 3 AND rowid IS NULL", "a < 3" and
    // "a IS NULL", in that order.
    QVector<Segment> chain;
    const QString head = selectSql_ + indexClause_ + QStringLiteral(" WHERE ");
    const QString tail = QStringLiteral(" ORDER BY ") + orderBy(forward);
    for (int j = int(parts_.size()) - 1; j >= 0; --j) {
        QStringList eq;
        QVariantList params;
        for (int i = 0; i < j; ++i) {
            const Part& p = parts_[i];
            if (isNull(vals[i])) {
                eq << p.expr + QStringLiteral(" IS NULL");
            } else {
                eq << p.expr + p.collate + QStringLiteral(" = ?");
                params << vals[i];
            }
        }
        const Part& p = parts_[j];
        const QVariant& v = vals[j];
        auto add = [&](const QString& cond, const QVariantList& extra) {
            QStringList conds = eq;
            conds << cond;
            chain.push_back({head + conds.join(QLatin1String(" AND ")) + tail, params + extra});
        };
        if (forward) {
            if (isNull(v))
                add(p.expr + QStringLiteral(" IS NOT NULL"), {});
            else
                add(p.expr + p.collate + QStringLiteral(" > ?"), {v});
        } else if (!isNull(v)) {
            add(p.expr + p.collate + QStringLiteral(" < ?"), {v});
            add(p.expr + QStringLiteral(" IS NULL"), {});
        }
    }
    return chain;
}

// Starts a walk in direction `dir` from the current (or removed) row, or
// from the start of that direction, and steps to its first row.
bool Recordset::startStream(int dir, bool fromCurrent)
{
    // The chain is built from the current key while that row is still current, and only then are
    // the old streams dropped.
    const bool forward = dir == Forward;
    Stream s;
    if (fromCurrent)
        s.chain = chainFrom(position(), forward);
    else
        s.chain = {Segment{selectSql_ + indexClause_ + QStringLiteral(" ORDER BY ") + orderBy(forward), {}}};
    dropStreams();
    db_->beginRead();
    // The read generation and the connection's change count are recorded so streamUsable can tell
    // later whether anything may have moved under the stream.
    s.generation = db_->readGeneration();
    s.changes = sqlite3_total_changes64(db_->handle());
    streams_[dir] = std::move(s);
    return streamStep(dir);
}

bool Recordset::streamStep(int dir)
{
    Stream& s = streams_[dir];
    // Each time a segment runs out, s.at moves on to the next segment; when the chain is used up
    // the stream is cleared and the move reports no row.
    for (;;) {
        if (!s.st) {
            if (++s.at >= s.chain.size()) {
                streams_[dir] = Stream();
                synced_ = -1;
                return false;
            }
            const Segment& seg = s.chain[s.at];
            s.st = statement(seg.sql, seg.params, dir);
        }
        // Stepping will overwrite the current row, and the move is leaving it anyway, so its
        // unread values are not copied.
        if (s.st == rowStmt_)
            rowStmt_ = nullptr;  // stepping on: the row it held is left
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_ROW) {
            takeRow(s.st);
            synced_ = dir;
            return true;
        }
        // SQLITE_DONE ends only this segment, and the loop goes on to the next. Any other code
        // clears the stream before reporting the failure.
        sqlite3_reset(s.st);
        s.st = nullptr;
        if (rc != SQLITE_DONE) {
            streams_[dir] = Stream();
            synced_ = -1;
            db_->fail(QStringLiteral("Reading table \"%1\"").arg(table_));
        }
    }
}

// A stream may step on only if it produced the current row and nothing has changed since. Any
// write on this connection, such as update(), bumps the change count, so the next move restarts
// from the key instead.
bool Recordset::streamUsable(int dir) const
{
    const Stream& s = streams_[dir];
    return synced_ == dir && s.st && s.generation == db_->readGeneration() &&
           s.changes == sqlite3_total_changes64(db_->handle());
}

// If the current row still reads from a stream statement, its values are copied out first so the
// reset does not lose them.
void Recordset::dropStreams()
{
    for (Stream& s : streams_) {
        if (s.st) {
            if (s.st == rowStmt_)
                materialize();
            sqlite3_reset(s.st);
        }
        s = Stream();
    }
    synced_ = -1;
}

// Keeps the current row's values, then resets every cached statement so none of them holds a read.
// The statements stay prepared for reuse, but both streams are forgotten.
void Recordset::releaseRead()
{
    materialize();
    for (sqlite3_stmt* st : std::as_const(own_.byText))
        sqlite3_reset(st);
    for (Stream& s : streams_)
        s = Stream();
    synced_ = -1;
}

// Wraps each move: the observer hears of it first, any pending AddNew or Edit is dropped, and the
// no-match flag is cleared. The observer's moved() is sent only through done().
class Recordset::MoveScope {
public:
    MoveScope(Recordset& rs, int action) : rs_(rs)
    {
        if (rs_.observer_)
            rs_.observer_->aboutToMove(action);
        rs_.dropPending();
        rs_.noMatch_ = false;
    }
    void done()
    {
        if (rs_.observer_)
            rs_.observer_->moved();
    }

private:
    Recordset& rs_;
};

// Always restarts from the first row in key order; a table with no rows becomes Empty.
void Recordset::moveFirst()
{
    MoveScope m(*this, DataActionMoveFirst);
    if (!startStream(Forward, false))
        state_ = State::Empty;
    m.done();
}

void Recordset::moveLast()
{
    MoveScope m(*this, DataActionMoveLast);
    if (!startStream(Backward, false))
        state_ = State::Empty;
    m.done();
}

// A current row with a live stream takes one step. A current row without one, or a removed row,
// restarts from its key. Before the first row a fresh walk runs, and Bof with no rows turns to Eof
// while Empty stays Empty.
void Recordset::moveNext()
{
    MoveScope m(*this, DataActionMoveNext);
    switch (state_) {
    case State::Row:
    case State::Removed: {
        const bool found = state_ == State::Row && streamUsable(Forward) ? streamStep(Forward)
                                                                          : startStream(Forward, true);
        if (!found)
            state_ = State::Eof;
        break;
    }
    case State::Bof:
    case State::Empty:
        if (!startStream(Forward, false))
            state_ = state_ == State::Bof ? State::Eof : State::Empty;
        break;
    case State::Eof:
        break;
    }
    m.done();
}

// Mirrors moveNext in the other direction, ending at Bof.
void Recordset::movePrevious()
{
    MoveScope m(*this, DataActionMovePrevious);
    switch (state_) {
    case State::Row:
    case State::Removed: {
        const bool found = state_ == State::Row && streamUsable(Backward) ? streamStep(Backward)
                                                                           : startStream(Backward, true);
        if (!found)
            state_ = State::Bof;
        break;
    }
    case State::Eof:
    case State::Empty:
        if (!startStream(Backward, false))
            state_ = state_ == State::Eof ? State::Bof : State::Empty;
        break;
    case State::Bof:
        break;
    }
    m.done();
}

// A new record being entered counts as current even when the cursor has no row.
bool Recordset::hasCurrent() const { return editMode_ == EditMode::AddNew || state_ == State::Row; }

void Recordset::requireCurrent() const
{
    if (state_ != State::Row)
        throw DbError(QStringLiteral("No current record."));
}

void Recordset::requireWritable() const
{
    if (readOnly_)
        throw DbError(QStringLiteral("The table \"%1\" is open read-only.").arg(table_));
}

// An empty name goes back to row-id order. Otherwise the index is looked up under the stored name
// table_ + "_" + name without regard to case, so "ByDate" on table "Orders" finds "Orders_ByDate".
void Recordset::setIndex(const QString& name)
{
    QVector<Part> parts;
    QString indexSql;
    if (name.isEmpty()) {
        parts = {Part{rowidColumn_, rowidColumn_ >= 0 ? quoteIdentifier(columns_[rowidColumn_]) : QStringLiteral("rowid"),
                      QString()}};
    } else {
        const QVariant real = db_->scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                         "tbl_name = ?1 AND name = ?2 COLLATE NOCASE"),
                                          {table_, table_ + QLatin1Char('_') + name});
        if (isNull(real))
            throw DbError(QStringLiteral("\"%1\" is not an index in table \"%2\".").arg(name, table_));
        // The index's parts in key order (seqno, cid, name, desc, coll, key per
        // row; the key parts first).
        struct KeyPart {
            int cid;
            bool descending;
            QString coll;
        };
        QVector<KeyPart> keyParts;
        // index_xinfo has one row per index column. Only rows whose key flag (column 5) is 1 are
        // kept, which skips the trailing row id entries.
        db_->readPragma(QStringLiteral("PRAGMA main.index_xinfo(") + quoteIdentifier(real.toString()) +
                            QLatin1Char(')'),
                        [&](sqlite3_stmt* st) {
                            if (sqlite3_column_int(st, 5) == 1)
                                keyParts << KeyPart{
                                    sqlite3_column_int(st, 1), sqlite3_column_int(st, 3) != 0,
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)),
                                                      sqlite3_column_bytes(st, 4))};
                        });
        for (const KeyPart& k : std::as_const(keyParts)) {
            const int cid = k.cid;
            // An expression column or an out-of-range column id is rejected, since the recordset
            // can only order by plain columns.
            if (cid < -1 || cid >= columns_.size())
                throw DbError(QStringLiteral("The index \"%1\" is built on an expression.").arg(name));
            // The backward order adds DESC to every part, so an index with a descending part could
            // not be walked correctly and is refused.
            if (k.descending)
                throw DbError(QStringLiteral("The index \"%1\" has a descending part.").arg(name));
            Part p;
            // Column id -1 is the row id itself.
            p.column = cid == -1 ? rowidColumn_ : cid;
            p.expr = p.column >= 0 ? quoteIdentifier(columns_[p.column]) : QStringLiteral("rowid");
            const QString coll = k.coll;
            // A COLLATE is written only where the index's collation differs from the column's own,
            // so comparisons and ORDER BY follow the index.
            if (p.column >= 0 && coll.compare(collations_[p.column], Qt::CaseInsensitive) != 0)
                p.collate = QStringLiteral(" COLLATE ") + quoteIdentifier(coll);
            parts << p;
        }
        if (parts.isEmpty())
            throw DbError(QStringLiteral("The index \"%1\" has no key parts.").arg(name));
        // A leading row number needs no index of its own: the table is in that order.
        if (parts[0].column != rowidColumn_ || rowidColumn_ < 0 || parts.size() > 1)
            indexSql = quoteIdentifier(real.toString());
    }
    const int rowidCol = rowidColumn_;
    const auto isRowid = [rowidCol](const Part& p) { return p.column == rowidCol; };
    // The row id is appended as the last part so that every key tuple is unique, which chainFrom
    // relies on.
    if (!isRowid(parts.last()))
        parts << Part{rowidColumn_, rowidColumn_ >= 0 ? quoteIdentifier(columns_[rowidColumn_]) : QStringLiteral("rowid"),
                      QString()};
    // The parts the index itself declares, at least 1: an index on (a, b) becomes a, b, rowid with
    // declaredParts_ 2.
    declaredParts_ = parts.size() > 1 ? int(parts.size()) - 1 : 1;

    // The scope starts only after every check has passed, so a rejected index leaves order and
    // position untouched.
    MoveScope m(*this, DataActionMoveFirst);
    dropStreams();
    parts_ = parts;
    indexSql_ = indexSql;
    indexName_ = name;
    rebuildSql();
    if (!startStream(Forward, false))
        state_ = State::Empty;
    m.done();
}

void Recordset::seek(SeekOp op, const QVariantList& keys)
{
    // The keys cover a leading prefix of the parts, from one part up to all of them.
    if (keys.isEmpty())
        throw DbError(QStringLiteral("A seek needs at least one key value."));
    if (keys.size() > parts_.size())
        throw DbError(QStringLiteral("Too many key values for the index \"%1\".").arg(indexName_));
    MoveScope m(*this, DataActionFind);
    const int n = int(keys.size());
    // Missing parts count as lowest. On (a, b) with keys (3), a row (3, x) is greater than the
    // key, so Greater turns inclusive and LessEqual exclusive.
    const bool partial = n < declaredParts_;  // missing parts sort lowest
    bool found = false;
    switch (op) {
    // Equal takes the first row in forward order whose prefix matches, with Null keys matched by
    // IS NULL.
    case SeekOp::Equal: {
        QStringList conds;
        QVariantList params;
        for (int i = 0; i < n; ++i) {
            if (isNull(keys[i])) {
                conds << parts_[i].expr + QStringLiteral(" IS NULL");
            } else {
                conds << parts_[i].expr + parts_[i].collate + QStringLiteral(" = ?");
                params << keys[i];
            }
        }
        found = runCandidate(conds, params, true);
        break;
    }
    case SeekOp::GreaterEqual:
        found = findBeyond(n, keys, true, true);
        break;
    case SeekOp::Greater:
        found = findBeyond(n, keys, partial, true);
        break;
    case SeekOp::LessEqual:
        found = findBeyond(n, keys, !partial, false);
        break;
    case SeekOp::Less:
        found = findBeyond(n, keys, false, false);
        break;
    }
    // A failed seek sets noMatch_ and leaves the cursor at Eof.
    if (!found) {
        noMatch_ = true;
        state_ = State::Eof;
    }
    m.done();
}

void Recordset::find(const QString& criteria, const QVariantList& params, bool fromCurrent, bool forward)
{
    if (criteria.trimmed().isEmpty())
        throw DbError(QStringLiteral("A find needs a condition."));
    MoveScope m(*this, DataActionFind);
    const State state = state_;
    const qint64 rowid = rowid_;
    // Values are copied out before any query, because the query may reset the statement that holds
    // the row. State, row id, values and key are kept so a failed find can restore them.
    materialize();
    const bool hadPosition = state_ == State::Row || state_ == State::Removed;
    const QVariantList values = values_, position = hadPosition ? this->position() : QVariantList();
    // The criteria become a temporary filter that loadBy adds to each query; they are cleared on
    // both the normal and the throwing paths.
    filter_ = criteria;
    filterParams_ = params;
    bool found = false;
    try {
        // From a current or removed row the search goes past its full key. From Eof going forward,
        // or Bof going back, nothing is tried and the find fails.
        const bool fromRow = fromCurrent && (state_ == State::Row || state_ == State::Removed);
        if (fromRow)
            found = findBeyond(int(parts_.size()), position, false, forward);
        else if (!(fromCurrent && (forward ? state_ == State::Eof : state_ == State::Bof)))
            found = loadBy(QString(), {}, orderBy(forward));
    } catch (...) {
        filter_.clear();
        filterParams_.clear();
        throw;
    }
    filter_.clear();
    filterParams_.clear();
    // No match puts back the exact row, values and key saved above.
    if (!found) {
        noMatch_ = true;
        state_ = state;
        rowid_ = rowid;
        keepAllValues(values);
        position_ = position;
        positionKnown_ = hadPosition;
    }
    m.done();
}

void Recordset::findFirst(const QString& criteria, const QVariantList& params) { find(criteria, params, false, true); }
void Recordset::findLast(const QString& criteria, const QVariantList& params) { find(criteria, params, false, false); }
void Recordset::findNext(const QString& criteria, const QVariantList& params) { find(criteria, params, true, true); }
void Recordset::findPrevious(const QString& criteria, const QVariantList& params)
{
    find(criteria, params, true, false);
}

// A bookmark is the current row's row id, and there is none without a current row.
Bookmark Recordset::bookmark() const
{
    requireCurrent();
    return rowid_;
}

void Recordset::setBookmark(Bookmark b)
{
    MoveScope m(*this, DataActionBookmark);
    materialize();  // a bookmark that fails leaves the current row as it was
    if (state_ == State::Row)
        position();
    const State state = state_;
    const QString where =
        (rowidColumn_ >= 0 ? quoteIdentifier(columns_[rowidColumn_]) : QStringLiteral("rowid")) + QStringLiteral(" = ?");
    const bool ok = loadBy(where, {b}, QString(), false);  // a row id look-up needs no index
    if (!ok) {
        state_ = state;
        // The current row is unchanged; tell the watchers the move ended.
        m.done();
        throw DbError(QStringLiteral("Not a valid bookmark."));
    }
    m.done();
}

// Runs a count over the whole table each call, ignoring any find criteria.
int Recordset::recordCount()
{
    return db_->scalar(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table_)).toInt();
}

// Drops both streams and restarts at the first row, so rows written meanwhile are seen.
void Recordset::requery()
{
    MoveScope m(*this, DataActionMoveFirst);
    dropStreams();
    if (!startStream(Forward, false))
        state_ = State::Empty;
    m.done();
}

// Re-reads the current row by row id. It does nothing while an edit is pending or when there is no
// row.
void Recordset::refreshCurrent()
{
    if (state_ != State::Row || editMode_ != EditMode::None)
        return;
    const QString where =
        (rowidColumn_ >= 0 ? quoteIdentifier(columns_[rowidColumn_]) : QStringLiteral("rowid")) + QStringLiteral(" = ?");
    const qint64 id = rowid_;
    position();  // kept for the moves from a row that has gone
    const bool ok = loadBy(where, {id}, QString(), false);
    // If the row is gone, the state becomes Removed, and the key cached above remains for the next
    // move.
    if (!ok) {
        state_ = State::Removed;
        positionKnown_ = true;
    }
}

// ---------------------------------------------------------------- fields and edits

QVariant Recordset::field(const QString& name) const
{
    // While editing, values come from the buffer, and a column outside it reads as Null; otherwise
    // a current row is required.
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Item not found in this collection: field \"%1\" of table \"%2\".").arg(name, table_));
    if (editMode_ != EditMode::None)
        return buffer_.value(i);
    requireCurrent();
    return columnAt(i);
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Item not found in this collection: field \"%1\" of table \"%2\".").arg(name, table_));
    if (editMode_ == EditMode::None)
        throw DbError(QStringLiteral("Update without AddNew or Edit."));
    // The row id column cannot change in Edit, although writing its unchanged value is accepted.
    // In AddNew it may be set, replacing any reserved number.
    if (i == rowidColumn_ && editMode_ == EditMode::Edit && value != buffer_.value(i))
        throw DbError(QStringLiteral("The field \"%1\" cannot be changed.").arg(columns_[i]));
    buffer_[i] = value;
    changed_[i] = true;
}

// Ends any pending edit. For AddNew it first restores the row, values and key that were current
// when addNew began; a reserved automatic number stays taken in the sequence.
void Recordset::dropPending()
{
    if (editMode_ == EditMode::AddNew) {
        state_ = savedState_;
        rowid_ = savedRowid_;
        keepAllValues(savedValues_);
        position_ = savedPosition_;
        positionKnown_ = savedPositionKnown_;
    }
    editMode_ = EditMode::None;
    buffer_.clear();
    changed_.clear();
    reserved_.reset();
}

// The MoveScope drops any earlier pending edit first, so a second addNew starts from the row
// restored by the first.
void Recordset::addNew()
{
    requireWritable();
    MoveScope m(*this, DataActionAddNew);
    materialize();
    savedState_ = state_;
    savedRowid_ = rowid_;
    savedValues_ = values_;
    // A removed row keeps its key only if that key was already cached.
    savedPositionKnown_ = state_ == State::Row || (state_ == State::Removed && positionKnown_);
    savedPosition_ = savedPositionKnown_ ? position() : QVariantList();
    buffer_ = QVariantList(defaults_.begin(), defaults_.end());
    changed_ = QVector<bool>(columns_.size(), false);
    // Reserves max(sequence, largest row id) + 1 inside a transaction. With seq 10 and a largest
    // row id of 12 it reserves 13, updating the table's sqlite_sequence row or inserting one when
    // there is none.
    if (autoNumber_) {
        // Hand out the next automatic number now: advance the table's
        // sequence so that no other row can take it, saved or not.
        Transaction t(*db_);
        const qint64 seq =
            db_->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table_}).toLongLong();
        const qint64 top = db_->scalar(QStringLiteral("SELECT max(rowid) FROM ") + quoteIdentifier(table_)).toLongLong();
        const qint64 next = std::max(seq, top) + 1;
        if (db_->exec(QStringLiteral("UPDATE sqlite_sequence SET seq = ?1 WHERE name = ?2"), {next, table_}) == 0)
            db_->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)"), {table_, next});
        t.commit();
        reserved_ = next;
        // Put in the buffer so update() writes it even when the caller never sets that field.
        buffer_[rowidColumn_] = next;
    }
    editMode_ = EditMode::AddNew;
    m.done();
}

// Starts an edit of the current row with a buffer copied from its values; unlike addNew, the
// observer is not told.
void Recordset::edit()
{
    requireWritable();
    requireCurrent();
    if (editMode_ == EditMode::AddNew)
        throw DbError(QStringLiteral("A new record is being entered."));
    materialize();
    buffer_ = values_;
    changed_ = QVector<bool>(columns_.size(), false);
    editMode_ = EditMode::Edit;
}

// Only an abandoned AddNew tells the observer, since the earlier row becomes current again.
void Recordset::cancelUpdate()
{
    const bool wasNew = editMode_ == EditMode::AddNew;
    if (editMode_ == EditMode::None)
        return;
    dropPending();
    if (wasNew && observer_)
        observer_->moved();
}

void Recordset::update()
{
    if (editMode_ == EditMode::None)
        throw DbError(QStringLiteral("Update without AddNew or Edit."));
    requireWritable();
    QStringList names;
    QVariantList params;
    // Only columns set through setField are written, plus the reserved row id for a new record.
    for (int i = 0; i < columns_.size(); ++i) {
        if (changed_[i] || (editMode_ == EditMode::AddNew && i == rowidColumn_ && reserved_)) {
            names << quoteIdentifier(columns_[i]);
            params << buffer_[i];
        }
    }
    if (editMode_ == EditMode::AddNew) {
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(table_);
        // With no columns to write, the row is inserted with all its defaults.
        if (names.isEmpty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql += QStringLiteral(" (") + names.join(QLatin1String(", ")) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        Transaction t(*db_);
        db_->exec(sql, params);
        // The new row id is read before commit and kept as lastModified_; the cursor itself
        // returns to the earlier row.
        const qint64 id = db_->lastInsertRowId();
        t.commit();
        lastModified_ = id;
        dropPending();  // back to the row that was current before addNew()
        if (observer_)
            observer_->moved();
        return;
    }
    // An Edit that changed nothing writes nothing, but the row is still re-read.
    if (!names.isEmpty()) {
        QStringList sets;
        for (const auto& n : names)
            sets << n + QStringLiteral(" = ?");
        // The row id is bound last, matching the WHERE placed after the SET list.
        params << rowid_;
        const QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(table_) + QStringLiteral(" SET ") +
                            sets.join(QLatin1String(", ")) + QStringLiteral(" WHERE rowid = ?");
        Transaction t(*db_);
        // No changed row means the row no longer exists, and the edit stays pending.
        if (db_->exec(sql, params) == 0)
            throw DbError(QStringLiteral("The record has been deleted by another user of the database."));
        t.commit();
    }
    lastModified_ = rowid_;
    dropPending();
    // Re-reads the row as stored, or marks it Removed if it has gone.
    refreshCurrent();
}

void Recordset::remove()
{
    requireWritable();
    // A pending AddNew blocks removal; a pending Edit is simply dropped.
    if (editMode_ == EditMode::AddNew)
        throw DbError(QStringLiteral("A new record is being entered."));
    requireCurrent();
    dropPending();
    position();  // the moves after it go on from where it stood
    // Copies the values out before the delete, which changes the database under any open stream.
    materialize();
    Transaction t(*db_);
    db_->exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table_) + QStringLiteral(" WHERE rowid = ?"), {rowid_});
    t.commit();
    // The removed row stays nominally current, and the next move restarts from its kept key.
    state_ = State::Removed;
}

}  // namespace vantor::db
