/*
 * Replaces exact clock values by coarser ones where no later comparison can tell them apart, using
 * constants chosen per location. At init each filter builds a table: seedLocations puts in a
 * location's own constants, and propagateAlongEdges carries a target's constants back to the
 * source for the clocks the edge keeps. At put the rows of the state's current locations are
 * combined by maximum into a scratch array, the zone is extrapolated with it, and the item goes on
 * to the output. Since put only reads what init built, init must run first, and again after a
 * property changes.
 */
#include "search/normalisation/LocalNormalisationFilter.h"

#include <algorithm>

#include "model/GlobalTables.h"
#include "search/JobOptionKeys.h"
#include "zones/Dbm.h"

using namespace model;

namespace search {

namespace {

constexpr size_t at(int index) { return static_cast<size_t>(index); }

}  // namespace

void LocalNormalisationFilter::init() {
    System& system = beginInit("The local normalisation filter");
    const size_t width = at(dimension_);
    // One row per location and one column per clock. Starting from zones::kNoConstant, the least
    // value a constant can have, lets every later step be a plain maximum.
    bounds_.assign(at(system.locations().size()) * width, zones::kNoConstant);
    max_.assign(width, zones::kNoConstant);
    const auto row = [this, width](const ControlState& location) {
        return bounds_.data() + at(location.index()) * width;
    };

    for (const base::Handle<Process>& process : system.processes()) {
        // A single constant has to serve both kinds of comparison, so the larger side wins: with
        // lower 3 and upper 7 the entry becomes 7.
        seedLocations(*process, info_, dimension_,
                      [&](const ControlState& location, const ClockConstants& constants, const NormalisationInfo&) {
                          int32_t* entries = row(location);
                          for (size_t k = 0; k < width; ++k)
                              entries[k] = std::max({entries[k], constants.lower[k], constants.upper[k]});
                      });
        // Constants flow against the direction of the edge, because the source must still tell
        // apart the values that the target will compare. The callback's answer tells the
        // propagation whether the source row rose.
        propagateAlongEdges(*process, dimension_,
                            [&](const ControlState& source, const ControlState& target, const uint8_t* kept) {
                                return raiseKept(row(source), row(target), kept, width);
                            });
    }
}

bool LocalNormalisationFilter::put(TransitionItem* item) {
    checkZoneDimension(*item, dimension_);
    GlobalState& state = *item->first;
    const size_t width = at(dimension_);
    int32_t* max = max_.data();
    // The reference clock stays at 0 whatever column 0 of the table holds, as the loops below
    // start at clock 1.
    max[0] = 0;
    std::fill(max + 1, max + width, zones::kNoConstant);
    // A process without a constant for a clock leaves the others' in force: entries of none, 4 and
    // 9 in three processes combine to 9.
    for (int process = 0; process < state.processCount(); ++process) {
        const int32_t* entries = bounds_.data() + at(state.location(process)->index()) * width;
        for (size_t k = 1; k < width; ++k) max[k] = std::max(max[k], entries[k]);
    }
    changeZone(*item, [&] { zones::dbmExtrapolateMaxPlus(state.zone().bounds(), dimension_, max); });
    return output->put(item);
}

std::unique_ptr<LocalNormalisationFilter> makeLocalNormalisationFilter() {
    return std::make_unique<LocalNormalisationFilter>();
}

// The two keys handled here stop here; the rest go to the base class. Both are read by init alone,
// so a new value has no effect on put until the next init. A null value leaves the lower/upper
// flag as it was, but empties the crossed flags.
void LULocalNormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == keys::EXTRAPOLATE_LU) {
        if (value != nullptr) useLU_ = *keys::EXTRAPOLATE_LU.read(value);
        return;
    }
    if (key == keys::CROSSED_CONSTANTS) {
        if (value == nullptr)
            crossed_.clear();
        else
            crossed_ = *keys::CROSSED_CONSTANTS.read(value);
        return;
    }
    NormalisationStage::setProperty(key, value);
}

