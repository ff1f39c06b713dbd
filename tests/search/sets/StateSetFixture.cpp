/*
 * Builds small hand-made models, states over them and configured state sets for tests. A world
 * fills the global tables and builds the System, then hands out states that it keeps in a pool and
 * releases when it is destroyed. Sets are made from a kind's factory and configured against that
 * same System. The free functions copy out zones and keys so that tests can compare them by value.
 */
#include "StateSetFixture.h"

#include <algorithm>
#include <stdexcept>

#include "model/GlobalTables.h"
#include "search/sets/ConvexHullStateSet.h"
#include "search/sets/DBMStateSet.h"
#include "search/JobOptionKeys.h"
#include "search/sets/SharedStateSet.h"
#include "search/sets/StorageStateSet.h"

using namespace model;

namespace statesettest {

std::vector<SetKind> allSetKinds(bool withHull) {
    std::vector<SetKind> kinds;
    for (bool reduce : {true, false}) {
        const std::string suffix = reduce ? " (reduce)" : " (copy)";
        kinds.push_back({"storage" + suffix, [] { return search::makeStorageStateSet(); }, reduce, false});
        kinds.push_back({"shared" + suffix, [] { return search::makeSharedStateSet(); }, reduce, false});
        kinds.push_back({"dbm" + suffix, [] { return std::make_unique<search::DBMStateSet>(); }, reduce, false});
    }
    // The hull kind comes once, with reduce off, so the list has 6 kinds without it and 7 with it.
    if (withHull) kinds.push_back({"hull", [] { return search::makeConvexHullStateSet(); }, false, true});
    return kinds;
}

int costByMeta(const GlobalState* state) { return state->metas()[0]; }

StateSetWorld::StateSetWorld(int clocks, bool withMeta) : withMeta_(withMeta) {
    fixtures::HandBuiltSystem model;
    model.integer("a");
    model.integer("b");
    if (withMeta) model.meta("cost");
    for (int clock = 1; clock <= clocks; ++clock) model.clock("x" + std::to_string(clock));
    model.process("P").locationsNamed(2);
    model.process("Q").locationsNamed(2);
    system_ = model.buildPrepared();
    // Index 0 is the reference clock, so two clocks give dimension 3 and a zone of 9 bounds.
    dimension_ = clocks + 1;
}

StateSetWorld::~StateSetWorld() {
    // States go before the System they were built on; clearing the tables last lets the next world
    // start from empty ones.
    for (GlobalState* state : states_) state->release();
    system_.reset();
    clearGlobalTables();
}

GlobalState* StateSetWorld::state(Discrete discrete, const std::vector<zones::constraint_t>& constraints,
                                  int cost) {
    GlobalState* made = fixtures::makeState(*system_, {discrete.p, discrete.q}, {discrete.a, discrete.b},
                                              withMeta_ ? std::vector<int32_t>{cost} : std::vector<int32_t>{});
    // Pooled before the zone is cut, so the destructor still releases the state if the throw below
    // is taken.
    states_.push_back(made);
    if (!fixtures::setZone(*made, constraints)) throw std::logic_error("empty zone in a state-set test");
    return made;
}

GlobalState* StateSetWorld::stateWithBounds(Discrete discrete, const std::vector<zones::raw_t>& bounds, int cost) {
    GlobalState* made = state(discrete, {}, cost);
    // Overwrites the unconstrained zone unchecked: bounds must hold dimension * dimension values,
    // as more would write past the matrix.
    std::copy(bounds.begin(), bounds.end(), made->zone().bounds());
    return made;
}

void StateSetWorld::drop(GlobalState* state) {
    // Leaves the pool first, or the destructor would release the state a second time.
    std::erase(states_, state);
    state->release();
}

std::unique_ptr<search::AbstractStateSet> StateSetWorld::configured(const SetKind& kind) {
    std::unique_ptr<search::AbstractStateSet> set = kind.make();
    set->setOption(search::keys::SYSTEM, system_.get());
    set->setOption(search::keys::REDUCE, &kind.reduce);
    set->init();
    return set;
}

bool sameState(const GlobalState& left, const GlobalState& right) {
    return left.equals(right) &&
           std::equal(left.metas(), left.metas() + left.metaCount(), right.metas());
}

std::vector<zones::raw_t> boundsOf(const GlobalState& state) {
    const int dim = state.zone().dimension();
    return {state.zone().bounds(), state.zone().bounds() + dim * dim};
}

std::vector<search::StateKey> enumerateAll(search::StateSet<search::StateKey>& set) {
    base::Handle<search::Enumerator<search::StateKey>> enumerator(set.enumerate());
    std::vector<search::StateKey> keys;
    search::StateKey key = nullptr;
    while (enumerator->next(&key)) keys.push_back(key);
    return keys;
}

}  // namespace statesettest
