// Equality and relation of a zone to an encoding, read from the encoding
// without decoding it wherever the encoding settles the answer.

#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using namespace detail;

namespace {

// The copy layout is compared a run of dim cells at a time, without a
// branch inside the run, so that the loops take several cells per step.
bool copyLayoutEquals(const raw_t* dbm, int dim, mingraph_t encoded) {
    return withCopyCells(encoded, [dbm, dim](auto cells) {
        return forEachCopyRun(dim, [&](int start, uint32_t first) {
            int differs = 0;
            for (int t = 0; t < dim; ++t) differs |= dbm[start + t] != cells[first + static_cast<uint32_t>(t)];
            return differs == 0;
        });
    });
}

bool storedBoundsEqual(const raw_t* dbm, const GraphLayout& graph) {
    const int dim = graph.dim;
    return graph.forEach([&](int i, int j, raw_t bound) { return dbm[i * dim + j] == bound; });
}

// Two zones are equal exactly when their minimal graphs, trivial lower
// bounds left out, hold the same constraints with the same bounds. `bits`
// and `count` are the graph of dbm.
bool graphsEqual(const raw_t* dbm, const uint32_t* bits, int count, const GraphLayout& graph) {
    if (static_cast<uint32_t>(count) != graph.count) return false;
    const int dim = graph.dim;
    if (!graph.index) {
        const int words = bitMatrixWords(dim);
        for (int w = 0; w < words; ++w)
            if (bits[w] != graph.positions[w]) return false;
        return storedBoundsEqual(dbm, graph);
    }
    return graph.forEach([&](int i, int j, raw_t bound) {
        return testEntryBit(bits, i * dim + j) && dbm[i * dim + j] == bound;
    });
}

// The checks shared by both equality forms: the header, and the copy
// layout. Returns true when they settle the answer, which is then in
// *equal; false leaves a minimal-graph layout to compare.
bool equalityByHeader(const raw_t* dbm, int dim, mingraph_t encoded, bool* equal) {
    const uint32_t header = headerOf(encoded);
    if (header == 1) {
        *equal = dim == 1 && dbm[0] == kLeZero;
        return true;
    }
    if (headerIsCorrupt(header)) failOnCorruptEncoding("compare with");
    if (static_cast<int>(header & kDimensionMask) != dim) {
        *equal = false;
        return true;
    }
    if ((header & kMinimalBit) == 0) {
        *equal = copyLayoutEquals(dbm, dim, encoded);
        return true;
    }
    return false;
}

}  // namespace

bool dbmEqualsMinGraph(const raw_t* dbm, int dim, mingraph_t encoded) {
    bool equal = false;
    if (equalityByHeader(dbm, dim, encoded, &equal)) return equal;
    const GraphLayout graph(encoded);
    if (graph.count == 0) return dbmIsInit(dbm, dim);
    // Most zones that differ differ on a stored bound: that costs no graph.
    if (!storedBoundsEqual(dbm, graph)) return false;
    uint32_t bits[kMaxBitMatrixWords];
    int count = dbmMinimalGraph(dbm, dim, bits);
    count = mingraphDropTrivialLower(dbm, dim, bits, count);
    return graphsEqual(dbm, bits, count, graph);
}

bool dbmEqualsMinGraphBits(const raw_t* dbm, int dim, uint32_t* bits, int* count,
                           mingraph_t encoded) {
    *count = mingraphDropTrivialLower(dbm, dim, bits, *count);
    bool equal = false;
    if (equalityByHeader(dbm, dim, encoded, &equal)) return equal;
    const GraphLayout graph(encoded);
    if (graph.count == 0) return dbmIsInit(dbm, dim);
    return graphsEqual(dbm, bits, *count, graph);
}

