// The minimal graph of a closed zone and the measures the encoders take of
// it.

#include <cstring>

#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using detail::boundsMagnitude;
using detail::clearEntryBit;
using detail::kCompactFromDimension;
using detail::setEntryBit;
using detail::testEntryBit;

namespace {

// Whether row k has a finite bound off the diagonal: a path can pass
// through clock k only then. Zones of many clocks leave most rows all
// infinite (clocks that no guard reads until they are reset), and the
// minimal graph skips them as middle clocks, where they would cost a pass
// over a row for every other clock. Lists the passable clocks, ascending,
// and returns their number.
int markPassableRows(const raw_t* dbm, int dim, uint8_t* passable, int* passableRows) {
    int count = 0;
    for (int k = 0; k < dim; ++k) {
        const raw_t* row = dbm + k * dim;
        int finite = 0;
        for (int j = 0; j < dim; ++j) finite += static_cast<int>(row[j] != kInfinity);
        // The diagonal, (<= 0), is finite in every row.
        passable[k] = static_cast<uint8_t>(finite > 1);
        if (finite > 1) passableRows[count++] = k;
    }
    return count;
}

// The word OR of the magnitudes of the finite bounds of the listed rows,
// as dbmBoundMagnitude takes it of every row.
uint32_t rowsMagnitude(const raw_t* dbm, int dim, const int* rows, int count) {
    uint32_t mask = 0;
    for (int r = 0; r < count; ++r) mask |= boundsMagnitude(dbm + rows[r] * dim, dim);
    return mask;
}

// Clocks i and j lie on a cycle of weight 0: x_i - x_j is fixed.
inline bool tiedByZeroCycle(const raw_t* dbm, int dim, int i, int j) {
    return boundConstant(dbm[i * dim + j]) + boundConstant(dbm[j * dim + i]) == 0;
}

// Classes of clocks tied by zero cycles: the first clock of each class
// represents it, and nextInClass chains the members in ascending order.
// Only the clocks of `candidates` (ascending), or every clock, are tried: a
// clock whose row is infinite ties with none and is a class of its own.
// Returns the number of classes.
template <bool everyClock>
int tieClasses(const raw_t* dbm, int dim, const int* candidates, int candidateCount, int* representatives,
               int* nextInClass) {
    uint8_t joined[kMaxDimension];
    std::memset(joined, 0, static_cast<std::size_t>(dim));
    int classes = 0;
    int next = 0;  // the first candidate after clock i
    for (int i = 0; i < dim; ++i) {
        const bool candidate = everyClock || (next < candidateCount && candidates[next] == i);
        next += candidate ? 1 : 0;
        if (joined[i] != 0) continue;
        representatives[classes++] = i;
        int last = i;
        const int end = everyClock ? dim : candidateCount;
        for (int n = candidate ? next : end; n < end; ++n) {
            const int j = everyClock ? n : candidates[n];
            if (joined[j] != 0 || !tiedByZeroCycle(dbm, dim, i, j)) continue;
            joined[j] = 1;
            nextInClass[last] = j;
            last = j;
        }
        nextInClass[last] = -1;
    }
    return classes;
}

// Adds the edges between the first clocks of the classes that no path
// through a third one implies. A tie drops the edge: with every zero cycle
// folded into a class, tied edges can all go at once. The path sum is formed
// in 64 bits: bounds chained near the ends of the constant range do not add
// up within a word. Only the passable rows lead through a third clock (null:
// every row).
int addRepresentativeEdges(const raw_t* dbm, int dim, const int* representatives, int count,
                           const uint8_t* passable, uint32_t* bits) {
    int edges = 0;
    for (int a = 0; a < count; ++a) {
        const int r1 = representatives[a];
        const raw_t* row = dbm + r1 * dim;
        for (int b = 0; b < count; ++b) {
            const int r2 = representatives[b];
            if (r1 == r2) continue;
            const raw_t direct = row[r2];
            if (!boundIsFinite(direct)) continue;
            bool implied = false;
            for (int c = 0; c < count && !implied; ++c) {
                const int k = representatives[c];
                if (k == r1 || k == r2 || (passable != nullptr && passable[k] == 0)) continue;
                const raw_t first = row[k];
                const raw_t second = dbm[k * dim + r2];
                implied = boundIsFinite(first) && boundIsFinite(second) &&
                          direct >= wideBoundSum(first, second);
            }
            if (!implied) {
                setEntryBit(bits, r1 * dim + r2);
                ++edges;
            }
        }
    }
    return edges;
}

// The rows and columns the edges of a zone without zero cycles are found
// in: rows[r] is the clock of row r, which starts at matrix + rowAt[r] *
// stride; columns[c] the clock of column c, with row r's own clock at
// column ownColumn[r].
struct EdgeTable {
    const raw_t* matrix;
    int stride;
    int rows;
    int columns;
    const int* rowClocks;
    const int* rowAt;
    const int* columnClocks;
    const int* ownColumns;

