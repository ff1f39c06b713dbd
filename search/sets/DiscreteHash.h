#pragma once

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"

namespace search {

// The hashes of a state's discrete part, without the meta values: first
// hashWords of the location words (the ControlStateVector index of every
// process's location, never its address) with seed 0, then hashWords of the
// integer values seeded with that result. Every place that hashes states by
// their discrete part (the state sets, the bit-state hash, the liveness
// search's stack) goes through here, so that they agree.
struct DiscreteHash {
    uint32_t locations;  // of the location words alone
    uint32_t whole;      // of the locations and the integer values
};

// Fills `words` with the state's location words (one per process of its
// System; `words` grows as needed, so that hashing allocates nothing once it
// has grown) and answers both hashes.
DiscreteHash hashDiscretePart(const model::GlobalState& state, std::vector<uint32_t>& words);

}  // namespace search
