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

// Whether the formula has a deadlock atom.
bool readsDeadlock(TCTLExpression* formula) {
    struct Finder : TCTLVisitor {
        bool found = false;
        void visitCDDDeadlockExpr(search::CDDDeadlockExpr*) override { found = true; }
        void visitNotDeadlockExpr(search::NotDeadlockExpr*) override { found = true; }
    } finder;
    formula->accept(&finder);
    return finder.found;
}

}  // namespace

LoosenedSatisfaction::LoosenedSatisfaction(System& system, TCTLExpression* formula)
    : query_(search::makeQueryFilter()), ceiling_(ceilingOf(system, formula)), readsDeadlock_(readsDeadlock(formula)) {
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
        // A deadlock atom asks about every delay of a valuation, which
        // depends on how the clocks' fractions compare, not only on how each
        // clock compares with the constants: its question is asked where
        // every valuation is equivalent so to one of the state.
        if (readsDeadlock_)
            search::loosenAbove(zone.bounds(), zone.dimension(), *ceiling_, 0, zone.bounds());
        else
            zones::WideZone(zone.bounds(), zone.dimension()).loosenAboveDiagonalFree(*ceiling_, zone.bounds());
        return query_->satisfiedBySome(*loosened);
    } catch (const ClockBoundsTooLarge&) {
    } catch (const zones::BoundOverflow&) {
    }
    std::rethrow_exception(limit);
}

}  // namespace verifier
