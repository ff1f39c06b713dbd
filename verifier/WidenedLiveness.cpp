// Liveness checks searched first over the zones of the plain reachability
// search, widened by the lower and upper constants of each clock, with
// inclusion: for a leads-to p --> q the left side's search and the
// liveness searches from its states, for E[] f (and A<> f, searched as
// E[] not f) the one liveness search from the start.
//
// The liveness zones (each clock abstracted by the largest constant it
// meets, both sides alike) keep every valuation's deadlock, but they keep
// apart far more states than the lower/upper-bound widening: on fischer at
// 7 processes 444,865 visits against 11,951; beside a loop of period 1 to 5,
// a timer waiting for x >= C keeps about C / 5 liveness zones apart where
// the widening keeps a few. A liveness check needs none of that exactness
// to prove that no witness exists, only to show one.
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
// E[] f is the liveness search of a leads-to started at the initial state
// alone, f in the place of not-q, and the same argument answers it: no
// witness over the widened zones means no run from the start keeps f for
// ever (E[] f is false, A<> not f true); a cycle or an endless wait, without
// a trace and where f reads no clock, lifts to a run that keeps f for ever
// (E[] f true, A<> not f false). A witness that ends blocked, a trace asked,
// clock atoms or a fault: the check is searched again over the liveness
// zones, whose answer and trace are the check's.
//
// A holding leads-to then costs about two searches of the widened graph, an
// E[] without witness one. Where a witness ends blocked, or a trace or
// clock atoms leave it undecided, the widened search up to that witness
// comes on top of the search as before. A fault of the widened search (an expression that
// cannot be evaluated, a bound past the zone library's range) decides
// nothing: the search over the liveness zones meets it or answers past it,
// as before.
//
// The constants the widening uses are those of every location's invariant
// and outgoing guards, carried back along the edges, and those of the
// formula (the expression info holds both sides of a leads-to).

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

bool ModelChecker::livenessWidensFirst() const {
    // The widening of the automatic normalisation, over exact lists: an
    // over-approximating list answers maybe already, an under-approximating
    // one cannot prove the property.
    return options_.normalisationMode == 0 && !hasDifferenceConstraints_ &&
           (options_.representation == 0 || options_.representation == 1);
}

SearchOutcome ModelChecker::checkLivenessWidenedFirst(int type, const model::TCTLExpressionHandle& formula,
                                                      model::HeldState exactStart,
                                                      const search::NormalisationInfo& bounds) {
    const auto search = [&] { return type == kLeadsTo ? checkLeadsTo(formula) : checkLiveness(formula); };
    try {
        SearchOutcome widened = search();
        // checkLeadsTo's outcome is found where the property holds, that
        // is where no witness was.
        const bool witness = type == kLeadsTo ? !widened.found : widened.found;
        if (!witness) return widened;
        if (!widened.endsBlocked && options_.trace == 0 && readsNoClock(bounds)) return widened;
    } catch (const model::CannotEvaluateExpression&) {
    } catch (const model::RuntimeError&) {
    } catch (const zones::BoundOverflow&) {
    }
    releaseSearch();
    prepare(std::move(exactStart), bounds, false, false, false);
    return search();
}

}  // namespace verifier
