#include "admin/LivestockSchema.h"

#include "admin/SchemaText.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokens.h"

#include <QMap>
#include <QMultiHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace vantor::admin {

namespace {

struct ColumnDef {
    QString name;
    QString type;
    QString collation;
    QString defaultValue;  // its SQL text; "" when none
    bool notNull = false;
    int primaryKey = 0;
    bool autoIncrement = false;
    bool hidden = false;  // hidden or generated

    bool operator==(const ColumnDef& o) const
    {
        return name.compare(o.name, Qt::CaseInsensitive) == 0 && type.compare(o.type, Qt::CaseInsensitive) == 0 &&
               collation.compare(o.collation, Qt::CaseInsensitive) == 0 && defaultValue == o.defaultValue &&
               notNull == o.notNull && primaryKey == o.primaryKey && autoIncrement == o.autoIncrement &&
               hidden == o.hidden;
    }
};

struct TableDef {
    QString name;
    QMap<QString, ColumnDef> columns;  // by lower-case name
    QList<db::SqlCheck> checks;
    QString unreadable;                // why its columns could not be read
};

struct IndexDef {
    QString name;
    QString table;
    bool unique = false;
    bool partial = false;     // it has a WHERE clause
    bool expression = false;  // a key part is an expression
    QStringList keys;  // "column desc collation" per key part

