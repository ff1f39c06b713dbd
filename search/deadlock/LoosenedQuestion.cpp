#include "search/deadlock/LoosenedQuestion.h"

#include <algorithm>
#include <vector>

#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/BoundOverflow.h"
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

namespace {

// Cuts `part` at the ceiling from clock k on (see forEachPartAtTheCeiling).
void cutFrom(int k, const zones::WideZone& part, int32_t ceiling, int hidden, HiddenClock treatment,
             std::vector<bool>& above, const std::function<void(const zones::WideZone&, const zones::raw_t*)>& ask) {
    const int dim = part.dimension();
    if (k == dim) {
        zones::WideZone question = part;
        for (int clock = 1; clock < dim; ++clock) {
            if (clock == hidden) {
                if (treatment == HiddenClock::kFreed) question.freeClock(clock);
                continue;
            }
            if (!above[static_cast<size_t>(clock)]) continue;
            question.freeClock(clock);
            question.constrain(0, clock, zones::strictBound(-ceiling));
        }
        std::vector<zones::raw_t> words(static_cast<size_t>(dim) * static_cast<size_t>(dim));
        question.write(words.data());
        ask(part, words.data());
        return;
    }
    if (k == hidden) {
        cutFrom(k + 1, part, ceiling, hidden, treatment, above, ask);
        return;
    }
    zones::WideZone below = part;
    if (below.constrain(k, 0, zones::nonStrictBound(ceiling))) {
        above[static_cast<size_t>(k)] = false;
        cutFrom(k + 1, below, ceiling, hidden, treatment, above, ask);
    }
    zones::WideZone beyond = part;
    if (beyond.constrain(0, k, zones::strictBound(-ceiling))) {
        above[static_cast<size_t>(k)] = true;
        cutFrom(k + 1, beyond, ceiling, hidden, treatment, above, ask);
    }
}

}  // namespace

void forEachPartAtTheCeiling(const zones::WideZone& exact, int32_t ceiling, int hidden, HiddenClock treatment,
                             const std::function<void(const zones::WideZone&, const zones::raw_t*)>& ask) {
    // Each clock on both sides of the ceiling doubles the parts.
    int straddling = 0;
    for (int clock = 1; clock < exact.dimension(); ++clock) {
        if (clock == hidden) continue;
        const int64_t upper = exact.at(clock, 0);
        const int64_t lower = exact.at(0, clock);
        const bool somewhereBelow = lower >= zones::nonStrictBound(-ceiling);
        const bool somewhereAbove = upper == zones::WideZone::kNone || upper > zones::nonStrictBound(ceiling);
        straddling += somewhereBelow && somewhereAbove ? 1 : 0;
    }
    if (straddling > kMostClocksCutAtTheCeiling) zones::throwBoundOverflow();
    std::vector<bool> above(static_cast<size_t>(exact.dimension()), false);
    cutFrom(1, exact, ceiling, hidden, treatment, above, ask);
}

}  // namespace search
