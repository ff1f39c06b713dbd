#pragma once

// The finds of a search over widened zones that a run reaches.

#include <cstdint>

#include "model/GlobalState.h"
#include "pipeline/Connectable.h"
#include "verifier/FindReplay.h"

namespace verifier {

class ConstantCrossings;

// Stands between a search whose zones hold more than its runs reach and its
// end sink. Each state it is given is a find of the search: its recorded
// steps are followed again from the start over exact zones, and the find
// goes on to the output only where the run reaches a state satisfying the
// formula at no higher cost than the find's own (judged and costed as the
// end sink judges and costs). The others are held back: the filter keeps
// the least cost among them and hands each to `crossings`, which chooses
// what a search must keep apart not to make it again.
//
// A find's steps are replayed once, however many parts of it arrive. Told
// to stop the search at a new crossing, the filter holds back whatever
// comes after it unread. What the replay throws passes on, and with it out
// of the search. `put` answers true.
class ExactFinds : public pipeline::AbstractFilter<model::GlobalState, model::GlobalState> {
public:
    ExactFinds(FindReplay& replay, ConstantCrossings& crossings) : replay_(replay), crossings_(crossings) {}

    // Tells `search` to stop once `crossings` crossed more for a find held
    // back.
    void stopAtNewCrossings(pipeline::Connectable& search) { owner_ = &search; }

    bool put(model::GlobalState* state) override;

    // Whether some find was held back.
    bool heldBack() const { return heldBack_; }
    // The least cost of a find held back (0 without a cost function).
    int32_t cheapestHeldBack() const { return cheapestHeldBack_; }
    // Whether it told the search to stop.
    bool stoppedSearch() const { return stopped_; }

private:
    // Keeps the cost of a find held back; answers true.
    bool holdBack(int32_t cost);

    FindReplay& replay_;
    ConstantCrossings& crossings_;
    pipeline::Connectable* owner_ = nullptr;
    bool stopped_ = false;
    // The last find replayed and what its run reached.
    int lastIndex_ = -1;
    Reach lastReach_;
    bool heldBack_ = false;
    int32_t cheapestHeldBack_ = 0;
};

}  // namespace verifier
