/*
 * Rebuilds, from a stored state, the successors that the reduction kept out of the store. Items
 * run from the transition filter through the copy filter, followUnstored, the successor and delay
 * filters into the list, and new states go on to the output; regenerate draws waiting states back
 * out and expands them in turn. The list factory and the trace key must arrive before init, which
 * fixes the wiring.
 */
#include "search/ExpansionFilter2.h"

#include "base/Bug.h"
#include "model/HeldState.h"
#include "model/Process.h"
#include "pipeline/Adapters.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/lists/ReferencedState.h"
#include "search/ReductionMode.h"
#include "search/SuccessorFilter.h"
#include "search/SuccessorToGlobalStateFilter.h"
#include "search/trace/TraceStoreFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

using base::Bug;

namespace search {

// Each member joins the collection at once, so that it is deleted with the
// filter even when a later member cannot be made.
ExpansionFilter2::ExpansionFilter2()
    : transition_(members.add(makeTransitionFilter())),
      copy_(members.add(makeLazyCopyFilter())),
      successor_(members.add(makeSuccessorFilter())),
      delay_(members.add(makeDelayFilter())),
      toState_(members.add(makeSuccessorToGlobalStateFilter())),
      traceStore_(members.add(makeTraceStoreFilter())) {}

// The members, the list among them, go with the collection.
ExpansionFilter2::~ExpansionFilter2() = default;

void ExpansionFilter2::setProperty(const char* key, const void* value) {
    members.setProperty(key, value);
    if (key == keys::TRACESTORE) {
        traceFlag_ = value != nullptr;
    } else if (key == keys::PWLISTFACTORY && list_ == nullptr) {
        PassedWaitingListFactory factory = keys::PWLISTFACTORY.read(value);
        if (factory != nullptr) list_ = members.add(factory());
    }
}

void ExpansionFilter2::init() {
    if (list_ == nullptr) throw Bug("ExpansionFilter2 needs a passed/waiting list");
    transition_->connect(copy_);
    // The assignment destroys the adapter of an earlier init, which copy_ still points to until it
    // is connected again below, so nothing may be put through in between.
    followUnstored_ =
        pipeline::makeSinkAdapter<TransitionItem>([this](TransitionItem* item) { return followUnstored(item); });
    copy_->connect(followUnstored_.get());
    if (traceFlag_) {
        successor_->connect(traceStore_);
        traceStore_->connect(delay_);
    } else {
        successor_->connect(delay_);
    }
    delay_->connect(list_);
    list_->connect(toState_);
    toState_->connect(output);
    members.init();
    list_->clear();
}

bool ExpansionFilter2::followUnstored(TransitionItem* item) {
    GlobalState* state = item->first;
    // The store flag is judged on the locations after the step, so the move has to come first.
    SuccessorFilter::moveToTargets(state, item->second);
    if (SuccessorFilter::storeFlag(*state, item->second) != 0) {
        state->release();
        return false;
    }
    return successor_->put(item);
}

bool ExpansionFilter2::put(GlobalState* state) {
    if (reductionMode() == 0) return output->put(state);
    HeldState held(state);
    try {
        regenerate(state);
    } catch (...) {
        // States still waiting belong to the failed expansion; left in the list, they would be
        // expanded during the next put.
        list_->clear();
        throw;
    }
    // The hold ends before the output is called, so an exception from the output does not release
    // the state a second time.
    return output->put(held.handOver());
}

void ExpansionFilter2::regenerate(GlobalState* state) {
    transition_->put(state->copy());
    GlobalStateReference* reference = nullptr;
    // If the state leads to unstored A and B, and A to C, all new to the list, the put above
    // queues A and B, and the loop takes three states.
    while (list_->tryGet(&reference))
        transition_->put(takeReferenced(*state->system(), *reference, Forget::Always));
}

std::unique_ptr<ExpansionFilter2> makeExpansionFilter() { return std::make_unique<ExpansionFilter2>(); }

}  // namespace search
