// Extraction of one zone from a diagram, the step that cuts a diagram back
// into disjoint zones.

#include "zones/CddPackage.h"
#include "zones/ClockBits.h"
#include "zones/Dbm.h"

namespace zones {

namespace {

// Tightens `dbm` with the constraints of one path from `diagram` to ddTrue,
// marking the touched clocks. False when the path is inconsistent or ends
// in ddFalse, which a reduced diagram never gives.
bool constrainAlongPath(ddref_t diagram, raw_t* dbm, int dim, uint32_t* touched) {
    using namespace cdd;
    ddref_t at = diagram;
    while (levelOf(nodeOf(at)) != kTerminalLevel) {
        const Node* node = nodeOf(at);
        ddref_t flip = complementBit(at);
        const LevelInfo& info = thePackage.levels[levelOf(node)];
        if (info.type == kBooleanLevel) {
            ddref_t low = boolChildren(node)[0] ^ flip;
            at = low != ddFalse ? low : boolChildren(node)[1] ^ flip;
            continue;
        }
        if (info.i >= dim) return false;
        const CddInterval* intervals = intervalsOf(node);
        if ((intervals[0].child ^ flip) != ddFalse) {
            if (!dbmConstrainMarked(dbm, dim, info.i, info.j, intervals[0].upper, touched)) return false;
            at = intervals[0].child ^ flip;
            continue;
        }
        if (!dbmConstrainMarked(dbm, dim, info.j, info.i, boundNegation(intervals[0].upper), touched) ||
            !dbmConstrainMarked(dbm, dim, info.i, info.j, intervals[1].upper, touched))
            return false;
        at = intervals[1].child ^ flip;
    }
    return at == ddTrue;
}

}  // namespace

ddref_t ddExtractZone(ddref_t diagram, raw_t* dbm, int dim) {
    if (!cdd::thePackage.running || diagram == ddNull) return ddNull;
    dbmInit(dbm, dim);
    uint32_t touched[kBitTableWords] = {};
    if (!constrainAlongPath(diagram, dbm, dim, touched) || !dbmCloseMarked(dbm, dim, touched)) {
        dbm[0] = kEmptyMark;
        return diagram;
    }
    // Held for the whole call: making nodes may collect, and an argument
    // nobody counted would go with it.
    ddRef(diagram);
    ddref_t zone = ddFromZone(dbm, dim);
    ddref_t rest = ddNull;
    if (zone != ddNull) {
        ddRef(zone);
        rest = ddApply(diagram, ddNegate(zone), 0);
        ddDeref(zone);
    }
    ddDeref(diagram);
    return rest;
}

}  // namespace zones
