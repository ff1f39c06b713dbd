#include "zones/DbmCompactClose.h"

#include "zones/ClockBits.h"
#include "zones/DbmPivot.h"

namespace zones::detail {

namespace {

// The compact copy lives on the stack: at most this many bounds.
constexpr int kCompactEntries = 8192;

// Whether row i holds a finite bound off the diagonal, which is finite in
// every row of a non-empty zone.
bool rowTakesPart(const raw_t* dbm, int dim, int i) {
    const raw_t* row = dbm + i * dim;
    int finite = 0;
    for (int j = 0; j < dim; ++j) finite += static_cast<int>(row[j] != kInfinity);
    return finite > 1;
}

// Whether column c, over the kept rows other than 0, holds nothing but
// infinity and D[k][0] + D[0][c]: every path into c is then no shorter than
// the path through clock 0, and after the closure D[i][c] = D[i][0] +
// D[0][c] for every kept row i, D[0][c] as it was.
bool columnFollowsColumn0(const raw_t* dbm, int dim, const int* rows, int rowCount, int c) {
    const raw_t fromZero = dbm[c];
    for (int r = 0; r < rowCount; ++r) {
        const int k = rows[r];
        if (k == 0) continue;
        const raw_t bound = dbm[k * dim + c];
        if (bound == kInfinity) continue;
        const raw_t toZero = dbm[k * dim];
        if (toZero == kInfinity || bound != wideBoundSum(toZero, fromZero)) return false;
    }
    return true;
}

}  // namespace

bool closeCompacted(raw_t* dbm, int dim, const uint32_t* pivots) {
    if (!testClockBit(pivots, 0)) return false;
    int rows[kMaxDimension];
    int rowCount = 0;
    int rowOf[kMaxDimension];
    for (int i = 0; i < dim; ++i) {
        rowOf[i] = -1;
        if (testClockBit(pivots, i) || rowTakesPart(dbm, dim, i)) {
            rowOf[i] = rowCount;
            rows[rowCount++] = i;
        }
    }
    // Columns: those of the kept rows, and every other one that does not
    // follow column 0.
    int columns[kMaxDimension];
    int columnCount = 0;
    int columnOf[kMaxDimension];
    int followers[kMaxDimension];
    int followerCount = 0;
    for (int c = 0; c < dim; ++c) {
        columnOf[c] = -1;
        if (rowOf[c] < 0 && columnFollowsColumn0(dbm, dim, rows, rowCount, c)) {
            followers[followerCount++] = c;
        } else {
            columnOf[c] = columnCount;
            columns[columnCount++] = c;
        }
    }
    // A quarter of the columns saved at least, or the copies cost more than
    // they save.
    if (4 * columnCount > 3 * dim || rowCount * columnCount > kCompactEntries) return false;

    raw_t compact[kCompactEntries];
    for (int r = 0; r < rowCount; ++r) {
        const raw_t* row = dbm + rows[r] * dim;
        raw_t* into = compact + r * columnCount;
        for (int c = 0; c < columnCount; ++c) into[c] = row[columns[c]];
    }
    for (int r = 0; r < rowCount; ++r) {
        const int k = rows[r];
        if (!testClockBit(pivots, k)) continue;
        const raw_t* pivotRow = compact + r * columnCount;
        const int pivotColumn = columnOf[k];
        for (int s = 0; s < rowCount; ++s) {
            if (s == r) continue;
            raw_t* row = compact + s * columnCount;
            const raw_t viaPivot = row[pivotColumn];
            if (boundIsFinite(viaPivot)) tightenRowThrough(row, pivotRow, viaPivot, columnCount);
        }
    }
    for (int r = 0; r < rowCount; ++r) {
        raw_t* row = dbm + rows[r] * dim;
        const raw_t* from = compact + r * columnCount;
        for (int c = 0; c < columnCount; ++c) row[columns[c]] = from[c];
        if (rows[r] == 0) continue;
        const raw_t toZero = row[0];
        for (int f = 0; f < followerCount; ++f) {
            const int c = followers[f];
            row[c] = pathBound(toZero, dbm[c]);
        }
    }
    return true;
}

}  // namespace zones::detail
