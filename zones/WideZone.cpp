#include "zones/WideZone.h"

#include <algorithm>

#include "zones/BoundOverflow.h"
#include "zones/Dbm.h"

namespace zones {

WideZone::WideZone(const raw_t* dbm, int dim) : dim_(dim), bounds_(static_cast<size_t>(dim) * static_cast<size_t>(dim)) {
    for (size_t n = 0; n < bounds_.size(); ++n) bounds_[n] = boundIsFinite(dbm[n]) ? int64_t{dbm[n]} : kNone;
}

bool WideZone::close() {
    const auto width = static_cast<size_t>(dim_);
    for (size_t k = 0; k < width; ++k) {
        const int64_t* pivotRow = &bounds_[k * width];
        for (size_t i = 0; i < width; ++i) {
            int64_t* row = &bounds_[i * width];
            const int64_t toPivot = row[k];
            if (i == k || toPivot == kNone) continue;
            for (size_t j = 0; j < width; ++j)
                if (pivotRow[j] != kNone) row[j] = std::min(row[j], wideBoundSum64(toPivot, pivotRow[j]));
            // As in the closure in words: a negative cycle ends it in the
            // row where it first shows, so no sum runs away before.
            if (row[i] < kLeZero) return false;
        }
    }
    return true;
}

bool WideZone::constrain(int i, int j, raw_t bound) {
    const auto width = static_cast<size_t>(dim_);
    const auto entry = [&](int row, int column) -> int64_t& {
        return bounds_[static_cast<size_t>(row) * width + static_cast<size_t>(column)];
    };
    if (bound >= entry(i, j)) return true;
    if (entry(j, i) != kNone && 1 - int64_t{bound} >= entry(j, i)) return false;
    // The closed matrix gains the paths r -> i -> j -> s. Neither column i
    // nor row j changes: a path through the new edge back to i or out of j
    // closes a cycle, which is not negative.
    std::vector<int64_t> toI(width);
    std::vector<int64_t> fromJ(width);
    for (size_t k = 0; k < width; ++k) {
        toI[k] = entry(static_cast<int>(k), i);
        fromJ[k] = entry(j, static_cast<int>(k));
    }
    for (size_t r = 0; r < width; ++r) {
        if (toI[r] == kNone) continue;
        const int64_t viaEdge = wideBoundSum64(toI[r], bound);
        int64_t* row = &bounds_[r * width];
        for (size_t s = 0; s < width; ++s) {
            if (fromJ[s] == kNone) continue;
            row[s] = std::min(row[s], wideBoundSum64(viaEdge, fromJ[s]));
        }
    }
    return true;
}

void WideZone::abstractAbove(int32_t ceiling, raw_t* dbm) const {
    const int64_t above = nonStrictBound(ceiling);  // the loosest bound kept
    const int64_t below = strictBound(-ceiling);    // what a lower one becomes
    for (int i = 0; i < dim_; ++i) {
        for (int j = 0; j < dim_; ++j) {
            const int64_t bound = at(i, j);
            raw_t& out = dbm[i * dim_ + j];
            if (i == j || bound == kNone || bound > above)
                out = i == j ? kLeZero : kInfinity;
            else
                out = static_cast<raw_t>(std::max(bound, below));
        }
    }
    dbmClose(dbm, dim_);
}

void WideZone::freeClock(int k) {
    for (int j = 0; j < dim_; ++j) {
        if (j == k) continue;
        bounds_[static_cast<size_t>(k) * static_cast<size_t>(dim_) + static_cast<size_t>(j)] = kNone;
        bounds_[static_cast<size_t>(j) * static_cast<size_t>(dim_) + static_cast<size_t>(k)] = at(j, 0);
    }
    bounds_[static_cast<size_t>(k)] = kLeZero;
}

void WideZone::delay() {
    for (int k = 1; k < dim_; ++k) bounds_[static_cast<size_t>(k) * static_cast<size_t>(dim_)] = kNone;
}

// Why every bound stays in the word (Z this zone, L the loosened matrix, E
// its closure). Every entry of L is at least Z's, so every path of L sums to
// at least the path of Z along it, which is at least Z's bound of its ends,
// Z being closed. A lower bound of L is (< -ceiling) or above. An entry
// (i, j) with i > 0 is kept only where Z's least values of x_i and x_j lie
// within the ceiling; a path ending in it sums to at least Z's bound of
// x_0 - x_j, which is (<= -ceiling) or above, when it starts at the
// reference clock, and to at least Z's bound of x_i - x_j >= x_0 - x_j
// otherwise, or to a part back to the reference clock (at least 0) and a
// part from it. So no entry of E lies below (< -ceiling), and none of the
// matrix once an upper bound of E is replaced, since the replacement lies
// between Z's and E's bound. The upper bounds of the second closure are at
// most the entries it starts from.
void WideZone::loosenAboveDiagonalFree(int32_t ceiling, raw_t* dbm) const {
    const int64_t above = nonStrictBound(ceiling);  // the loosest bound kept
    const int64_t below = strictBound(-ceiling);    // what a lower one becomes
    // x_i's least value is past the ceiling.
    const auto late = [&](int i) { return i > 0 && at(0, i) < below; };
    WideZone loose(*this);
    for (int i = 0; i < dim_; ++i) {
        for (int j = 0; j < dim_; ++j) {
            if (i == j) continue;
            int64_t& bound = loose.bounds_[static_cast<size_t>(i) * static_cast<size_t>(dim_) + static_cast<size_t>(j)];
            if (bound == kNone) continue;
            if (i == 0)
                bound = std::max(bound, below);
            else if (bound > above || late(i) || late(j))
                bound = kNone;
        }
    }
    loose.close();
    bool replaced = false;
    for (size_t n = 0; n < bounds_.size(); ++n) {
        int64_t& bound = loose.bounds_[n];
        if (bound == kNone || bound <= kMaxFinite) continue;
        bound = std::max(bounds_[n], above);
        if (bound > kMaxFinite) throwBoundOverflow();
        replaced = true;
    }
    if (replaced) loose.close();
    for (size_t n = 0; n < bounds_.size(); ++n) {
        const int64_t bound = loose.bounds_[n];
        if (bound != kNone && !boundFitsWord(bound)) throwBoundOverflow();
        dbm[n] = bound == kNone ? kInfinity : static_cast<raw_t>(bound);
    }
}

bool WideZone::intersect(const raw_t* dbm) {
    for (int i = 0; i < dim_; ++i)
        for (int j = 0; j < dim_; ++j) {
            const raw_t bound = dbm[i * dim_ + j];
            if (i != j && boundIsFinite(bound) && !constrain(i, j, bound)) return false;
        }
    return true;
}

void WideZone::write(raw_t* dbm) const {
    for (size_t n = 0; n < bounds_.size(); ++n) {
        const int64_t bound = bounds_[n];
        if (bound == kNone) {
            dbm[n] = kInfinity;
            continue;
        }
        if (bound < kMinFinite || bound > kMaxFinite) throwBoundOverflow();
        dbm[n] = static_cast<raw_t>(bound);
    }
}

bool dbmConstraintStaysInWord(const raw_t* dbm, int dim, int i, int j, raw_t bound) {
    if (bound >= dbm[i * dim + j]) return true;
    // Both include a diagonal entry, so both ends are finite.
    raw_t lowestToI = kInfinity;
    raw_t highestToI = kMinFinite;
    raw_t lowestFromJ = kInfinity;
    raw_t highestFromJ = kMinFinite;
    for (int k = 0; k < dim; ++k) {
        const raw_t toI = dbm[k * dim + i];
        const raw_t fromJ = dbm[j * dim + k];
        lowestToI = std::min(lowestToI, toI);
        lowestFromJ = std::min(lowestFromJ, fromJ);
        if (boundIsFinite(toI)) highestToI = std::max(highestToI, toI);
        if (boundIsFinite(fromJ)) highestFromJ = std::max(highestFromJ, fromJ);
    }
    // A derived bound is the sum of one of each with `bound`: below the
    // word at the low end, and at the high end where it replaces no bound.
    return wideBoundSum64(wideBoundSum(lowestToI, bound), lowestFromJ) >= kMinFinite &&
           wideBoundSum64(wideBoundSum(highestToI, bound), highestFromJ) <= kMaxFinite;
}

}  // namespace zones
