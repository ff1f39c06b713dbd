#pragma once

#include "base/Object.h"
#include "model/GlobalState.h"
#include "model/RegionRecorder.h"
#include "model/System.h"
#include "pipeline/Connectable.h"
#include "pipeline/ConnectableCollection.h"
#include "search/TransitionItem.h"
#include "zones/Cdd.h"

namespace search {

// Computes the deadlocked part of a symbolic state: the valuations of its
// zone from which no enabled transition can be taken, neither at once nor
// (when time may pass) after a delay. Owns a private successor pipeline
// (transition, copy and successor filters, built from their factories, so
// that nothing replaced in the filter registry reaches it) whose successors
// are turned back into the valuations of the source that lead to them and
// taken away from the source's zone as clock difference diagrams.
//
// Set up once (keys::SYSTEM, init), then asked any number of times. The
// diagram package must be running while a helper holds a diagram, which it
// does only during deadlockedPart.
class DeadlockHelper : public base::Object {
public:
    DeadlockHelper();
    ~DeadlockHelper() override;
    DeadlockHelper(const DeadlockHelper&) = delete;
    DeadlockHelper& operator=(const DeadlockHelper&) = delete;

    // Forwarded to the pipeline; keys::SYSTEM (a System*) is also kept, with
    // a counted reference.
    void setProperty(const char* key, const void* value);
    void init();

    // The reduced diagram of the deadlocked part of s; s is not changed. A
    // zone carrying the empty mark has none (ddFalse). Exceptions of the
    // pipeline (CannotEvaluateExpression from a guard or an update) and
    // RuntimeError for a diagram too large pass on, with every state the
    // computation made back in its pool.
    zones::CDDHandle deadlockedPart(model::GlobalState* s);

private:
    bool addSuccessor(TransitionItem* item);
    bool mayDelay();

    pipeline::ConnectableCollection members_;
    base::Handle<model::System> system_;
    pipeline::Sink<model::GlobalState>* head_ = nullptr;
    // Valid during one deadlockedPart.
    model::GlobalState* source_ = nullptr;
    zones::CDDHandle accumulated_;
    // Kept across successors and states, so that pre-images do not allocate.
    model::RegionRecorder recorder_;
    // Whether time may pass in the source, asked once per call when the
    // first successor needs it: 0 no, 1 yes, -1 not yet asked.
    int mayDelay_ = -1;
};

}  // namespace search
