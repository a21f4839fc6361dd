#include "search/StockQuery.h"

#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/db/SqlFunctions.h"

#include <sqlite3.h>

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

QString stockQuerySql(const StockQuery& query, QVariantList& params)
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
    // Name order, so the list needs no sort of its own in the usual case.
    // (The unary plus keeps SQLite from walking the name index instead of
    // the table: sorting what the filter leaves is cheaper.)
    sql += QStringLiteral(" ORDER BY +\"Name\", \"Number\"");
    return sql;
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
            const long number = long(sqlite3_column_int64(st, 0));
            if (!query.genotype.isEmpty()) {
                const QString genotype = columnText(st, 7);
                if (genotype.isEmpty() || !db::jetLikeMatch(query.genotype, genotype, Qt::CaseSensitive))
                    continue;
            }
            if (query.pedigree && !query.pedigree->count(number))
                continue;
            const QDate dob = columnDate(st, 4);
            out.rows.append(number, columnUtf8(st, 1), columnUtf8(st, 2), columnUtf8(st, 3), dob, columnUtf8(st, 5),
                            columnUtf8(st, 6));
        }
        sqlite3_reset(st);
    } catch (const db::DbError& e) {
        out.failed = true;
        out.error = e.message();
    }
    return out;
}

}  // namespace vantor::search
