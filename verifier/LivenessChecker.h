#pragma once

#include <memory>
#include <utility>

#include "model/GlobalState.h"
#include "pipeline/Adapters.h"
#include "pipeline/ConnectableCollection.h"
#include "search/FilterConfiguration.h"
#include "search/StartNormalisation.h"
#include "search/lists/PassedList.h"
#include "search/TransitionItem.h"
#include "verifier/DFSStack.h"
#include "verifier/LivenessDelayFilters.h"
#include "verifier/LivenessDetectors.h"
#include "verifier/WaitingStack.h"

namespace verifier {

// Searches from a start state for a run along which the state formula φ
// holds for ever: a run that closes a cycle, ends in a state with a part
// that can never act and never leave φ, or lets time pass for ever. The
// first such run found goes to the output as a pair of trace indices (see
// DFSStack and the detectors), and the search stops; the verdict is the
// caller's.
//
// The search is depth first over symbolic states: each state is delayed
// inside φ (the convex or the restricted delay filter; the start state is
// normalised before that, see search/StartNormalisation.h), normalised and
// handed to, in this order, the passed list (a covered state ends there),
// the stack with its cycle test, the deadlock detector, the unboundedness
// detector and the transition filter, whose transitions wait on a stack and
// are taken last in, first out. A state leaves the stack into the passed
// list when the search backtracks past it; the passed list keeps its states
// across the `put` calls between `init` and `finish`.
//
// Members come from the registry when the checker is built
// ("transition-filter", "successor-filter", "tracestore-filter",
// "normalisation-filter"); the transition and successor filters are needed
// (Bug "LivenessChecker needs <name>" otherwise), the others are left out of
// the chain when missing. The transition filter works on states the stack
// owns and is told never to release them.
//
// Keys go to every member first; then keys::STOP ends the search,
// keys::EXPRESSION chooses the delay filter by whether φ is convex,
// keys::PASSEDLISTFACTORY makes the passed list (which then gets
// keys::PASSEDLIST, as every member does), keys::TRACESTORE puts the
// recorder in the chain when a store is given, keys::EXTRAPOLATE_LU (a
// const bool*) true widens the zones by lower/upper bounds.
//
// Widened, a normalised zone may have lost the bounds the invariants of its
// locations set (a clock no guard there reads from below is freed from
// above): each is cut by them again before the passed list and the
// detectors see it, or a valuation no run can be in would look blocked, or
// free to wait for ever. The cut zone still holds the unwidened one, and
// zones so cut are as finite in number as the widened ones. The stack then
// closes cycles by inclusion alone (see DFSStack). Set keys::PASSEDLISTFACTORY,
// keys::SYSTEM and keys::EXPRESSION before `init`.
class LivenessChecker : public pipeline::CompoundFilter<model::GlobalState, std::pair<int, int>> {
public:
    explicit LivenessChecker(const search::FilterConfiguration& registry);
    ~LivenessChecker() override;
    LivenessChecker(const LivenessChecker&) = delete;
    LivenessChecker& operator=(const LivenessChecker&) = delete;

    void setProperty(const char* key, const void* value) override;
    // Wires the chain anew, then initialises every member. Throws Bug
    // "LivenessChecker needs a passed list" or "LivenessChecker needs a
    // formula" when a key was not set.
    void init() override;
    // Clears the stacks and the passed list; not forwarded to the members.
    void finish() override;
    // Searches from a copy of the start state (which stays the caller's);
    // true. When an exception leaves, every state of the stacks is back in
    // its pool.
    bool put(model::GlobalState* start) override;

    // For tests and measurements.
    long starts() const { return starts_; }
    const DFSStack& stack() const { return *stack_; }
    const DeadlockDetector& deadlocks() const { return *deadlocks_; }
    // Whether the witness the last `put` reported ends in a valuation that
    // can never act (the deadlock detector's), rather than in a cycle or a
    // wait for ever.
    bool witnessEndsBlocked() const { return endsBlocked_; }

private:
    // Every pair handed out stops this search too, whatever the caller's
    // sink does.
    bool report(std::pair<int, int>* pair);
    // Cuts the zone of a state, normalised over widened zones, by the
    // invariants of its locations.
    static void cutByInvariants(model::GlobalState& state);
    void explore(model::GlobalState* start);

    bool stop_ = false;
    bool traces_ = false;
    bool endsBlocked_ = false;
    bool widened_ = false;
    WaitingStack* waiting_ = nullptr;
    DFSStack* stack_ = nullptr;
    search::PassedList* passed_ = nullptr;
    search::StateToTransitionFilter* transitions_ = nullptr;
    search::TransitionToStateFilter* toState_ = nullptr;
    search::TransitionToTransitionFilter* successors_ = nullptr;
    search::TransitionToTransitionFilter* recorder_ = nullptr;
    search::TransitionToTransitionFilter* normaliser_ = nullptr;
    search::StartNormalisation* startNormalisation_ = nullptr;
    DeadlockDetector* deadlocks_ = nullptr;
    UnboundednessDetector* unbounded_ = nullptr;
    pipeline::While<search::TransitionItem>* fork_ = nullptr;
    search::TransitionToTransitionFilter* delay_ = nullptr;
    RestrictedDelayFilter* restricted_ = nullptr;
    ConvexDelayFilter* convex_ = nullptr;
    std::unique_ptr<pipeline::Sink<std::pair<int, int>>> reporter_;
    // The deadlock detector's: marks the witness as ending blocked.
    std::unique_ptr<pipeline::Sink<std::pair<int, int>>> blockedReporter_;
    // Between the chain and the fork: a state that closed a cycle is
    // refused by the stack, yet the trace recorder must keep its record,
    // since the reported pair names it.
    std::unique_ptr<pipeline::Sink<search::TransitionItem>> forkEntry_;
    long starts_ = 0;
};

std::unique_ptr<LivenessChecker> makeLivenessChecker(const search::FilterConfiguration& registry);

}  // namespace verifier
