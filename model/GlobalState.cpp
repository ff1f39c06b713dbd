#include "model/GlobalState.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "model/Process.h"
#include "model/RegionRecorder.h"
#include "model/RuntimeError.h"
#include "model/StatePoolAudit.h"
#include "model/System.h"
#include "zones/BoundOverflow.h"
#include "zones/Dbm.h"
#include "zones/WideZone.h"
#include "zones/Words.h"

namespace model {

using base::Bug;

GlobalState::GlobalState(System* system, int32_t* integers, int32_t* metas, zones::region* zone)
    : processCount_(system->processCount()),
      zone_(zone),
      integerBlock_(integers),
      metaBlock_(metas),
      system_(system) {}

void GlobalState::release() {
#if ZELKOR_STATE_POOL_AUDIT
    if (StatePoolAudit* audit = statePoolAudit(); audit != nullptr && !audit->mayTakeBack(this))
        return;
#endif
    system_->putBack(this);
}

GlobalState* GlobalState::copy() const {
    GlobalState* state = system_->allocateState();
    state->assign(*this);
    return state;
}

GlobalState* GlobalState::copyDiscrete() const {
    GlobalState* state = system_->allocateState();
    state->assignDiscrete(*this);
    return state;
}

GlobalState* GlobalState::copyInto(void* block) const {
    if (reinterpret_cast<uintptr_t>(block) % 8 != 0)
        throw Bug("GlobalState::copyInto a block at %p that is not 8-byte aligned", block);
    GlobalState* state = system_->constructState(block);
    if (state != nullptr) state->assign(*this);
    return state;
}

GlobalState& GlobalState::assign(const GlobalState& other) {
    assignDiscrete(other);
    *zone_ = *other.zone_;
    return *this;
}

void GlobalState::assignDiscrete(const GlobalState& other) {
    std::memcpy(locations(), other.locations(), sizeof(ControlState*) * other.processCount_);
    std::memcpy(integers(), other.integers(), sizeof(int32_t) * integerCount());
    std::memcpy(metas(), other.metas(), sizeof(int32_t) * metaCount());
    traceIndex_ = other.traceIndex_;
    storeFlag_ = other.storeFlag_;
}

bool GlobalState::constrain(const zones::constraint_t* constraints, int n) {
    zones::raw_t* bounds = zone_->bounds();
    int dim = zone_->dimension();
    return exactZoneOperation([&] { return zones::dbmConstrainMany(bounds, dim, constraints, n); });
}

void GlobalState::resetClock(int clock, int32_t value) {
    exactZoneOperation([&] { zones::dbmResetClock(zone_->bounds(), zone_->dimension(), clock, value); });
}

void GlobalState::delay() { zones::dbmUp(zone_->bounds(), zone_->dimension()); }

bool GlobalState::isUnbounded() const {
    return zone_ != nullptr && zones::dbmIsUnbounded(zone_->bounds(), zone_->dimension());
}

void GlobalState::pricedDelay() { throw Bug("Not implemented"); }

// The three walks below visit only the processes whose locations can answer
// otherwise than "no": they run for every successor, and most processes of a
// large network have neither invariants nor committed or urgent locations.

// Cutting a zone by one conjunction closes it once, so only the result has
// to fit the zone library's range; cutting it by several, one after another,
// closes it after each, and a zone on the way can pass the range where the
// result does not (x - y <= 1073741803 and y unbounded, cut by y <= 20 of one
// process before y < 3 of another). That is met only near the top of the
// range, by a client's state and the exact states of a trace from it: there
// the cuts are made again, together, from what the zone library left.
template <class EachFormula>
bool GlobalState::constrainTogether(EachFormula each) {
    RegionRecorder constraints(this);
    bool holds = true;
    each([&](TCTLExpression& formula) { holds = holds && formula.evaluate(&constraints); });
    if (!holds) return false;
    zones::raw_t* bounds = zone_->bounds();
    const int dim = zone_->dimension();
    for (const zones::constraint_t& c : constraints.constraints()) {
        zones::raw_t& entry = bounds[c.i * dim + c.j];
        if (c.bound < entry) entry = c.bound;
    }
    return exactZoneOperation([&] { return zones::dbmClose(bounds, dim); });
}

bool GlobalState::applyInvariants() {
    try {
        for (int process : system_->processesWithInvariants()) {
            const ControlState* location = locations()[process];
            if (location->invariantRestricts() && !location->invariant()->evaluate(this)) return false;
        }
        return true;
    } catch (const ClockBoundsTooLarge&) {
        return invariantsTogether();
    }
}

bool GlobalState::invariantsTogether() {
    return constrainTogether([this](auto visit) {
        for (int process : system_->processesWithInvariants()) {
            const ControlState* location = locations()[process];
            if (location->invariantRestricts()) visit(*location->invariant());
        }
    });
}

bool GlobalState::clockGuardsTogether(ConstEdgeArray edges) {
    return constrainTogether([edges](auto visit) {
        for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
            if (const TCTLExpressionHandle& guard = (*edge)->clockGuard()) visit(*guard);
    });
}

bool GlobalState::clockGuardsForgettingWrites(ConstEdgeArray edges, bool waitFollows, uint64_t& forgotten,
                                              std::optional<zones::WideZone>& exactCut) {
    exactCut.reset();
    RegionRecorder constraints(this);
    bool holds = true;
    uint64_t written = 0;
    bool writesPast63 = false;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge) {
        if (const TCTLExpressionHandle& guard = (*edge)->clockGuard()) holds = holds && guard->evaluate(&constraints);
        for (const int clock : (*edge)->resetClocks()) {
            written |= clock < 64 ? uint64_t{1} << clock : 0;
            writesPast63 = writesPast63 || clock >= 64;
        }
    }
    if (!holds) return false;
    // The zone holds the cuts made before the one that left the range,
    // unclosed; in 64 bits it closes exactly. It is written back only where
    // it fits, so that where nothing does the guards are cut together as
    // without forgetting, and throw from the zone they throw from there.
    const int dim = zone_->dimension();
    zones::WideZone wide(zone_->bounds(), dim);
    if (!wide.close()) return false;
    for (const zones::constraint_t& c : constraints.constraints())
        if (!wide.constrain(c.i, c.j, c.bound)) return false;
    std::vector<zones::raw_t> words(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    const auto fits = [&] {
        try {
            wide.write(words.data());
        } catch (const zones::BoundOverflow&) {
            return false;
        }
        zones::copyWords(zone_->bounds(), words.data(), words.size());
        return true;
    };
    if (fits()) return true;
    if (written != 0) {
        const zones::WideZone cut = wide;
        for (int clock = 1; clock < dim && clock < 64; ++clock)
            if ((written >> clock & 1) != 0) wide.freeClock(clock);
        if (fits()) {
            forgotten = written;
            return true;
        }
        if (waitFollows && !writesPast63) {
            // Forgotten, the written clocks still leave another clock bound
            // past the range by the cut: an upper bound, which the wait
            // after the step drops, through a lower bound of a written clock
            // (y - x >= c with y at the top, cut by x <= c'). The updates set
            // those clocks to values the cut cannot tell, so the successor
            // is made from the cut once they have run.
            exactCut.emplace(cut);
            zones::dbmInit(zone_->bounds(), dim);
            forgotten = written | kWaitedOnWithTheCut;
            return true;
        }
    } else if (waitFollows) {
        // Where the step writes no clock and time passes after it, the wait
        // drops every upper bound the cut gave the clocks: the cut's zone
        // waited on is the successor's, whatever those bounds were. The cut
        // itself is kept for a successor where time may not pass.
        const zones::WideZone cut = wide;
        wide.delay();
        if (fits()) {
            exactCut.emplace(cut);
            forgotten = kWaitedOnWithTheCut;
            return true;
        }
    }
    return clockGuardsTogether(edges);
}

bool GlobalState::keptWithinTheRange(uint64_t forgotten, bool timeMayPass) const {
    if ((forgotten & kWaitedOnWithTheCut) != 0 && !timeMayPass) return false;
    const zones::raw_t* bounds = zone_->bounds();
    const int dim = zone_->dimension();
    for (int clock = 1; clock < dim && clock < 64; ++clock) {
        if ((forgotten >> clock & 1) == 0) continue;
        const zones::raw_t upper = bounds[clock * dim];
        const zones::raw_t lower = bounds[clock];
        // x <= c and x >= c: 2c + 1 and -2c + 1.
        if (upper == zones::kInfinity || (upper & 1) == 0 || upper + lower != 2) return false;
    }
    return true;
}

bool GlobalState::madeFromTheCut(zones::WideZone& exactCut, uint64_t forgotten) {
    zones::raw_t* bounds = zone_->bounds();
    const int dim = zone_->dimension();
    for (int clock = 1; clock < dim && clock < 64; ++clock) {
        if ((forgotten >> clock & 1) == 0) continue;
        // keptWithinTheRange has seen the single value: x <= c is 2c + 1.
        const int32_t value = zones::boundConstant(bounds[clock * dim]);
        exactCut.freeClock(clock);
        exactCut.constrain(clock, 0, zones::nonStrictBound(value));
        exactCut.constrain(0, clock, zones::nonStrictBound(-value));
    }
    exactCut.delay();
    std::vector<zones::raw_t> words(static_cast<size_t>(dim) * static_cast<size_t>(dim));
    try {
        exactCut.write(words.data());
    } catch (const zones::BoundOverflow&) {
        return false;
    }
    zones::copyWords(bounds, words.data(), words.size());
    return true;
}

bool GlobalState::hasCommitted() const {
    for (int process : system_->processesWithCommitted())
        if (locations()[process]->isCommitted()) return true;
    return false;
}

bool GlobalState::hasCommittedOrUrgent() const {
    for (int process : system_->processesWithCommittedOrUrgent())
        if (locations()[process]->isCommitted() || locations()[process]->isUrgent()) return true;
    return false;
}

namespace {

// The synchronisation code of an edge, or false when it cannot be evaluated
// on an edge whose guard is false: a disabled edge may synchronise on
// something not computable in this state (an array index its guard rules
// out), and it is not enabled anyway. On an enabled edge the failure of the
// synchronisation passes on unchanged. When the guard cannot be evaluated
// either, its failure is the one reported, as if the guard had been
// evaluated first: the transition filter reports the same, so a state names
// one error whichever of the two meets it.
bool syncOfEnabledEdge(const Edge& edge, PublicState* state, int32_t& code) {
    try {
        code = edge.evaluateSync(state);
        return true;
    } catch (...) {
        if (edge.evaluateGuard(state)) throw;
        return false;
    }
}

}  // namespace

bool GlobalState::urgentSyncEnabled() {
    if (ChannelInfo::urgentCount() == 0) return false;
    // Processes whose location has an outgoing urgent handshake, in order.
    // A process count is bounded by the location limit, so the list lives on
    // the stack for usual sizes.
    constexpr int kOnStack = 64;
    int stackCandidates[kOnStack];
    std::vector<int> heapCandidates;
    int* candidates = stackCandidates;
    if (processCount_ > kOnStack) {
        heapCandidates.resize(static_cast<size_t>(processCount_));
        candidates = heapCandidates.data();
    }
    int candidateCount = 0;
    for (int process = 0; process < processCount_; ++process) {
        const ControlState* location = locations()[process];
        for (const base::Handle<Edge>& edge : location->urgentBroadcastSendEdges())
            if (edge->evaluateGuard(this)) return true;
        if (location->urgentChannels().any()) candidates[candidateCount++] = process;
    }
    for (int a = 0; a < candidateCount; ++a) {
        const ControlState* first = locations()[candidates[a]];
        for (int b = a + 1; b < candidateCount; ++b) {
            const ControlState* second = locations()[candidates[b]];
            if (!first->urgentChannels().matches(second->urgentChannels())) continue;
            for (const base::Handle<Edge>& e1 : first->urgentHandshakeEdges()) {
                int32_t s1 = 0;
                if (!syncOfEnabledEdge(*e1, this, s1) || !e1->evaluateGuard(this)) continue;
                for (const base::Handle<Edge>& e2 : second->urgentHandshakeEdges()) {
                    int32_t s2 = 0;
                    if (!syncOfEnabledEdge(*e2, this, s2)) continue;
                    if (wrappingAdd(s1, s2) == 0 && e2->evaluateGuard(this)) return true;
                }
            }
        }
    }
    return false;
}

bool GlobalState::avoidsLoopEntries(ConstEdgeArray edges) const {
    if (edges.isEmpty()) return false;
    for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
        if (locations()[(*edge)->process()->index()]->isLoopEntry()) return false;
    return true;
}

int GlobalState::costRate() {
    int32_t sum = 0;
    for (int process = 0; process < processCount_; ++process) {
        const ExpressionHandle& rate = locations()[process]->costRate();
        if (rate) sum = wrappingAdd(sum, rate->evaluate(this));
    }
    return sum;
}

int GlobalState::getCost() const {
    CostFunction cost = stateCostFunction();
    return cost != nullptr ? cost(this) : 0;
}

bool GlobalState::discreteEquals(const GlobalState& other) const {
    return std::memcmp(locations(), other.locations(), sizeof(ControlState*) * processCount_) ==
               0 &&
           std::memcmp(integers(), other.integers(), sizeof(int32_t) * integerCount()) == 0;
}

bool GlobalState::equals(const GlobalState& other) const {
    return discreteEquals(other) && *zone_ == *other.zone_;
}

int GlobalState::relation(const GlobalState& other) const {
    if (!discreteEquals(other)) return 0;
    int zones = zone_->relation(*other.zone_);
    CostFunction cost = stateCostFunction();
    if (cost == nullptr) return zones;
    switch (zones) {
        case 0:
            return 0;
        case 1:
            return cost(&other) < cost(this) ? 0 : 1;
        case 2:
            return cost(this) < cost(&other) ? 0 : 2;
        case 3: {
            int mine = cost(this);
            int theirs = cost(&other);
            if (mine > theirs) return 2;
            if (mine < theirs) return 1;
            return 3;
        }
        default:
            throw Bug("Strange result from region::relation");
    }
}

}  // namespace model
