#include "search/StockQuery.h"

#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/db/SqlFunctions.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace vantor::search {

namespace {

QString columnText(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? db::storedText(p, sqlite3_column_bytes(st, i)) : QString();
}

// The column's UTF-8 text, valid until the statement moves on.
std::string_view columnUtf8(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(st, i))) : std::string_view();
}

// A stored date ("yyyy-mm-dd"); anything else as the shared reader takes it.
QDate columnDate(sqlite3_stmt* st, int i)
{
    const std::string_view t = columnUtf8(st, i);
    const auto digits = [&t](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t k = from; k < from + n; ++k) {
            if (t[k] < '0' || t[k] > '9')
                return -1;
            v = v * 10 + (t[k] - '0');
        }
        return v;
    };
    if (t.empty())
        return {};
    if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return MStock::Iso_To_Date(columnText(st, i));
}

}  // namespace

namespace {

// The query without its order.
QString selectSql(const StockQuery& query, QVariantList& params)
{
    QString sql = QStringLiteral(
        "SELECT \"Number\", \"Name\", \"RingNo\", \"Sex\", \"DOB\", \"Type\", \"Colour\", \"GenoType\" "
        "FROM Stock WHERE ");
    sql += query.stock.where(params);
    if (!query.diary.isEmpty())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM BreedNote b WHERE b.\"Number\" = Stock.\"Number\" AND ") +
               query.diary.where(params, QStringLiteral("b.")) + QLatin1Char(')');
    if (!query.award.isEmpty())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM Awards a WHERE a.\"Number\" = Stock.\"Number\" AND ") +
               query.award.where(params, QStringLiteral("a.")) + QLatin1Char(')');
    return sql;
}

// Whether the row the statement stands on passes the tests run on each row
// (genotype as typed, pedigree set).
bool passes(sqlite3_stmt* st, const StockQuery& query)
{
    if (!query.genotype.isEmpty()) {
        const QString genotype = columnText(st, 7);
        if (genotype.isEmpty() || !db::jetLikeMatch(query.genotype, genotype, Qt::CaseSensitive))
            return false;
    }
    return !query.pedigree || query.pedigree->count(long(sqlite3_column_int64(st, 0)));
}

template <class Rows>
void addRow(Rows& rows, sqlite3_stmt* st)
{
    rows.append(long(sqlite3_column_int64(st, 0)), columnUtf8(st, 1), columnUtf8(st, 2), columnUtf8(st, 3),
                columnDate(st, 4), columnUtf8(st, 5), columnUtf8(st, 6));
}

}  // namespace

QString stockQuerySql(const StockQuery& query, QVariantList& params)
{
    // Name order, so the list needs no sort of its own in the usual case.
    // (The unary plus keeps SQLite from walking the name index instead of
    // the table: sorting what the filter leaves is cheaper.)
    return selectSql(query, params) + QStringLiteral(" ORDER BY +\"Name\", \"Number\"");
}

