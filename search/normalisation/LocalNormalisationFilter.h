#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "search/normalisation/NormalisationStage.h"

namespace search {

// Extrapolates the zone of every item's state with one maximal constant per
// clock, taken per location: the largest constant the clock can still be
// compared with before it is reset. The constants of the current locations of
// all processes are combined by maximum, and the zone is widened with
// zones::dbmExtrapolateMaxPlus. For models and properties without clock
// differences.
//
// Keys: see NormalisationStage. The info may hold only the property's
// constants or the whole model's too; any info gives a sound table.
//
// `init` needs the system set (else Bug) and prepared; it rebuilds the table
// from scratch. Throws Bug "Normalisation information names an unknown
// clock" when a difference constraint of the info names a clock outside the
// clock table. `put` allocates nothing; it hands the same item on and
// answers the output's answer.
class LocalNormalisationFilter : public NormalisationStage {
public:
    void init() override;
    bool put(TransitionItem* item) override;

    // The constant of `clock` in a location of the system at the last init,
    // zones::kNoConstant for none.
    int32_t bound(const model::ControlState& location, int clock) const {
        return bounds_[static_cast<size_t>(location.index()) * static_cast<size_t>(dimension_) +
                       static_cast<size_t>(clock)];
    }

private:
    // Location (by its index in the system) times clock: one row per
    // location, so a state reads one row per process.
    std::vector<int32_t> bounds_;
    // The combined constants of one put.
    std::vector<int32_t> max_;
};

std::unique_ptr<LocalNormalisationFilter> makeLocalNormalisationFilter();

// One clock's largest lower and upper constants in one location; a side may
// be zones::kNoConstant.
struct LocalBound {
    int32_t clock;
    int32_t lower;
    int32_t upper;
};

// As LocalNormalisationFilter, with separate lower and upper constants per
// clock and location, and zones::dbmExtrapolateLowerUpperPlus. With
// keys::EXTRAPOLATE_LU (a const bool*) false, both sides of every record
// become the larger of the two (the maximal-constant abstraction, which
// keeps every valuation's deadlock), except those of the hidden clock
// (ClockInfo::hiddenClock), which keep the sides the info gave in either
// mode: with the upper constant zones::kNoLimit and no lower one, as the
// fastest trace's clock gets them, its lower bounds, the least time, stay
// exact and its upper bounds are freed.
//
// keys::CROSSED_CONSTANTS (null or empty for none) crosses, in a location,
// the constants of the clocks flagged there: the location's record of such
// a clock is raised on both sides to the largest constant the location
// reads of it (constantsReadIn), and carried back to the locations before
// as any record is. Where each process's location crosses every clock it
// reads, an abstracted valuation is deadlocked only if a valuation reached
// by the same steps is: each clock read there is either equal in both or
// above every constant the location reads of it in both, so a wait and a
// transition open to the one are open to the other. Crossing all is the
// maximal-constant abstraction in that location; the flags let a search
// cross only what keeps its finds true.
class LULocalNormalisationFilter : public NormalisationStage {
public:
    void setProperty(const char* key, const void* value) override;
    void init() override;
    bool put(TransitionItem* item) override;

    // The records of a location at the last init, in the order in which their
    // clocks were first added; a clock without a record has no constant.
    std::vector<LocalBound> records(const model::ControlState& location) const;
    bool usesLowerUpper() const { return useLU_; }

    // Merges (clock, lower, upper) into a list: raises the clock's record to
    // the maxima, or appends one. True when the list changed.
    static bool mergeBound(std::vector<LocalBound>& list, int32_t clock, int32_t lower, int32_t upper);

private:
    void mergeInfo(std::vector<LocalBound>& list, const ClockConstants& constants) const;
    // Crosses, in each location of the process that has a flag, the flagged
    // clocks (into listOf(location)).
    template <class ListOf>
    void seedCrossings(const model::Process& process, ListOf listOf) const;

    bool useLU_ = true;
    std::vector<uint8_t> crossed_;
    // The records of location g are entries offsets_[g] to offsets_[g + 1].
    std::vector<LocalBound> records_;
    std::vector<uint32_t> offsets_;
    // The combined constants of one put.
    std::vector<int32_t> lower_;
    std::vector<int32_t> upper_;
};

std::unique_ptr<LULocalNormalisationFilter> makeLULocalNormalisationFilter();

// The constants a location reads, each clock's largest lower and upper, as
// records in the order clocks come: those of its invariant, of the clock
// guards of its outgoing edges, and of the invariants their targets have on
// the clocks they do not reset. What decides whether a valuation there can
// wait and take a transition. `dimension` is the clock table's size.
std::vector<LocalBound> constantsReadIn(const model::Process& process, int local, int dimension);

}  // namespace search
