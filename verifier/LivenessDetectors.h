#pragma once

// The ends of maximal finite runs inside the state formula φ of a liveness
// search. A run that stops in a state from which no action can ever be taken
// and time cannot lead out of φ, or that lets time pass for ever, is a
// witness just like a cycle; each detector reports it to its output as the
// pair (trace index of the state, the same index).
//
// The detectors are put the states on the liveness search's stack: they
// neither keep nor release them, and every state they make themselves is
// back in its pool when `put` returns, also by an exception.

#include <memory>
#include <utility>
#include <vector>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/HeldState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "pipeline/ConnectableCollection.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"
#include "search/TransitionItem.h"
#include "search/deadlock/DeadlockedZones.h"

namespace verifier {

using IndexPair = std::pair<int, int>;

// Reports a state in which time may pass and no clock is bounded above.
// Keys: keys::SYSTEM (kept counted). Always true.
class UnboundednessDetector : public pipeline::AbstractFilter<search::TransitionItem, IndexPair> {
public:
    void setProperty(const char* key, const void* value) override;
    bool put(search::TransitionItem* item) override;

private:
    base::Handle<model::System> system_;
};

// Reports a state with a part from which no transition can be taken, neither
// at once nor after any wait the invariants allow, and from which waiting
// never leaves φ. Whether a valuation can take a transition is a matter of
// that valuation alone: the transition must have a successor from it (or
// from a valuation it waits into), its guards holding, its updates done and
// the target's invariants holding. A state with no valuation within its
// invariants is reported.
//
// The state may be cut short of where waiting leads (by a clause of φ): the
// transitions are those enabled in the zone it waits into, not only in its
// own. A transition known to be taken from every valuation without any
// zone work (see takenFromEveryValuation) settles the test at once, and so
// does one whose pre-image holds the whole state; the others' pre-images,
// and the parts of the delayed state where φ fails, are what waiting may
// reach: the state has a blocked part when some valuation reaches none of
// them (search::DeadlockedZones).
//
// Keys: every key goes to the transition and successor filters; then
// keys::SYSTEM (kept counted, for pre-images) and keys::EXPRESSION (its
// negation is kept). Always true.
class DeadlockDetector : public pipeline::CompoundFilter<search::TransitionItem, IndexPair> {
public:
    DeadlockDetector();
    ~DeadlockDetector() override;
    DeadlockDetector(const DeadlockDetector&) = delete;
    DeadlockDetector& operator=(const DeadlockDetector&) = delete;

    void setProperty(const char* key, const void* value) override;
    void finish() override;
    bool put(search::TransitionItem* item) override;

    // Whether the state (not changed, not kept) has a blocked part.
    bool isDeadlocked(model::GlobalState* state);

    // For tests: how many tests went beyond the transitions' pre-images to
    // the deadlocked zones.
    long diagramTests() const { return diagramTests_; }

private:
    bool onTransition(search::TransitionItem* item);
    bool onSuccessor(search::TransitionItem* item);
    bool mayDelay();
    // Whether some valuation of the state is blocked, once every guarded
    // transition's pre-image is known.
    bool hasBlockedPart(model::GlobalState* state, model::HeldState delayed);

    base::Handle<model::System> system_;
    model::TCTLExpressionHandle outside_;
    search::SuccessorFilter* successors_ = nullptr;
    search::TransitionFilter* transitions_ = nullptr;
    search::DeadlockedZones zones_;
    model::GlobalState* state_ = nullptr;
    // The transitions of the state under test whose successors are needed.
    std::vector<model::ConstEdgeArray> offered_;
    // A transition leaves no valuation of the state blocked.
    bool settled_ = false;
    // Whether time may pass in the state under test: -1 not asked yet.
    int mayDelay_ = -1;
    long diagramTests_ = 0;
};

std::unique_ptr<UnboundednessDetector> makeUnboundednessDetector();
std::unique_ptr<DeadlockDetector> makeDeadlockDetector();

}  // namespace verifier
