// The sinks at the end of a search and the costs of shortest and fastest
// traces: what a sink keeps, what it tells the search, and that it holds at
// most one state of the pool.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "VerifierFixture.h"
#include "base/ScopeExit.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "verifier/EndSinks.h"
#include "verifier/SearchLists.h"
#include "verifier/TraceCosts.h"

using namespace model;
using verifier::Options;
using base::Bug;

namespace {

using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;
using fixtures::discrete;
using verifiertest::SmallModel;

// Passes every state on to another sink and counts them.
class CountingSink : public search::StateSink {
public:
    explicit CountingSink(search::StateSink& next) : next_(next) {}
    bool put(GlobalState* state) override {
        ++received;
        return next_.put(state);
    }
    int received = 0;

private:
    search::StateSink& next_;
};

Options searchOptions(int order) {
    Options options{};
    options.representation = 1;
    options.order = order;
    options.passedSetSize = 1 << 16;
    return options;
}

// x's upper bound in the state's zone.
zones::raw_t upperBoundOfX(const GlobalState& state, int x) {
    return state.zone().bounds()[x * state.zone().dimension()];
}

class EndSinksTest : public fixtures::ModelTest {};

// The query filter hands the state in B to the sink once per clause it
// satisfies, before the search looks at the stop it was told: the sink keeps
// the first part (x <= 1) and no other copy.
TEST_F(EndSinksTest, StopSinkKeepsTheFirstPartOfAStateGivenTwice) {
    SmallModel small = verifiertest::buildSmallModel(model);
    TCTLExpressionHandle inB = discrete(verifiertest::inLocation(SmallModel::kB));
    TCTLExpressionHandle property(
        new OrExpr(new AndExpr(inB, clockConstraints({atMost(small.x, 0, 1)})),
                   new AndExpr(inB, clockConstraints({atMost(0, small.x, -3)}))));
    verifiertest::CheckerSearch search(*small.system, searchOptions(0));
    search::ReachabilityFilter& owner = search.build(nullptr);
    {
        verifier::StopSink sink(owner, nullptr);
        CountingSink counting(sink);
        search.run(property, counting);
        EXPECT_EQ(counting.received, 2);
        ASSERT_NE(sink.kept(), nullptr);
        EXPECT_EQ(sink.kept()->location(0)->localIndex(), SmallModel::kB);
        EXPECT_EQ(sink.kept()->integers()[small.i], 1);
        EXPECT_EQ(upperBoundOfX(*sink.kept(), small.x), zones::nonStrictBound(1));
        EXPECT_EQ(sink.cost(), 0);
        if (fixtures::PoolAccounting::kActive) {
            EXPECT_EQ(pools.outstanding(*small.system), 1);
        }
    }
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(*small.system), 0);
    }
    EXPECT_TRUE(owner.canContinue());
}

// States of the small model in A with i as their cost.
class KeptStatesTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        small = verifiertest::buildSmallModel(model);
    }
    void TearDown() override {
        small.system.reset();
        ModelTest::TearDown();
    }
    // Puts a state of cost `cost`, marked by its trace index.
    void put(verifier::StopSink& sink, int cost, int mark) {
        GlobalState* state = fixtures::makeState(*small.system, {SmallModel::kA}, {cost});
        state->setTraceIndex(mark);
        sink.put(state);
        state->release();
    }
    static int costOfI(const GlobalState* state) { return state->integers()[0]; }

    SmallModel small;
    verifiertest::RecordingOwner owner;
};

