#include "verifier/LoosenedSatisfaction.h"

#include <algorithm>
#include <vector>

#include "base/OptionKey.h"
#include "model/HeldState.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationBounds.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/Bound.h"

using namespace model;

namespace verifier {

namespace {

std::optional<int32_t> largestConstant(System& system, TCTLExpression* formula) {
    search::NormalisationInfo info;
    system.accept(&info);
    formula->accept(&info);
    if (!info.differences.empty()) return std::nullopt;
    int32_t largest = 0;
    for (const std::vector<int32_t>* bounds : {&info.lowerBounds, &info.upperBounds})
        for (const int32_t bound : search::boundsForDimension(*bounds, search::clockDimension()))
            if (bound != zones::kNoConstant && bound != zones::kNoLimit)
                largest = std::max(largest, bound < 0 ? -bound : bound);
    return std::min(largest, zones::kMaxConstant);
}

}  // namespace

LoosenedSatisfaction::LoosenedSatisfaction(System& system, TCTLExpression* formula)
    : query_(search::makeQueryFilter()), ceiling_(largestConstant(system, formula)) {
    base::setOption(*query_, search::keys::EXPRESSION, formula);
}

bool LoosenedSatisfaction::satisfiedBySome(const GlobalState& state) {
    try {
        return query_->satisfiedBySome(state);
    } catch (const ClockBoundsTooLarge&) {
        if (!ceiling_) throw;
    }
    HeldState loosened(state.copy());
    zones::region& zone = loosened->zone();
    search::loosenAbove(zone.bounds(), zone.dimension(), *ceiling_, 0, zone.bounds());
    return query_->satisfiedBySome(*loosened);
}

}  // namespace verifier
