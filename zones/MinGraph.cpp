// The minimal graph of a closed zone and the measures the encoders take of
// it.

#include <cstring>

#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using detail::clearEntryBit;
using detail::setEntryBit;
using detail::testEntryBit;

namespace {

// Clocks i and j lie on a cycle of weight 0: x_i - x_j is fixed.
inline bool tiedByZeroCycle(const raw_t* dbm, int dim, int i, int j) {
    return boundConstant(dbm[i * dim + j]) + boundConstant(dbm[j * dim + i]) == 0;
}

// Adds the edges between the first clocks of the classes that no path
// through a third one implies. A tie drops the edge: with every zero cycle
// folded into a class, tied edges can all go at once. The path sum is formed
// in 64 bits: bounds chained near the ends of the constant range do not add
// up within a word.
int addRepresentativeEdges(const raw_t* dbm, int dim, const int* representatives, int count,
                           uint32_t* bits) {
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
                if (k == r1 || k == r2) continue;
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

// addRepresentativeEdges for a zone without zero cycles, where every clock
// represents its own class, and whose finite bounds all lie within
// +-2^30, so that the sum of two fits a word. Row by row, each clock k
// between i and the others marks at once, in one pass over row k without a
// branch, every edge i -> j that the path i -> k -> j implies.
int addEdgesWithoutTies(const raw_t* dbm, int dim, uint32_t* bits) {
    int edges = 0;
    int32_t implied[kMaxDimension];
    for (int i = 0; i < dim; ++i) {
        const raw_t* row = dbm + i * dim;
        for (int j = 0; j < dim; ++j) implied[j] = 0;
        for (int k = 0; k < dim; ++k) {
            const raw_t first = row[k];
            if (k == i || !boundIsFinite(first)) continue;
            const raw_t* rowK = dbm + k * dim;
            // The path i -> k -> k is the edge i -> k itself.
            const int32_t keep = implied[k];
            const uint32_t a = static_cast<uint32_t>(first);
            for (int j = 0; j < dim; ++j) {
                const raw_t second = rowK[j];
                const raw_t sum = static_cast<raw_t>(a + static_cast<uint32_t>(second) -
                                                     ((a | static_cast<uint32_t>(second)) & 1));
                implied[j] |= static_cast<int32_t>(second != kInfinity) & static_cast<int32_t>(sum <= row[j]);
            }
            implied[k] = keep;
        }
        for (int j = 0; j < dim; ++j) {
            if (j == i || implied[j] != 0 || !boundIsFinite(row[j])) continue;
            setEntryBit(bits, i * dim + j);
            ++edges;
        }
    }
    return edges;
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

    // Classes of clocks tied by zero cycles: the first clock of each class
    // represents it, and nextInClass chains the members in ascending order.
    int representatives[kMaxDimension];
    int nextInClass[kMaxDimension];
    uint8_t joined[kMaxDimension];
    std::memset(joined, 0, static_cast<std::size_t>(dim));
    int classes = 0;
    for (int i = 0; i < dim; ++i) {
        if (joined[i] != 0) continue;
        representatives[classes++] = i;
        int last = i;
        for (int j = i + 1; j < dim; ++j) {
            if (joined[j] != 0 || !tiedByZeroCycle(dbm, dim, i, j)) continue;
            joined[j] = 1;
            nextInClass[last] = j;
            last = j;
        }
        nextInClass[last] = -1;
    }

    if (classes == dim && dbmBoundMagnitude(dbm, dim) < (uint32_t{1} << 30))
        return addEdgesWithoutTies(dbm, dim, bits);
    int edges = addRepresentativeEdges(dbm, dim, representatives, classes, bits);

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

uint32_t dbmBoundMagnitude(const raw_t* dbm, int dim) {
    uint32_t mask = 0;
    const int entries = dim * dim;
    for (int k = 0; k < entries; ++k) {
        const raw_t bound = dbm[k];
        const uint32_t magnitude = static_cast<uint32_t>(bound ^ (bound >> 31));  // ~bound when negative
        mask |= bound == kInfinity ? 0 : magnitude;
    }
    return mask;
}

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
