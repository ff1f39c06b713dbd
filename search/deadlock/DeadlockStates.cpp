/*
 * Tells an empty zone by one matrix entry, and splits a listed state in place into one state per
 * zone.
 */
#include "search/deadlock/DeadlockStates.h"

#include "model/HeldState.h"
#include "zones/Words.h"

using namespace model;

namespace search {

bool hasEmptyMark(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }

std::list<GlobalState*>::iterator replaceByParts(std::list<GlobalState*>& states,
                                                 std::list<GlobalState*>::iterator position, const PartsOf& parts) {
    GlobalState* whole = *position;
    const std::size_t words = static_cast<std::size_t>(whole->zone().dimension()) *
                              static_cast<std::size_t>(whole->zone().dimension());
    parts(whole, [&](const zones::raw_t* zone) {
        HeldState part(whole->copyDiscrete());
        zones::copyWords(part->zone().bounds(), zone, words);
        // Inserted before the hand-over, so that if the list cannot grow, `part` still owns the
        // state and gives it back.
        states.insert(position, part.get());
        part.handOver();
    });
    // Only now, since `parts` and the copies read it until the last zone.
    whole->release();
    return states.erase(position);
}

}  // namespace search
