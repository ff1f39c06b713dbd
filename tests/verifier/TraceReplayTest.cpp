// Paths and the replay of recorded traces: how a run is linked and let go,
// and which run the replay of a trace yields from a start state.
#include <gtest/gtest.h>

#include <vector>

#include "VerifierFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/FilterConfiguration.h"
#include "search/FilterNames.h"
#include "search/TransitionItem.h"
#include "search/trace/TraceStore.h"
#include "verifier/Path.h"
#include "verifier/TraceReplay.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;
using verifier::Path;
using verifier::PathHandle;
using verifiertest::SmallModel;

class PathTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.referenceClockOnly();
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
    }

    PathHandle node(PathHandle before) {
        return PathHandle(new Path(std::move(before), search::emptyEdgeArray(), fixtures::makeState(*system, {0})));
    }

    base::Handle<System> system;
};

TEST_F(PathTest, LinkBackwardsReturnsTheFirstNodeAndLinksTheRunForward) {
    PathHandle single = node(nullptr);
    EXPECT_EQ(single->linkBackwards(), single.get());
    EXPECT_EQ(single->successor(), nullptr);

    PathHandle first = node(nullptr);
    PathHandle second = node(first);
    PathHandle third = node(second);
    first.reset();
    second.reset();
    Path* start = third->linkBackwards();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->predecessor(), nullptr);
    ASSERT_NE(start->successor(), nullptr);
    EXPECT_EQ(start->successor(), third->predecessor());
    EXPECT_EQ(start->successor()->successor(), third.get());
    EXPECT_EQ(third->successor(), nullptr);
}

// Releasing a run nests no destructor calls: a run of a million steps, as a
// counter model's trace has, goes on a fixed stack and every state goes back.
TEST_F(PathTest, LongRunIsReleasedWithoutRecursion) {
    constexpr int kNodes = 1000000;
    PathHandle last;
    for (int n = 0; n < kNodes; ++n) last = node(std::move(last));
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), kNodes);
    }
    last.reset();
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 0);
    }
}

// A run shared by two holders stays whole until the last one lets go.
TEST_F(PathTest, SharedPredecessorOutlivesTheReleasedRun) {
    PathHandle first = node(nullptr);
    PathHandle second = node(first);
    PathHandle branch = node(first);
    second.reset();
    first.reset();
    ASSERT_NE(branch->predecessor(), nullptr);
    EXPECT_EQ(branch->linkBackwards(), branch->predecessor());
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 2);
    }
}

// Replays over the model of the protocol tests (A with x <= 5, edge to B on
// x >= 2 doing i = 1, x = 0), or over its variant in which B has the
// invariant x <= 1, so that a second step from B cannot be taken.
class TraceReplayTest : public fixtures::ModelTest {
protected:
    void build(bool tightB) {
        if (tightB) {
            x = model.clock("x");
            i = model.integer("i");
            auto& p = model.process("P");
            p.location("A").invariant(clockConstraints({atMost(x, 0, 5)}), "x <= 5");
            p.location("B").invariant(clockConstraints({atMost(x, 0, 1)}), "x <= 1");
            p.edge(SmallModel::kA, SmallModel::kB)
                .clockGuard(clockConstraints({atMost(0, x, -2)}))
                .update(fixtures::sequence({fixtures::assignInteger(i, 1), fixtures::resetClock(x, 0)}))
                .resetting({x})
                .variables({}, {i});
            system = model.buildPrepared();
        } else {
            SmallModel small = verifiertest::buildSmallModel(model);
            system = small.system;
            x = small.x;
            i = small.i;
        }
        const Edge* edges[] = {system->process(0).getEdges()[0].get(), nullptr};
        step = internEdgeArray(edges);
        start = system->initialState();
        start->setTraceIndex(-1);
    }

    void TearDown() override {
        if (start != nullptr) start->release();
        ModelTest::TearDown();
    }

    // The trace of `steps` times the edge A -> B, as the search records it.
    search::TraceHandle trace(int steps) {
        base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
        int record = store->push(ConstEdgeArray(), -1);
        for (int n = 0; n < steps; ++n) record = store->push(step, record);
        return store->createTrace(record);
    }

    zones::raw_t upperBoundOfX(const Path& path) const {
        return path.state()->zone().bounds()[x * path.state()->zone().dimension()];
    }
    zones::raw_t lowerBoundOfX(const Path& path) const { return path.state()->zone().bounds()[x]; }

