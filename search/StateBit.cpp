/*
 * Reduces a state to a 32-bit hash and keeps one bit per hash remainder. Different states can
 * share a bit, so a set bit does not prove that the same state was met.
 */
#include "search/StateBit.h"

#include <algorithm>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "model/System.h"
#include "zones/Hash.h"

namespace search {

uint32_t stateBitHash(const GlobalState& state, std::vector<uint32_t>& scratch) {
    const System* system = state.system();
    const int processes = system->processCount();
    // Every word is overwritten below, so nothing of an earlier state reaches the hash.
    scratch.resize(static_cast<size_t>(processes));
    for (int process = 0; process < processes; ++process)
        scratch[static_cast<size_t>(process)] = static_cast<uint32_t>(state.location(process)->index());
    uint32_t hash = zones::hashWords(scratch.data(), static_cast<uint32_t>(processes), 0);
    // Signed and unsigned words of one width may alias each other.
    hash = zones::hashWords(reinterpret_cast<const uint32_t*>(state.integers()),
                            static_cast<uint32_t>(state.integerCount()), hash);
    const zones::region& zone = state.zone();
    const auto dim = static_cast<uint32_t>(zone.dimension());
    // Hashes the bounds as they stand: one zone written as two different matrices may get two
    // hashes.
    return zones::hashWords(reinterpret_cast<const uint32_t*>(zone.bounds()), dim * dim, hash);
}

BitTable::BitTable(int bitCount) {
    // A count of 0 would make the bit index a remainder by zero.
    if (bitCount <= 0) throw Bug("Bit table size must be positive");
    bitCount_ = static_cast<uint32_t>(bitCount);
    // Rounds up to whole words: 33 bits take (33 + 31) / 32 = 2.
    words_.assign((static_cast<size_t>(bitCount_) + 31) / 32, 0);
}

void BitTable::clear() { std::fill(words_.begin(), words_.end(), 0u); }

}  // namespace search
