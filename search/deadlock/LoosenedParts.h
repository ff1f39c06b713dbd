#pragma once

// The deadlock question of a state whose exact successors leave the word.
//
// Whether a valuation is deadlocked depends only on how it compares with the
// constants of the model's guards and invariants and with its difference
// constraints, all within -kMaxConstant..kMaxConstant: two valuations in the
// same region of the largest of those constants (the same integer parts up
// to it, the same order of fractional parts among the clocks up to it) that
// lie on the same side of every difference constraint are deadlocked alike.
// A delay moves both through the same regions and keeps both on the same
// side of every difference constraint; a reset to a constant gives both the
// same value there, and the guard and the invariants on the way are sets of
// whole regions cut by difference constraints.
//
// So a part of a zone that lies on one side of every difference constraint
// may be asked about loosened above that ceiling (zones::WideZone::
// abstractAbove): every valuation of the loosened part lies in a region that
// meets the part, on the same side of every difference constraint, since
// every bound within the ceiling is kept. It holds a deadlocked (live)
// valuation exactly when the part does, and its deadlocked (live)
// valuations cut by the exact part are the part's. Its bounds lie within the
// ceiling, so its successors stay near the constants instead of wherever in
// the range the state lies.

#include <cstdint>
#include <functional>
#include <vector>

#include "model/System.h"
#include "zones/Dbm.h"
#include "zones/WideZone.h"

namespace search {

// What the deadlock question compares valuations with.
struct DeadlockConstants {
    // The model's difference constraints (i, j, raw): x_i - x_j bounded by raw.
    std::vector<zones::constraint_t> differences;
    // At least the absolute value of every constant of the model's guards,
    // invariants and difference constraints; at most zones::kMaxConstant.
    int32_t ceiling = 0;
};

// The constants of `system`'s guards and invariants, read for the current
// clock table.
DeadlockConstants deadlockConstantsOf(model::System& system);

// Is given a part exactly (closed, not empty) and loosened above the
// ceiling (closed, not empty, the dimension of the part); answers true to
// stop there.
using LoosenedPartVisitor = std::function<bool(const zones::WideZone& exact, const zones::raw_t* loosened)>;

// Splits the closed, non-empty zone `dbm` of dimension `dim` by each
// difference constraint, exactly, into parts that lie on one side of each,
// and calls visit for each part with the part loosened above the ceiling
// and, where `freed` is a clock (1..dim-1), with that clock freed: it reads
// nothing of the model. The same parts in the same order on every run.
// Answers true when a visit did. Throws BoundOverflow where a loosened part
// still leaves the word (see abstractAbove).
bool forEachLoosenedPart(const zones::raw_t* dbm, int dim, const DeadlockConstants& constants, int freed,
                         const LoosenedPartVisitor& visit);

}  // namespace search
