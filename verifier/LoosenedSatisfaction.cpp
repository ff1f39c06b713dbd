#include "verifier/LoosenedSatisfaction.h"

#include <exception>

#include "base/OptionKey.h"
#include "model/HeldState.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/Bound.h"
#include "zones/WideZone.h"

using namespace model;

namespace verifier {

namespace {

std::optional<int32_t> ceilingOf(System& system, TCTLExpression* formula) {
    search::NormalisationInfo info;
    system.accept(&info);
    formula->accept(&info);
    if (!info.differences.empty()) return std::nullopt;
    return search::largestConstant(info);
}

}  // namespace

LoosenedSatisfaction::LoosenedSatisfaction(System& system, TCTLExpression* formula)
    : query_(search::makeQueryFilter()), ceiling_(ceilingOf(system, formula)) {
    base::setOption(*query_, search::keys::EXPRESSION, formula);
}

bool LoosenedSatisfaction::satisfiedBySome(const GlobalState& state) {
    std::exception_ptr limit;
    try {
        return query_->satisfiedBySome(state);
    } catch (const ClockBoundsTooLarge&) {
        if (!ceiling_) throw;
        limit = std::current_exception();
    }
    HeldState loosened(state.copy());
    zones::region& zone = loosened->zone();
    try {
        zones::WideZone(zone.bounds(), zone.dimension()).loosenAboveDiagonalFree(*ceiling_, zone.bounds());
        return query_->satisfiedBySome(*loosened);
    } catch (const ClockBoundsTooLarge&) {
    } catch (const zones::BoundOverflow&) {
    }
    std::rethrow_exception(limit);
}

}  // namespace verifier
