#include "search/ReachabilityFilter.h"

#include <memory>

#include "base/Bug.h"
#include "model/RuntimeError.h"
#include "search/DelayFilter.h"
#include "search/FilterNames.h"
#include "search/FuzzingStateCap.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/lists/ReferencedState.h"
#include "search/SortingFilter.h"
#include "search/StartNormalisation.h"
#include "search/SuccessorFilter.h"
#include "search/SuccessorToGlobalStateFilter.h"
#include "zones/BoundOverflow.h"

using namespace model;

using base::Bug;

namespace search {

namespace {

// A member from the registry, added to the collection when there is one.
template <class T>
T* member(const FilterConfiguration& registry, pipeline::ConnectableCollection& members, const char* name) {
    return members.add(registry.create<T>(name));
}

// The observer of the observable filter when there is no sorting filter;
// it is then not in the chain, but still wired to the transition filter.
pipeline::ObservableFilter<GlobalState>::Observer& passThrough() {
    static pipeline::ObservableFilter<GlobalState>::Observer observer;
    return observer;
}

void need(const void* component, const char* name) {
    if (component == nullptr) throw Bug("ReachabilityFilter needs %s", name);
}

}  // namespace

ReachabilityFilter::ReachabilityFilter(const FilterConfiguration& registry) {
    normalisation_ = member<TransitionToTransitionFilter>(registry, members, names::NORMALISATION);
    expansion_ = member<StateFilter>(registry, members, names::EXPANSION);
    delay_ = member<TransitionToTransitionFilter>(registry, members, names::DELAY);
    query_ = member<StateFilter>(registry, members, names::QUERY);
    successor_ = member<TransitionToTransitionFilter>(registry, members, names::SUCCESSOR);
    transition_ = member<StateToTransitionFilter>(registry, members, names::TRANSITION);
    progress_ = member<TransitionToTransitionFilter>(registry, members, names::PROGRESS);
    traceStore_ = member<TransitionToTransitionFilter>(registry, members, names::TRACESTORE);
    toState_ = members.add(makeSuccessorToGlobalStateFilter());
    sorting_ = member<SortingFilter>(registry, members, names::SORTING);
    copy_ = member<TransitionToTransitionFilter>(registry, members, names::COPY);
    startNormalisation_ = members.add(makeStartNormalisation());
    observable_ = members.add(std::make_unique<pipeline::ObservableFilter<GlobalState>>(
        sorting_ != nullptr ? static_cast<pipeline::ObservableFilter<GlobalState>::Observer*>(sorting_)
                            : &passThrough()));

    // Without these the chain cannot be wired; without a copy filter the
    // successor filter would change the very state the transition filter
    // hands with every transition.
    need(transition_, names::TRANSITION);
    need(copy_, names::COPY);
    need(delay_, names::DELAY);
    need(expansion_, names::EXPANSION);
}

// The members, the list among them, go with the collection.
ReachabilityFilter::~ReachabilityFilter() = default;

void ReachabilityFilter::setProperty(const char* key, const void* value) {
    if (key == keys::STOP) {
        stop_ = true;
    } else if (key == keys::STOP_PAST_VISITED) {
        stopPastVisited_ = value != nullptr ? *keys::STOP_PAST_VISITED.read(value) : kNeverStop;
    } else if (key == keys::SILENT) {
        if (value != nullptr) silent_ = *keys::SILENT.read(value);
    } else if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    } else if (key == keys::PWLISTFACTORY) {
        makeList(keys::PWLISTFACTORY.read(value));
    } else if (key == keys::TRACESTORE) {
        traceFlag_ = value != nullptr;
    }
    members.setProperty(key, value);
}

void ReachabilityFilter::makeList(PassedWaitingListFactory make) {
    if (list_ != nullptr || make == nullptr) return;
    list_ = members.add(make());
    if (list_ == nullptr) return;
    setOption(keys::PWLIST, list_);
}

void ReachabilityFilter::init() {
    if (list_ == nullptr) throw Bug("ReachabilityFilter needs %s", "a passed/waiting list");
    observable_->connect(transition_);
    chainStart_ = sorting_ != nullptr ? static_cast<StateSink*>(observable_) : transition_;

    pipeline::Generator<TransitionItem>* last = transition_;
    last = pipeline::chain(last, copy_);
    if (!silent_) last = pipeline::chain(last, progress_);
    // Nothing between the successor and the delay filter reads a zone.
    if (auto* successor = dynamic_cast<SuccessorFilter*>(successor_))
        successor->setWaitFollows(dynamic_cast<DelayFilter*>(delay_) != nullptr);
    last = pipeline::chain(last, successor_);
    last = pipeline::chain(last, static_cast<TransitionToTransitionFilter*>(sorting_));
    if (traceFlag_) last = pipeline::chain(last, traceStore_);
    last = pipeline::chain(last, delay_);
    last = pipeline::chain(last, normalisation_);
    last->connect(list_);

    list_->connect(toState_);
    pipeline::chain(static_cast<pipeline::Generator<GlobalState>*>(toState_), query_)->connect(output);
    expansion_->connect(query_ != nullptr ? query_ : output);

    members.init();
}

bool ReachabilityFilter::put(GlobalState* state) {
    if (state == nullptr && !continuable_) throw Bug("Cannot continue an abandoned search");
    continuable_ = false;
    stop_ = false;
    stopPastVisited_ = kNeverStop;
    try {
        if (state != nullptr ? start(state) : resume()) explore();
    } catch (...) {
        abandon();
        throw;
    }
    // Stop is seen only between states, so no state was left half expanded.
    continuable_ = true;
    return true;
}

bool ReachabilityFilter::start(GlobalState* state) {
    list_->clear();
    GlobalState* initial = state->copy();
    initial->setStoreFlag(1);
    TransitionItem item{initial, emptyEdgeArray()};
    startNormalisation_->start(normalisation_, *list_, item, *delay_);
    return !stop_;
}

bool ReachabilityFilter::resume() {
    std::unique_ptr<StateReferenceSource> stored(list_->enumerate());
    if (!stored) throw Bug("Cannot continue over a list that does not enumerate its states");
    GlobalStateReference* reference = nullptr;
    while (!stop_ && stored->tryGet(&reference)) expansion_->put(takeReferenced(*system_, *reference, Forget::Never));
    return !stop_;
}

void ReachabilityFilter::explore() {
    GlobalStateReference* reference = nullptr;
    while (list_->tryGet(&reference)) {
        try {
            chainStart_->put(takeReferenced(*system_, *reference, Forget::Unstored));
        } catch (const model::RuntimeError&) {
            goOnWithoutLastTaken();
        } catch (const zones::BoundOverflow&) {
            goOnWithoutLastTaken();
        }
        if (stop_ || list_->visitedCount() >= stopPastVisited_) return;
#ifdef ZELKOR_FUZZING
        if (fuzzing::stateCapReached()) {
            stop_ = true;
            return;
        }
#endif
    }
}

// A limit met while exploring a state ends the search, but where the list
// searches in more than one way and another goes on without it.
void ReachabilityFilter::goOnWithoutLastTaken() {
    if (!list_->dropWayOfLastTaken()) throw;
    abandon();
}

// The members that carry items from one state to the next release them when
// their own put fails; the sorting filter is the one whose buffer an
// exception raised in front of it (in the transition filter) leaves full.
void ReachabilityFilter::abandon() {
    if (sorting_ != nullptr) sorting_->init();
}

std::unique_ptr<ReachabilityFilter> makeReachabilityFilter(const FilterConfiguration& registry) {
    return std::make_unique<ReachabilityFilter>(registry);
}

}  // namespace search
