#pragma once
// The test-mating walk done the plain way, one comparison per colour and
// gene for every combination, as a check on the engine and the benchmarks'
// yardstick.

#include "genetics/TestMate.h"

namespace vantor::genetics::reference {

MateResult testMate(const Definition& d, const MateParents& parents);

std::vector<ColourMating> findColourMatings(const Definition& d, int colourIndex,
                                            const std::vector<MatingCandidate>& sires,
                                            const std::vector<MatingCandidate>& dams);

}  // namespace vantor::genetics::reference
