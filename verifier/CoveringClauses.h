#pragma once

#include <cstddef>
#include <vector>

#include "zones/Region.h"

namespace verifier {

// The clauses of a formula that matter for one state of the liveness
// search: each clause is offered with the part of the state's future (its
// zone delayed within the invariants) that it covers, and a part that lies
// within one kept already adds nothing to where time can lead inside the
// formula, so its clause is left out; a kept part within the new one goes.
// Identical and nested clauses, however many, leave one: the work per
// state stays linear in the clauses unless their parts are many and none
// holds another. The parts are copies, kept from one state to the next to
// spare their allocation.
class CoveringClauses {
public:
    CoveringClauses() = default;
    ~CoveringClauses();
    CoveringClauses(const CoveringClauses&) = delete;
    CoveringClauses& operator=(const CoveringClauses&) = delete;

    // Forgets the clauses of the last state.
    void restart();
    // Offers clause `clause` with its part (closed, not empty).
    void offer(int clause, const zones::region& part);
    // The clauses kept, in the order they were offered.
    const std::vector<int>& clauses() const { return clauses_; }

private:
    std::vector<int> clauses_;
    // The part of each kept clause, then spare copies.
    std::vector<zones::region*> parts_;
    // Scratch of `offer`: how the part offered relates to each kept one.
    std::vector<zones::relation_t> relations_;
};

}  // namespace verifier
