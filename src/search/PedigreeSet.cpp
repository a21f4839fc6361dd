#include "search/PedigreeSet.h"

#include "platform/db/Database.h"

#include <unordered_set>

namespace vantor::search {

std::vector<long> Build_Pedigree_Search_Set(long chosen, PedigreeDirection direction, const PedigreeLookups& lookups)
{
    std::vector<long> set{chosen};
    std::unordered_set<long> members{chosen};
    auto add = [&](long n) {
        if (!members.insert(n).second)
            return false;
        set.push_back(n);
        return true;
    };
    auto pump = [&] {
        if (lookups.beforeLookup)
            lookups.beforeLookup();
    };

    if (direction != PedigreeDirection::Backward)
        for (std::size_t i = 0; i < set.size(); ++i) {
            pump();
            for (long child : lookups.offspring(set[i]))
                add(child);
        }

    if (direction != PedigreeDirection::Forward) {
        std::vector<long> walk{chosen};
        for (std::size_t i = 0; i < walk.size(); ++i) {
            pump();
            const auto [sire, dam] = lookups.parents(walk[i]);
            for (long parent : {sire, dam})
                if (parent >= 1 && add(parent))
                    walk.push_back(parent);
        }
    }
    return set;
}

PedigreeLookups databaseLookups(db::Database& db)
{
    PedigreeLookups l;
    l.offspring = [&db](long n) {
        std::vector<long> out;
        if (n < 1)
            return out;
        for (const char* sql : {"SELECT \"Number\" FROM Stock WHERE Sire = ? ORDER BY \"Number\"",
                                "SELECT \"Number\" FROM Stock WHERE Dam = ? ORDER BY \"Number\""}) {
            const db::Snapshot s = db.query(QString::fromLatin1(sql), {qlonglong(n)});
            for (const QVariantList& row : s.rows())
                out.push_back(long(row.at(0).toLongLong()));
        }
        return out;
    };
    l.parents = [&db](long n) {
        const db::Snapshot s = db.query(QStringLiteral("SELECT Sire, Dam FROM Stock WHERE \"Number\" = ?"), {qlonglong(n)});
        if (s.recordCount() == 0)
            return std::pair<long, long>(-1, -1);
        const QVariantList& row = s.rows().first();
        return std::pair<long, long>(row.at(0).isNull() ? -1 : long(row.at(0).toLongLong()),
                                     row.at(1).isNull() ? -1 : long(row.at(1).toLongLong()));
    };
    return l;
}

}  // namespace vantor::search
