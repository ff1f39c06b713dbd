#include <cstddef>
#include <cstdint>
#include <vector>

#include "zones/ClockBits.h"
#include "zones/Dbm.h"
#include "zones/DbmPivot.h"

namespace zones {

using detail::closeThroughPivot;
using detail::closeWide;
using detail::finishClosure;
using detail::PivotRange;
using detail::StepResult;
using detail::tightenRowThrough;

namespace {

// The steps of a full closure through every pivot k with through(k). Kept
// out of line per variant, so that each loop gets the registers to itself.
template <bool testDiagonal, bool checked, typename Through>
[[gnu::noinline]] StepResult closeThroughAll(raw_t* dbm, int dim, Through through) {
    for (int k = 0; k < dim; ++k) {
        if (!through(k)) continue;
        const StepResult result = closeThroughPivot<testDiagonal, checked>(dbm, dim, k);
        if (result != StepResult::Done) return result;
    }
    return StepResult::Done;
}

constexpr auto kEveryPivot = [](int) { return true; };

}  // namespace

bool dbmClose(raw_t* dbm, int dim) {
    if (detail::closureStaysInWord(dbm, dim))
        return closeThroughAll<true, false>(dbm, dim, kEveryPivot) == StepResult::Done;
    return finishClosure(dbm, dim, closeThroughAll<true, true>(dbm, dim, kEveryPivot));
}

bool dbmCloseThrough(raw_t* dbm, int dim, int k) {
    return finishClosure(dbm, dim, closeThroughPivot<true>(dbm, dim, k));
}

bool dbmCloseMarked(raw_t* dbm, int dim, const uint32_t* bits) {
    if (dim <= 1) return true;
    const int words = bitTableWords(dim);
    for (int w = 0; w < words; ++w) {
        for (uint32_t pending = bits[w]; pending != 0; pending &= pending - 1) {
            const int k = w * 32 + __builtin_ctz(pending);
            if (k >= dim) return true;
            const StepResult result = closeThroughPivot<true>(dbm, dim, k);
            if (result != StepResult::Done) return finishClosure(dbm, dim, result);
        }
    }
    return true;
}

void dbmCloseAfterChange(raw_t* dbm, int dim, int i, int j) {
    if (dim < 3 || i == j) return;
    const raw_t tightened = dbm[i * dim + j];
    const raw_t* rowJ = dbm + j * dim;
    PivotRange range(rowJ, dim);
    if (!range.admits(tightened)) {
        closeWide(dbm, dim);
        return;
    }
    // Paths that start with the new edge i -> j.
    tightenRowThrough(dbm + i * dim, rowJ, tightened, dim);
    // Paths r -> i -> j -> k. A row whose bound to j does not improve gains
    // nothing from the rest of the path either, since the matrix was closed.
    // Row j could only improve through a negative cycle, which the caller
    // has excluded.
    for (int r = 0; r < dim; ++r) {
        if (r == j) continue;
        raw_t* row = dbm + r * dim;
        const raw_t toI = row[i];
        if (!boundIsFinite(toI)) continue;
        const int64_t viaI = wideBoundSum(toI, tightened);
        // A sum above the word beats no bound just as well: only the wide
        // closure can tell what it leads to.
        if (viaI >= row[j] && (viaI <= kMaxFinite || boundIsFinite(row[j]))) continue;
        if (!range.admits(viaI)) {
            closeWide(dbm, dim);
            return;
        }
        row[j] = static_cast<raw_t>(viaI);
        tightenRowThrough(row, rowJ, row[j], dim);
    }
}

namespace {

// After an extrapolation of a closed zone by these constants, every finite
// bound has a constant within -c..c for the largest constant c that is no
// marker: larger upper bounds became infinity, and a lower bound beyond a
// clock's constant either was raised to it or freed the clock. A clock
// that is never abstracted (kNoLimit) keeps its bounds, whatever they are.
bool extrapolatedClosureStaysInWord(int dim, const int32_t* lower, const int32_t* upper) {
    // Word ORs of magnitudes, as for the bounds of a matrix. kNoLimit has the
    // largest magnitude of all and fails the test by itself.
    const auto magnitudeOf = [](const int32_t* constants, int count) {
        uint32_t magnitude = 0;
        for (int k = 0; k < count; ++k) {
            const int32_t c = constants[k];
            magnitude |= c != kNoConstant ? static_cast<uint32_t>(c ^ (c >> 31)) : 0;
        }
        return magnitude;
    };
    const uint32_t magnitude = magnitudeOf(lower, dim) | (upper != lower ? magnitudeOf(upper, dim) : 0);
    return detail::closureOfMagnitudeStaysInWord(dim, 2 * int64_t{magnitude} + 3);
}

}  // namespace

void dbmCloseLU(raw_t* dbm, int dim, const int32_t* lower, const int32_t* upper) {
    const auto bounded = [lower, upper](int k) { return lower[k] != kNoConstant || upper[k] != kNoConstant; };
    // An extrapolated zone is never empty, so no negative cycle can make the
    // unchecked steps run away.
    if (extrapolatedClosureStaysInWord(dim, lower, upper) || detail::closureStaysInWord(dbm, dim))
        closeThroughAll<false, false>(dbm, dim, bounded);
    else if (closeThroughAll<false, true>(dbm, dim, bounded) == StepResult::LeftWord)
        closeWide(dbm, dim);
}

namespace detail {

namespace {

// Infinity in the wide matrix: no finite sum reaches it, so a derived bound
// just past the word is never mistaken for it.
constexpr int64_t kWideInfinity = INT64_MAX;

}  // namespace

bool closeWide(raw_t* dbm, int dim) {
    const std::size_t count = static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim);
    std::vector<int64_t> wide(count);
    for (std::size_t n = 0; n < count; ++n) wide[n] = boundIsFinite(dbm[n]) ? int64_t{dbm[n]} : kWideInfinity;
    // The steps of dbmClose. A negative cycle ends the closure in the row
    // where it first shows, so until then every entry is at worst the sum of
    // two bounds of paths without one: a few times dim words, nowhere near
    // the end of 64 bits.
    for (int k = 0; k < dim; ++k) {
        const int64_t* pivotRow = wide.data() + static_cast<std::size_t>(k) * dim;
        for (int i = 0; i < dim; ++i) {
            if (i == k) continue;
            int64_t* row = wide.data() + static_cast<std::size_t>(i) * dim;
            const int64_t a = row[k];
            if (a != kWideInfinity) {
                for (int j = 0; j < dim; ++j) {
                    const int64_t b = pivotRow[j];
                    if (b == kWideInfinity) continue;
                    const int64_t sum = a + b - ((a | b) & 1);
                    if (sum < row[j]) row[j] = sum;
                }
            }
            if (row[i] < kLeZero) {
                dbm[0] = kEmptyMark;
                return false;
            }
        }
    }
    for (std::size_t n = 0; n < count; ++n)
        if (wide[n] != kWideInfinity && !boundFitsWord(wide[n])) throwBoundOverflow();
    for (std::size_t n = 0; n < count; ++n)
        dbm[n] = wide[n] == kWideInfinity ? kInfinity : static_cast<raw_t>(wide[n]);
    return true;
}

}  // namespace detail

}  // namespace zones
