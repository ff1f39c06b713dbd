// A leads-to p --> q searched first over the zones of the plain
// reachability search: the left side's search and the liveness searches
// from its states both widen every zone by the lower and upper constants of
// each clock, with inclusion.
//
// The liveness zones (each clock abstracted by the largest constant it
// meets, both sides alike) keep every valuation's deadlock, but they keep
// apart far more states than the lower/upper-bound widening: on fischer at
// 7 processes 444,865 visits against 11,951. A leads-to needs none of that
// exactness to prove the property, only to disprove it.
//
// Write a(Z) for a widened zone. Each valuation a(Z) adds to Z is simulated
// by one of Z in the same locations with the same variables (the
// time-abstract lower/upper-bound simulation: whatever the added valuation
// does, guards and invariants read with the constants of each location, the
// simulating one can do through the same edges) - provided the added
// valuation lies within the invariants of its locations. Widening frees the
// upper bound of a clock that no guard there reads from below (fischer's
// x <= K in req), so the liveness searches cut each widened zone by those
// invariants again (LivenessChecker): the cut zone still holds every
// valuation a run reaches, and adds only simulated ones. Without the cut a
// process could sit in req past K while the others go round, a cycle or a
// blocked end that no run has.
//
// - Holds: every valuation a run reaches lies in a zone the searches
//   explore, widening and dropping a state whose zone another's holds only
//   adding valuations; a popped liveness state refuses later states within
//   it only where no run from its own valuations keeps not-q for ever
//   (DFSStack.cpp's induction, which asks nothing of the zones but that
//   they hold the successors' valuations). Where no search finds a run that
//   avoids q, none starts from a reachable valuation where p holds: that
//   answer is the check's.
// - Fails by a cycle: the stack closes one over widened zones only where a
//   path state's zone Z_N lies within (or equals) that of a later state
//   Z_new reached from it; it never refines round the path, since the
//   pre-image of a widened zone holds valuations whose steps lead only to
//   added ones. Lifting the path N -> new edge by edge, every v of Z_new is
//   simulated by the end of a real run along the same edges from some w of
//   Z_N. With Z_N within Z_new that w is itself such an end: real runs of
//   any number of rounds start in Z_N, the regions of the largest constants
//   are finitely many and each a time-abstract bisimulation class, so one
//   region of Z_N starts runs of every length and Koenig's lemma gives an
//   infinite run through those locations. The path from the start to N
//   lifts the same way, through a state where p holds, and where neither
//   side reads a clock, p and not-q hold along the real run as along the
//   abstract one. Like a cycle of the liveness zones, the run may be Zeno;
//   the check never asked for time to diverge.
// - Fails by an endless wait: the widened state, cut by the invariants, lets
//   time pass unbounded only where no invariant of its locations bounds a
//   clock, and then so does any valuation a run reaches there; the path to
//   it lifts as above.
// - Fails by a blocked end: a valuation added by widening may be blocked
//   where the one simulating it is not (a clock past a constant that a guard
//   reads as an upper bound), so this decides nothing. Nor does a failure
//   where a side reads a clock, or where a trace must show the search's run.
//   In those cases the leads-to is searched again over the liveness zones
//   from the start, exactly as before: its answer and its trace are the
//   check's.
//
// A holding leads-to then costs about two searches of the widened graph.
// Where the property fails by a blocked end, with a trace or with clock
// atoms, the widened search up to its first witness comes on top of the
// search as before. A fault of the widened search (an expression that
// cannot be evaluated, a bound past the zone library's range) decides
// nothing: the search over the liveness zones meets it or answers past it,
// as before.
//
// The constants the widening uses are those of every location's invariant
// and outgoing guards, carried back along the edges, and those of both
// sides of the formula (the expression info holds the whole leads-to).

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
