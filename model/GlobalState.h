#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>

#include "model/Edge.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/RuntimeError.h"
#include "zones/Bound.h"
#include "zones/Region.h"
#include "zones/WideZone.h"

namespace model {

class ControlState;
class System;

// A symbolic state of the network in one block from its System's pool: this
// header object, then the current location of every process (pointers into
// the System's ControlStateVector), the integer block (count, values), the
// meta block (count, values) and the zone, each part at its own alignment.
// The layout is fixed per System (see System::stateSize).
//
// A state is never deleted: it goes back to its pool with `release`, and the
// System frees the blocks in its pool when it goes.
class GlobalState final : public PublicState {
public:
    GlobalState(System* system, int32_t* integers, int32_t* metas, zones::region* zone);
    ~GlobalState() = default;
    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;
    // Deleting a pooled block would free memory the pool still owns.
    static void operator delete(void*) = delete;
    static void operator delete[](void*) = delete;

    // PublicState
    int32_t* integers() override { return integerBlock_ + 1; }
    int32_t* metas() override { return metaBlock_ + 1; }
    bool constrain(const zones::constraint_t* constraints, int n) override;
    void resetClock(int clock, int32_t value) override;
    ControlState* location(int process) override { return locations()[process]; }
    GlobalState* globalState() override { return this; }

    const int32_t* integers() const { return integerBlock_ + 1; }
    const int32_t* metas() const { return metaBlock_ + 1; }
    const ControlState* location(int process) const { return locations()[process]; }
    int integerCount() const { return integerBlock_[0]; }
    int metaCount() const { return metaBlock_[0]; }
    int processCount() const { return processCount_; }
    // The current location of every process, in process order.
    ControlState** locations() { return reinterpret_cast<ControlState**>(this + 1); }
    ControlState* const* locations() const {
        return reinterpret_cast<ControlState* const*>(this + 1);
    }
    void setLocation(int process, ControlState* location) { locations()[process] = location; }
    zones::region& zone() { return *zone_; }
    const zones::region& zone() const { return *zone_; }
    System* system() const { return system_; }

    // Whether the passed list keeps the state once explored; 0 in a new block.
    int storeFlag() const { return storeFlag_; }
    void setStoreFlag(int flag) { storeFlag_ = flag; }
    // The state's record in the trace store, -1 for none.
    int traceIndex() const { return traceIndex_; }
    void setTraceIndex(int index) { traceIndex_ = index; }

    // Gives the state back to its System's pool; it must not be used after.
    void release();
    // A new state from the pool with the same contents.
    GlobalState* copy() const;
    // A new state from the pool with the locations, values, trace index and
    // store flag of this one; its zone is left as the pooled block had it.
    GlobalState* copyDiscrete() const;
    // Lays a state of this System out in block (at least stateSize words,
    // 8-byte aligned, else Bug) and copies this state into it. For state sets
    // that keep states in memory of their own; such a state is never released.
    GlobalState* copyInto(void* block) const;
    // Copies locations, zone bounds, values, trace index and store flag.
    GlobalState& assign(const GlobalState& other);

    // Whether some valuation of the zone meets x_i - x_j bounded by `bound`,
    // encoded as the zone library encodes bounds: the zone implies the
    // constraint, or does not lie within its negation. The zone is only read;
    // i and j lie below its dimension.
    bool mayHold(int i, int j, zones::raw_t bound) const {
        const zones::raw_t* bounds = zone_->bounds();
        const int dim = zone_->dimension();
        return bound >= bounds[i * dim + j] || zones::boundNegation(bound) < bounds[j * dim + i];
    }