// Keeps at most one record per clock, found by linear search. Merging lower 4, upper 2 into a
// record with lower 3, upper 5 gives 4 and 5 and answers true; doing it again answers false. An
// appended record counts as a change even if both sides are none, so callers leave such clocks out
// beforehand.
bool LULocalNormalisationFilter::mergeBound(std::vector<LocalBound>& list, int32_t clock, int32_t lower,
                                            int32_t upper) {
    for (LocalBound& record : list) {
        if (record.clock != clock) continue;
        if (record.lower >= lower && record.upper >= upper) return false;
        record.lower = std::max(record.lower, lower);
        record.upper = std::max(record.upper, upper);
        return true;
    }
    list.push_back({clock, lower, upper});
    return true;
}

void LULocalNormalisationFilter::mergeInfo(std::vector<LocalBound>& list, const ClockConstants& constants) const {
    // The reference clock needs a record only when the info raised it.
    if (constants.lower[0] > 0 || constants.upper[0] > 0)
        mergeBound(list, 0, constants.lower[0], constants.upper[0]);
    // A clock with no constant on either side gets no record, which keeps short the lists that put
    // walks for each item.
    for (int clock = 1; clock < dimension_; ++clock) {
        const int32_t lower = constants.lower[at(clock)];
        const int32_t upper = constants.upper[at(clock)];
        if (lower != zones::kNoConstant || upper != zones::kNoConstant) mergeBound(list, clock, lower, upper);
    }
}

// Raises only clocks that are both flagged and read in the location; a flag on a clock that the
// location does not read adds no record.
template <class ListOf>
void LULocalNormalisationFilter::seedCrossings(const Process& process, ListOf listOf) const {
    const size_t width = at(dimension_);
    for (int local = 0; local < process.locationCount(); ++local) {
        const ControlState* location = process.location(local);
        if (location == nullptr) continue;
        const size_t row = at(location->index()) * width;
        // The flags are laid out as location times clock. A row that the vector does not wholly
        // hold counts as unflagged, so an empty vector turns crossing off: with 3 clocks, location
        // 2 owns flags 6 to 8 and needs at least 9 entries. Testing the row first also spares
        // unflagged locations the visits made by constantsReadIn.
        if (row + width > crossed_.size() ||
            std::none_of(crossed_.begin() + static_cast<std::ptrdiff_t>(row),
                         crossed_.begin() + static_cast<std::ptrdiff_t>(row + width), [](uint8_t f) { return f != 0; }))
            continue;
        for (const LocalBound& read : constantsReadIn(process, local, dimension_)) {
            if (crossed_[row + at(read.clock)] == 0) continue;
            // A clock read with lower 2 and upper 6 is merged as 6 and 6, so neither side ends
            // below the largest constant read here.
            const int32_t largest = std::max(read.lower, read.upper);
            mergeBound(listOf(*location), read.clock, largest, largest);
        }
    }
}

void LULocalNormalisationFilter::init() {
    System& system = beginInit("The lower/upper local normalisation filter");
    // The lists grow in no fixed order while constants propagate, so each location has its own
    // until they are final; only then are they packed into one array.
    std::vector<std::vector<LocalBound>> lists(at(system.locations().size()));
    const auto listOf = [&lists](const ControlState& location) -> std::vector<LocalBound>& {
        return lists[at(location.index())];
    };

    for (const base::Handle<Process>& process : system.processes()) {
        seedLocations(*process, info_, dimension_,
                      [&](const ControlState& location, const ClockConstants& constants, const NormalisationInfo&) {
                          mergeInfo(listOf(location), constants);
                      });
        // Crossing has to come before the propagation, or the raised records would stay in their
        // own location and not reach its predecessors.
        seedCrossings(*process, listOf);
        propagateAlongEdges(*process, dimension_,
                            [&](const ControlState& source, const ControlState& target, const uint8_t* kept) {
                                std::vector<LocalBound>& to = listOf(source);
                                const std::vector<LocalBound>& from = listOf(target);
                                bool changed = false;
                                // By position: on a self-loop both are one list,
                                // which merging into itself never lengthens.
                                for (size_t n = 0; n < from.size(); ++n) {
                                    const LocalBound record = from[n];
                                    if (kept[at(record.clock)] != 0 &&
                                        mergeBound(to, record.clock, record.lower, record.upper))
                                        changed = true;
                                }
                                return changed;
                            });
    }

    // The hidden clock keeps the sides it was given in either mode: no guard,
    // invariant or deadlock reads it, so freeing its upper bounds changes
    // nothing the search decides, and it is what lets a state reached later
    // be covered by one of the same discrete part reached earlier.
    const int hidden = ClockInfo::hiddenClock();
    records_.clear();
    // One more offset than locations, so that each location's end is the next one's start and an
    // empty list needs no special case: lists of 2, 0 and 3 records give offsets 0, 2, 2, 5.
    offsets_.assign(lists.size() + 1, 0);
    for (size_t location = 0; location < lists.size(); ++location) {
        for (LocalBound record : lists[location]) {
            // Works on a copy of the record, once propagation is over. Taking the larger side this
            // late gives the same result as taking it at the start, since every step before was a
            // maximum.
            if (!useLU_ && record.clock != hidden) record.lower = record.upper = std::max(record.lower, record.upper);
            records_.push_back(record);
        }
        offsets_[location + 1] = static_cast<uint32_t>(records_.size());
    }
    // Sized once here as working space; put refills both arrays for each item.
    lower_.assign(at(dimension_), zones::kNoConstant);
    upper_.assign(at(dimension_), zones::kNoConstant);
}

