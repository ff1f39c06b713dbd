#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ReachabilityFixture.h"
#include "base/Bug.h"
#include "base/OptionKey.h"
#include "model/fixtures/ModelTest.h"
#include "search/ExpansionFilter2.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/QueryFilter.h"
#include "search/ReductionMode.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/SortingFilter.h"
#include "search/trace/TraceStoreFilter.h"
#include "zones/Dbm.h"

using namespace model;

using base::Bug;

namespace {

using namespace reachtest;
namespace names = search::names;
using fixtures::atMost;
using fixtures::clockConstraints;

// A transition filter that counts the states it is given.
class CountingTransitionFilter : public search::TransitionFilter {
public:
    bool put(GlobalState* state) override {
        ++seen;
        return search::TransitionFilter::put(state);
    }
    static int seen;
};
int CountingTransitionFilter::seen = 0;
std::unique_ptr<pipeline::Connectable> makeCountingTransition() { return std::make_unique<CountingTransitionFilter>(); }

class ReachabilitySearch : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        CountingTransitionFilter::seen = 0;
        CountingProgressFilter::passed = 0;
    }
};

TEST_F(ReachabilitySearch, InitialStateOutsideItsInvariantReachesNothing) {
    Goal goal = guardBeyondInvariant(model);
    SearchRig rig(*goal.system, Order::Queue);
    rig.registry.set(names::TRANSITION, &makeCountingTransition);
    RecordingSink sink;
    GlobalState* initial = initialOf(*goal.system);
    ASSERT_TRUE(fixtures::setZone(*initial, {atMost(0, 1, -3)}));  // x >= 3, beyond x <= 2
    EXPECT_TRUE(rig.run(everywhere(), sink, initial));
    initial->release();
    EXPECT_EQ(sink.received, 0);
    EXPECT_EQ(CountingTransitionFilter::seen, 0);
    EXPECT_EQ(rig.search().passedWaitingList()->storedCount(), 0);
}

TEST_F(ReachabilitySearch, StopAtTheInitialStateEndsBeforeAnyExpansion) {
    Goal goal = chainSystem(model);
    SearchRig rig(*goal.system, Order::Queue);
    rig.registry.set(names::TRANSITION, &makeCountingTransition);
    EXPECT_TRUE(rig.finds(everywhere()));
    EXPECT_EQ(CountingTransitionFilter::seen, 0);
    // Without the stop the same search expands every state.
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(CountingTransitionFilter::seen, 4);
}

// Sets keys::STOP_PAST_VISITED on the search at the first state it gets.
class VisitLimitSink : public search::StateSink {
public:
    VisitLimitSink(pipeline::Connectable& search, long visits) : search_(search), visits_(visits) {}
    bool put(GlobalState* state) override {
        if (received++ == 0) base::setOption(search_, search::keys::STOP_PAST_VISITED, &visits_);
        return true;
    }
    int received = 0;

private:
    pipeline::Connectable& search_;
    const long visits_;
};

// The limit ends the search once its list has visited that many states,
// between two states, and only the search under way: the next one goes to
// the end.
TEST_F(ReachabilitySearch, VisitLimitEndsTheSearchUnderWayAfterThatManyStates) {
    Goal goal = chainSystem(model);
    SearchRig rig(*goal.system, Order::Queue);
    rig.registry.set(names::TRANSITION, &makeCountingTransition);
    rig.build();
    VisitLimitSink limited(rig.search(), 2);
    rig.runWith(everywhere(), limited, true);
    EXPECT_EQ(CountingTransitionFilter::seen, 2);
    EXPECT_EQ(rig.search().passedWaitingList()->visitedCount(), 2);
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(CountingTransitionFilter::seen, 6);
}

// The chain has one transition out of each of its first three states.
TEST_F(ReachabilitySearch, ProgressFilterOnlyWhenNotSilent) {
    Goal goal = chainSystem(model);
    SearchRig rig(*goal.system, Order::Queue);
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(CountingProgressFilter::passed, 0);
    rig.silent = false;
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(CountingProgressFilter::passed, 3);
    rig.silent = true;
    EXPECT_EQ(rig.reaches(everywhere()).size(), 4u);
    EXPECT_EQ(CountingProgressFilter::passed, 3);
}

