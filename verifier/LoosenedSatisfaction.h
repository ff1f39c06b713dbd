#pragma once

// Whether a state of a rebuilt trace satisfies the formula, also where the
// formula's cut of the exact state leaves the zone library's word.
//
// A trace shows each state whole, never cut by the formula, so a state whose
// every bound lies within the range can be shown although the valuations
// that satisfy the formula lie past the top of a clock (a clock that has
// passed every constant of the model grows without bound). The exact cut of
// such a state leaves the word; the question is then asked of that cut,
// made in 64 bits, loosened above the largest constant of the model and the
// formula, as the query filter asks it with keys::LOOSENED_QUESTIONS
// (search::loosenKeepingTheTime). Where nothing compares two clocks, the
// loosened cut holds only valuations equivalent for the question to one of
// the exact cut's: each clock compares with every constant as it does
// there, and the clocks within the constants compare with each other,
// fractions included, as they do there, which a deadlock atom asks about
// every delay needs; a clock past every constant compares with nothing any
// more. So the answer is the exact one.
#include <cstdint>
#include <memory>
#include <optional>

#include "model/GlobalState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "search/QueryFilter.h"

namespace verifier {

class LoosenedSatisfaction {
public:
    // `system` and `formula` must outlive it.
    LoosenedSatisfaction(model::System& system, model::TCTLExpression* formula);
    // The query filter reads the ceiling where it is kept.
    LoosenedSatisfaction(const LoosenedSatisfaction&) = delete;
    LoosenedSatisfaction& operator=(const LoosenedSatisfaction&) = delete;

    // Whether `state` has a valuation satisfying the formula, judged as
    // search::QueryFilter::satisfiedBySome judges it, with the cuts that
    // leave the word asked loosened (see above); where the model or the
    // formula compares two clocks, such a cut meets the zone library's
    // limit as without loosening.
    bool satisfiedBySome(const model::GlobalState& state) { return query_->satisfiedBySome(state); }

private:
    std::unique_ptr<search::QueryFilter> query_;
    // The largest constant of the model and the formula; none where either
    // compares two clocks.
    std::optional<int32_t> ceiling_;
};

// The largest constant of `system` and `formula`, above which a state may be
// loosened for the formula's question (keys::LOOSENED_QUESTIONS); none where
// either compares two clocks.
std::optional<int32_t> loosenedQuestionCeiling(model::System& system, model::TCTLExpression& formula);

}  // namespace verifier
