#pragma once
// Running the criteria of a search on the open database: the query on
// Stock narrows the rows; then an animal is kept only when
//   - its genotype matches the genotype pattern as typed, letter case
//     counting (when a pattern is given; an animal without a genotype fails),
//   - its Number is a member of the pedigree set (when one is given),
//   - one of its diary entries meets the diary criteria (when given),
//   - one of its show awards meets the award criteria (when given).
// The diary and award tests run inside the query, as EXISTS on the
// animal's rows; the genotype and pedigree tests run on each row read.

#include "search/Criteria.h"
#include "search/ResultList.h"

#include <atomic>
#include <functional>
#include <unordered_set>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::search {

struct StockQuery {
    Criteria stock;
    QString genotype;                               // as typed; empty: no genotype test
    const std::unordered_set<long>* pedigree = nullptr;  // members; null: no pedigree test
    Criteria diary;                                 // empty: no diary test
    Criteria award;                                 // empty: no award test
};

struct QueryResult {
    ResultRows rows;              // by name (letter case ignored), then Number
    bool failed = false;          // the database refused the query or failed while it ran
    QString error;                // its message
};

// The rows found; on a failure the rows read before it stay in the result.
QueryResult runStockQuery(db::Database& db, const StockQuery& query);

// The SQL text and parameters runStockQuery runs (the genotype and pedigree
// tests excluded).
QString stockQuerySql(const StockQuery& query, QVariantList& params);

// Whether the query reads its first rows in the order of the name's index:
// its criteria on Stock name no column but the name, so the index serves
// both the criteria and the order, and the first rows come at once however
// many follow.
bool readsByNameIndex(const StockQuery& query);

// The rows of the first batch readStockQuery hands over (as many as a list
// shows at once, and more); the later batches are larger.
constexpr int FirstBatchRows = 200;

// Reads the rows of `query` from the register file `path` on a connection
// of its own (read-only, with the program's SQL functions), for a worker
// thread: the rows kept go to `batch` in the order of the list (by name,
// letter case ignored, then Number), a few at first, so that a list shows
// its first rows at once, then in larger batches. Which animals are found,
// and their order, is read in one short read transaction (a query that
// reads by the name's index hands its first batch from it at once); their
// rows are then read by number a batch at a time, each batch a short read
// of its own, and `batch` is called outside any read but the first: a save made
// meanwhile goes through between two batches, and its animal shows as
// saved (one deleted is left out), none listed twice or missed.
// Returns the failure's message, or an empty text when every row was read;
// stops early, returning empty, when `stop` is set.
QString readStockQuery(const QString& path, const StockQuery& query, const std::function<void(ResultBatch&&)>& batch,
                       const std::atomic<bool>& stop);

}  // namespace vantor::search
