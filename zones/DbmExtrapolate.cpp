#include <algorithm>

#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones {

namespace {

// The lower bound (< -c) of a clock known to lie above its constant c, or
// (<= 0) for a clock without a non-negative constant.
inline raw_t lowerBoundBeyond(int32_t constant) {
    return constant >= 0 ? strictBound(-constant) : kLeZero;
}

// True when the lower bound `bound` of a clock (entry (0, clock)) places it
// above `constant` for sure.
inline bool certainlyAbove(raw_t bound, int32_t constant) {
    return boundConstant(bound) < -constant;
}

// The finite bounds of a row, the diagonal's included.
inline int finiteBounds(const raw_t* row, int dim) {
    int finite = 0;
    for (int j = 0; j < dim; ++j) finite += static_cast<int>(row[j] != kInfinity);
    return finite;
}

// dbmExtrapolateLowerUpperPlus of a zone of one clock. Its two bounds only
// loosen, and a non-empty matrix of one clock is closed whatever its bounds,
// so neither the tables of loosened rows nor a closure are needed: a family
// of one clock extrapolates in every step and pays for neither.
inline void extrapolateLowerUpperOneClock(raw_t* dbm, const int32_t* lower, const int32_t* upper) {
    const raw_t lowerOfClock = dbm[1];
    raw_t& upperOfClock = dbm[2];
    if (certainlyAbove(lowerOfClock, lower[1]) || boundConstant(upperOfClock) > lower[1] ||
        certainlyAbove(dbm[0], upper[0])) {
        upperOfClock = kInfinity;
    }
    if (certainlyAbove(lowerOfClock, upper[1])) dbm[1] = lowerBoundBeyond(upper[1]);
}

}  // namespace

void dbmExtrapolateMax(raw_t* dbm, int dim, const int32_t* max) {
    if (dim < 2) return;
    bool changed = false;
    for (int j = 1; j < dim; ++j) {
        if (certainlyAbove(dbm[j], max[j])) {
            dbm[j] = lowerBoundBeyond(max[j]);
            changed |= max[j] > kNoConstant;
        }
    }
    for (int i = 1; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        for (int j = 0; j < dim; ++j) {
            if (j == i) continue;
            if (max[j] == kNoConstant) {
                row[j] = row[0];
                continue;
            }
            const int32_t constant = boundConstant(row[j]);
            if (constant > max[i] && row[j] != kInfinity) {
                row[j] = kInfinity;
                changed |= max[i] > kNoConstant;
            } else if (constant < -max[j]) {
                row[j] = strictBound(-max[j]);
                changed = true;
            }
        }
    }
    if (changed) dbmCloseLU(dbm, dim, max, max);
}

void dbmExtrapolateMaxPlus(raw_t* dbm, int dim, const int32_t* max) {
    if (dim < 2) return;
    // A freed clock's row becomes a free row and its column a zero column;
    // the rows of other clocks loosen where a bound passes their constant.
    uint32_t rows[kBitTableWords] = {};
    uint32_t freed[kBitTableWords] = {};
    bool changed = false;
    for (int i = 1; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        if (certainlyAbove(dbm[i], max[i])) {
            row[0] = kInfinity;
            dbm[i] = lowerBoundBeyond(max[i]);
            for (int j = 1; j < dim; ++j) {
                if (j == i) continue;
                row[j] = kInfinity;
                raw_t& toI = dbm[j * dim + i];
                changed |= boundIsFinite(toI);
                toI = kInfinity;
            }
            setClockBit(freed, i);
        } else {
            bool widened = false;
            for (int j = 0; j < dim; ++j) {
                if (j == i) continue;
                if (boundIsFinite(row[j]) && boundConstant(row[j]) > max[i]) {
                    row[j] = kInfinity;
                    widened = true;
                }
            }
            if (widened) setClockBit(rows, i);
            changed |= widened;
        }
    }
    if (changed) dbmCloseLoosened(dbm, dim, rows, freed, freed);
}

void dbmExtrapolateLowerUpperPlus(raw_t* dbm, int dim, const int32_t* lower,
                                  const int32_t* upper) {
    if (dim < 2) return;
    if (dim == 2) {
        extrapolateLowerUpperOneClock(dbm, lower, upper);
        return;
    }
    // Row 0 stays as it is until the last loop, so which columns belong to
    // clocks certainly above their upper constants is known beforehand, and
    // each row is then widened in one pass without a branch. Those columns
    // become zero columns; a clock certainly above its lower constant is
    // freed: its row becomes all infinite, which no closure path can pass
    // through, and so is the row of a clock without a lower constant.
    int32_t aboveUpper[kMaxDimension];
    for (int j = 0; j < dim; ++j) aboveUpper[j] = certainlyAbove(dbm[j], upper[j]);
    uint32_t rows[kBitTableWords] = {};
    uint32_t zeroColumns[kBitTableWords] = {};
    uint32_t freeRows[kBitTableWords] = {};
    bool changed = false;
    for (int i = 1; i < dim; ++i) {
        raw_t* row = dbm + i * dim;
        const raw_t diagonal = row[i];
        if (certainlyAbove(dbm[i], lower[i])) {
            std::fill(row, row + dim, kInfinity);
            row[i] = diagonal;
            setClockBit(freeRows, i);
            continue;
        }
        // Rows infinite but on the diagonal have nothing to widen: most rows
        // of zones of many clocks.
        if (finiteBounds(row, dim) == 1) continue;
        const int32_t lowerI = lower[i];
        // Finite bounds widened by the row's lower constant outside the zero
        // columns, and in the zero columns.
        int widenedInRow = 0;
        int widenedInZeroColumns = 0;
        for (int j = 0; j < dim; ++j) {
            const raw_t bound = row[j];
            const int32_t finite = static_cast<int32_t>(bound <= kMaxFinite);
            const int32_t byLower = static_cast<int32_t>(boundConstant(bound) > lowerI);
            widenedInRow += byLower & (aboveUpper[j] ^ 1) & finite;
            widenedInZeroColumns += aboveUpper[j] & finite;
            row[j] = (byLower | aboveUpper[j]) != 0 ? kInfinity : bound;
        }
        row[i] = diagonal;
        // The diagonal, (<= 0), counts as widened where its column would be.
        widenedInRow -= static_cast<int32_t>(boundConstant(diagonal) > lowerI) & (aboveUpper[i] ^ 1);
        widenedInZeroColumns -= aboveUpper[i];
        if (widenedInRow > 0) setClockBit(rows, i);
        changed |= widenedInRow > 0 || widenedInZeroColumns > 0;
    }
    for (int j = 1; j < dim; ++j) {
        if (aboveUpper[j] == 0) continue;
        dbm[j] = lowerBoundBeyond(upper[j]);
        setClockBit(zeroColumns, j);
    }
    if (changed) dbmCloseLoosened(dbm, dim, rows, zeroColumns, freeRows);
}

}  // namespace zones
