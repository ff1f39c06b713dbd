// Decoding an encoding, its size, the convex hull with it, and the fatal end
// of a corrupted one.

#include <cstdio>
#include <cstdlib>

#include "base/Version.h"
#include "zones/ClockBits.h"
#include "zones/DbmPivot.h"
#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using namespace detail;

void detail::failOnCorruptEncoding(const char* action) {
    std::fprintf(stderr, "\033[1;31mZELKOR %s fatal error: invalid encoded DBM to %s\033[0;0m\n",
                 base::kReleaseText, action);
    std::fflush(stderr);
#ifdef ZELKOR_FUZZING
    // A fuzzer records an input only when its program aborts.
    std::abort();
#endif
    std::_Exit(2);
}

namespace {

// The closure of the stored constraints over the initial zone. A shorter
// path can only pass through a clock that a stored bound leaves, or through
// clock 0 when a stored bound enters it (its own bounds, (<= 0) to every
// clock, hold from the start); the closure runs through those clocks only.
// An encoding always holds a non-empty zone, so no step needs to look for a
// negative cycle, and when the stored bounds are small enough for no sum
// of the closure to leave the word, no step needs to test its sums either.
void decodeGraph(raw_t* out, const GraphLayout& graph) {
    const int dim = graph.dim;
    if (dim >= kCompactFromDimension && decodeGraphCompacted(out, graph)) return;
    dbmInit(out, dim);
    uint32_t clocks[kBitTableWords] = {};
    uint32_t magnitude = 0;
    graph.forEach([&](int i, int j, raw_t bound) {
        out[i * dim + j] = bound;
        magnitude |= static_cast<uint32_t>(bound ^ (bound >> 31));
        if (i != 0) {
            setClockBit(clocks, i);
            setClockBit(clocks, j);
        }
        return true;
    });
    if (!closureOfMagnitudeStaysInWord(dim, magnitude)) {
        dbmCloseMarked(out, dim, clocks);
        return;
    }
    const int words = bitTableWords(dim);
    for (int w = 0; w < words; ++w) {
        for (uint32_t pending = clocks[w]; pending != 0; pending &= pending - 1)
            closeThroughPivot<false, false>(out, dim, w * 32 + __builtin_ctz(pending));
    }
}

}  // namespace

int dbmReadMinGraph(raw_t* out, mingraph_t encoded) {
    const uint32_t header = headerOf(encoded);
    if (header <= 1) {
        if (header == 1) out[0] = kLeZero;
        return static_cast<int>(header);
    }
    if (headerIsCorrupt(header)) failOnCorruptEncoding("read");
    const int dim = static_cast<int>(header & kDimensionMask);
    if ((header & kMinimalBit) != 0) {
        decodeGraph(out, GraphLayout(encoded));
        return dim;
    }
    for (int i = 0; i < dim; ++i) out[i * dim + i] = kLeZero;
    withCopyCells(encoded, [out, dim](auto cells) {
        return forEachCopyRun(dim, [&](int start, uint32_t first) {
            for (int t = 0; t < dim; ++t) out[start + t] = cells[first + static_cast<uint32_t>(t)];
            return true;
        });
    });
    return dim;
}

uint32_t mingraphSize(mingraph_t encoded) {
    const uint32_t header = headerOf(encoded);
    const uint32_t dim = header & kDimensionMask;
    const bool cells16 = (header & kCells16Bit) != 0;
    if ((header & kMinimalBit) == 0) return copyLayoutWords(dim, cells16);
    const GraphLayout graph(encoded);
    const uint32_t head = (header & kCountWordBit) != 0 ? 2 : 1;
    const uint32_t positions =
        graph.index ? indexPairWords(graph.count, graph.widthCode) : (dim * dim + 31) >> 5;
    return head + cellWords(graph.count, cells16) + positions;
}

void dbmConvexHullMinGraph(raw_t* dbm, int dim, mingraph_t encoded, raw_t* scratch) {
    if (dim < 2) return;
    const uint32_t header = headerOf(encoded);
    if (headerIsCorrupt(header)) failOnCorruptEncoding("read");
    if ((header & kMinimalBit) == 0) {
        withCopyCells(encoded, [dbm, dim](auto cells) {
            return forEachCopyRun(dim, [&](int start, uint32_t first) {
                for (int t = 0; t < dim; ++t) {
                    const raw_t bound = cells[first + static_cast<uint32_t>(t)];
                    if (bound > dbm[start + t]) dbm[start + t] = bound;
                }
                return true;
            });
        });
        return;
    }
    const GraphLayout graph(encoded);
    if (graph.count == 0) {
        dbmInit(dbm, dim);
        return;
    }
    decodeGraph(scratch, graph);
    dbmConvexHull(dbm, scratch, dim);
}

}  // namespace zones
