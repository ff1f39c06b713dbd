/*
 * Hashes a state's discrete part in two chained steps, locations and then integer values, using a
 * buffer the caller can keep between calls.
 */
#include "search/sets/DiscreteHash.h"

#include "model/ControlState.h"
#include "zones/Hash.h"

namespace search {

DiscreteHash hashDiscretePart(const model::GlobalState& state, std::vector<uint32_t>& words) {
    const int processes = state.processCount();
    // Sets the exact length, so words left from a state with more processes cannot enter the hash.
    words.resize(static_cast<size_t>(processes));
    for (int process = 0; process < processes; ++process)
        words[static_cast<size_t>(process)] = static_cast<uint32_t>(state.location(process)->index());
    DiscreteHash hash;
    hash.locations = zones::hashWords(words.data(), static_cast<uint32_t>(processes), 0);
    // Signed and unsigned words of one width may alias each other.
    hash.whole = zones::hashWords(reinterpret_cast<const uint32_t*>(state.integers()),
                                  static_cast<uint32_t>(state.integerCount()), hash.locations);
    return hash;
}

}  // namespace search