    // Removes the upper bounds of all clocks.
    void delay();
    // Priced delay is not supported: throws Bug "Not implemented".
    [[noreturn]] void pricedDelay();
    // The state has a zone and no clock is bounded above.
    bool isUnbounded() const;
    // Constrains the zone by the invariant of every current location in
    // process order; false at the first that fails or empties the zone.
    // Throws ClockBoundsTooLarge, with the zone lost, only where the zone
    // cut by all of them leaves the zone library's range: a cut on the way
    // that leaves it (x - y <= 1073741803 with y unbounded, cut by y <= 20
    // before y < 3) is made again with the others at once.
    bool applyInvariants();
    // Constrains the zone by the clock guard of every edge of `edges`, in
    // order; false at the first that empties the zone. Throws as
    // applyInvariants, for the guards together.
    bool applyClockGuards(ConstEdgeArray edges) {
        try {
            for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
                if (!(*edge)->applyClockGuard(this)) return false;
            return true;
        } catch (const ClockBoundsTooLarge&) {
            return clockGuardsTogether(edges);
        }
    }
    // applyClockGuards for a step whose edges' updates follow: where the
    // zone cut by the guards together leaves the zone library's range, it is
    // cut in 64 bits and kept where, loosened so that the step's successor
    // stays the same, it fits:
    // - with the clocks the edges write forgotten (every bound on them
    //   dropped but x >= 0): the successor depends on them only through the
    //   guards where the updates reset each of them;
    // - where the edges write no clock and `waitFollows` (the caller waits
    //   on the successor before anything reads its zone), waited on (every
    //   upper bound dropped): the same successor, waited on, where time
    //   passes after the step;
    // - where the edges write clocks (none past the 63rd) and `waitFollows`,
    //   but forgetting them leaves the range still (the cut bounds another
    //   clock past it, a bound the wait drops), not at all: the cut is kept
    //   in `exactCut` and the zone holds every valuation, so that the
    //   updates can run; madeFromTheCut then makes the successor, waited on,
    //   from the cut itself.
    // `forgotten` (0 on entry) gets a bit per clock forgotten (clocks past
    // the 63rd are never forgotten), with kWaitedOnWithTheCut where the cut
    // is waited on; the caller checks with keptWithinTheRange, once the
    // updates have run, that the successor is the same. `exactCut` is
    // emptied, and holds the cut in the last case, and in the second the
    // cut before its wait (the successor where time may not pass after the
    // step, which does not fit the word). Where nothing brings
    // the zone within the range, the guards are cut together and throw as
    // in applyClockGuards.
    bool applyClockGuardsForgettingWrites(ConstEdgeArray edges, bool waitFollows, uint64_t& forgotten,
                                          std::optional<zones::WideZone>& exactCut) {
        try {
            for (const Edge* const* edge = edges.entries(); *edge != nullptr; ++edge)
                if (!(*edge)->applyClockGuard(this)) return false;
            return true;
        } catch (const ClockBoundsTooLarge&) {
            return clockGuardsForgettingWrites(edges, waitFollows, forgotten, exactCut);
        }
    }
    // The bit of the reference clock, which is never forgotten: the guards'
    // cut was waited on.
    static constexpr uint64_t kWaitedOnWithTheCut = 1;
    // Whether the successor made after applyClockGuardsForgettingWrites
    // answered `forgotten` is the step's: each clock forgotten holds a single
    // integer value, as a reset leaves it, and where the cut was waited on,
    // time may pass in the successor (`timeMayPass`, as the delay filter
    // judges it).
    bool keptWithinTheRange(uint64_t forgotten, bool timeMayPass) const;
    // For a successor whose guards' cut applyClockGuardsForgettingWrites
    // kept in `exactCut`, once the updates have run and keptWithinTheRange
    // has answered true: the cut with each clock of `forgotten` set to the
    // value it holds now, waited on, in 64 bits, becomes the zone where it
    // fits, and the answer is true. False where it does not: `exactCut`
    // then holds that successor, and the zone is as the updates left it.
    bool madeFromTheCut(zones::WideZone& exactCut, uint64_t forgotten);
    bool hasCommitted() const;
    // Time may not pass: some process is in an urgent or committed location.
    bool hasCommittedOrUrgent() const;
    // A synchronisation on an urgent channel is enabled by the discrete
    // guards. A synchronisation that cannot be evaluated on an edge whose
    // guard is false does not count; on an enabled edge its failure passes on.
    bool urgentSyncEnabled();
    // False for a null or empty array, or when some edge leaves a loop entry
    // of its process in this state.
    bool avoidsLoopEntries(ConstEdgeArray edges) const;
    // Sum of the cost rates of the current locations (0 where none is set).
    int costRate();

    static void setCostFunction(CostFunction function) { setStateCostFunction(function); }
    // The installed cost function's value, 0 when there is none.
    int getCost() const;

    // Same locations and integer values; meta values are not compared.
    bool discreteEquals(const GlobalState& other) const;
    // Discretely equal with equal zones.
    bool equals(const GlobalState& other) const;
    // 0 different, 1 this contains other, 2 this is contained in other, 3
    // equal. With a cost function a state covers another only when it is not
    // more expensive, and of two equal zones the cheaper state is the larger.
    int relation(const GlobalState& other) const;

    // The text form the client reads: location numbers, zone constraints,
    // values (see GlobalStateWireForm.cpp). The minimal form writes only the
    // constraints of the zone's minimal graph.
    void writeTo(std::ostream& out, bool minimal) const;

private:
    // Where cutting the zone by formulas one after another left the zone
    // library's range on the way (the zone then still holds the cuts made so
    // far, unclosed: see zones/BoundOverflow.h), cuts it by every formula
    // `each` hands its visitor, together, and closes it once. False where a
    // formula fails or the zone becomes empty.
    template <class EachFormula>
    bool constrainTogether(EachFormula each);
    // constrainTogether for the invariants of the current locations, and for
    // the clock guards of `edges`.
    [[gnu::cold]] bool invariantsTogether();
    [[gnu::cold]] bool clockGuardsTogether(ConstEdgeArray edges);
    [[gnu::cold]] bool clockGuardsForgettingWrites(ConstEdgeArray edges, bool waitFollows, uint64_t& forgotten,
                                                   std::optional<zones::WideZone>& exactCut);
    // Copies everything assign does but the zone.
    void assignDiscrete(const GlobalState& other);

    int32_t processCount_;
    zones::region* zone_;
    int32_t* integerBlock_;
    int32_t* metaBlock_;
    int32_t storeFlag_ = 0;
    int32_t traceIndex_ = -1;
    System* system_;
};

}  // namespace model
