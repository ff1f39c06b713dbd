/*
 * Adds flags, one per location and clock, until the recorded steps of the given finds no longer
 * reach a find more cheaply under the normalisation than over exact zones. The finds the present
 * flags already settle are set aside first; for the rest, each round builds a normalisation per
 * candidate flag, replays the open finds through it and takes the flag that settles the most.
 * Where no single flag settles any, one find gets a set of its own, trimmed by further replays.
 * Flags are only ever set in flags_, never cleared, so later rounds build on earlier ones.
 */
#include "verifier/ConstantCrossings.h"

#include <algorithm>
#include <utility>

#include "base/OptionKey.h"
#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationBounds.h"

namespace verifier {

namespace {

const bool kLowerUpper = true;

}  // namespace

ConstantCrossings::ConstantCrossings(FindReplay& replay, model::System& system, const search::NormalisationInfo& bounds,
                                     std::vector<uint8_t> crossed)
    : replay_(replay),
      system_(system),
      bounds_(bounds),
      dimension_(search::clockDimension()),
      flags_(std::move(crossed)) {
    // An empty vector becomes all zeros and given flags keep their places: 3 locations and a
    // dimension of 4 make 12 entries.
    flags_.resize(static_cast<size_t>(system_.locations().size()) * static_cast<size_t>(dimension_), 0);
}

std::unique_ptr<search::LULocalNormalisationFilter> ConstantCrossings::normalisation(
    const std::vector<uint8_t>& flags) {
    std::unique_ptr<search::LULocalNormalisationFilter> filter = search::makeLULocalNormalisationFilter();
    base::setOption(*filter, search::keys::SYSTEM, &system_);
    base::setOption(*filter, search::keys::EXPRESSION_INFO, &bounds_);
    base::setOption(*filter, search::keys::EXTRAPOLATE_LU, &kLowerUpper);
    // The filter gets the address of the flags, so the callers here keep the vector alive as long
    // as the filter, and build a new filter for changed flags.
    base::setOption(*filter, search::keys::CROSSED_CONSTANTS, &flags);
    filter->init();
    return filter;
}

bool ConstantCrossings::keepsApart(search::LULocalNormalisationFilter& normalisation, const HeldBackFind& find) {
    const Reach widened = replay_.reach(find.state->traceIndex(), &normalisation);
    // With an exact cost of 7, a widened cost of 7 passes and 5 does not; where the exact replay
    // reaches nothing, any widened find fails.
    return !widened.reached || (find.exact.reached && widened.cost >= find.exact.cost);
}

bool ConstantCrossings::boundsStay(size_t flag) const {
    search::NormalisationInfo invariant;
    // The division recovers the row: with a dimension of 4, flag 14 belongs to location 3 (and
    // clock 2).
    system_.locations().at(static_cast<int>(flag / static_cast<size_t>(dimension_))).accept(&invariant);
    // Entry 0 is skipped. An upper bound on any other clock will do, not just on the clock of the
    // flag.
    return std::any_of(invariant.upperBounds.begin() + 1, invariant.upperBounds.end(),
                       [](int32_t bound) { return bound != search::NormalisationInfo::kNone; });
}

std::vector<size_t> ConstantCrossings::candidates(const HeldBackFind& find) const {
    std::vector<size_t> flags;
    for (int process = 0; process < find.state->processCount(); ++process) {
        const model::ControlState& location = *find.state->location(process);
        const size_t row = static_cast<size_t>(location.index()) * static_cast<size_t>(dimension_);
        for (const search::LocalBound& read :
             search::constantsReadIn(system_.process(process), location.localIndex(), dimension_)) {
            const size_t flag = row + static_cast<size_t>(read.clock);
            if (flags_[flag] == 0 && std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.push_back(flag);
        }
    }
    std::stable_partition(flags.begin(), flags.end(), [&](size_t flag) { return boundsStay(flag); });
    return flags;
}

void ConstantCrossings::crossAlike(std::vector<uint8_t>& flags, size_t flag) {
    if (!alike_) alike_.emplace(system_, dimension_);
    for (size_t same : alike_->alike(flag)) flags[same] = 1;
}

void ConstantCrossings::crossAllNeeded(const HeldBackFind& find) {
    const std::vector<size_t> tried = candidates(find);
    std::vector<uint8_t> trial = flags_;
    for (size_t flag : tried) trial[flag] = 1;
    // If even all candidates together fail, none is dropped and all are crossed below. Otherwise
    // each is taken out in turn and put back if the find needs it: of a, b and c, where only b can
    // be spared, a and c stay.
    if (keepsApart(*normalisation(trial), find))
        for (size_t flag : tried) {
            trial[flag] = 0;
            if (!keepsApart(*normalisation(trial), find)) trial[flag] = 1;
        }
    for (size_t flag : tried)
        if (trial[flag] != 0) crossAlike(flags_, flag);
}

void ConstantCrossings::cover(const std::vector<HeldBackFind>& finds) {
    const std::vector<uint8_t> before = flags_;
    coverOpen(finds);
    crossedMore_ = flags_ != before;
}

void ConstantCrossings::coverOpen(const std::vector<HeldBackFind>& finds) {
    std::vector<const HeldBackFind*> open;
    {
        // The block ends this filter's life before the loop below changes flags_.
        const std::unique_ptr<search::LULocalNormalisationFilter> now = normalisation(flags_);
        for (const HeldBackFind& find : finds)
            if (!keepsApart(*now, find)) open.push_back(&find);
    }
    // Each round removes at least one find, so the loop ends after at most as many rounds as there
    // are open finds.
    while (!open.empty()) {
        std::vector<size_t> tried;
        for (const HeldBackFind* find : open)
            for (size_t flag : candidates(*find))
                if (std::find(tried.begin(), tried.end(), flag) == tried.end()) tried.push_back(flag);
        // Each find's list is ordered already, but joined lists are not: bounded, unbounded,
        // bounded has to become bounded, bounded, unbounded.
        std::stable_partition(tried.begin(), tried.end(), [&](size_t flag) { return boundsStay(flag); });
        size_t best = tried.size();
        std::vector<const HeldBackFind*> keptApart;
        for (size_t n = 0; n < tried.size(); ++n) {
            std::vector<uint8_t> trial = flags_;
            crossAlike(trial, tried[n]);
            const std::unique_ptr<search::LULocalNormalisationFilter> with = normalisation(trial);
            std::vector<const HeldBackFind*> apart;
            for (const HeldBackFind* find : open)
                if (keepsApart(*with, *find)) apart.push_back(find);
            // Strictly more is required, so among equals the earliest wins: counts of 1, 3 and 3
            // choose the second candidate.
            if (apart.size() > keptApart.size()) {
                best = n;
                keptApart = std::move(apart);
                // No later candidate keeps more apart than all.
                if (keptApart.size() == open.size()) break;
            }
        }
        if (best == tried.size()) {
            crossAllNeeded(*open.front());
            // This find goes whatever its crossings achieved; the others are tried again with the
            // flags it added.
            open.erase(open.begin());
            continue;
        }
        crossAlike(flags_, tried[best]);
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](const HeldBackFind* find) {
                                      return std::find(keptApart.begin(), keptApart.end(), find) != keptApart.end();
                                  }),
                   open.end());
    }
}

}  // namespace verifier
