#include "search/deadlock/DeadlockDiagrams.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"

using namespace model;

using base::Bug;

namespace search {

zones::ddref_t checkedDiagram(zones::ddref_t diagram) {
    if (diagram == zones::ddNull)
        throw RuntimeError("Deadlock check needs a clock difference diagram that is too large");
    return diagram;
}

bool hasEmptyMark(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }

zones::CDDHandle zoneDiagram(const zones::region& zone) {
    if (hasEmptyMark(zone)) return zones::CDDHandle(zones::ddFalse);
    return zones::CDDHandle(checkedDiagram(zones::ddFromZone(zone.bounds(), zone.dimension())));
}

std::list<GlobalState*>::iterator replaceByParts(std::list<GlobalState*>& states,
                                                 std::list<GlobalState*>::iterator position,
                                                 zones::CDDHandle parts) {
    GlobalState* whole = *position;
    int dim = whole->zone().dimension();
    while (parts.get() != zones::ddFalse) {
        HeldState part(whole->copyDiscrete());
        parts.reset(checkedDiagram(
            exactZoneOperation([&] { return zones::ddExtractZone(parts, part->zone().bounds(), dim); })));
        // A reduced diagram always yields a zone; anything else would repeat
        // forever.
        if (hasEmptyMark(part->zone())) throw Bug("Extraction from a reduced diagram found no zone");
        parts.reset(checkedDiagram(zones::ddReduce(parts)));
        states.insert(position, part.get());
        part.handOver();
    }
    whole->release();
    return states.erase(position);
}

}  // namespace search