namespace {

// The copy layout compared as dbmRelation compares two matrices: a subset
// has no entry above the stored one, a superset none below.
relation_t copyLayoutRelation(const raw_t* dbm, int dim, mingraph_t encoded) {
    int below = 0;
    int above = 0;
    withCopyCells(encoded, [&](auto cells) {
        return forEachCopyRun(dim, [&](int start, uint32_t first) {
            for (int t = 0; t < dim; ++t) {
                const raw_t own = dbm[start + t];
                const raw_t bound = cells[first + static_cast<uint32_t>(t)];
                below |= own < bound;
                above |= own > bound;
            }
            return (below & above) == 0;
        });
    });
    if (below != 0) return above != 0 ? Different : Subset;
    return above != 0 ? Superset : Equal;
}

bool copyLayoutIncludes(const raw_t* dbm, int dim, mingraph_t encoded) {
    return withCopyCells(encoded, [dbm, dim](auto cells) {
        return forEachCopyRun(dim, [&](int start, uint32_t first) {
            int above = 0;
            for (int t = 0; t < dim; ++t) above |= dbm[start + t] > cells[first + static_cast<uint32_t>(t)];
            return above == 0;
        });
    });
}

// What the stored constraints of a minimal-graph layout say about dbm: a
// stored bound below dbm's entry excludes part of dbm (dbm is not included);
// one above it shows a valuation of the encoded zone outside dbm (the
// encoded zone is looser). With `wantLooser` the walk reads on after the
// first exclusion until it finds a looser bound; without it stops there.
struct StoredConstraints {
    bool included = true;
    bool looser = false;
};

StoredConstraints readStoredConstraints(const raw_t* dbm, const GraphLayout& graph, bool wantLooser) {
    const int dim = graph.dim;
    bool included = true;
    bool looser = false;
    graph.forEach([&](int i, int j, raw_t bound) {
        const raw_t own = dbm[i * dim + j];
        if (bound < own) {
            included = false;
            if (!wantLooser || looser) return false;
        }
        if (bound > own) {
            looser = true;
            if (!included) return false;
        }
        return true;
    });
    return {included, looser};
}

}  // namespace

relation_t dbmRelationToMinGraph(const raw_t* dbm, int dim, mingraph_t encoded,
                                 raw_t* scratch) {
    const uint32_t header = headerOf(encoded);
    if (header == 1) {
        if (dim != 1 || dbm[0] != kLeZero) return Different;
        return scratch != nullptr ? Equal : Subset;
    }
    if (headerIsCorrupt(header)) failOnCorruptEncoding("compute relation with");
    if (static_cast<int>(header & kDimensionMask) != dim) return Different;
    if ((header & kMinimalBit) == 0) {
        if (scratch != nullptr) return copyLayoutRelation(dbm, dim, encoded);
        return copyLayoutIncludes(dbm, dim, encoded) ? Subset : Different;
    }

    const GraphLayout graph(encoded);
    // The unconstrained zone holds every zone, and equals only itself.
    if (graph.count == 0) return scratch != nullptr && dbmIsInit(dbm, dim) ? Equal : Subset;
    const StoredConstraints stored = readStoredConstraints(dbm, graph, scratch != nullptr);
    if (scratch == nullptr || stored.looser) return stored.included ? Subset : Different;
    // Equal or Subset when included, Superset or Different otherwise: only
    // the whole encoded zone tells.
    dbmReadMinGraph(scratch, encoded);
    return dbmRelation(dbm, scratch, dim);
}

relation_t dbmCoverageToMinGraph(const raw_t* dbm, int dim, mingraph_t encoded, raw_t* scratch) {
    const uint32_t header = headerOf(encoded);
    if (header == 1) return dim == 1 && dbm[0] == kLeZero ? Subset : Different;
    if (headerIsCorrupt(header)) failOnCorruptEncoding("compute relation with");
    if (static_cast<int>(header & kDimensionMask) != dim) return Different;
    if ((header & kMinimalBit) == 0) {
        const relation_t relation = copyLayoutRelation(dbm, dim, encoded);
        return relation == Equal ? Subset : relation;
    }
    const GraphLayout graph(encoded);
    if (graph.count == 0) return Subset;
    const StoredConstraints stored = readStoredConstraints(dbm, graph, true);
    if (stored.included) return Subset;
    if (stored.looser) return Different;
    // dbm is not in the encoded zone, so the encoded zone is a superset
    // exactly when its closed bounds all lie at or below dbm's.
    // Unrelated zones usually show a bound above dbm's early on.
    dbmReadMinGraph(scratch, encoded);
    const int entries = dim * dim;
    for (int k = 0; k < entries; ++k)
        if (scratch[k] > dbm[k]) return Different;
    return Superset;
}

}  // namespace zones