TEST_F(ReachabilitySearch, SecondSearchExploresEverythingAgain) {
    Goal goal = mutualExclusion(model, 2, false);
    SearchRig rig(*goal.system, Order::Stack);
    rig.registry.set(names::TRANSITION, &makeCountingTransition);
    RecordingSink first;
    rig.runWith(everywhere(), first, true);
    int expanded = CountingTransitionFilter::seen;
    int stored = rig.search().passedWaitingList()->storedCount();
    RecordingSink second;
    rig.runWith(everywhere(), second, true);
    EXPECT_EQ(CountingTransitionFilter::seen, 2 * expanded);
    EXPECT_EQ(second.received, first.received);
    EXPECT_EQ(second.parts, first.parts);
    EXPECT_EQ(rig.search().passedWaitingList()->storedCount(), stored);
}

// P: l0 -> l1 and Q: m0 -> m1: (l1, m1) is reached twice. The stack order
// explores it from (l0, m1) before (l1, m0) reaches it again; stored, it is
// passed on once, but in reduction mode 2 it was forgotten after its
// exploration and is new again.
TEST_F(ReachabilitySearch, StateReachedTwiceIsPassedOnOnceUnlessForgotten) {
    model.referenceClockOnly();
    model.process("P").locationsNamed(2).edge(0, 1);
    model.process("Q").locationsNamed(2).edge(0, 1);
    base::Handle<System> system = model.buildPrepared();
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ReductionScope reduction(mode);
        SearchRig rig(*system, Order::Stack);
        RecordingSink sink;
        rig.runWith(everywhere(), sink, true);
        EXPECT_EQ(sink.parts.size(), 4u);
        EXPECT_EQ(sink.received, mode == 2 ? 5 : 4);
    }
}

// Records the zone of every state that reaches it.
class ZoneSink : public search::StateSink {
public:
    bool put(GlobalState* state) override {
        int dim = state->zone().dimension();
        zones.emplace_back(state->zone().bounds(), state->zone().bounds() + dim * dim);
        return true;
    }
    std::vector<std::vector<zones::raw_t>> zones;
};

// x and y start equal and stay so; y is never compared with anything, so the
// normalisation frees it, and without it the zone keeps y == x <= 10.
TEST_F(ReachabilitySearch, RunsWithoutNormalisationOnceErased) {
    int x = model.clock("x");
    int y = model.clock("y");
    model.process("P").location("l0").invariant(clockConstraints({atMost(x, 0, 10)}));
    base::Handle<System> system = model.buildPrepared();
    auto zoneReached = [&](bool normalise) {
        SearchRig rig(*system, Order::Queue);
        if (!normalise) rig.registry.erase(names::NORMALISATION);
        ZoneSink sink;
        rig.runWith(everywhere(), sink, true);
        EXPECT_EQ(sink.zones.size(), 1u);
        return sink.zones.empty() ? std::vector<zones::raw_t>{} : sink.zones.front();
    };
    const int dim = 3;
    std::vector<zones::raw_t> exact = zoneReached(false);
    ASSERT_EQ(exact.size(), 9u);
    EXPECT_EQ(exact[static_cast<size_t>(x * dim + y)], zones::nonStrictBound(0));
    EXPECT_EQ(exact[static_cast<size_t>(y * dim + x)], zones::nonStrictBound(0));
    EXPECT_EQ(exact[static_cast<size_t>(y * dim + 0)], zones::nonStrictBound(10));
    EXPECT_NE(zoneReached(true), exact);
}

// Missing members the search cannot do without are reported when it is
// built, a missing list when it is initialised.
TEST_F(ReachabilitySearch, RequiredMembers) {
    Goal goal = chainSystem(model);
    for (const char* name : {names::TRANSITION, names::COPY, names::DELAY, names::EXPANSION}) {
        search::FilterConfiguration registry;
        registry.erase(name);
        try {
            std::unique_ptr<search::ReachabilityFilter> search = search::makeReachabilityFilter(registry);
            ADD_FAILURE() << "built without " << name;
        } catch (const Bug& bug) {
            EXPECT_EQ(std::string(bug.what()), std::string("ReachabilityFilter needs ") + name);
        }
    }
    search::FilterConfiguration registry;
    registry.alias(names::COPY, names::PRIORITY);
    registry.erase(names::QUERY);
    registry.erase(names::SUCCESSOR);
    registry.erase(names::NORMALISATION);
    std::unique_ptr<search::ReachabilityFilter> search = search::makeReachabilityFilter(registry);

    search->setOption(search::keys::SYSTEM, goal.system.get());
    try {
        search->init();
        ADD_FAILURE() << "initialised without a list";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "ReachabilityFilter needs a passed/waiting list");
    }
}

