#pragma once

// The deadlock question of a state whose exact successors leave the word.
//
// Whether a valuation is deadlocked depends on it alone, not on the rest of
// the zone it is asked in (see DeadlockHelper.h). So the deadlocked (live)
// part of a zone Z is that of any zone Z' holding Z, cut by Z. Z' is Z
// loosened above the largest constant of the model, diagonal-free
// (loosenAboveDiagonalFree): its bounds lie within that constant, so its successors,
// pre-images and differences stay near the model's constants instead of
// wherever in the range Z lies, and the cut by Z is made exactly, in 64
// bits. Nothing here leans on what loosening keeps: any Z' holding Z gives
// the same answer, the loosened one only keeps the work within the word.

#include <cstdint>
#include <functional>

#include "model/System.h"
#include "search/normalisation/NormalisationInfo.h"
#include "zones/Bound.h"
#include "zones/WideZone.h"

namespace search {

// At least the absolute value of every constant `info` holds (bounds and
// difference constraints), at most zones::kMaxConstant; read for the
// current clock table.
int32_t largestConstant(const NormalisationInfo& info);

// At least the absolute value of every constant of `system`'s guards,
// invariants and difference constraints, at most zones::kMaxConstant; read
// for the current clock table.
int32_t largestModelConstant(model::System& system);

// Writes into `loosened` the closed, non-empty zone `dbm` of dimension `dim`
// loosened above `ceiling` (0..zones::kMaxConstant) and, where `freed` is a
// clock (1..dim-1), with that clock freed: a zone holding `dbm`, loosened as
// the diagonal-free abstraction above `ceiling` does
// (zones::WideZone::loosenAboveDiagonalFree): no bound of the result
// lies below (< -ceiling), so a guard or a pre-image's cut of it, whose
// constants lie within the ceiling too, derives no bound past the word
// from a chain of one constraint and one of the zone. abstractAbove keeps
// differences whose closure passes -ceiling (x - z = -c1 and z - y
// below -ceiling give x - y near -2 ceiling), and a cut at the ceiling
// then passes the word. For questions whose answer is cut back to `dbm`
// exactly, where any zone holding `dbm` does. Never throws for a zone the
// word holds.
void loosenAboveDiagonalFree(const zones::raw_t* dbm, int dim, int32_t ceiling, int freed, zones::raw_t* loosened);

// How a part at the ceiling treats the hidden clock (the fastest trace's
// time, which nothing compares with a constant).
enum class HiddenClock {
    kFreed,  // forgotten: the question is about the other clocks only
    kKept,   // kept exactly, neither cut nor freed: its bounds are the time
};

// For a question that loosenAboveDiagonalFree does not keep within the word:
// its zone keeps a difference of two clocks up to twice the ceiling (x - z
// and z - y within it, x - y their sum), which the wait of a question and
// an invariant's bound add to past the top (x <= (x - y) + (y <= c)).
// Calls ask(part, question) for each part of the closed, non-empty `exact`
// cut at `ceiling`, clock by clock but `hidden` (the
// hidden clock, or -1): each clock at most the ceiling or above it, the
// parts that are not empty, in 64 bits; `question` is the part with every
// clock above the ceiling freed but for that lower bound, and `hidden` as
// `treatment` says (dim squared words, valid during the call). Every bound
// of a question but the hidden clock's lies within -ceiling..ceiling, so a
// wait, an invariant's or guard's bound and a difference add to no more
// than the top; and it holds only valuations that compare with every
// constant up to the ceiling, and with each other below it, as one of its
// part's does (with the same time where the hidden clock is kept): a clock
// above every constant compares with nothing. So a question that a
// valuation answers alike wherever it lies among them (whether it is
// deadlocked, whether it satisfies a formula that compares no two clocks)
// answers for the part as for the question. The parts are pairwise
// disjoint; at most 2 to the number of clocks on both sides of the ceiling
// of them. Throws zones::BoundOverflow, before any part is asked, where
// more than kMostClocksCutAtTheCeiling clocks lie on both sides; and where
// a question does not fit the word: only where the hidden clock is kept
// and its own bounds, with a clock below the ceiling, pass the top.
inline constexpr int kMostClocksCutAtTheCeiling = 10;
void forEachPartAtTheCeiling(const zones::WideZone& exact, int32_t ceiling, int hidden, HiddenClock treatment,
                             const std::function<void(const zones::WideZone&, const zones::raw_t*)>& ask);

}  // namespace search
