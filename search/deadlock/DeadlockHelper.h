#pragma once

#include <functional>

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/RegionRecorder.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "pipeline/ConnectableCollection.h"
#include "search/TransitionItem.h"
#include "search/deadlock/DeadlockedZones.h"
#include "zones/Bound.h"

namespace search {

// Computes the deadlocked part of a symbolic state: the valuations of its
// zone from which no enabled transition can be taken, neither at once nor
// (when time may pass) after a delay within the invariants. Whether a
// valuation is deadlocked depends on it alone, not on the rest of the zone:
// a zone that a property has cut is asked about its own valuations, each
// with every delay it can make, also one that leaves the cut zone. So the
// successors are computed from the zone delayed and cut by the invariants,
// whatever was cut from it before.
//
// Owns a private successor pipeline (transition, copy and successor filters,
// built from their factories, so that nothing replaced in the filter
// registry reaches it) whose successors are turned back into the valuations
// of the source that lead to them; DeadlockedZones finds from those what no
// transition can leave.
//
// Set up once (keys::SYSTEM, init), then asked any number of times. Every
// question passes on the exceptions of the pipeline (CannotEvaluateExpression
// from a guard or an update), ClockBoundsTooLarge, std::bad_alloc, and
// DeadlockTooLarge for a computation past its limit, with
// every state the computation made back in its pool and no zone kept.
class DeadlockHelper : public base::Object {
public:
    // Is given one closed zone, valid during the call.
    using ZoneVisitor = std::function<void(const zones::raw_t* zone)>;

    DeadlockHelper();
    ~DeadlockHelper() override;
    DeadlockHelper(const DeadlockHelper&) = delete;
    DeadlockHelper& operator=(const DeadlockHelper&) = delete;

    // Forwarded to the pipeline; keys::SYSTEM (a System*) is also kept, with
    // a counted reference.
    void setProperty(const char* key, const void* value);
    void init();

    // Whether some valuation of s is deadlocked; s is not changed. A zone
    // carrying the empty mark has none.
    bool hasDeadlockedPart(model::GlobalState* s);
    // Whether some valuation of s is not deadlocked; s is not changed. A
    // zone carrying the empty mark has none.
    bool hasLivePart(model::GlobalState* s);
    // Calls take(zone) for each zone of the deadlocked part of s (see
    // DeadlockedZones::deadlockedZones): pairwise disjoint zones of the
    // dimension of s, no two of which make a zone together; s is not
    // changed. A zone carrying the empty mark has none.
    void deadlockedZones(model::GlobalState* s, const ZoneVisitor& take);
    // Likewise for the part of s that is not deadlocked.
    void liveZones(model::GlobalState* s, const ZoneVisitor& take);

private:
    // Runs the pipeline from what s reaches and gives the pre-images of its
    // transitions to zones_; then answers question(reaches), where reaches
    // is false when no valuation of s lies within its invariants (zones_ is
    // then not started). zones_ is cleared however it ends.
    template <class Question>
    auto ask(model::GlobalState* s, Question question);
    bool addSuccessor(TransitionItem* item);

    pipeline::ConnectableCollection members_;
    base::Handle<model::System> system_;
    pipeline::Sink<model::GlobalState>* head_ = nullptr;
    // Valid during one question.
    model::GlobalState* source_ = nullptr;
    // Kept across states, so that pre-images and their zones do not
    // allocate.
    model::RegionRecorder recorder_;
    DeadlockedZones zones_;
};

}  // namespace search
