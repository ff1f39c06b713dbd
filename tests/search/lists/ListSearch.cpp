/*
 * Joins four filters and a list into a search loop and reduces the outcome to a form in which two
 * searches can be compared. The filters form a chain ending in the list; `run` closes the loop by
 * putting each state taken from the list in at the head. `maximalZones` then drops repeats and
 * zones lying inside others.
 */
#include "ListSearch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "search/JobOptionKeys.h"
#include "zones/Dbm.h"

using namespace model;

namespace searchtest {

ListSearch::ListSearch(System& system, search::PassedWaitingList& list) : system_(system), list_(list) {
    transition_.connect(&copy_);
    copy_.connect(&successor_);
    successor_.connect(&delay_);
    delay_.connect(&list_);
    list_.connect(&stored);
    pipeline::Connectable* members[] = {&transition_, &copy_, &successor_, &delay_, &list_};
    for (pipeline::Connectable* member : members) member->setOption(search::keys::SYSTEM, &system_);
    // A second loop, so that every component has its system before the first init runs.
    for (pipeline::Connectable* member : members) member->init();
}

std::vector<Seen> ListSearch::run(int limit) {
    list_.clear();
    GlobalState* initial = system_.initialState();
    // The initial state is always kept once explored.
    initial->setStoreFlag(1);
    search::TransitionItem start{initial, search::emptyEdgeArray()};
    // Enters at the delay filter, as no transition leads to the initial state.
    delay_.put(&start);
    std::vector<Seen> handedOut;
    search::GlobalStateReference* reference = nullptr;
    while (list_.tryGet(&reference)) {
        // Tested after the take: exactly `limit` states may pass, and the one beyond still holds a
        // reference to release.
        if (static_cast<int>(handedOut.size()) == limit) {
            ADD_FAILURE() << "the search did not end within " << limit << " states";
            reference->release(false);
            break;
        }
        GlobalState* state = system_.allocateState();
        reference->get(state);
        handedOut.push_back(see(state, ConstEdgeArray()));
        reference->release(state->storeFlag() == 0);
        transition_.put(state);
    }
    return handedOut;
}

std::map<DiscretePart, std::vector<std::vector<int32_t>>> maximalZones(const std::vector<Seen>& states, int dimension) {
    std::map<DiscretePart, std::vector<std::vector<int32_t>>> all;
    for (const Seen& state : states) {
        DiscretePart part(state.locations.begin(), state.locations.end());
        part.insert(part.end(), state.integers.begin(), state.integers.end());
        all[part].push_back(state.bounds);
    }
    for (auto& [part, zones] : all) {
        // Sorting makes equal zones neighbours, as `unique` needs, and gives results a fixed
        // order.
        std::sort(zones.begin(), zones.end());
        zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
        std::vector<std::vector<int32_t>> maximal;
        for (const auto& zone : zones) {
            bool inside = std::any_of(zones.begin(), zones.end(), [&](const std::vector<int32_t>& other) {
                // Of x1 <= 3 and x1 <= 5 in one part, only the second stays.
                return &other != &zone &&
                       zones::dbmRelation(zone.data(), other.data(), dimension) == zones::Subset;
            });
            if (!inside) maximal.push_back(zone);
        }
        zones = std::move(maximal);
    }
    return all;
}

}  // namespace searchtest
