/*
 * Builds the whole remainder as a diagram, then cuts it into zones held in a private chain, which
 * joins the caller's federation only once nothing can fail any more. A walk that runs out of
 * budget leaves ddNull in `rest`, which ends the loops and becomes a false return.
 */
#include "search/deadlock/DifferenceDiagram.h"

#include <new>
#include <vector>

#include "base/Bug.h"
#include "base/ScopeExit.h"
#include "zones/Cdd.h"

using zones::CDDHandle;
using zones::ddNull;
using zones::fednode_t;
using zones::raw_t;

namespace search {

bool diagramDifference(const raw_t* zone, const fednode_t* subtracted, const fednode_t* late, int dim,
                       int64_t steps, int most, zones::fed_t& out, zones::fedpool_t& pool) {
    if (!zones::ddIsInitialised() || zones::ddClockCount() < dim) return false;
    const int64_t budget = zones::ddStepBudget();
    zones::ddSetStepBudget(steps);
    // The budget is the package's own state, so the earlier value must come back on a throw as
    // well as on a return.
    base::ScopeExit restore([budget] { zones::ddSetStepBudget(budget); });

    CDDHandle rest(zones::ddFromZone(zone, dim));
    for (const fednode_t* other = subtracted; other != nullptr && rest.get() != ddNull; other = other->next) {
        CDDHandle taken(zones::ddFromZone(zones::fedMatrix(other), dim));
        if (taken.get() == ddNull) return false;
        rest.reset(zones::ddApply(rest, zones::ddNegate(taken), 0));
    }
    if (rest.get() == ddNull) return false;
    rest.reset(zones::ddReduce(rest));
    for (const fednode_t* other = late; other != nullptr && rest.get() != ddNull; other = other->next) {
        CDDHandle taken(zones::ddFromZone(zones::fedMatrix(other), dim));
        if (taken.get() == ddNull) return false;
        CDDHandle met(zones::ddApply(rest, taken, 0));
        // Emptiness shows as ddFalse only in a reduced diagram, so the comparison below needs this
        // step.
        met.reset(zones::ddReduce(met));
        if (met.get() == zones::ddFalse) continue;
        rest.reset(zones::ddApply(rest, zones::ddNegate(taken), 0));
        rest.reset(zones::ddReduce(rest));
    }

    std::vector<raw_t> part(static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim));
    fednode_t* first = nullptr;
    fednode_t** last = &first;
    int count = 0;
    // Owns the chain until the splice, giving its nodes back to the pool on failure.
    base::ScopeExit dropUnused([&] { zones::fedPoolRelease(&pool, first); });
    while (rest.get() != zones::ddFalse) {
        // Something is still left here, so with most = 2 a remainder used up by two extractions
        // succeeds and one holding a third zone fails.
        if (rest.get() == ddNull || count == most) return false;
        rest.reset(zones::ddExtractZone(rest, part.data(), dim));
        if (rest.get() == ddNull) return false;
        // A reduced diagram always yields a zone; anything else would repeat
        // forever.
        if (part[0] < zones::kLeZero) throw base::Bug("Extraction from a reduced diagram found no zone");
        rest.reset(zones::ddReduce(rest));
        int ok = 1;
        fednode_t* node = zones::fedNewNode(part.data(), dim, &ok, &pool);
        if (node == nullptr) throw std::bad_alloc();
        *last = node;
        last = &node->next;
        ++count;
    }
    *last = out.head;
    // The new zones precede the old; with none extracted, the head stays as it was.
    out.head = first;
    // Without this, the guard would release nodes that `out` now holds.
    first = nullptr;
    return true;
}

}  // namespace search
