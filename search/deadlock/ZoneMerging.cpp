#include "search/deadlock/ZoneMerging.h"

#include <algorithm>
#include <cstdint>

#include "zones/Dbm.h"

using zones::fed_t;
using zones::fednode_t;
using zones::raw_t;

namespace search {

namespace {

// The bound of the path k -> j -> i -> l through finite or infinite bounds,
// in 64 bits; infinity when a step is.
int64_t pathThrough(raw_t kj, raw_t ji, raw_t il) {
    if (!zones::boundIsFinite(kj) || !zones::boundIsFinite(ji) || !zones::boundIsFinite(il)) return zones::kInfinity;
    return zones::wideBoundSum64(zones::wideBoundSum(kj, ji), il);
}

}  // namespace

// With h the hull (the entry-wise maximum), a is h cut by the bounds in
// which a is tighter than h, so h minus a is the union, over those bounds
// x_i - x_j <= a_ij, of h with x_j - x_i below its negation. Each such piece
// must lie in b: once closed, it must be as tight as b wherever b is tighter
// than h. Adding one bound c to the closed h closes as min(h_kl, h_kj + c +
// h_il), and each piece is non-empty, since h is looser than a_ij there. So
// the test reads bounds only.
bool unionIsZone(const raw_t* a, const raw_t* b, int dim, int64_t& steps) {
    const auto hull = [&](int x, int y) { return std::max(a[x * dim + y], b[x * dim + y]); };
    const int64_t perScan = int64_t{dim} * dim;
    steps -= perScan;
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j) {
            const raw_t cut = a[i * dim + j];
            if (i == j || cut >= b[i * dim + j]) continue;
            steps -= perScan;
            const raw_t beyond = zones::boundNegation(cut);  // on x_j - x_i
            for (int k = 0; k < dim; ++k) {
                for (int l = 0; l < dim; ++l) {
                    const raw_t wanted = b[k * dim + l];
                    if (k == l || wanted >= a[k * dim + l]) continue;
                    if (pathThrough(hull(k, j), beyond, hull(i, l)) > wanted) return false;
                }
            }
        }
    }
    return true;
}

int mergeZones(fed_t& fed, zones::fedpool_t& pool, int64_t& steps) {
    const int dim = fed.dim;
    for (bool merged = true; merged;) {
        merged = false;
        for (fednode_t* a = fed.head; a != nullptr; a = a->next) {
            fednode_t** link = &a->next;
            while (*link != nullptr) {
                fednode_t* b = *link;
                if (steps < 0) return -1;
                if (!unionIsZone(zones::fedMatrix(a), zones::fedMatrix(b), dim, steps)) {
                    link = &b->next;
                    continue;
                }
                zones::dbmConvexHull(zones::fedMatrix(a), zones::fedMatrix(b), dim);
                *link = b->next;
                b->next = nullptr;
                zones::fedPoolRelease(&pool, b);
                merged = true;
            }
        }
    }
    return zoneCount(fed);
}

int zoneCount(const fed_t& fed) {
    int count = 0;
    for (const fednode_t* node = fed.head; node != nullptr; node = node->next) ++count;
    return count;
}

}  // namespace search
