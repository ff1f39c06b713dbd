#include "verifier/TraceCosts.h"

#include "model/GlobalTables.h"
#include "zones/Bound.h"

using namespace model;

namespace verifier {

namespace {

int depthPosition = -1;

}  // namespace

int depthIndex() { return depthPosition; }

void setDepthIndex(int index) { depthPosition = index; }

int depthCost(const GlobalState* state) { return state->metas()[depthPosition]; }

int fastestCost(const GlobalState* state) {
    // Row 0 of the zone holds x0 - x <= c, that is x >= -c.
    const zones::raw_t lower = state->zone().bounds()[ClockInfo::hiddenClock()];
    return -zones::boundConstant(lower);
}

}  // namespace verifier
