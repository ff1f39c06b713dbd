#include "verifier/ExactFinds.h"

#include <algorithm>

#include "base/OptionKey.h"
#include "model/RuntimeError.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingList.h"

namespace verifier {

namespace {

// keys::STOP carries a pointer to true; receivers look only at the key.
const bool kStop = true;

}  // namespace

bool ExactFinds::put(model::GlobalState* state) {
    const int32_t cost = replay_.costOf(state);
    if (stopped_) return holdBack(cost);
    const bool replayed = state->traceIndex() == lastIndex_;
    if (!replayed && search_ != nullptr && moreAfterFirst_ < 0 && keptAt(*state)) {
        if (visitedEnough()) stop();
        return holdBack(cost);
    }
    if (!replayed) {
        lastIndex_ = state->traceIndex();
        lastReach_ = reachOf(lastIndex_);
        lastHeldBack_ = false;
    }
    if (lastReach_.reached && lastReach_.cost <= cost) {
        output->put(state);
        return true;
    }
    // The first part of the find held back, whether or not a part before
    // it was passed on: a cheaper part no run reaches (a fastest trace, a
    // formula of several clauses) is kept apart by the same crossings.
    if (!lastHeldBack_) {
        lastHeldBack_ = true;
        if (!heldBack_) {
            visitedAtFirst_ = visited();
            if (moreAfterFirst_ >= 0) visitedBeforeStop_ = visitedAtFirst_ + moreAfterFirst_;
        }
        // Past the first find held back, a limited search reads finds for
        // a run's deadlock only: the choice of crossings follows each kept
        // find's steps with every candidate, and more finds cost it more
        // than the round they might save (fddi-ring).
        if (kept_.size() < kFindsKept && !keptAt(*state) && (moreAfterFirst_ < 0 || !heldBack_))
            kept_.push_back({model::HeldState(state->copy()), lastReach_});
        if (search_ != nullptr) {
            if (kept_.size() >= kFindsKept || visitedEnough())
                stop();
            else if (moreAfterFirst_ >= 0)
                limitVisits();
        }
    }
    return holdBack(cost);
}

Reach ExactFinds::reachOf(int index) const {
    try {
        return replay_.reach(index);
    } catch (const model::ClockBoundsTooLarge&) {
        // Exact zones cannot follow the steps within the word (a client's
        // start whose clocks run ahead of the time past the range, cut by
        // its invariants, splits only under a normalisation): no run is
        // known to reach the find, so it is held back like one no run
        // reaches, and the next round's zones, kept apart at its crossings,
        // decide. Passing the limit on would end every round and leave the
        // check to the exact search, which leaves such states out.
        return Reach{};
    }
}

long ExactFinds::visited() const {
    const search::PassedWaitingList* list = search_ != nullptr ? search_->passedWaitingList() : nullptr;
    return list != nullptr ? list->visitedCount() : 0;
}

bool ExactFinds::visitedEnough() const {
    const search::PassedWaitingList* list = search_->passedWaitingList();
    return list == nullptr || list->visitedCount() >= visitedBeforeStop_;
}

void ExactFinds::limitVisits() {
    if (limited_) return;
    limited_ = true;
    if (slice_ != nullptr)
        slice_->stopFindsAt(visitedBeforeStop_);
    else
        base::setOption(*search_, search::keys::STOP_PAST_VISITED, &visitedBeforeStop_);
}

void ExactFinds::stop() {
    stopped_ = true;
    base::setOption(*search_, search::keys::STOP, &kStop);
}

bool ExactFinds::keptAt(const model::GlobalState& state) const {
    return std::any_of(kept_.begin(), kept_.end(), [&](const HeldBackFind& find) {
        for (int process = 0; process < state.processCount(); ++process)
            if (find.state->location(process) != state.location(process)) return false;
        return true;
    });
}

bool ExactFinds::holdBack(int32_t cost) {
    cheapestHeldBack_ = heldBack_ ? std::min(cheapestHeldBack_, cost) : cost;
    heldBack_ = true;
    return true;
}

}  // namespace verifier
