// The decoding of a minimal graph of many clocks of which few take part.
//
// A clock that no stored bound of a clock's row leaves or enters has a row
// that stays infinite (it leaves no path) and is entered only from clock 0,
// by its lower bound: E[i][c] = E[i][0] + D[0][c] in the closed zone. The
// other clocks and clock 0 are closed on a compact matrix of their own,
// built from the stored bounds; the full matrix is then written once, row
// by row, where writing the initial zone, scanning it for the clocks that
// take part and copying them out and back would take several passes over
// every bound.

#include <algorithm>

#include "zones/ClockBits.h"
#include "zones/DbmPivot.h"
#include "zones/MinGraphFormat.h"

namespace zones::detail {

namespace {

// The compact matrix lives on the stack: at most this many bounds.
constexpr int kCompactEntries = 8192;

}  // namespace

bool decodeGraphCompacted(raw_t* out, const GraphLayout& graph) {
    const int dim = graph.dim;
    uint32_t taking[kBitTableWords] = {};
    uint32_t magnitude = 0;
    graph.forEach([&](int i, int j, raw_t bound) {
        magnitude |= static_cast<uint32_t>(bound ^ (bound >> 31));
        if (i != 0) {
            setClockBit(taking, i);
            setClockBit(taking, j);
        }
        return true;
    });
    if (!closureOfMagnitudeStaysInWord(dim, magnitude)) return false;
    setClockBit(taking, 0);
    int clocks[kMaxDimension];
    int columnOf[kMaxDimension];
    int count = 0;
    for (int c = 0; c < dim; ++c) {
        columnOf[c] = testClockBit(taking, c) ? count : -1;
        if (columnOf[c] >= 0) clocks[count++] = c;
    }
    // A quarter of the clocks left out at least, or the compact matrix
    // saves too little.
    if (4 * count > 3 * dim || count * count > kCompactEntries) return false;

    // The initial zone over the clocks that take part, and every stored
    // bound; row 0 of the output takes the lower bounds of every clock.
    raw_t compact[kCompactEntries];
    std::fill(compact, compact + count * count, kInfinity);
    std::fill(compact, compact + count, kLeZero);
    for (int r = 1; r < count; ++r) compact[r * count + r] = kLeZero;
    raw_t* lowerBounds = out;
    std::fill(lowerBounds, lowerBounds + dim, kLeZero);
    graph.forEach([&](int i, int j, raw_t bound) {
        if (i == 0) lowerBounds[j] = bound;
        const int column = columnOf[j];
        if (column >= 0) compact[columnOf[i] * count + column] = bound;
        return true;
    });

    // An encoding holds a non-empty zone and the sums stay in the word: no
    // step needs a test. The stored bounds are few, so that the pivot rows
    // hold few finite bounds until late in the closure: those are stepped
    // through one by one, the others in a pass over the whole row.
    for (int k = 0; k < count; ++k) {
        const raw_t* pivotRow = compact + k * count;
        int finite[kMaxDimension];
        int finiteCount = 0;
        for (int c = 0; c < count; ++c) {
            finite[finiteCount] = c;
            finiteCount += static_cast<int>(c != k && boundIsFinite(pivotRow[c]));
        }
        if (finiteCount == 0) continue;
        const bool sparse = 2 * finiteCount < count;
        for (int r = 0; r < count; ++r) {
            if (r == k) continue;
            raw_t* row = compact + r * count;
            const raw_t viaPivot = row[k];
            if (!boundIsFinite(viaPivot)) continue;
            if (sparse)
                tightenRowAt(row, pivotRow, viaPivot, finite, finiteCount);
            else
                tightenRowThrough(row, pivotRow, viaPivot, count);
        }
    }

    for (int c = 0; c < count; ++c) lowerBounds[clocks[c]] = compact[c];
    for (int i = 1; i < dim; ++i) {
        raw_t* row = out + i * dim;
        const int r = columnOf[i];
        const raw_t toZero = r >= 0 ? compact[r * count] : kInfinity;
        if (!boundIsFinite(toZero)) {
            std::fill(row, row + dim, kInfinity);
        } else {
            // Every column through clock 0 first; the compact columns
            // then overwrite theirs.
            const uint32_t a = static_cast<uint32_t>(toZero);
            for (int j = 0; j < dim; ++j) {
                const uint32_t b = static_cast<uint32_t>(lowerBounds[j]);
                row[j] = wordBoundSum(a, b);
            }
        }
        if (r < 0) {
            row[i] = kLeZero;
            continue;
        }
        const raw_t* from = compact + r * count;
        for (int c = 0; c < count; ++c) row[clocks[c]] = from[c];
    }
    return true;
}

}  // namespace zones::detail