    bool operator==(const IndexDef& o) const
    {
        return table.compare(o.table, Qt::CaseInsensitive) == 0 && unique == o.unique && partial == o.partial &&
               keys.join(QLatin1Char('|')).compare(o.keys.join(QLatin1Char('|')), Qt::CaseInsensitive) == 0;
    }
};

struct SchemaDef {
    QMap<QString, TableDef> tables;   // by lower-case name
    QMap<QString, IndexDef> indexes;  // by lower-case name
    QStringList others;               // findings about objects of other kinds
};

// One statement on a raw connection, row by row.
class Rows {
public:
    Rows(sqlite3* h, const char* sql, const QString& param = QString()) : h_(h)
    {
        if (sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw db::DbError(QString::fromUtf8(sqlite3_errmsg(h)), sqlite3_errcode(h));
        if (!param.isNull()) {
            const QByteArray p = param.toUtf8();
            sqlite3_bind_text(st_, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        }
    }
    ~Rows() { sqlite3_finalize(st_); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    bool next()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw db::DbError(QString::fromUtf8(sqlite3_errmsg(h_)), rc);
    }
    QString text(int c) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(st_, c)) : QString();
    }
    int number(int c) const { return sqlite3_column_int(st_, c); }

private:
    sqlite3* h_;
    sqlite3_stmt* st_ = nullptr;
};

QString key(const QString& name) { return name.toLower(); }

// The file's own text (a rule, a name, a type) as a finding quotes it: a
// text longer than a reader takes in at a glance is cut, and "…" says so.
// A file may hold a rule of megabytes, which a message box would take
// minutes to lay out.
constexpr qsizetype MaxQuotedChars = 200;

QString quoted(const QString& text)
{
    if (text.size() <= MaxQuotedChars)
        return text;
    qsizetype cut = MaxQuotedChars;
    if (text[cut - 1].isHighSurrogate())
        --cut;  // never half a character
    return text.left(cut) + QChar(0x2026);
}

// A finding about an object that is neither a table nor an index.
QString otherObjectText(const QString& type, const QString& name)
{
    if (type == QLatin1String("trigger"))
        return QStringLiteral("It has a trigger \"%1\".").arg(quoted(name));
    if (type == QLatin1String("view"))
        return QStringLiteral("It has a view \"%1\".").arg(quoted(name));
    return QStringLiteral("It has an object \"%1\" of kind \"%2\".").arg(quoted(name), quoted(type));
}

// How much of the schema to read: everything, or only the list of tables
// (the check of what must be there asks the connection's own copy of the
// schema for each column it needs; the details of columns and the indexes
// cost a statement each).
enum class Detail { Full, Tables };

void readTable(sqlite3* h, TableDef& table)
{
    try {
        Rows cols(h, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1)", table.name);
        while (cols.next()) {
            ColumnDef c;
            c.name = cols.text(0);
            c.type = cols.text(1);
            c.notNull = cols.number(2) != 0;
            c.defaultValue = cols.text(3);
            c.primaryKey = cols.number(4);
            c.hidden = cols.number(5) != 0;
            const char* collation = nullptr;
            int autoInc = 0;
            if (!c.hidden && sqlite3_table_column_metadata(h, "main", table.name.toUtf8().constData(),
                                                           c.name.toUtf8().constData(), nullptr, &collation,
                                                           nullptr, nullptr, &autoInc) == SQLITE_OK) {
                c.collation = QString::fromUtf8(collation ? collation : "");
                c.autoIncrement = autoInc != 0;
            }
            table.columns.insert(key(c.name), c);
        }
    } catch (const db::DbError& e) {
        table.unreadable = e.message();
    }
}

void readIndex(sqlite3* h, IndexDef& index)
{
    // pragma_index_list takes the table; the index is picked by name.
    Rows list(h, "SELECT name, \"unique\", partial FROM pragma_index_list(?1)", index.table);
    while (list.next()) {
        if (list.text(0).compare(index.name, Qt::CaseInsensitive) == 0) {
            index.unique = list.number(1) != 0;
            index.partial = list.number(2) != 0;
        }
    }
    Rows parts(h, "SELECT coalesce(name, '<expression>'), \"desc\", coll, cid FROM pragma_index_xinfo(?1) "
                  "WHERE key = 1 ORDER BY seqno",
               index.name);
    while (parts.next()) {
        index.keys << parts.text(0) + QLatin1Char(' ') + QString::number(parts.number(1)) + QLatin1Char(' ') +
                          parts.text(2);
        if (parts.number(3) == -2)
            index.expression = true;
    }
}

// The checks of `got` that `want` does not have, each as often as it is
// there more often.
QList<db::SqlCheck> checksOfItsOwn(const QList<db::SqlCheck>& got, const QList<db::SqlCheck>& want)
{
    QStringList left;
    for (const db::SqlCheck& c : want)
        left << c.normal;
    QList<db::SqlCheck> own;
    for (const db::SqlCheck& c : got) {
        const qsizetype at = left.indexOf(c.normal);
        if (at >= 0)
            left.removeAt(at);
        else
            own << c;
    }
    return own;
}

bool sqliteOwnTable(const QString& name)
{
    static const QStringList own = {QStringLiteral("sqlite_sequence"), QStringLiteral("sqlite_stat1"),
                                    QStringLiteral("sqlite_stat4")};
    return own.contains(name, Qt::CaseInsensitive);
}

SchemaDef describe(sqlite3* h, Detail detail = Detail::Full)
{
    SchemaDef s;
    Rows objects(h, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
    while (objects.next()) {
        const QString type = objects.text(0);
        const QString name = objects.text(1);
        if (type == QLatin1String("table")) {
            if (sqliteOwnTable(name))
                continue;
            TableDef t;
            t.name = name;
            if (!objects.text(3).trimmed().startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                t.unreadable = QStringLiteral("it is not a plain table");
            else
                t.checks = db::sqlCheckConstraints(objects.text(3));
            s.tables.insert(key(name), t);
        } else if (type == QLatin1String("index")) {
            IndexDef i;
            i.name = name;
            i.table = objects.text(2);
            s.indexes.insert(key(name), i);
        } else {
            s.others << otherObjectText(type, name);
        }
    }
    if (detail == Detail::Full) {
        for (TableDef& t : s.tables)
            if (t.unreadable.isEmpty())
                readTable(h, t);
        for (IndexDef& i : s.indexes)
            readIndex(h, i);
    }
    return s;
}

const SchemaDef& reference()
{
    static const SchemaDef ref = [] {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            throw db::DbError(QStringLiteral("No memory for the schema of the livestock register."));
        }
        char* error = nullptr;
        if (sqlite3_exec(h, kLivestockSchemaSql, nullptr, nullptr, &error) != SQLITE_OK) {
            const QString why = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            sqlite3_close(h);
            throw db::DbError(QStringLiteral("The schema of the livestock register cannot be read: ") + why);
        }
        SchemaDef s = describe(h);
        sqlite3_close(h);
        return s;
    }();
    return ref;
}

// Whether `table` has a column `column`, letter case not counting (hidden
// and generated ones too), from the schema the connection has read.
bool hasColumn(sqlite3* h, const QString& table, const QString& column)
{
    return sqlite3_table_column_metadata(h, "main", table.toUtf8().constData(), column.toUtf8().constData(), nullptr,
                                         nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString columnText(const ColumnDef& c)
{
    QString t = c.type.isEmpty() ? QStringLiteral("(no type)") : c.type;
    if (!c.collation.isEmpty() && c.collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
        t += QStringLiteral(" COLLATE ") + c.collation;
    if (c.notNull)
        t += QStringLiteral(" NOT NULL");
    if (c.primaryKey)
        t += QStringLiteral(" PRIMARY KEY");
    if (c.autoIncrement)
        t += QStringLiteral(" AUTOINCREMENT");
    if (!c.defaultValue.isEmpty())
        t += QStringLiteral(" DEFAULT ") + c.defaultValue;
    if (c.hidden)
        t += QStringLiteral(" (hidden or generated)");
    return t;
}

QString indexOfItsOwnText(const IndexDef& i)
{
    if (i.expression)
        return QStringLiteral("It has an index \"%1\" on an expression of its own.").arg(quoted(i.name));
    if (i.partial)
        return QStringLiteral("It has an index \"%1\" with a WHERE clause of its own.").arg(quoted(i.name));
    return QStringLiteral("It has an index \"%1\" of its own.").arg(quoted(i.name));
}

// The CHECK constraints of the file's table `got` that the register's table
// `want` lacks, one line each.
QStringList checksOfItsOwnText(const TableDef& want, const TableDef& got)
{
    QStringList found;
    for (const db::SqlCheck& c : checksOfItsOwn(got.checks, want.checks))
        found << QStringLiteral("Its table \"%1\" has a CHECK constraint of its own: %2").arg(want.name, quoted(c.text));
    return found;
}

}  // namespace

QStringList livestockSchemaProblems(db::Database& database, SchemaCheck check, int limit)
{
    const SchemaDef& ref = reference();
    const bool exact = check == SchemaCheck::Exact;
    sqlite3* const h = database.handle();
    const SchemaDef got = describe(h, exact ? Detail::Full : Detail::Tables);

    QStringList found;
    if (exact)
        found = got.others;
    for (const TableDef& want : ref.tables) {
        const auto it = got.tables.constFind(key(want.name));
        if (it == got.tables.cend()) {
            found << QStringLiteral("It has no table \"%1\".").arg(want.name);
            continue;
        }
        if (!it->unreadable.isEmpty()) {
            found << QStringLiteral("Its table \"%1\" cannot be read: %2").arg(want.name, quoted(it->unreadable));
            continue;
        }
        for (const ColumnDef& c : want.columns) {
            const auto col = it->columns.constFind(key(c.name));
            const bool missing = exact ? col == it->columns.cend() : !hasColumn(h, it->name, c.name);
            if (missing)
                found << QStringLiteral("Its table \"%1\" has no column \"%2\".").arg(want.name, c.name);
            else if (exact && !(*col == c))
                found << QStringLiteral("Its column \"%1\".\"%2\" is %3 instead of %4.")
                             .arg(want.name, c.name, quoted(columnText(*col)), columnText(c));
        }
        for (const ColumnDef& c : it->columns)
            if (exact && !want.columns.contains(key(c.name)))
                found << QStringLiteral("Its table \"%1\" has a column \"%2\" of its own.").arg(want.name, quoted(c.name));
        if (exact)
            found << checksOfItsOwnText(want, *it);
    }
    if (!exact)
        return found.mid(0, limit > 0 ? limit : found.size());
    for (const TableDef& t : got.tables)
        if (!ref.tables.contains(key(t.name)))
            found << QStringLiteral("It has a table \"%1\" of its own.").arg(quoted(t.name));
    for (const IndexDef& want : ref.indexes) {
        const auto it = got.indexes.constFind(key(want.name));
        if (it == got.indexes.cend())
            found << QStringLiteral("It has no index \"%1\".").arg(want.name);
        else if (!(*it == want))
            found << QStringLiteral("Its index \"%1\" is not made as a livestock register's.").arg(want.name);
    }
    for (const IndexDef& i : got.indexes)
        if (!ref.indexes.contains(key(i.name)))
            found << indexOfItsOwnText(i);

    if (limit > 0 && found.size() > limit) {
        const qsizetype more = found.size() - (limit - 1);
        found = found.mid(0, limit - 1);
        found << QStringLiteral("... and %1 more.").arg(more);
    }
    return found;
}

QStringList foreignSchemaObjects(db::Database& database)
{
    const SchemaDef& ref = reference();
    sqlite3* const h = database.handle();
    SchemaDef got = describe(h, Detail::Tables);
    QStringList found = got.others;
    // The generated columns of every plain table, and the indexes on an
    // expression or with a WHERE clause, each found by one reading: a
    // register has none of the first and few of the others. A file that
    // cannot be read so is read table by table and index by index.
    QMultiHash<QString, QString> generatedColumns;
    QSet<QString> unusualIndexes;
    bool eachOnItsOwn = false;
    try {
        Rows generated(h,
                       "SELECT m.name, x.name FROM sqlite_master AS m, pragma_table_xinfo(m.name) AS x "
                       "WHERE m.type = 'table' AND m.sql LIKE 'CREATE TABLE%' AND x.hidden IN (2, 3)");
        while (generated.next())
            generatedColumns.insert(key(generated.text(0)), generated.text(1));
        Rows unusual(h,
                     "SELECT m.name FROM sqlite_master AS m, pragma_index_list(m.tbl_name) AS l "
                     "WHERE m.type = 'index' AND l.name = m.name AND (l.partial OR EXISTS "
                     "(SELECT 1 FROM pragma_index_xinfo(m.name) AS x WHERE x.cid = -2))");
        while (unusual.next())
            unusualIndexes.insert(key(unusual.text(0)));
    } catch (const db::DbError&) {
        // Read again below, one object at a time, where each error is named.
        eachOnItsOwn = true;
    }

    for (const TableDef& want : ref.tables) {
        const auto it = got.tables.constFind(key(want.name));
        if (it == got.tables.cend() || !it->unreadable.isEmpty())
            continue;
        found << checksOfItsOwnText(want, *it);
        QStringList columns;
        if (eachOnItsOwn) {
            Rows generated(h, "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden IN (2, 3)", it->name);
            while (generated.next())
                columns << generated.text(0);
        } else {
            columns = generatedColumns.values(key(it->name));
            std::reverse(columns.begin(), columns.end());  // in the order read
        }
        for (const QString& column : std::as_const(columns))
            found << QStringLiteral("Its table \"%1\" has a generated column \"%2\".").arg(want.name, quoted(column));
    }
    for (IndexDef& i : got.indexes) {
        if (!eachOnItsOwn && !unusualIndexes.contains(key(i.name)))
            continue;
        readIndex(h, i);
        if (!i.expression && !i.partial)
            continue;
        const auto same = ref.indexes.constFind(key(i.name));
        if (same == ref.indexes.cend() || !(*same == i))
            found << indexOfItsOwnText(i);
    }
    return found;
}

}  // namespace vantor::admin
