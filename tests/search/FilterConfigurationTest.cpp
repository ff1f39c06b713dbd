/*
 * Checks the registry that maps filter names to factories. A fresh registry is asked for its
 * default components, then entries are replaced, erased and aliased, and the result is judged by
 * the dynamic type of what create returns. A counting filter stands in as a custom factory's
 * product and shows whether a component of the wrong type is destroyed by the typed create.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "search/DelayFilter.h"
#include "search/ExpansionFilter2.h"
#include "search/FilterConfiguration.h"
#include "search/FilterNames.h"
#include "search/LazyCopyFilter.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/PriorityFilter.h"
#include "search/QueryFilter.h"
#include "search/SuccessorFilter.h"
#include "search/trace/TraceStoreFilter.h"
#include "search/TransitionFilter.h"

namespace {

using search::FilterConfiguration;
namespace names = search::names;

// Creates the named component, tests its dynamic type and destroys it again. The answer is false
// both for an absent component and for one of another type, while a type derived from T also
// counts as T.
template <class T>
bool creates(const FilterConfiguration& registry, const char* name) {
    std::unique_ptr<pipeline::Connectable> component = registry.create(name);
    return dynamic_cast<T*>(component.get()) != nullptr;
}

// A component that counts how often one is destroyed.
int destroyed = 0;
class CountedFilter : public search::TransitionToTransitionFilter {
public:
    ~CountedFilter() override { ++destroyed; }
    bool put(search::TransitionItem*) override { return true; }
    void connect(search::TransitionSink*) override {}
};
// Has the plain function signature that set takes as a factory.
std::unique_ptr<pipeline::Connectable> makeCounted() { return std::make_unique<CountedFilter>(); }

TEST(FilterConfiguration, FreshRegistryCreatesTheDefaultComponents) {
    struct Row {
        const char* name;
        bool (*creates)(const FilterConfiguration&, const char*);
    };
    // Instantiations of creates serve as function pointers, so each row carries its own expected
    // type. Both normalisation names are checked against the same class.
    const Row rows[] = {
        {names::NORMALISATION, &creates<search::NormalisationFilter>},
        {names::DIFFERENCE_NORMALISATION, &creates<search::NormalisationFilter>},
        {names::LOCAL_NORMALISATION, &creates<search::LocalNormalisationFilter>},
        {names::LU_LOCAL_NORMALISATION, &creates<search::LULocalNormalisationFilter>},
        {names::DELAY, &creates<search::DelayFilter>},
        {names::SUCCESSOR, &creates<search::SuccessorFilter>},
        {names::TRANSITION, &creates<search::TransitionFilter>},
        {names::TRACESTORE, &creates<search::TraceStoreFilter>},
        {names::COPY, &creates<search::LazyCopyFilter>},
        {names::PRIORITY, &creates<search::PriorityFilter>},
        {names::EXPANSION, &creates<search::ExpansionFilter2>},
        {names::QUERY, &creates<search::QueryFilter>},
    };
    FilterConfiguration registry;
    for (const Row& row : rows) EXPECT_TRUE(row.creates(registry, row.name)) << row.name;
    // Each call makes a new component.
    std::unique_ptr<pipeline::Connectable> first = registry.create(names::QUERY);
    // Both components are alive when compared; had the first been destroyed, the second could have
    // got the same address.
    std::unique_ptr<pipeline::Connectable> second = registry.create(names::QUERY);
    EXPECT_NE(first, second);
    // These two names have no factory in a fresh registry, and create answers them with null just
    // as it does an unknown name.
    EXPECT_EQ(registry.create(names::SORTING), nullptr);
    EXPECT_EQ(registry.create(names::PROGRESS), nullptr);
    EXPECT_EQ(registry.create("no-such-filter"), nullptr);
}

TEST(FilterConfiguration, CopyFilterAliasedToThePriorityFilter) {
    FilterConfiguration registry;
    // The first argument is the name that changes and the second is the one it follows, so COPY
    // now yields a priority filter.
    registry.alias(names::COPY, names::PRIORITY);
    EXPECT_TRUE(creates<search::PriorityFilter>(registry, names::COPY));
    EXPECT_NE(registry.create<search::TransitionToTransitionFilter>(names::COPY), nullptr);
}

TEST(FilterConfiguration, FindsNamesByText) {
    FilterConfiguration registry;
    // The string holds the same characters at another address, so a lookup by pointer would miss
    // it. Job option keys work the other way round and are matched by address.
    std::string copy = names::DELAY;
    EXPECT_TRUE(creates<search::DelayFilter>(registry, copy.c_str()));
    registry.erase(std::string(names::QUERY).c_str());
    EXPECT_FALSE(registry.contains(names::QUERY));
}

TEST(FilterConfiguration, SetEraseAndAlias) {
    FilterConfiguration registry;
    // Erasing an unknown name is allowed and leaves the other entries as they were.
    registry.erase("no-such-filter");
    EXPECT_TRUE(creates<search::DelayFilter>(registry, names::DELAY));

    registry.set(names::SORTING, &makeCounted);
    EXPECT_TRUE(creates<CountedFilter>(registry, names::SORTING));
    // DELAY already has a factory, so here set replaces an entry, while for SORTING above it added
    // one.
    registry.set(names::DELAY, &makeCounted);
    EXPECT_TRUE(creates<CountedFilter>(registry, names::DELAY));

    registry.alias(names::PROGRESS, names::TRANSITION);
    EXPECT_TRUE(creates<search::TransitionFilter>(registry, names::PROGRESS));
    EXPECT_TRUE(creates<search::TransitionFilter>(registry, names::TRANSITION));

    // An absent target is entered without a factory; both create nothing.
    registry.erase(names::PRIORITY);
    // COPY loses its own default factory here although its target has none, and the alias call
    // itself puts PRIORITY back as a name, which is why contains answers true below.
    registry.alias(names::COPY, names::PRIORITY);
    EXPECT_TRUE(registry.contains(names::PRIORITY));
    EXPECT_EQ(registry.create(names::COPY), nullptr);
    EXPECT_EQ(registry.create(names::PRIORITY), nullptr);
}

TEST(FilterConfiguration, TypedCreateDeletesAComponentOfAnotherType) {
    FilterConfiguration registry;
    // A delay filter is not a StateFilter, so the typed create returns null instead of a wrongly
    // cast pointer.
    EXPECT_EQ(registry.create<search::StateFilter>(names::DELAY), nullptr);

    registry.set(names::SORTING, &makeCounted);
    // Other tests in the same process also destroy counted filters, so the count has to start
    // afresh here.
    destroyed = 0;
    EXPECT_EQ(registry.create<search::StateFilter>(names::SORTING), nullptr);
    // The mismatched component is destroyed exactly once, inside create, since the caller gets
    // only null and could not free it.
    EXPECT_EQ(destroyed, 1);

    std::unique_ptr<search::TransitionToTransitionFilter> transitions =
        registry.create<search::TransitionToTransitionFilter>(names::SORTING);
    EXPECT_NE(transitions, nullptr);
    // A matching type is handed to the caller alive, so the count does not move until the caller
    // lets go.
    EXPECT_EQ(destroyed, 1);
    transitions.reset();
    EXPECT_EQ(registry.create<search::TransitionToTransitionFilter>("no-such-filter"), nullptr);
}

}  // namespace
