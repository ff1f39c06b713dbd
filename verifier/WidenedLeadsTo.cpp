// A leads-to p --> q searched first with its left side over the zones of the
// plain reachability search.
//
// The liveness zones (each clock abstracted by the largest constant it meets,
// both sides alike) keep every valuation's deadlock, but they keep apart far
// more states than the lower/upper-bound widening with inclusion that A[]
// searches: on fischer at 7 processes 444,865 visits against 11,951. A
// leads-to's search for the states where p holds needs none of that
// exactness to prove the property, only to disprove it:
//
// - Every valuation a run reaches lies in the zone of a state the widened
//   search explores: widening and dropping a state whose zone another's
//   holds only add valuations. So every reachable valuation where p holds
//   lies in a part handed to the liveness search, which searches its whole
//   zone for a run that avoids q (a cycle, an end in a blocked valuation, or
//   time passing for ever, inside not q). Where that search finds none from
//   any of the widened parts, none starts from a reachable one either, and
//   the property holds: that answer is the check's.
// - Where it finds one, the run may start from a valuation the widening
//   added, which no run reaches. Such a valuation is simulated by one a run
//   reaches in the same locations with the same variables (the
//   lower/upper-bound simulation: whatever the added valuation does, guards
//   and invariants read with the constants of each location, the reached
//   one can do through the same edges). So where neither side of the
//   formula reads a clock, an infinite run from an added valuation that
//   avoids q (a cycle, or time passing for ever where no invariant bounds a
//   clock) is matched by one from a reached valuation where p holds too:
//   the property fails, and without a trace that is the answer. But an added
//   valuation may block where the one simulating it does not (a clock let
//   past a constant that a guard reads as an upper bound), and a run ending
//   blocked is a witness too; and a trace must show the run of the search
//   as before. In those cases, and where a side reads a clock, the leads-to
//   is searched again over the liveness zones from the start, exactly as
//   before: its answer and its trace are the check's.
//
// The left side's search then costs what a reachability search does; the
// searches from its states for a run that avoids q are not widened. Where
// the property fails by a blocked end, with a trace or with clock atoms, the
// widened search up to its first witness comes on top of the search as
// before. A fault of the widened search (an expression that cannot be
// evaluated, a bound past the zone library's range) decides nothing: the
// search over the liveness zones meets it or answers past it, as before.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "verifier/ModelChecker.h"
#include "zones/BoundOverflow.h"

namespace verifier {

namespace {

// Whether the formula compares no clock: its info holds no constant but the
// reference clock's, and no difference.
bool readsNoClock(const search::NormalisationInfo& bounds) {
    const auto none = [](const std::vector<int32_t>& constants) {
        return std::all_of(constants.begin() + 1, constants.end(),
                           [](int32_t c) { return c == search::NormalisationInfo::kNone; });
    };
    return bounds.differences.empty() && none(bounds.lowerBounds) && none(bounds.upperBounds);
}

}  // namespace

bool ModelChecker::leadsToWidensFirst() const {
    // The widening of the automatic normalisation, over exact lists: an
    // over-approximating list answers maybe already, an under-approximating
    // one cannot prove the property.
    return options_.normalisationMode == 0 && !hasDifferenceConstraints_ &&
           (options_.representation == 0 || options_.representation == 1);
}

SearchOutcome ModelChecker::checkLeadsToWidenedFirst(const model::TCTLExpressionHandle& formula,
                                                     model::HeldState exactStart,
                                                     const search::NormalisationInfo& bounds) {
    try {
        SearchOutcome widened = checkLeadsTo(formula);
        if (widened.found) return widened;
        if (!widened.endsBlocked && options_.trace == 0 && readsNoClock(bounds)) return widened;
    } catch (const model::CannotEvaluateExpression&) {
    } catch (const model::RuntimeError&) {
    } catch (const zones::BoundOverflow&) {
    }
    releaseSearch();
    prepare(std::move(exactStart), bounds, false, false, false);
    return checkLeadsTo(formula);
}

}  // namespace verifier
