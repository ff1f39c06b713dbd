#include "verifier/EarliestSatisfyingTime.h"

#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "verifier/TraceCosts.h"
#include "zones/Bound.h"
#include "zones/WideZone.h"

namespace verifier {

namespace {

// The largest constant of a finite bound, the top of the clock range: no
// zone puts a greater lower bound on a clock, so no state costs more.
constexpr int64_t kLatest = zones::boundConstant(zones::kMaxFinite);

// The valuations of `cut` (a copy of the state asked about) whose time, the
// hidden clock `tau`, lies within the bound `before` on it, made into a
// state to ask the formula about: `tau` freed, and every other bound beyond
// the largest constant of the clock range loosened as the diagonal-free
// abstraction loosens it (WideZone::loosenAboveDiagonalFree). False where no
// valuation lies within `before`.
//
// Neither changes an answer. Nothing the model or the formula reads is the
// hidden clock, so whether a valuation satisfies the formula is a matter of
// the other clocks, which the projection keeps. The abstraction adds only
// valuations that compare with every constant as one of the cut's does
// (every constant a guard, an invariant or the formula may hold lies within
// the range, and a fastest trace is refused where the model or the
// property compares clock differences), so they satisfy the formula alike.
// Both keep the question as far from the top of the range as the search's
// own states are: cut at a late time, a state holds bounds as large as that
// time between clocks that no constant tells apart, and the zones the
// question forms from them (a delay, then a guard) can pass the range where
// the state's own do not. The cut and the loosening are made in 64 bits,
// and the loosening never needs a bound the word cannot hold: cut or not, a
// state holds bounds past the range from which a closure in words of the
// loosened zone would derive a bound past the word (y - x <= 400000000,
// x - z < 310521516 and z <= 400000001 give y <= 1110521517, where the
// dropped bound was y < 978956972).
bool askableBefore(model::HeldState& cut, int tau, zones::raw_t before) {
    zones::raw_t* dbm = cut->zone().bounds();
    const int dim = cut->zone().dimension();
    zones::WideZone wide(dbm, dim);
    if (!wide.constrain(tau, 0, before)) return false;
    wide.freeClock(tau);
    wide.loosenAboveDiagonalFree(zones::kMaxConstant, dbm);
    return true;
}

}  // namespace

// Let S be the valuations of the state that satisfy the formula and m the
// least lower bound of tau over S: the cost that the cheapest of S's zones
// has, which is an integer, since S is cut from the zone by constraints with
// integer constants. Whether a valuation satisfies the formula depends on
// the valuation alone (a deadlock atom judges it by the delays it can make,
// also beyond the zone it was asked in), so cutting the state changes which
// valuations are asked about, never what is answered for each.
//
// The question for c is: does some valuation of S have tau < c + 1? If
// m <= c, the zone of S with least bound m holds valuations whose tau comes
// as close to m as one likes, whether the bound is tau >= m or tau > m, so
// some have tau < m + 1 <= c + 1: yes. If m > c, every valuation of S has
// tau >= m >= c + 1: no. So the answer is yes exactly from m on, for strict
// and non-strict bounds alike, and the least c answered yes is m. (Asked as
// tau <= c instead, a zone with tau > m would answer no at c = m.)
//
// m is no less than the state's own least time, where most states find it
// at once; beyond that, the steps double until a yes, and the last interval
// is halved down to one value. A state none of whose valuations satisfies
// the formula within the range is told so by one question at the top,
// asked before the doubling, which would otherwise ask about thirty (each a
// deadlock question, say, of a state of many clocks) to find no yes.
std::optional<int32_t> earliestSatisfyingTime(const model::GlobalState& state, search::QueryFilter& satisfaction) {
    const int tau = model::ClockInfo::hiddenClock();
    const auto satisfiedBefore = [&](int64_t c) {
        // At kLatest, the top of the range, tau < c + 1 would not fit a
        // bound: asked as tau <= c, which a time of exactly the top
        // satisfies and one past it (tau > c) does not. Valuations that
        // satisfy the formula only past the top cost nothing within it.
        model::HeldState cut(state.copy());
        return askableBefore(cut, tau,
                             c < kLatest ? zones::strictBound(static_cast<int32_t>(c + 1))
                                         : zones::nonStrictBound(static_cast<int32_t>(kLatest))) &&
               satisfaction.satisfiedBySome(*cut);
    };
    int64_t no = fastestCost(&state);
    if (satisfiedBefore(no)) return static_cast<int32_t>(no);
    if (!satisfiedBefore(kLatest)) return std::nullopt;
    // m lies in (no, yes].
    int64_t yes = kLatest;
    for (int64_t step = 1; no + step < kLatest; step *= 2) {
        const int64_t c = no + step;
        if (satisfiedBefore(c)) {
            yes = c;
            break;
        }
        no = c;
    }
    while (yes - no > 1) {
        const int64_t c = no + (yes - no) / 2;
        (satisfiedBefore(c) ? yes : no) = c;
    }
    return static_cast<int32_t>(yes);
}

bool satisfiedNoLaterThan(const model::GlobalState& state, search::QueryFilter& satisfaction, int32_t time) {
    model::HeldState cut(state.copy());
    return askableBefore(cut, model::ClockInfo::hiddenClock(), zones::nonStrictBound(time)) &&
           satisfaction.satisfiedBySome(*cut);
}

}  // namespace verifier
