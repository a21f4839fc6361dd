#include "search/StockQuery.h"

#include "foundation/MStockText.h"
#include "platform/db/Database.h"
#include "platform/db/SqlFunctions.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <numeric>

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

// The columns of a row of the list, then the genotype.
const QString RowColumns = QStringLiteral(
    "\"Number\", \"Name\", \"RingNo\", \"Sex\", \"DOB\", \"Type\", \"Colour\", \"GenoType\"");

// The query for `columns` without its order.
QString selectSql(const StockQuery& query, QVariantList& params, const QString& columns = RowColumns)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Stock WHERE ");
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
// (genotype as typed, pedigree set): the Number in its first column, the
// genotype in `genotypeColumn`.
bool passes(sqlite3_stmt* st, const StockQuery& query, int genotypeColumn = 7)
{
    if (!query.genotype.isEmpty()) {
        const QString genotype = columnText(st, genotypeColumn);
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
    // A save holds the file only while it commits: a read waits for that.
    sqlite3_busy_timeout(h.get(), 5000);
    sqlite3_db_config(h.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    db::registerSqlFunctions(h.get());
    // A long step (a scan that finds nothing for a while) ends as soon as
    // the reading is to stop.
    sqlite3_progress_handler(
        h.get(), 2000, [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(&stop));

    QString error;
    const auto failed = [&h, &stop, &error] {
        if (!stop && error.isEmpty())
            error = QString::fromUtf8(sqlite3_errmsg(h.get()));
        return false;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    const auto prepare = [&h, &failed](const QString& sql, const QVariantList& params) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h.get(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            failed();
            sqlite3_finalize(st);
            return Statement(nullptr, sqlite3_finalize);
        }
        for (int i = 0; i < params.size(); ++i)
            db::bindValue(st, i + 1, params[i]);
        return Statement(st, sqlite3_finalize);
    };
    // A read transaction: the file is held (a save waits) from the first
    // step after begin() to end().
    const auto begin = [&h, &failed] {
        return sqlite3_exec(h.get(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK || failed();
    };
    const auto end = [&h] { sqlite3_exec(h.get(), "COMMIT", nullptr, nullptr, nullptr); };

    ResultBatch rows;
    std::size_t wanted = FirstRows;
    rows.reserve(wanted);
    const auto hand = [&] {
        batch(std::move(rows));
        rows = ResultBatch();
        wanted = BatchRows;
        rows.reserve(wanted);
    };
    // Steps a statement to its end (or `limit` rows), handing each row that
    // passes to `keep`; false on a failure (or a stop).
    std::string lastName;
    qint64 lastNumber = 0;
    const auto run = [&](sqlite3_stmt* st, int limit, int genotypeColumn, int& read, const auto& keep) {
        read = 0;
        for (;;) {
            const int step = sqlite3_step(st);
            if (step == SQLITE_DONE)
                return true;
            if (step != SQLITE_ROW)
                return failed();
            ++read;
            if (passes(st, query, genotypeColumn))
                keep(st);
            if (limit > 0 && read == limit) {
                const std::string_view name = columnUtf8(st, 1);
                lastName.assign(name.data(), name.size());
                lastNumber = sqlite3_column_int64(st, 0);
                return true;
            }
        }
    };
    const auto keepRow = [&](sqlite3_stmt* st) {
        addRow(rows, st);
        if (rows.size() >= wanted)
            hand();
    };

    // Which animals the result holds, and in what order, is read in one
    // read transaction, so the list is one picture of the register: a save
    // made meanwhile waits for it, never lists an animal twice and never
    // leaves one out. That takes only the numbers and names (and what the
    // tests run on each row read), so it is short. The rows to show are
    // then read by number, a few thousand at a time, each a read of its
    // own: a save goes through between two reads, never waiting for the
    // window to take the rows; an animal saved meanwhile shows as saved, one
    // deleted is left out.
    // The list is read in stretches of StretchRows rows (below); the names
    // each stretch begins and ends with are kept as well.
    constexpr std::size_t StretchRows = 250000;
    std::vector<qint64> numbers;
    std::vector<std::string> firstNames, lastNames;
    const auto keepNumber = [&numbers, &firstNames, &lastNames](sqlite3_stmt* st) {
        const std::size_t at = numbers.size() % StretchRows;
        numbers.push_back(sqlite3_column_int64(st, 0));
        const std::string_view name = columnUtf8(st, 1);
        if (at == 0) {
            firstNames.emplace_back(name);
            lastNames.emplace_back(name);
        } else {
            lastNames.back().assign(name);
        }
    };
    // (The genotype only where it is tested: without it the name's index
    // holds all that is read.)
    const QString numberColumns = query.genotype.isEmpty() ? QStringLiteral("\"Number\", \"Name\"")
                                                           : QStringLiteral("\"Number\", \"Name\", \"GenoType\"");
    if (!begin())
        return error;
    bool ok = true;
    if (!readsByNameIndex(query)) {
        QVariantList params;
        const QString sql = selectSql(query, params, numberColumns) + QStringLiteral(" ORDER BY +\"Name\", \"Number\"");
        const Statement st = prepare(sql, params);
        int read = 0;
        ok = st && run(st.get(), 0, 2, read, keepNumber);
    } else {
        // The first rows along the name's index, shown at once; the
        // numbers of the rest along the index from where they ended (the
        // index holds the name and the number: no row is read for them,
        // unless the genotype is tested).
        QVariantList params;
        const QString first = selectSql(query, params) + QStringLiteral(" ORDER BY \"Name\", \"Number\" LIMIT ?");
        params << FirstRows;
        Statement st = prepare(first, params);
        int read = 0;
        ok = st && run(st.get(), FirstRows, 7, read, keepRow);
        st.reset();
        if (ok && !rows.empty())
            hand();
        if (ok && !stop && read == FirstRows) {
            params.clear();
            const bool indexOnly = query.genotype.isEmpty();
            QString sql = selectSql(query, params, numberColumns);
            sql += indexOnly ? QStringLiteral(" AND (\"Name\", \"Number\") > (?, ?) ORDER BY \"Name\", \"Number\"")
                             : QStringLiteral(" AND (+\"Name\", \"Number\") > (?, ?) ORDER BY +\"Name\", \"Number\"");
            params << QString() << lastNumber;
            st = prepare(sql, params);
            if (st) {
                // The name as stored, byte for byte.
                sqlite3_bind_text(st.get(), int(params.size()) - 1, lastName.data(), int(lastName.size()),
                                  SQLITE_TRANSIENT);
            }
            ok = st && run(st.get(), 0, 2, read, keepNumber);
        }
    }
    end();
    if (!ok || stop)
        return error;

    const Statement byNumber =
        prepare(QStringLiteral("SELECT ") + RowColumns + QStringLiteral(" FROM Stock WHERE \"Number\" = ?"), {});
    // (The unary plus keeps the name's index out: the table is walked in
    // the order of its numbers, the name compared as the index does.)
    const Statement walk =
        prepare(QStringLiteral("SELECT ") + RowColumns +
                    QStringLiteral(" FROM Stock WHERE \"Number\" BETWEEN ? AND ? AND (+\"Name\", \"Number\") >= (?, ?) "
                                   "AND (+\"Name\", \"Number\") <= (?, ?) ORDER BY \"Number\" LIMIT ?"),
                {});
    if (!byNumber || !walk)
        return error;
    // A stretch of the list at a time: its rows are read in the order of
    // their numbers, then handed over in the list's order. The table is
    // walked along its numbers between the stretch's lowest and highest,
    // keeping the rows whose name and number lie between the stretch's
    // first and last (a step to the next row is far quicker than a search
    // for each, and a row outside the stretch costs a comparison); an
    // animal not met there (renamed or deleted since) is then sought by its
    // number. Either way a read holds the file for a few thousand rows
    // only: a save goes through between two reads.
    constexpr std::size_t ReadRows = 1000;
    constexpr std::uint32_t NotRead = UINT32_MAX;
    std::vector<std::uint32_t> order, place;
    ResultBatch stretch;
    const auto bindName = [](sqlite3_stmt* st, int i, const std::string& name) {
        sqlite3_bind_text(st, i, name.data(), int(name.size()), SQLITE_STATIC);
    };
    for (std::size_t at = 0; at < numbers.size() && !stop;) {
        const std::size_t to = std::min(numbers.size(), at + StretchRows);
        const std::size_t s = at / StretchRows;
        order.resize(to - at);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(),
                  [&numbers, at](std::uint32_t a, std::uint32_t b) { return numbers[at + a] < numbers[at + b]; });
        const auto wantedNumber = [&numbers, &order, at](std::size_t j) { return numbers[at + order[j]]; };
        place.assign(to - at, NotRead);
        stretch = ResultBatch();
        stretch.reserve(to - at);
        const qint64 lowest = wantedNumber(0), highest = wantedNumber(order.size() - 1);
        std::size_t j = 0;  // the next number wanted, in `order`
        for (qint64 from = lowest; from <= highest && j < order.size() && !stop;) {
            if (!begin())
                return error;
            sqlite3_bind_int64(walk.get(), 1, from);
            sqlite3_bind_int64(walk.get(), 2, highest);
            bindName(walk.get(), 3, firstNames[s]);
            sqlite3_bind_int64(walk.get(), 4, numbers[at]);
            bindName(walk.get(), 5, lastNames[s]);
            sqlite3_bind_int64(walk.get(), 6, numbers[to - 1]);
            sqlite3_bind_int64(walk.get(), 7, qint64(ReadRows));
            int step;
            int read = 0;
            while ((step = sqlite3_step(walk.get())) == SQLITE_ROW) {
                ++read;
                const qint64 n = sqlite3_column_int64(walk.get(), 0);
                from = n + 1;
                while (j < order.size() && wantedNumber(j) < n)
                    ++j;
                if (j < order.size() && wantedNumber(j) == n) {
                    place[order[j++]] = std::uint32_t(stretch.size());
                    addRow(stretch, walk.get());
                }
            }
            sqlite3_reset(walk.get());
            end();
            if (step != SQLITE_DONE)
                return failed(), error;
            if (read < int(ReadRows))
                break;
        }
        // Those not met: sought by number, a few thousand to a read.
        std::size_t sought = 0;
        for (std::size_t k = 0; k < place.size() && !stop && error.isEmpty(); ++k) {
            if (place[k] != NotRead)
                continue;
            if (sought++ % ReadRows == 0) {
                end();
                if (!begin())
                    break;
            }
            sqlite3_bind_int64(byNumber.get(), 1, numbers[at + k]);
            const int step = sqlite3_step(byNumber.get());
            if (step == SQLITE_ROW) {
                place[k] = std::uint32_t(stretch.size());
                addRow(stretch, byNumber.get());
            } else if (step != SQLITE_DONE) {
                failed();
            }
            sqlite3_reset(byNumber.get());
        }
        end();
        if (!error.isEmpty() || stop)
            return error;
        for (std::size_t k = 0; k < place.size(); ++k) {
            if (place[k] == NotRead)
                continue;  // deleted since
            rows.append(stretch, place[k]);
            if (rows.size() >= wanted)
                hand();
        }
        at = to;
    }
    if (!rows.empty())
        hand();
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
