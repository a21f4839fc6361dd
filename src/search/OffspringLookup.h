#pragma once
// The offspring of an animal: every animal that names it as sire, then every
// animal that names it as dam, each group in Number order. Index look-ups on
// SireKey and DamKey of the open database; nothing is written.

#include <vector>

namespace vantor::search {

// The Numbers of the animal's offspring (sire group first). A number below 1
// stands for "no parent" in Sire and Dam and has no offspring.
std::vector<long> Offspring_Of(long number);

// The Numbers found by the last Find_Offspring (shared by the record display
// and the pedigree-set search).
std::vector<long>& OffspringNos();

// Fills OffspringNos() with Offspring_Of(number); true when it found any.
bool Find_Offspring(long number);

}  // namespace vantor::search
