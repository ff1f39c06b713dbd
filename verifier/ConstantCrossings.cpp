#include "verifier/ConstantCrossings.h"

#include <utility>

#include "base/OptionKey.h"
#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationBounds.h"

namespace verifier {

namespace {

const bool kLowerUpper = true;

}  // namespace

ConstantCrossings::ConstantCrossings(FindReplay& replay, model::System& system,
                                     const search::NormalisationInfo& bounds, std::vector<uint8_t> crossed)
    : replay_(replay), system_(system), bounds_(bounds), dimension_(search::clockDimension()),
      flags_(std::move(crossed)) {
    flags_.resize(static_cast<size_t>(system_.locations().size()) * static_cast<size_t>(dimension_), 0);
}

bool ConstantCrossings::covers(const std::vector<uint8_t>& flags, int index, const Reach& exact) {
    // The search's own normalisation, but for the flags.
    std::unique_ptr<search::LULocalNormalisationFilter> normalisation = search::makeLULocalNormalisationFilter();
    base::setOption(*normalisation, search::keys::SYSTEM, &system_);
    base::setOption(*normalisation, search::keys::EXPRESSION_INFO, &bounds_);
    base::setOption(*normalisation, search::keys::EXTRAPOLATE_LU, &kLowerUpper);
    base::setOption(*normalisation, search::keys::CROSSED_CONSTANTS, &flags);
    normalisation->init();
    const Reach widened = replay_.reach(index, normalisation.get());
    return !widened.reached || (exact.reached && widened.cost >= exact.cost);
}

void ConstantCrossings::cover(const model::GlobalState& find, const Reach& exact) {
    const int index = find.traceIndex();
    if (covers(flags_, index, exact)) return;
    std::vector<size_t> candidates;
    std::vector<uint8_t> trial = flags_;
    for (int process = 0; process < find.processCount(); ++process) {
        const model::ControlState& location = *find.location(process);
        const size_t row = static_cast<size_t>(location.index()) * static_cast<size_t>(dimension_);
        for (const search::LocalBound& read :
             search::constantsReadIn(system_.process(process), location.localIndex(), dimension_)) {
            const size_t flag = row + static_cast<size_t>(read.clock);
            if (trial[flag] != 0) continue;
            trial[flag] = 1;
            candidates.push_back(flag);
        }
    }
    if (candidates.empty()) return;
    crossedMore_ = true;
    // One process that can move is enough to end a deadlock, and a single
    // crossing costs the search least.
    for (size_t flag : candidates) {
        flags_[flag] = 1;
        if (covers(flags_, index, exact)) return;
        flags_[flag] = 0;
    }
    if (covers(trial, index, exact))
        for (size_t flag : candidates) {
            trial[flag] = 0;
            if (!covers(trial, index, exact)) trial[flag] = 1;
        }
    flags_ = std::move(trial);
}

}  // namespace verifier
