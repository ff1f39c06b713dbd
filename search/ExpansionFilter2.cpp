#include "search/ExpansionFilter2.h"

#include "base/Bug.h"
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

namespace {

// Adds a new member to the collection at once, so that it is deleted with
// the filter even when a later member cannot be made.
template <class Member>
Member* adopt(pipeline::ConnectableCollection& members, Member* member) {
    members.add(member);
    return member;
}

}  // namespace

ExpansionFilter2::ExpansionFilter2()
    : transition_(adopt(members, makeTransitionFilter())),
      copy_(adopt(members, makeLazyCopyFilter())),
      successor_(adopt(members, makeSuccessorFilter())),
      delay_(adopt(members, makeDelayFilter())),
      toState_(adopt(members, makeSuccessorToGlobalStateFilter())),
      traceStore_(adopt(members, makeTraceStoreFilter())) {}

// The members, the list among them, go with the collection.
ExpansionFilter2::~ExpansionFilter2() = default;

void ExpansionFilter2::setProperty(const char* key, const void* value) {
    members.setProperty(key, value);
    if (key == keys::TRACESTORE) {
        traceFlag_ = value != nullptr;
    } else if (key == keys::PWLISTFACTORY && list_ == nullptr) {
        PassedWaitingListFactory factory = keys::PWLISTFACTORY.read(value);
        if (factory != nullptr) list_ = adopt(members, factory());
    }
}

void ExpansionFilter2::init() {
    if (list_ == nullptr) throw Bug("ExpansionFilter2 needs a passed/waiting list");
    transition_->connect(copy_);
    std::unique_ptr<TransitionSink> follow(
        pipeline::makeSinkAdapter<TransitionItem>([this](TransitionItem* item) { return followUnstored(item); }));
    copy_->connect(follow.get());
    followUnstored_ = std::move(follow);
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
    SuccessorFilter::moveToTargets(state, item->second);
    if (SuccessorFilter::storeFlag(*state, item->second) != 0) {
        state->release();
        return false;
    }
    return successor_->put(item);
}

bool ExpansionFilter2::put(GlobalState* state) {
    if (reductionMode() == 0) return output->put(state);
    try {
        regenerate(state);
    } catch (...) {
        list_->clear();
        state->release();
        throw;
    }
    return output->put(state);
}

void ExpansionFilter2::regenerate(GlobalState* state) {
    transition_->put(state->copy());
    GlobalStateReference* reference = nullptr;
    while (list_->tryGet(&reference))
        transition_->put(takeReferenced(*state->system(), *reference, Forget::Always));
}

ExpansionFilter2* makeExpansionFilter() { return new ExpansionFilter2; }

}  // namespace search
