/*
 * Lists the animals with a given sire or dam by querying Stock once for each parent column, and
 * keeps the last list found in one shared vector that Find_Offspring refills.
 */
#include "search/OffspringLookup.h"

#include "foundation/DataHolding.h"
#include "platform/db/Database.h"

namespace vantor::search {

std::vector<long> Offspring_Of(long number)
{
    std::vector<long> found;
    // Null, 0 and -1 in Sire or Dam all mean "no parent": never offspring.
    if (number < 1)
        return found;
    db::Database& database = data().openDatabase();
    // Sire matches come first, then dam matches, each in number order, so the list is not sorted
    // as a whole.
    for (const char* sql : {"SELECT \"Number\" FROM Stock WHERE Sire = ?1 ORDER BY \"Number\"",
                            "SELECT \"Number\" FROM Stock WHERE Dam = ?1 ORDER BY \"Number\""}) {
        const db::Snapshot s = database.query(QString::fromLatin1(sql), {qint64(number)});
        for (const QVariantList& row : s.rows())
            found.push_back(long(row.value(0).toLongLong()));
    }
    return found;
}

std::vector<long>& OffspringNos()
{
    // One vector for the whole program, shared by every caller.
    static std::vector<long> numbers;
    return numbers;
}

bool Find_Offspring(long number)
{
    std::vector<long>& nos = OffspringNos();
    nos.clear();
    nos = Offspring_Of(number);
    return !nos.empty();
}

}  // namespace vantor::search
