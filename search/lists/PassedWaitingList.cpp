/*
 * Small helpers for setting up lists: they register a list's counters, reject a missing waiting
 * order and turn a kind number into a new state set.
 */
#include "search/lists/PassedWaitingList.h"

#include "base/Bug.h"
#include "search/sets/ConvexHullStateSet.h"
#include "search/sets/StorageStateSet.h"

using namespace model;

using base::Bug;

namespace search {

void takeListCollector(AbstractStatisticsProvider& provider, StatisticsCollector* collector, bool keepsPassed) {
    provider.setCollector(collector);
    const char* category = "Passed/Waiting set";
    if (keepsPassed) {
        provider.publish(1, category, "Size", "states");
        provider.publish(2, category, "Load", "states");
    } else {
        // Ids are numbered per list, so "Load" is id 2 above but id 1 here.
        provider.publish(1, category, "Load", "states");
    }
}

void requireOrder(const void* order) {
    if (order == nullptr) throw Bug("Passed/waiting list has no waiting order");
}

std::unique_ptr<StateSet<StateKey>> makeStateSetOfKind(int setKind) {
    switch (setKind) {
        case 0:
            return makeStorageStateSet();
        case 1:
            return makeConvexHullStateSet();
        default:
            // Kind 2, say, ends here without an exception, so the caller must test the result
            // before using it.
            return nullptr;
    }
}

}  // namespace search
