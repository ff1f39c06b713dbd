#pragma once

#include "base/Object.h"
#include "model/Edge.h"
#include "model/GlobalState.h"

namespace verifier {

// One state of a replayed run: the state after a step and the delay that
// follows it, the edges of that step (the empty array for the first state)
// and the node of the state before. A run is held by its last node, and each
// node keeps its predecessor alive, so letting go of the last node lets go of
// the whole run.
class Path : public base::Object {
public:
    // Takes over `state`, which goes back to its pool when the node goes.
    // `edges` must outlive the node (an interned array).
    Path(base::Handle<Path> predecessor, model::ConstEdgeArray edges, model::GlobalState* state);
    // Gives the state back, then lets go of the predecessors in a loop
    // rather than one destructor inside the other, so that a run of any
    // length is released on a stack of fixed depth.
    ~Path() override;

    // Sets the successor link of every node before this one, walking back to
    // the first node of the run, and returns that node. Also a loop.
    Path* linkBackwards();

    Path* predecessor() const { return predecessor_.get(); }
    // Null until linkBackwards set it, and for the node it was called on.
    Path* successor() const { return successor_; }
    model::ConstEdgeArray edges() const { return edges_; }
    model::GlobalState* state() const { return state_; }

private:
    base::Handle<Path> predecessor_;
    Path* successor_ = nullptr;
    model::ConstEdgeArray edges_;
    model::GlobalState* state_;
};

using PathHandle = base::Handle<Path>;

}  // namespace verifier