    search::FilterConfiguration registry;
    base::Handle<System> system;
    GlobalState* start = nullptr;
    ConstEdgeArray step;
    int x = 0;
    int i = 0;
};

TEST_F(TraceReplayTest, TraceOfNoStepsGivesTheDelayedStartState) {
    build(false);
    search::TraceHandle none = trace(0);
    verifier::PathList candidates;
    verifier::replayTrace(registry, *start, *none, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    const Path& only = *candidates.front();
    EXPECT_EQ(only.predecessor(), nullptr);
    EXPECT_TRUE(only.edges().isEmpty());
    EXPECT_EQ(only.state()->location(0)->localIndex(), SmallModel::kA);
    EXPECT_EQ(upperBoundOfX(only), zones::nonStrictBound(5));
    EXPECT_EQ(lowerBoundOfX(only), zones::nonStrictBound(0));
}

TEST_F(TraceReplayTest, OneStepFollowsTheEdgeFromTheDelayedStart) {
    build(false);
    search::TraceHandle one = trace(1);
    PathHandle path = verifier::selectPath(registry, *start, *one, nullptr);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->state()->location(0)->localIndex(), SmallModel::kB);
    EXPECT_EQ(path->state()->integers()[i], 1);
    EXPECT_EQ(upperBoundOfX(*path), zones::kInfinity);
    EXPECT_TRUE(ConstEdgeArray::equals(path->edges(), step));
    Path* first = path->linkBackwards();
    EXPECT_EQ(first->successor(), path.get());
    EXPECT_EQ(first->state()->location(0)->localIndex(), SmallModel::kA);
    EXPECT_EQ(upperBoundOfX(*first), zones::nonStrictBound(5));
}

TEST_F(TraceReplayTest, FormulaChoosesTheRunThatEndsInIt) {
    build(false);
    search::TraceHandle none = trace(0);
    struct Row {
        const char* formula;
        TCTLExpressionHandle handle;
        bool chosen;
    } rows[] = {
        {"x >= 3", clockConstraints({atMost(0, x, -3)}), true},
        {"x <= 5", clockConstraints({atMost(x, 0, 5)}), true},
        {"x > 5", clockConstraints({below(0, x, -5)}), false},
        {"i == 1", fixtures::discrete(fixtures::compareInteger(i, fixtures::Compare::Equal, 1)), false},
    };
    for (const Row& row : rows) {
        PathHandle path = verifier::selectPath(registry, *start, *none, row.handle.get());
        EXPECT_EQ(static_cast<bool>(path), row.chosen) << row.formula;
        // The formula is tried on a copy: the chosen state keeps its zone.
        if (path) {
            EXPECT_EQ(upperBoundOfX(*path), zones::nonStrictBound(5)) << row.formula;
        }
    }
}

// In B x stays at most 1, so the guard x >= 2 of the second step fails: no
// run survives, and there is nothing to choose.
TEST_F(TraceReplayTest, StepThatCannotBeTakenLeavesNoRun) {
    build(true);
    search::TraceHandle two = trace(2);
    verifier::PathList candidates;
    verifier::replayTrace(registry, *start, *two, candidates);
    EXPECT_TRUE(candidates.empty());
    EXPECT_FALSE(verifier::selectPath(registry, *start, *two, nullptr));
    search::TraceHandle one = trace(1);
    EXPECT_TRUE(verifier::selectPath(registry, *start, *one, nullptr));
}

// A start state that breaks A's invariant has no delayed state at all.
TEST_F(TraceReplayTest, StartOutsideTheInvariantGivesNoRun) {
    build(false);
    ASSERT_TRUE(fixtures::setZone(*start, {atMost(0, x, -6)}));
    search::TraceHandle none = trace(0);
    EXPECT_FALSE(verifier::selectPath(registry, *start, *none, nullptr));
}

TEST_F(TraceReplayTest, WithoutDelayFilterTheStartStateGoesOnUndelayed) {
    build(false);
    registry.erase(search::names::DELAY);
    search::TraceHandle one = trace(1);
    // Undelayed, x is still 0 in A, where the guard x >= 2 cannot hold.
    EXPECT_FALSE(verifier::selectPath(registry, *start, *one, nullptr));
    search::TraceHandle none = trace(0);
    PathHandle path = verifier::selectPath(registry, *start, *none, nullptr);
    ASSERT_TRUE(path);
    EXPECT_EQ(upperBoundOfX(*path), zones::nonStrictBound(0));
}

}  // namespace
