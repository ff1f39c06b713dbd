/*
 * Works out once, per location, which clocks can still matter, and then frees the other clocks in
 * the zone of each state that passes. init seeds a row of flags per location, carries them
 * backwards along the edges and packs them into bits. put unites the rows of the state's current
 * locations and changes the zone in place before handing the item on, so init has to run first.
 */
#include "search/normalisation/ActiveClockReductionFilter.h"

#include <algorithm>

#include "model/GlobalTables.h"
#include "zones/Dbm.h"

using namespace model;

namespace search {

namespace {

constexpr size_t at(int index) { return static_cast<size_t>(index); }

// Clock k is bit k % 32 of word k / 32: clock 37 is bit 5 of word 1.
bool hasBit(const uint32_t* words, int clock) { return (words[clock / 32] >> (clock % 32) & 1u) != 0; }
void setBit(uint32_t* words, int clock) { words[clock / 32] |= uint32_t{1} << (clock % 32); }

// Marks every clock with a constant in `constants` and both clocks of every
// difference constraint of `source` (checked against the dimension before).
void collectClocks(uint8_t* flags, int dimension, const ClockConstants& constants, const NormalisationInfo& source) {
    for (int clock = 0; clock < dimension; ++clock)
        if (std::max(constants.lower[at(clock)], constants.upper[at(clock)]) != zones::kNoConstant) flags[clock] = 1;
    for (const zones::constraint_t& c : source.differences) {
        flags[c.i] = 1;
        flags[c.j] = 1;
    }
}

}  // namespace

void ActiveClockReductionFilter::init() {
    System& system = beginInit("The active clock reduction filter");
    const size_t width = at(dimension_);
    std::vector<uint8_t> flags(at(system.locations().size()) * width, 0);
    const auto row = [&flags, width](const ControlState& location) {
        return flags.data() + at(location.index()) * width;
    };

    // The info's clocks are active everywhere; its difference constraints,
    // possibly many, are read once.
    std::vector<uint8_t> everywhere(width, 0);
    collectClocks(everywhere.data(), dimension_, ClockConstants(info_, dimension_), info_);

    for (const base::Handle<Process>& process : system.processes()) {
        seedLocations(*process, info_, dimension_,
                      [&](const ControlState& location, const ClockConstants& constants, const NormalisationInfo& source) {
                          uint8_t* entries = row(location);
                          // Compared by address: for info_ itself the row prepared above is merged
                          // in, which saves rereading its difference constraints at every
                          // location.
                          if (&source != &info_) {
                              collectClocks(entries, dimension_, constants, source);
                              return;
                          }
                          for (size_t k = 0; k < width; ++k) entries[k] |= everywhere[k];
                      });
        // A clock needed in an edge's target is needed in its source too unless the edge resets
        // it. The seeds must be in place before this step, as it spreads what the rows already
        // hold.
        propagateAlongEdges(*process, dimension_,
                            [&](const ControlState& source, const ControlState& target, const uint8_t* kept) {
                                return raiseKept(row(source), row(target), kept, width);
                            });
    }

    // Rounded up to whole words: 32 clocks take one word, 33 take two.
    words_ = (width + 31) / 32;
    active_.assign(at(system.locations().size()) * words_, 0);
    for (size_t location = 0; location < at(system.locations().size()); ++location)
        for (int clock = 0; clock < dimension_; ++clock)
            if (flags[location * width + at(clock)] != 0) setBit(active_.data() + location * words_, clock);
    hiddenClock_ = ClockInfo::hiddenClock();
    // A hidden clock outside the zone's dimension has no bit in a row; -1 makes collectActive skip
    // it.
    if (hiddenClock_ >= dimension_) hiddenClock_ = -1;
    scratch_.assign(words_, 0);
}

void ActiveClockReductionFilter::collectActive(const GlobalState& state, uint32_t* active) const {
    std::fill(active, active + words_, 0u);
    if (hiddenClock_ >= 0) setBit(active, hiddenClock_);
    for (int process = 0; process < state.processCount(); ++process) {
        const uint32_t* needed = active_.data() + at(state.location(process)->index()) * words_;
        // One process needing a clock is enough to keep it for the whole state.
        for (size_t word = 0; word < words_; ++word) active[word] |= needed[word];
    }
}

void ActiveClockReductionFilter::activeClocks(const GlobalState& state, uint8_t* flags) const {
    // A buffer of its own keeps this query const and leaves put's scratch_ alone.
    std::vector<uint32_t> active(words_);
    collectActive(state, active.data());
    for (int clock = 0; clock < dimension_; ++clock) flags[clock] = hasBit(active.data(), clock) ? 1 : 0;
}

bool ActiveClockReductionFilter::put(TransitionItem* item) {
    checkZoneDimension(*item, dimension_);
    GlobalState& state = *item->first;
    uint32_t* active = scratch_.data();
    collectActive(state, active);
    zones::raw_t* zone = state.zone().bounds();
    // Starts at 1 because clock 0 is the reference clock, which must stay whatever its bit says.
    for (int clock = 1; clock < dimension_; ++clock)
        if (!hasBit(active, clock)) zones::dbmFreeClock(zone, dimension_, clock);
    return output->put(item);
}

std::unique_ptr<ActiveClockReductionFilter> makeActiveClockReductionFilter() {
    return std::make_unique<ActiveClockReductionFilter>();
}

}  // namespace search
