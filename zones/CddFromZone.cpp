// The diagram of a zone: one path through the levels of the zone's minimal
// constraints, built from the deepest level up.

#include "zones/CddPackage.h"
#include "zones/MinGraph.h"
#include "zones/MinGraphFormat.h"

namespace zones {

using detail::testEntryBit;

ddref_t ddFromZone(const raw_t* dbm, int dim) {
    const cdd::Package& package = cdd::thePackage;
    if (!package.running || dim > package.clocks) return ddNull;
    uint32_t bits[kMaxBitMatrixWords];
    dbmMinimalGraph(dbm, dim, bits);
    // The path made so far, held by a temporary count.
    ddref_t below = ddTrue;
    for (std::size_t level = package.levels.size(); level-- > 0;) {
        const cdd::LevelInfo& info = package.levels[level];
        if (info.type != cdd::kDifferenceLevel || info.i >= dim) continue;
        int i = info.i;
        int j = info.j;
        bool lower = testEntryBit(bits, j * dim + i);
        bool upper = testEntryBit(bits, i * dim + j);
        if (!lower && !upper) continue;
        // The stored first child must be positive: with no lower limit the
        // path's complement moves to the node.
        ddref_t flip = lower ? 0 : cdd::complementBit(below);
        CddInterval intervals[3];
        int count = 0;
        if (lower) intervals[count++] = {ddFalse, boundNegation(dbm[j * dim + i])};
        if (upper) intervals[count++] = {below ^ flip, dbm[i * dim + j]};
        intervals[count++] = {upper ? ddFalse ^ flip : below, kInfinity};
        ddref_t made = ddMakeDiffNode(static_cast<int>(level), intervals, count);
        if (made == ddNull) {
            ddDeref(below);
            return ddNull;
        }
        made ^= flip;
        ddRef(made);
        ddDeref(below);
        below = made;
    }
    // The answer may die here; the caller's count revives it.
    ddDeref(below);
    return below;
}

}  // namespace zones
