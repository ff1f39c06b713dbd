// The filter of a disjunction: both sides cut their own copy of the states,
// and a part that another part of the same input state already covers is
// dropped.

#include "base/ScopeExit.h"
#include "model/GlobalState.h"
#include "model/TCTLConnectives.h"

namespace model {

namespace {

[[gnu::noinline]] void releaseAll(std::list<GlobalState*>& states) {
    for (GlobalState* state : states)
        if (state) state->release();
    states.clear();
}

// Drops from `right` each part that some part of `left` of the same trace
// index contains, and from `left` each part that some part of `right`
// contains or equals. A released state leaves its list at once, so both
// lists stay releasable by their holders should the comparison throw.
[[gnu::noinline]] void dropCoveredParts(std::list<GlobalState*>& left,
                                         std::list<GlobalState*>& right) {
    for (auto rightPart = right.begin(); rightPart != right.end();) {
        bool covered = false;
        for (auto leftPart = left.begin(); leftPart != left.end();) {
            if ((*leftPart)->traceIndex() != (*rightPart)->traceIndex()) {
                ++leftPart;
                continue;
            }
            int relation = (*leftPart)->relation(**rightPart);
            if (relation == zones::Superset) {
                covered = true;
                break;
            }
            if (relation == zones::Subset || relation == zones::Equal) {
                (*leftPart)->release();
                leftPart = left.erase(leftPart);
            } else {
                ++leftPart;
            }
        }
        if (covered) {
            (*rightPart)->release();
            rightPart = right.erase(rightPart);
        } else {
            ++rightPart;
        }
    }
}

// Drops the covered parts, then moves the remaining right parts to the end of
// `left`.
[[gnu::noinline]] void mergeParts(std::list<GlobalState*>& left, std::list<GlobalState*>& right) {
    if (!left.empty() && !right.empty()) dropCoveredParts(left, right);
    left.splice(left.end(), right);
}

// Appends a full copy of every state to `copies`. Out of line, like the
// comparison, so that the recursive frame of the filter stays small.
[[gnu::noinline]] void copyAll(const std::list<GlobalState*>& states,
                               std::list<GlobalState*>& copies) {
    for (GlobalState* state : states) {
        // The list node first, so that a failing allocation of the node
        // cannot lose a copy.
        copies.push_back(nullptr);
        copies.back() = state->copy();
    }
}

}  // namespace

void OrExpr::filter(std::list<GlobalState*>& states) {
    std::list<GlobalState*> copies;
    // The copies are this filter's until they join `states`, which leaves
    // the list empty; on an exception the ones still in it go back to their
    // pool.
    base::ScopeExit releaseCopies([&copies] { releaseAll(copies); });
    copyAll(states, copies);
    left_->filter(states);
    right_->filter(copies);
    mergeParts(states, copies);
}

}  // namespace model
