#pragma once
// The pedigree set of a search: the chosen animal (position 0) and the
// members of its pedigree in the order found.
//
// Forward: its offspring, their offspring and so on, generation by
// generation (each animal's offspring as the offspring look-up gives them:
// the sire group, then the dam group). Backward: its sire and dam, then the
// parents of each ancestor stored, in the order stored (sire before dam;
// a parent below 1 is none). The backward walk starts from the chosen
// animal only, so the other parents of descendants do not join. A number is
// stored once, so each walk ends, whatever loops the data holds.

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace vantor::db {
class Database;
}

namespace vantor::search {

enum class PedigreeDirection { Forward = 0, Backward = 1, Both = 2 };

struct PedigreeLookups {
    std::function<std::vector<long>(long)> offspring;      // an animal's offspring
    std::function<std::pair<long, long>(long)> parents;    // sire and dam, -1 for none
    // Set (from any thread) to end the walk early: the set is then partial.
    const std::atomic<bool>* stop = nullptr;
};

std::vector<long> Build_Pedigree_Search_Set(long chosen, PedigreeDirection direction,
                                            const PedigreeLookups& lookups);

// The look-ups on a database: offspring through the SireKey and DamKey
// indexes, parents through NumberKey.
PedigreeLookups databaseLookups(db::Database& db);

}  // namespace vantor::search
