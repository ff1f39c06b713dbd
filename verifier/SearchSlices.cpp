/*
 * Tells a sliced search where to stop and lets another search take turns inside it. For each put,
 * begin only records the end; the first atWork, from the expansion filter or at a transition, sets
 * the stop option on the search. On a resumed put the expansion filter releases the stored states
 * without judging them again; otherwise it expands them as usual.
 */
#include "verifier/SearchSlices.h"

#include <algorithm>
#include <memory>

#include "pipeline/ConnectableCollection.h"
#include "search/ExpansionFilter2.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingList.h"

namespace verifier {

constinit const base::OptionKey<SearchSlice> SEARCH_SLICE("zelkor:SEARCH_SLICE");

void SearchSlice::begin(long end, bool resuming) {
    end_ = end;
    resuming_ = resuming;
    // A put resets the stop option as it starts, so the limit must be set again once its work
    // begins; findsStop_ carries over.
    applied_ = false;
}

void SearchSlice::stopFindsAt(long visits) {
    findsStop_ = visits;
    apply();
}

void SearchSlice::atWork() {
    if (!applied_) apply();
}

long SearchSlice::visited() const {
    const search::PassedWaitingList* list = search_.passedWaitingList();
    return list != nullptr ? list->visitedCount() : 0;
}

void SearchSlice::takeTurns() {
    // Loops because one turn may leave the next already due: with before_ 100 and 50 visited, a
    // next of 150 is taken now.
    while (before_ + visited() >= turns_->next()) {
        if (turns_->take()) {
            turns_ = nullptr;
            static const bool kStop = true;
            base::setOption(search_, search::keys::STOP, &kStop);
            return;
        }
    }
}

void SearchSlice::apply() {
    applied_ = true;
    // The nearer stop wins: 1000 and 400 give 400, and both kNever give no limit.
    limit_ = std::min(end_, findsStop_);
    base::setOption(search_, search::keys::STOP_PAST_VISITED, limit_ == kNever ? nullptr : &limit_);
}

namespace {

// The search's expansion filter, but for a sliced search that goes on.
class SlicedExpansion : public pipeline::CompoundFilter<model::GlobalState, model::GlobalState> {
public:
    SlicedExpansion() : expansion_(members.add(search::makeExpansionFilter())) {}

    void connect(pipeline::Sink<model::GlobalState>* next) override { expansion_->connect(next); }
    void setProperty(const char* key, const void* value) override {
        if (key == SEARCH_SLICE) slice_ = SEARCH_SLICE.read(value);
        members.setProperty(key, value);
    }
    bool put(model::GlobalState* state) override {
        if (slice_ == nullptr || !slice_->resuming()) return expansion_->put(state);
        // Judged when it was stored, and explored or waiting still.
        slice_->atWork();
        state->release();
        return true;
    }

private:
    search::ExpansionFilter2* expansion_;
    SearchSlice* slice_ = nullptr;
};

std::unique_ptr<pipeline::Connectable> slicedExpansionFactory() { return std::make_unique<SlicedExpansion>(); }

}  // namespace

void registerSlicedExpansion(search::FilterConfiguration& registry) {
    registry.set(search::names::EXPANSION, &slicedExpansionFactory);
}

}  // namespace verifier