TEST_F(KeptStatesTest, MinCostSinkKeepsTheFirstOfTheCheapestAndTellsEveryImprovement) {
    {
        verifier::MinCostSink sink(owner, &costOfI);
        ASSERT_EQ(owner.told.size(), 1u);
        EXPECT_EQ(owner.told[0].first, search::keys::MINCOST.name());
        EXPECT_EQ(owner.told[0].second, verifier::MinCostSink::kNoCost);

        const struct {
            int cost;
            int mark;
        } puts[] = {{5, 10}, {5, 11}, {7, 12}, {3, 13}, {3, 14}, {1, 15}, {2, 16}};
        for (const auto& p : puts) put(sink, p.cost, p.mark);

        const std::vector<std::pair<const char*, int>> expected = {{search::keys::MINCOST.name(), verifier::MinCostSink::kNoCost},
                                                                    {search::keys::MINCOST.name(), 5},
                                                                    {search::keys::MINCOST.name(), 3},
                                                                    {search::keys::MINCOST.name(), 1}};
        EXPECT_EQ(owner.told, expected);
        EXPECT_EQ(owner.count(search::keys::STOP.name()), 0);
        ASSERT_NE(sink.kept(), nullptr);
        EXPECT_EQ(sink.kept()->traceIndex(), 15);
        EXPECT_EQ(sink.cost(), 1);
        if (fixtures::PoolAccounting::kActive) {
            EXPECT_EQ(pools.outstanding(*small.system), 1);
        }
    }
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(*small.system), 0);
    }
}

TEST_F(KeptStatesTest, StopSinkKeepsOnlyTheFirstAndTellsStop) {
    verifier::StopSink sink(owner, &costOfI);
    EXPECT_TRUE(owner.told.empty());
    put(sink, 6, 1);
    put(sink, 2, 2);
    ASSERT_NE(sink.kept(), nullptr);
    EXPECT_EQ(sink.kept()->traceIndex(), 1);
    EXPECT_EQ(sink.cost(), 6);
    EXPECT_GE(owner.count(search::keys::STOP.name()), 1);
    EXPECT_EQ(owner.count(search::keys::MINCOST.name()), 0);
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(*small.system), 1);
    }
}

