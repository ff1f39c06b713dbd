#include "verifier/Path.h"

#include <utility>

namespace verifier {

Path::Path(base::Handle<Path> predecessor, model::ConstEdgeArray edges, model::GlobalState* state)
    : predecessor_(std::move(predecessor)), edges_(edges), state_(state) {}

Path::~Path() {
    if (state_ != nullptr) state_->release();
    // A node whose last holder is this one is emptied of its own predecessor
    // before it goes, so its destructor has nothing left to release.
    PathHandle previous = std::move(predecessor_);
    while (previous && previous->referenceCount() == 1) {
        PathHandle before = std::move(previous->predecessor_);
        previous = std::move(before);
    }
}

Path* Path::linkBackwards() {
    Path* node = this;
    while (Path* before = node->predecessor()) {
        before->successor_ = node;
        node = before;
    }
    return node;
}

}  // namespace verifier
