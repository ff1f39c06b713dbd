/*
 * Reduces a state to one bit: the hash of its discrete part seeds the hash of its zone matrix, and
 * BitTable::indexOf turns the result into an index. Different states can share a bit.
 */
#include "search/sets/StateBit.h"

#include <cstdlib>
#include <new>

#include "base/Bug.h"
#include "model/ControlState.h"
#include "model/System.h"
#include "search/sets/DiscreteHash.h"
#include "zones/Hash.h"

using namespace model;

using base::Bug;

namespace search {

uint32_t stateBitHash(const GlobalState& state, std::vector<uint32_t>& scratch) {
    return stateBitHash(hashDiscretePart(state, scratch).whole, state.zone());
}

uint32_t stateBitHash(uint32_t discrete, const zones::region& zone) {
    const auto dim = static_cast<uint32_t>(zone.dimension());
    return zones::hashWords(reinterpret_cast<const uint32_t*>(zone.bounds()), dim * dim, discrete);
}

BitTable::BitTable(int bitCount) {
    // A count of 0 would make the bit index a remainder by zero.
    if (bitCount <= 0) throw Bug("Bit table size must be positive");
    bitCount_ = static_cast<uint32_t>(bitCount);
    // For 8 bits the mask is 7, and hash 13 gives 5 either way. A count of 1 keeps mask 0, which
    // indexOf reads as no mask.
    if (bitCount_ > 1 && (bitCount_ & (bitCount_ - 1)) == 0) mask_ = bitCount_ - 1;
    words_ = zeroedWords(wordCount());
}

BitTable::~BitTable() { std::free(words_); }

uint32_t* BitTable::zeroedWords(size_t count) {
    auto* words = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (words == nullptr) throw std::bad_alloc();
    return words;
}

void BitTable::clear() {
    if (!written_) return;
    // Fresh zero-filled memory instead of writing every page of a large table.
    uint32_t* fresh = zeroedWords(wordCount());
    // The new block is obtained first, so a bad_alloc leaves the old bits intact.
    std::free(words_);
    words_ = fresh;
    written_ = false;
}

}  // namespace search
