/*
 * Builds the search set of a pedigree by breadth-first walks over two look-up functions, and
 * supplies look-ups that query the Stock table. The set vector keeps the order found, and a hash
 * set beside it keeps each number from being stored twice. The forward walk runs over the growing
 * set itself. The backward walk runs over its own queue, which starts from the chosen animal.
 * databaseLookups binds both look-ups to a Database reference, so that database must outlive the
 * returned lookups.
 */
#include "search/PedigreeSet.h"

#include "platform/db/Database.h"

#include <unordered_set>

namespace vantor::search {

std::vector<long> Build_Pedigree_Search_Set(long chosen, PedigreeDirection direction, const PedigreeLookups& lookups)
{
    std::vector<long> set{chosen};
    std::unordered_set<long> members{chosen};
    auto add = [&](long n) {
        // A number already stored is rejected here, so a loop in the parent data cannot grow
        // either walk for ever.
        if (!members.insert(n).second)
            return false;
        set.push_back(n);
        return true;
    };
    auto stopped = [&] { return lookups.stop && lookups.stop->load(std::memory_order_relaxed); };

    // This walk serves Forward and Both. set.size() is read again on each pass, so the offspring
    // just appended are expanded in turn, generation by generation. With Both, all descendants
    // come before any ancestor.
    if (direction != PedigreeDirection::Backward)
        for (std::size_t i = 0; i < set.size(); ++i) {
            // The stop flag is checked once per animal expanded, and the set found so far is
            // returned.
            if (stopped())
                return set;
            for (long child : lookups.offspring(set[i]))
                add(child);
        }

    // Only parents newly added join the walk, so an ancestor that is already in the set as a
    // descendant is not expanded again.
    if (direction != PedigreeDirection::Forward) {
        std::vector<long> walk{chosen};
        for (std::size_t i = 0; i < walk.size(); ++i) {
            if (stopped())
                return set;
            const auto [sire, dam] = lookups.parents(walk[i]);
            // A parent below 1 is skipped, and that includes the -1 that parents gives for Null or
            // for a missing row.
            for (long parent : {sire, dam})
                if (parent >= 1 && add(parent))
                    walk.push_back(parent);
        }
    }
    return set;
}

// Both lambdas capture db by reference, and their statement texts are function statics shared by
// every call.
PedigreeLookups databaseLookups(db::Database& db)
{
    PedigreeLookups l;
    // Each look-up steps its cached statement and reads the numbers in place.
    l.offspring = [&db](long n) {
        static const QString bySire = QStringLiteral("SELECT \"Number\" FROM Stock WHERE Sire = ? ORDER BY \"Number\"");
        static const QString byDam = QStringLiteral("SELECT \"Number\" FROM Stock WHERE Dam = ? ORDER BY \"Number\"");
        std::vector<long> out;
        // A number below 1 stands for no parent, so no query is run for it.
        if (n < 1)
            return out;
        for (const QString* sql : {&bySire, &byDam}) {
            db::RowReader rows(db, *sql, {qlonglong(n)});
            while (rows.next())
                out.push_back(long(rows.integer(0)));
        }
        return out;
    };
    l.parents = [&db](long n) {
        static const QString sql = QStringLiteral("SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?");
        db::RowReader row(db, sql, {qlonglong(n)});
        // An animal with no row gives (-1, -1), which the backward walk treats as having no
        // parents.
        if (!row.next())
            return std::pair<long, long>(-1, -1);
        return std::pair<long, long>(row.isNull(0) ? -1 : long(row.integer(0)), row.isNull(1) ? -1 : long(row.integer(1)));
    };
    return l;
}

}  // namespace vantor::search
