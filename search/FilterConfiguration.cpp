/*
 * Maps component names to plain factory functions, compared by text, and makes a new component at
 * each request. The constructor fills in the defaults; later calls replace, copy or remove
 * entries, and create reads whatever factory stands under the name at that moment. Components
 * already made are not touched by such changes.
 */
#include "search/FilterConfiguration.h"

#include "search/DelayFilter.h"
#include "search/ExpansionFilter2.h"
#include "search/FilterNames.h"
#include "search/LazyCopyFilter.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/PriorityFilter.h"
#include "search/QueryFilter.h"
#include "search/SuccessorFilter.h"
#include "search/trace/TraceStoreFilter.h"
#include "search/TransitionFilter.h"

namespace search {

namespace {

// A registry factory from a factory of some component type.
template <auto make>
std::unique_ptr<pipeline::Connectable> component() {
    // The registry's function pointer type fixes the return type, so each instantiation converts
    // its maker's pointer to the base type here.
    return make();
}

}  // namespace

// "sorting-filter" and "progress-filter" have no default: the model checker
// registers them when the search order and the job ask for them.
FilterConfiguration::FilterConfiguration() {
    set(names::NORMALISATION, &component<makeNormalisationFilter>);
    set(names::DIFFERENCE_NORMALISATION, &component<makeNormalisationFilter>);
    set(names::LOCAL_NORMALISATION, &component<makeLocalNormalisationFilter>);
    set(names::LU_LOCAL_NORMALISATION, &component<makeLULocalNormalisationFilter>);
    set(names::DELAY, &component<makeDelayFilter>);
    set(names::SUCCESSOR, &component<makeSuccessorFilter>);
    set(names::TRANSITION, &component<makeTransitionFilter>);
    set(names::TRACESTORE, &component<makeTraceStoreFilter>);
    set(names::COPY, &component<makeLazyCopyFilter>);
    set(names::PRIORITY, &component<makePriorityFilter>);
    set(names::EXPANSION, &component<makeExpansionFilter>);
    set(names::QUERY, &component<makeQueryFilter>);
}

std::unique_ptr<pipeline::Connectable> FilterConfiguration::create(const char* name) const {
    auto entry = factories_.find(name);
    if (entry == factories_.end() || entry->second == nullptr) return nullptr;
    return entry->second();
}

void FilterConfiguration::set(const char* name, Factory factory) {
    // For a name already present, emplace changes nothing, so the factory is assigned separately.
    // The entry then keeps its first key pointer, and it is that pointer which must stay valid.
    auto [entry, inserted] = factories_.emplace(name, factory);
    if (!inserted) entry->second = factory;
}

void FilterConfiguration::erase(const char* name) { factories_.erase(name); }

void FilterConfiguration::alias(const char* name, const char* target) {
    // Copies the factory that the target has now: after alias("a", "b"), a later set or erase of
    // "b" leaves "a" as it was.
    Factory factory = factories_.emplace(target, nullptr).first->second;
    set(name, factory);
}

}  // namespace search