std::vector<LocalBound> LULocalNormalisationFilter::records(const ControlState& location) const {
    const size_t index = at(location.index());
    return {records_.begin() + offsets_[index], records_.begin() + offsets_[index + 1]};
}

bool LULocalNormalisationFilter::put(TransitionItem* item) {
    checkZoneDimension(*item, dimension_);
    GlobalState& state = *item->first;
    int32_t* lower = lower_.data();
    int32_t* upper = upper_.data();
    // Both sides of the reference clock start at 0, but a record for clock 0 from mergeInfo can
    // raise them in the loop below, unlike in LocalNormalisationFilter.
    lower[0] = upper[0] = 0;
    std::fill(lower + 1, lower + dimension_, zones::kNoConstant);
    std::fill(upper + 1, upper + dimension_, zones::kNoConstant);
    for (int process = 0; process < state.processCount(); ++process) {
        const size_t location = at(state.location(process)->index());
        const LocalBound* record = records_.data() + offsets_[location];
        const LocalBound* end = records_.data() + offsets_[location + 1];
        for (; record != end; ++record) {
            // The sides are combined independently, so they may come from different processes:
            // lower 3, upper none with lower 1, upper 8 gives lower 3, upper 8.
            lower[record->clock] = std::max(lower[record->clock], record->lower);
            upper[record->clock] = std::max(upper[record->clock], record->upper);
        }
    }
    changeZone(*item, [&] { zones::dbmExtrapolateLowerUpperPlus(state.zone().bounds(), dimension_, lower, upper); });
    return output->put(item);
}

std::unique_ptr<LULocalNormalisationFilter> makeLULocalNormalisationFilter() {
    return std::make_unique<LULocalNormalisationFilter>();
}

// The location must exist, as it is dereferenced without a test; seedCrossings skips null ones
// before calling. Clock 0 is left out, because a new info already holds 0 for it and would
// otherwise yield a record every time.
std::vector<LocalBound> constantsReadIn(const Process& process, int local, int dimension) {
    std::vector<LocalBound> read;
    const auto merge = [&](const NormalisationInfo& info) {
        const ClockConstants constants(info, dimension);
        for (int clock = 1; clock < dimension; ++clock) {
            const int32_t lower = constants.lower[at(clock)];
            const int32_t upper = constants.upper[at(clock)];
            if (lower != zones::kNoConstant || upper != zones::kNoConstant)
                LULocalNormalisationFilter::mergeBound(read, clock, lower, upper);
        }
    };
    NormalisationInfo invariant;
    process.location(local)->accept(&invariant);
    merge(invariant);
    for (const base::Handle<Edge>& edge : process.outgoing(local)) {
        NormalisationInfo guard;
        edge->accept(&guard);
        merge(guard);
        // The target gets an info of its own, so that erasing a reset clock there cannot drop what
        // the guard or the invariant says of it. With guard x >= 3, a reset of x and target
        // invariant x <= 5, the 3 is kept and the 5 is not.
        NormalisationInfo target;
        edge->target()->accept(&target);
        // A clock the edge resets enters the target at 0, whatever it was.
        for (int clock : edge->resetClocks())
            if (clock > 0 && at(clock) < target.upperBounds.size())
                target.lowerBounds[at(clock)] = target.upperBounds[at(clock)] = NormalisationInfo::kNone;
        merge(target);
    }
    return read;
}

}  // namespace search
