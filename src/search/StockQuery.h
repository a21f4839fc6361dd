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

}  // namespace vantor::search
