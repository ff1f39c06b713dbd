#include "search/deadlock/LoosenedQuestion.h"

#include <algorithm>
#include <vector>

#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/Dbm.h"
#include "zones/WideZone.h"

namespace search {

namespace {

int32_t magnitude(int32_t constant) { return constant < 0 ? -constant : constant; }

}  // namespace

int32_t largestConstant(const NormalisationInfo& info) {
    int32_t largest = 0;
    for (const std::vector<int32_t>* bounds : {&info.lowerBounds, &info.upperBounds})
        for (const int32_t bound : boundsForDimension(*bounds, clockDimension()))
            if (bound != zones::kNoConstant && bound != zones::kNoLimit) largest = std::max(largest, magnitude(bound));
    for (const zones::constraint_t& c : info.differences)
        largest = std::max(largest, magnitude(zones::boundConstant(c.bound)));
    return std::min(largest, zones::kMaxConstant);
}

int32_t largestModelConstant(model::System& system) {
    NormalisationInfo info;
    system.accept(&info);
    return largestConstant(info);
}

void loosenAboveDiagonalFree(const zones::raw_t* dbm, int dim, int32_t ceiling, int freed, zones::raw_t* loosened) {
    zones::WideZone(dbm, dim).loosenAboveDiagonalFree(ceiling, loosened);
    if (freed > 0 && freed < dim) zones::dbmFreeClock(loosened, dim, freed);
}

}  // namespace search