bool readsByNameIndex(const StockQuery& query)
{
    if (query.stock.isEmpty())
        return false;
    for (const Criteria::Clause& c : query.stock.clauses())
        if (c.column.compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString readStockQuery(const QString& path, const StockQuery& query, const std::function<void(ResultBatch&&)>& batch,
                       const std::atomic<bool>& stop)
{
    constexpr int FirstRows = FirstBatchRows, BatchRows = 5000;
    if (!query.genotype.isEmpty())
        if (const auto e = db::jetLikePatternError(query.genotype))
            return *e;
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> h(opened, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        return h ? QString::fromUtf8(sqlite3_errmsg(h.get())) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_busy_timeout(h.get(), 5000);
    sqlite3_db_config(h.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    db::registerSqlFunctions(h.get());
    // A long step (a scan that finds nothing for a while) ends as soon as
    // the reading is to stop.
    sqlite3_progress_handler(
        h.get(), 2000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(&stop));

    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    const auto prepare = [&h](const QString& sql, const QVariantList& params, QString& error) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h.get(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(h.get()));
            sqlite3_finalize(st);
            return Statement(nullptr, sqlite3_finalize);
        }
        for (int i = 0; i < params.size(); ++i)
            db::bindValue(st, i + 1, params[i]);
        return Statement(st, sqlite3_finalize);
    };

    ResultBatch rows;
    std::size_t wanted = FirstRows;
    rows.reserve(wanted);
    const auto hand = [&] {
        batch(std::move(rows));
        rows = ResultBatch();
        wanted = BatchRows;
        rows.reserve(wanted);
    };
    // Steps a statement to its end (or `limit` rows), keeping the rows that
    // pass; false with `error` set on a failure.
    std::string lastName;
    qint64 lastNumber = 0;
    const auto run = [&](sqlite3_stmt* st, int limit, int& read, QString& error) {
        read = 0;
        for (;;) {
            const int step = sqlite3_step(st);
            if (step == SQLITE_DONE)
                return true;
            if (step != SQLITE_ROW) {
                if (!stop)
                    error = QString::fromUtf8(sqlite3_errmsg(h.get()));
                return false;
            }
            ++read;
            if (passes(st, query)) {
                addRow(rows, st);
                if (rows.size() >= wanted)
                    hand();
            }
            if (limit > 0 && read == limit) {
                const std::string_view name = columnUtf8(st, 1);
                lastName.assign(name.data(), name.size());
                lastNumber = sqlite3_column_int64(st, 0);
                return true;
            }
        }
    };

    QString error;
    if (!readsByNameIndex(query)) {
        QVariantList params;
        const Statement st = prepare(stockQuerySql(query, params), params, error);
        int read = 0;
        if (st && run(st.get(), 0, read, error) && !rows.empty())
            hand();
        return error;
    }
    // The first rows along the name's index, at once; the rest as the
    // plain query reads them (a walk of the table and a sort: far quicker
    // for many rows than the index's jumps about the table), from where the
    // first ended. (The unary plus keeps the name's index out of that.)
    for (const bool first : {true, false}) {
        QVariantList params;
        QString sql = selectSql(query, params);
        if (first) {
            sql += QStringLiteral(" ORDER BY \"Name\", \"Number\" LIMIT ?");
            params << FirstRows;
        } else {
            sql += QStringLiteral(" AND (+\"Name\", \"Number\") > (?, ?) ORDER BY +\"Name\", \"Number\"");
            params << QString() << lastNumber;
        }
        const Statement st = prepare(sql, params, error);
        if (st && !first) {
            // The name as stored, byte for byte.
            sqlite3_bind_text(st.get(), int(params.size()) - 1, lastName.data(), int(lastName.size()),
                              SQLITE_TRANSIENT);
        }
        int read = 0;
        if (!st || !run(st.get(), first ? FirstRows : 0, read, error))
            return error;
        if (!rows.empty())
            hand();
        if (stop || (first && read < FirstRows))
            return QString();
    }
    return QString();
}

QueryResult runStockQuery(db::Database& db, const StockQuery& query)
{
    QueryResult out;
    try {
        // A malformed genotype pattern is refused before anything is read.
        if (!query.genotype.isEmpty())
            db::jetLikeMatch(query.genotype, QString(), Qt::CaseSensitive);
        QVariantList params;
        const QString sql = stockQuerySql(query, params);
        sqlite3_stmt* st = db.prepare(sql, params);
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                const QString message = QString::fromUtf8(sqlite3_errmsg(db.handle()));
                sqlite3_reset(st);
                throw db::DbError(message, rc);
            }
            if (passes(st, query))
                addRow(out.rows, st);
        }
        sqlite3_reset(st);
    } catch (const db::DbError& e) {
        out.failed = true;
        out.error = e.message();
    }
    return out;
}

}  // namespace vantor::search
