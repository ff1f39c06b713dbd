#include "verifier/ExactFinds.h"

#include <algorithm>

#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "verifier/ConstantCrossings.h"

namespace verifier {

namespace {

// keys::STOP carries a pointer to true; receivers look only at the key.
const bool kStop = true;

}  // namespace

bool ExactFinds::put(model::GlobalState* state) {
    const int32_t cost = replay_.costOf(state);
    // Once the search was told to stop, what it still passes on is held back
    // as it comes: the next round searches it again.
    if (stopped_) return holdBack(cost);
    const bool replayed = state->traceIndex() == lastIndex_;
    if (!replayed) {
        lastIndex_ = state->traceIndex();
        lastReach_ = replay_.reach(lastIndex_);
    }
    if (lastReach_.reached && lastReach_.cost <= cost) {
        output->put(state);
        return true;
    }
    if (!replayed) crossings_.cover(*state, lastReach_);
    if (owner_ != nullptr && crossings_.crossedMore()) {
        stopped_ = true;
        base::setOption(*owner_, search::keys::STOP, &kStop);
    }
    return holdBack(cost);
}

bool ExactFinds::holdBack(int32_t cost) {
    cheapestHeldBack_ = heldBack_ ? std::min(cheapestHeldBack_, cost) : cost;
    heldBack_ = true;
    return true;
}

}  // namespace verifier
