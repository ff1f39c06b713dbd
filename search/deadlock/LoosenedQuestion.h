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
// Where even its work leaves the word (its differences reach twice the
// constant, which a wait and an invariant add to), Z' is the box of Z's own
// bounds on each clock loosened alike (boxAboveTheCeiling), whose work
// stays within the word whatever the number of clocks.

#include <cstdint>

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

// Writes into `out` (dim squared words) the closed zone of the word that
// stands for `exact` (closed, not empty, cut from a zone of the word, so
// that no upper bound of it lies past the word) in a question that reads no
// clock difference and no clock past `ceiling` (0..zones::kMaxConstant),
// where `exact` itself need not fit the word (a formula's atoms cut a state
// late in the range). Every clock but `hidden` is loosened as
// loosenAboveDiagonalFree loosens it: each valuation of the result compares
// with every constant up to the ceiling, and with the other clocks below it,
// as one of `exact`'s does. `hidden` (the fastest trace's time, or -1) keeps
// its lower bounds, its least time against every other clock included,
// exactly, and loses its upper ones: the least time of the valuations that
// satisfy a question is the same in both, as nothing a question reads is the
// time, and a clock's upper bounds never bound its least value. Costs one
// closure of `exact`'s dimension, however many clocks lie on either side of
// the ceiling. Throws zones::BoundOverflow where the least time lies past
// the top of the range (every valuation is later than 1073741822).
void loosenKeepingTheTime(const zones::WideZone& exact, int32_t ceiling, int hidden, zones::raw_t* out);

// Writes into `out` (dim squared words) the closed zone of the word that
// holds every valuation whose clocks each lie within the bounds `exact`
// (closed, not empty) puts on them alone, loosened above `ceiling`
// (0..zones::kMaxConstant): no bound between two clocks, each upper bound
// past the ceiling dropped and each lower bound past it made (> ceiling),
// and `freed` (a clock, or -1) freed. A zone holding `exact` for a
// question whose answer is cut back to `exact` (see above): every bound of
// it lies within -ceiling..ceiling, and each bound between two clocks it
// implies within the ceiling too, so that a wait, an invariant's bound and
// a guard's add to no more than the top of the range, where the zone
// loosenAboveDiagonalFree makes keeps differences up to twice the ceiling.
// Costs one closure, however many clocks lie on either side of the ceiling.
void boxAboveTheCeiling(const zones::WideZone& exact, int32_t ceiling, int freed, zones::raw_t* out);

}  // namespace search