TEST_F(KeptStatesTest, EndSinkByTraceOption) {
    struct Case {
        int trace;
        const char* kind;  // null: refused
    };
    const Case cases[] = {{0, "stop"}, {1, "stop"}, {2, "min-cost"}, {3, "min-cost"}, {4, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trace " << c.trace);
        try {
            std::unique_ptr<verifier::StopSink> sink = verifier::makeEndSink(c.trace, owner, &costOfI);
            ASSERT_NE(c.kind, nullptr);
            EXPECT_EQ(dynamic_cast<verifier::MinCostSink*>(sink.get()) != nullptr ? "min-cost" : "stop",
                      std::string(c.kind));
        } catch (const Bug& error) {
            EXPECT_EQ(c.kind, nullptr);
            EXPECT_STREQ(error.what(), "Cannot handle the requested trace type.");
        }
    }
}

TEST(TraceStopSink, KeepsTheIndicesAndStopsTheSearch) {
    verifiertest::RecordingOwner owner;
    verifier::TraceStopSink sink(owner);
    EXPECT_FALSE(sink.found());
    EXPECT_EQ(sink.firstIndex(), -1);
    EXPECT_EQ(sink.secondIndex(), -1);
    std::pair<int, int> loop{4, 9};
    EXPECT_TRUE(sink.put(&loop));
    EXPECT_TRUE(sink.found());
    EXPECT_EQ(sink.firstIndex(), 4);
    EXPECT_EQ(sink.secondIndex(), 9);
    EXPECT_EQ(owner.count(search::keys::STOP.name()), 1);
}

// The cost of the fastest trace is the lower bound of the hidden clock.
TEST_F(EndSinksTest, FastestCostIsTheLowerBoundOfTheHiddenClock) {
    const int x = model.clock("x");
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.buildPrepared();
    struct Case {
        const char* zone;
        std::vector<zones::constraint_t> constraints;
        int cost;
    };
    const Case cases[] = {
        {"tau >= 5", {atMost(0, tau, -5)}, 5},
        {"tau > 5", {below(0, tau, -5)}, 5},
        {"tau == 7", {atMost(0, tau, -7), atMost(tau, 0, 7)}, 7},
        {"tau - x >= 3", {atMost(x, tau, -3)}, 3},
        {"tau <= 3", {atMost(tau, 0, 3)}, 0},
        {"tau > 0", {below(0, tau, 0)}, 0},
        {"unconstrained", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        GlobalState* state = fixtures::makeState(*system, {0});
        ASSERT_TRUE(fixtures::setZone(*state, c.constraints));
        EXPECT_EQ(verifier::fastestCost(state), c.cost);
        state->release();
    }
}

// A fastest trace's sink keeps no state whose every valuation comes after
// 1073741822, the top of the clock range, though (> 1073741822) costs as
// much as (>= 1073741822): it notes that it was given one, and keeps the
// state at the top that comes after it.
TEST_F(EndSinksTest, FastestTraceSinkKeepsNoStatePastTheTopOfTheRange) {
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.buildPrepared();
    constexpr int32_t kTop = 1073741822;
    GlobalState* past = fixtures::makeState(*system, {0});
    ASSERT_TRUE(fixtures::setZone(*past, {below(0, tau, -kTop)}));
    GlobalState* atTheTop = fixtures::makeState(*system, {0});
    ASSERT_TRUE(fixtures::setZone(*atTheTop, {atMost(0, tau, -kTop)}));
    verifiertest::RecordingOwner owner;
    verifier::MinCostSink sink(owner, &verifier::fastestCost);
    sink.put(past);
    EXPECT_EQ(sink.kept(), nullptr);
    EXPECT_TRUE(sink.foundPastTheRange());
    sink.put(atTheTop);
    ASSERT_NE(sink.kept(), nullptr);
    EXPECT_EQ(sink.cost(), kTop);
    EXPECT_TRUE(sink.keptNoLaterThan(kTop));
    past->release();
    atTheTop->release();
}

TEST_F(EndSinksTest, DepthCostIsTheDepthCounter) {
    model.process("P").locationsNamed(1);
    model.meta("m", 0);
    base::Handle<System> system = model.build();
    system->addDepthCounter();
    system->prepare();
    verifier::setDepthIndex(VariableInfo::metas().indexOf("#depth"));
    GlobalState* state = fixtures::makeState(*system, {0}, {}, {8, 3});
    EXPECT_EQ(verifier::depthCost(state), 3);
    state->release();
    verifier::setDepthIndex(-1);
}

// P reaches G in three steps through a1, a2 and in two through b1. A plain
// depth first search (no breadth first racing beside it) takes a1 first (the
// last successor put), so it finds G at depth 3 before depth 2; the sink
// ends with the cheaper one and the search prunes by the cost the sink
// announces.
TEST_F(EndSinksTest, ShortestTraceKeepsTheStateWithFewestTransitions) {
    model.referenceClockOnly();
    auto& p = model.process("P");
    p.location("l0");
    p.location("b1");
    p.location("a1");
    p.location("a2");
    p.location("G");
    p.edge(0, 1);
    p.edge(0, 2);
    p.edge(2, 3);
    p.edge(3, 4);
    p.edge(1, 4);
    base::Handle<System> system = model.build();
    system->addDepthCounter();
    system->prepare();
    verifier::setDepthIndex(VariableInfo::metas().indexOf("#depth"));
    GlobalState::setCostFunction(&verifier::depthCost);

    verifier::plainDepthFirstForMeasurements = true;
    base::ScopeExit racing([] { verifier::plainDepthFirstForMeasurements = false; });
    verifiertest::CheckerSearch search(*system, searchOptions(1));
    search::ReachabilityFilter& owner = search.build(nullptr);
    {
        verifier::MinCostSink sink(owner, &verifier::depthCost);
        CountingSink counting(sink);
        search.run(discrete(verifiertest::inLocation(4)), counting, &verifier::depthCost);
        ASSERT_NE(sink.kept(), nullptr);
        EXPECT_EQ(sink.cost(), 2);
        EXPECT_EQ(verifier::depthCost(sink.kept()), 2);
        EXPECT_EQ(counting.received, 2);
    }
    GlobalState::setCostFunction(nullptr);
    verifier::setDepthIndex(-1);
}

}  // namespace