// The search stands where the copy filter stood with the priority filter in
// its place.
TEST_F(ReachabilitySearch, PriorityFilterInPlaceOfTheCopyFilter) {
    Goal goal = mutualExclusion(model, 2, true);
    SearchRig rig(*goal.system, Order::Queue);
    rig.registry.alias(names::COPY, names::PRIORITY);
    EXPECT_TRUE(rig.finds(goal.property));
    EXPECT_EQ(rig.reaches(everywhere()).size(), 28u);
}

// Components that count their destruction, by registry name.
std::map<std::string, int> destroyed;

template <const char* Name, class Base>
class Counted : public Base {
public:
    ~Counted() override { ++destroyed[Name]; }
};

template <const char* Name, class Base>
std::unique_ptr<pipeline::Connectable> makeCounted() {
    return std::make_unique<Counted<Name, Base>>();
}

class CountedList : public search::SimplePassedWaitingList<search::StateKey> {
public:
    CountedList()
        : SimplePassedWaitingList(search::makeStateSetOfKind(0), search::makeStateOrder<search::StateKey>(1)) {}
    ~CountedList() override { ++destroyed["list"]; }
};
std::unique_ptr<search::PassedWaitingList> makeCountedList() { return std::make_unique<CountedList>(); }

// The collection alone deletes the members: a member never deletes its
// output, so the progress filter in front of the successor filter leaves it
// to the collection.
TEST_F(ReachabilitySearch, DestroyingTheSearchDestroysEveryMemberOnce) {
    Goal goal = committedGoal(model);
    ReductionScope reduction(1);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    destroyed.clear();
    CountingProgressFilter::destroyed = 0;
    {
        SearchRig rig(*goal.system, Order::RandomDepthFirst);
        rig.registry.set(names::NORMALISATION, &makeCounted<names::NORMALISATION, search::NormalisationFilter>);
        rig.registry.set(names::EXPANSION, &makeCounted<names::EXPANSION, search::ExpansionFilter2>);
        rig.registry.set(names::DELAY, &makeCounted<names::DELAY, search::DelayFilter>);
        rig.registry.set(names::QUERY, &makeCounted<names::QUERY, search::QueryFilter>);
        rig.registry.set(names::SUCCESSOR, &makeCounted<names::SUCCESSOR, search::SuccessorFilter>);
        rig.registry.set(names::TRANSITION, &makeCounted<names::TRANSITION, search::TransitionFilter>);
        rig.registry.set(names::TRACESTORE, &makeCounted<names::TRACESTORE, search::TraceStoreFilter>);
        rig.registry.set(names::SORTING, &makeCounted<names::SORTING, search::RandomSortingFilter>);
        rig.registry.set(names::COPY, &makeCounted<names::COPY, search::LazyCopyFilter>);
        rig.lists = &makeCountedList;
        rig.silent = false;
        rig.build(store.get());
        EXPECT_EQ(rig.reaches(everywhere()).size(), 6u);
        EXPECT_GT(CountingProgressFilter::passed, 0);
        EXPECT_TRUE(destroyed.empty());
    }
    for (const char* name : {names::NORMALISATION, names::EXPANSION, names::DELAY, names::QUERY, names::SUCCESSOR,
                             names::TRANSITION, names::TRACESTORE, names::SORTING, names::COPY}) {
        EXPECT_EQ(destroyed[name], 1) << name;
    }
    EXPECT_EQ(CountingProgressFilter::destroyed, 1);
    EXPECT_EQ(destroyed["list"], 2);  // the search's and the expansion filter's
}

}  // namespace
