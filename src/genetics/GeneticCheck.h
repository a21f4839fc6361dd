#pragma once
// The whole-register genetic check without a window: the genetics treatment
// of every animal of the open register, in name order, so that animals
// entered before genetics was switched on are coded from their colours and
// every animal is completed from its parents and offspring.
//
// The walk reads the animals first, then treats them one by one, committing
// every BatchSize animals and before every question put to the user (no
// write lock is held while the user answers). A write waits for a register
// another program holds busy as every write of the program does
// (db::Database); a stop or a database failure keeps what was committed, and
// the result says how far the walk got.

#include <QString>

#include <functional>

namespace vantor::genetics {

// The animal about to be treated, as a progress display shows it.
struct GeneticCheckAnimal {
    int index = 0;  // 0-based position in the walk
    int total = 0;
    QString name;
    QString sireName;  // blank without a sire, "Not Found" for a number that names no animal
    QString damName;
};

// Called before each animal; false stops the walk before that animal.
using GeneticCheckObserver = std::function<bool(const GeneticCheckAnimal&)>;

struct GeneticCheckResult {
    int done = 0;   // animals treated and committed
    int total = 0;  // animals in the register
    bool stopped = false;
    QString failure;    // a database failure's message
    bool busy = false;  // the failure: the register stayed in use by another
                        // program beyond the wait of every write
    QString stoppedAt;  // on a stop or failure: the first animal not saved
                        // (every one before it in the walk is)
};

inline constexpr int GeneticCheckBatchSize = 200;

// Loads the definition when needed; does nothing (total 0) while genetics is
// unavailable or the register is empty.
GeneticCheckResult runGeneticCheck(const GeneticCheckObserver& observer = {});

}  // namespace vantor::genetics