    int rowCount() const { return rows; }
    int columnCount() const { return columns; }
    const raw_t* row(int r) const { return matrix + rowAt[r] * stride; }
    int ownColumn(int r) const { return ownColumns[r]; }
    int rowClock(int r) const { return rowClocks[r]; }
    int columnClock(int c) const { return columnClocks[c]; }
};

// The table of a whole matrix, every row and column in place: what zones
// of few clocks take, without the indirections.
struct WholeMatrix {
    const raw_t* matrix;
    int dim;

    int rowCount() const { return dim; }
    int columnCount() const { return dim; }
    const raw_t* row(int r) const { return matrix + r * dim; }
    int ownColumn(int r) const { return r; }
    int rowClock(int r) const { return r; }
    int columnClock(int c) const { return c; }
};

// addRepresentativeEdges for a zone whose finite bounds all lie within
// +-2^30, so that the sum of two fits a word. Row by row, each
// representative k between i and the others marks at once, in one pass
// over row k without a branch, every edge i -> j that the path i -> k -> j
// implies. Only the passable rows hold edges and lead through k, so only
// they are in the table (an EdgeTable or a WholeMatrix).
template <typename Table>
int addTableEdges(const Table& table, int dim, uint32_t* bits) {
    int edges = 0;
    int32_t implied[kMaxDimension];
    const int rows = table.rowCount();
    const int columns = table.columnCount();
    for (int r = 0; r < rows; ++r) {
        const raw_t* row = table.row(r);
        for (int j = 0; j < columns; ++j) implied[j] = 0;
        for (int s = 0; s < rows; ++s) {
            const int k = table.ownColumn(s);
            const raw_t first = row[k];
            if (s == r || !boundIsFinite(first)) continue;
            const raw_t* rowK = table.row(s);
            // The path i -> k -> k is the edge i -> k itself.
            const int32_t keep = implied[k];
            const uint32_t a = static_cast<uint32_t>(first);
            for (int j = 0; j < columns; ++j) {
                const raw_t second = rowK[j];
                const raw_t sum = static_cast<raw_t>(a + static_cast<uint32_t>(second) -
                                                     ((a | static_cast<uint32_t>(second)) & 1));
                implied[j] |= static_cast<int32_t>(second != kInfinity) & static_cast<int32_t>(sum <= row[j]);
            }
            implied[k] = keep;
        }
        const int own = table.ownColumn(r);
        const int from = table.rowClock(r) * dim;
        for (int j = 0; j < columns; ++j) {
            if (j == own || implied[j] != 0 || !boundIsFinite(row[j])) continue;
            setEntryBit(bits, from + table.columnClock(j));
            ++edges;
        }
    }
    return edges;
}

// The compact copy of addWordEdges lives on the stack: at most this
// many bounds.
constexpr int kCompactEdgeEntries = 8192;

// Marks in `follows` the columns that follow column 0 in a closed zone
// whose bounds lie within +-2^30: D[k][c] = D[k][0] + D[0][c] in every
// passable row k but 0 where D[k][0] is finite, infinity where it is not.
// A clock with an all-infinite row and such a column has the edge 0 -> c
// only: every other is implied through clock 0, and no path through
// another class implies 0 -> c. Row by row, so that each pass runs along
// a row without a branch.
void markColumnsFollowingColumn0(const raw_t* dbm, int dim, const int* passableRows, int passableCount,
                                 int32_t* follows) {
    for (int c = 0; c < dim; ++c) follows[c] = 1;
    for (int r = 0; r < passableCount; ++r) {
        const int k = passableRows[r];
        if (k == 0) continue;
        const raw_t* row = dbm + k * dim;
        const raw_t toZero = row[0];
        if (toZero == kInfinity) {
            for (int c = 0; c < dim; ++c) follows[c] &= static_cast<int32_t>(row[c] == kInfinity);
            continue;
        }
        const uint32_t a = static_cast<uint32_t>(toZero);
        for (int c = 0; c < dim; ++c) {
            const uint32_t b = static_cast<uint32_t>(dbm[c]);
            const raw_t throughZero = wordBoundSum(a, b);
            follows[c] &= static_cast<int32_t>(row[c] == throughZero);
        }
    }
}

// `passableRows` lists the passable clocks, ascending.
int addWordEdges(const raw_t* dbm, int dim, const int* representatives, int count, const uint8_t* passable,
                 const int* passableRows, int passableCount, uint32_t* bits) {
    int rows[kMaxDimension];
    int rowCount = 0;
    for (int a = 0; a < count; ++a)
        if (passable[representatives[a]] != 0) rows[rowCount++] = representatives[a];
    // Zones of many clocks mostly leave them out of every path: their
    // columns follow column 0, and the rest is found on a compact copy.
    int columns[kMaxDimension];
    int columnCount = 0;
    int columnOf[kMaxDimension];
    int followers[kMaxDimension];
    int followerCount = 0;
    int32_t follows[kMaxDimension];
    markColumnsFollowingColumn0(dbm, dim, passableRows, passableCount, follows);
    for (int a = 0; a < count; ++a) {
        const int c = representatives[a];
        if (passable[0] != 0 && passable[c] == 0 && follows[c] != 0) {
            followers[followerCount++] = c;
        } else {
            columnOf[c] = columnCount;
            columns[columnCount++] = c;
        }
    }
    int ownColumn[kMaxDimension];
    for (int r = 0; r < rowCount; ++r) ownColumn[r] = columnOf[rows[r]];
    if (count == dim && (4 * columnCount > 3 * dim || rowCount * columnCount > kCompactEdgeEntries)) {
        // The passable rows in place, every column.
        for (int c = 0; c < dim; ++c) columns[c] = c;
        return addTableEdges(EdgeTable{dbm, dim, rowCount, dim, rows, rows, columns, rows}, dim, bits);
    }
    if (rowCount * columnCount > kCompactEdgeEntries)
        return addRepresentativeEdges(dbm, dim, representatives, count, passable, bits);
    raw_t compact[kCompactEdgeEntries];
    int rowAt[kMaxDimension];
    for (int r = 0; r < rowCount; ++r) {
        const raw_t* row = dbm + rows[r] * dim;
        raw_t* into = compact + r * columnCount;
        for (int c = 0; c < columnCount; ++c) into[c] = row[columns[c]];
        rowAt[r] = r;
    }
    int edges =
        addTableEdges(EdgeTable{compact, columnCount, rowCount, columnCount, rows, rowAt, columns, ownColumn}, dim, bits);
    for (int f = 0; f < followerCount; ++f) setEntryBit(bits, followers[f]);
    return edges + followerCount;
}

}  // namespace

