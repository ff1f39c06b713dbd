/*
 * Tracks how far scanning has got and maps a scan position back to the text, line and element path
 * it came from. Entries are appended in order of position, and the lookup's binary search relies
 * on that order.
 */
#include "lang/Positions.h"

#include <stdexcept>

#include "lang/TypeException.h"

namespace VORN {

void advancePosition(int32_t& position, size_t characters) {
    // Comparing with the room left avoids a sum that could overflow; this needs a position that is
    // not negative.
    if (characters > static_cast<size_t>(INT32_MAX - position)) throw TypeException("Model text too large");
    position += static_cast<int32_t>(characters);
}

void positions_t::add(uint32_t position, uint32_t offset, uint32_t line, const std::string& path) {
    if (!entries_.empty() && position < entries_.back().position) {
        throw std::logic_error("Positions must be monotonically increasing");
    }
    entries_.push_back(position_entry_t{position, offset, line, path});
}

const position_entry_t& positions_t::find(uint32_t position) const {
    if (entries_.empty()) throw std::logic_error("No positions have been added");
    size_t lo = 0;
    size_t hi = entries_.size();
    // The answer stays in [lo, hi). With positions 0, 5, 5, 9, finding 5 moves lo to 2, then hi to
    // 3, so the later of two equal entries wins.
    while (lo + 1 < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (entries_[mid].position <= position) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return entries_[lo];
}

}  // namespace VORN
