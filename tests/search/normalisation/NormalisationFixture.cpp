/*
 * Builds zones and states for the filter tests and captures what a filter passes on. A test cuts a
 * zone with zoneFrom, loads it into a state with stateWith, sends that through a wired filter with
 * pass, and compares the copies the recorder kept.
 */
#include "NormalisationFixture.h"

#include <algorithm>
#include <stdexcept>

#include "search/JobOptionKeys.h"

using namespace model;

namespace normtest {

Zone zoneOf(const GlobalState& state) {
    const zones::region& zone = state.zone();
    return Zone(zone.bounds(), zone.bounds() + zone.dimension() * zone.dimension());
}

bool ZoneRecorder::put(TransitionItem* item) {
    // The old value of puts indexes answers from 0; the new one is the count from 1 that throwAt
    // is compared with.
    const size_t number = static_cast<size_t>(puts++);
    GlobalState* state = item->first;
    // The bounds are copied out before the release, after which the state must not be read.
    zones.push_back(zoneOf(*state));
    state->release();
    if (puts == throwAt) throw std::runtime_error("sink failed");
    return number < answers.size() ? answers[number] : true;
}

void wire(ItemFilter& filter, System* system, const search::NormalisationInfo* info,
          search::TransitionSink* sink) {
    if (system != nullptr) filter.setOption(search::keys::SYSTEM, system);
    if (info != nullptr) filter.setOption(search::keys::EXPRESSION_INFO, info);
    filter.connect(sink);
    filter.init();
}

bool pass(search::TransitionSink& filter, GlobalState* state) {
    TransitionItem item{state, search::emptyEdgeArray()};
    return filter.put(&item);
}

GlobalState* stateWith(System& system, const std::vector<int>& locations, const Zone& zone) {
    GlobalState* state = fixtures::makeState(system, locations);
    std::copy(zone.begin(), zone.end(), state->zone().bounds());
    return state;
}

Zone zoneFrom(int dim, const std::vector<zones::constraint_t>& constraints) {
    Zone zone(static_cast<size_t>(dim * dim));
    zones::dbmInit(zone.data(), dim);
    // Without constraints the zone stays as dbmInit left it.
    if (!constraints.empty())
        zones::dbmConstrainMany(zone.data(), dim, constraints.data(), static_cast<int>(constraints.size()));
    return zone;
}

}  // namespace normtest