int dbmMinimalGraph(const raw_t* dbm, int dim, uint32_t* bits) {
    std::memset(bits, 0, static_cast<std::size_t>(bitMatrixWords(dim)) * sizeof(uint32_t));
    if (dim < 2) return 0;
    if (dim == 2) {
        setEntryBit(bits, 1);
        if (!boundIsFinite(dbm[2])) return 1;
        setEntryBit(bits, 2);
        return 2;
    }

    int representatives[kMaxDimension];
    int nextInClass[kMaxDimension];
    int classes;
    int edges;
    if (dim >= kCompactFromDimension) {
        // Zones of many clocks mostly leave them out of every path: their
        // rows are infinite, so they tie with no clock and bound nothing.
        uint8_t passable[kMaxDimension];
        int passableRows[kMaxDimension];
        const int passableCount = markPassableRows(dbm, dim, passable, passableRows);
        classes = tieClasses<false>(dbm, dim, passableRows, passableCount, representatives, nextInClass);
        edges = rowsMagnitude(dbm, dim, passableRows, passableCount) < (uint32_t{1} << 30)
                    ? addWordEdges(dbm, dim, representatives, classes, passable, passableRows, passableCount, bits)
                    : addRepresentativeEdges(dbm, dim, representatives, classes, passable, bits);
    } else {
        classes = tieClasses<true>(dbm, dim, nullptr, dim, representatives, nextInClass);
        // Few clocks: every row in place, representatives the old way when
        // clocks are tied.
        if (classes == dim && dbmBoundMagnitude(dbm, dim) < (uint32_t{1} << 30))
            return addTableEdges(WholeMatrix{dbm, dim}, dim, bits);
        edges = addRepresentativeEdges(dbm, dim, representatives, classes, nullptr, bits);
    }
    if (classes == dim) return edges;

    // Each class of several clocks becomes one cycle m0 -> m1 -> ... -> mk -> m0.
    for (int c = 0; c < classes; ++c) {
        const int first = representatives[c];
        if (nextInClass[first] < 0) continue;
        int member = first;
        for (; nextInClass[member] >= 0; member = nextInClass[member]) {
            setEntryBit(bits, member * dim + nextInClass[member]);
            ++edges;
        }
        setEntryBit(bits, member * dim + first);
        ++edges;
    }
    return edges;
}

uint32_t dbmBoundMagnitude(const raw_t* dbm, int dim) { return boundsMagnitude(dbm, dim * dim); }

int mingraphDropTrivialLower(const raw_t* dbm, int dim, uint32_t* bits, int count) {
    for (int i = 1; i < dim; ++i) {
        if (dbm[i] > kLtZero && testEntryBit(bits, i)) {
            clearEntryBit(bits, i);
            --count;
        }
    }
    return count;
}

}  // namespace zones
