#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "SearchFixture.h"
#include "ZoneTable.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/PriorityFilter.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;
using searchtest::between;
using searchtest::edgeOf;
using searchtest::ItemRecorder;
using searchtest::zoneBounds;
using zones::constraint_t;

// One edge of the test process: its clock guard and the priority of the
// channel it sends on (-1: no synchronisation, priority 0).
struct EdgeRow {
    std::vector<constraint_t> guard;
    int channelPriority = -1;
};

using Outcome = std::vector<std::pair<std::string, std::vector<int32_t>>>;

class PriorityFilterTest : public fixtures::ModelTest {
protected:
    // Process P with one location and the given edges, all looping; an
    // integer v, which a throwing synchronisation of edge 0 reads when
    // `throwingSync` is set.
    void build(const std::vector<EdgeRow>& edges, bool throwingSync = false) {
        x = model.clock("x");
        v = model.integer("v");
        auto& p = model.process("P").locationsNamed(1);
        for (size_t k = 0; k < edges.size(); ++k) {
            auto& edge = p.edge(0, 0);
            if (!edges[k].guard.empty()) edge.clockGuard(clockConstraints(edges[k].guard));
            if (edges[k].channelPriority >= 0) {
                int id = ChannelInfo::add(false, false, "c" + std::to_string(k), edges[k].channelPriority);
                if (k == 0 && throwingSync) {
                    edge.sync(fixtures::throwWhen(v, 1, "bad channel", 9, fixtures::constant(id)), {id});
                } else {
                    edge.sendOn(id);
                }
            }
        }
        system = model.buildPrepared();
        // Made after the clocks, as the verifier makes it after compiling.
        filter = std::make_unique<search::PriorityFilter>();
        filter->setOption(search::keys::SYSTEM, system.get());
        filter->init();
    }

    GlobalState* state(const std::vector<constraint_t>& zone, int32_t value = 0) {
        GlobalState* s = fixtures::makeState(*system, {0}, {value});
        EXPECT_TRUE(fixtures::setZone(*s, zone));
        return s;
    }

    // Puts every edge of P as one transition, then the end marker, through a
    // buffer that the next item overwrites, as the transition filter does.
    void feed(GlobalState* s, const std::vector<int>& edges) {
        for (int k : edges) {
            buffer[0] = edgeOf(*system, 0, k);
            search::TransitionItem item{s, buffer};
            EXPECT_TRUE(filter->put(&item));
        }
        buffer[0] = nullptr;
        search::TransitionItem end{s, buffer};
        EXPECT_TRUE(filter->put(&end));
    }

    // The items seen, sorted, since the order within a priority is free.
    static Outcome outcome(const ItemRecorder& sink, size_t from = 0) {
        Outcome all;
        for (size_t k = from; k < sink.seen.size(); ++k)
            all.emplace_back(sink.seen[k].transition, sink.seen[k].bounds);
        std::sort(all.begin(), all.end());
        return all;
    }

    // Nodes taken from the system that are not back on the free list.
    int nodesOut() {
        int onList = 0;
        for (zones::fednode_t* node = filter->nodePool().free; node != nullptr; node = node->next) ++onList;
        return static_cast<int>(filter->nodePool().allocated) - onList;
    }

    int x = 0;
    int v = 0;
    base::Handle<System> system;
    std::unique_ptr<search::PriorityFilter> filter;
    const Edge* buffer[2] = {nullptr, nullptr};
};

TEST_F(PriorityFilterTest, CutsEachPriorityGroupByTheEnabledPartsOfSmallerOnes) {
    struct Row {
        const char* name;
        std::vector<EdgeRow> edges;
        Outcome expected;
    };
    auto z = [](std::vector<constraint_t> constraints) { return zoneBounds(2, constraints); };
    std::vector<Row> rows = {
        {"equal priorities restrict nothing",
         {{{atMost(1, 0, 4)}}, {{atMost(0, 1, -6)}}, {{}}},
         {{"0.0", z(between(1, 0, 4))}, {"0.1", z(between(1, 6, 10))}, {"0.2", z(between(1, 0, 10))}}},
        {"a smaller priority takes its guard's part",
         {{{atMost(1, 0, 4)}, 0}, {{}, 1}},
         {{"0.0", z(between(1, 0, 4))}, {"0.1", z({below(0, 1, -4), atMost(1, 0, 10)})}}},
        {"a smaller priority enabled everywhere blocks all larger",
         {{{}, 2}, {{}, 0}, {{atMost(1, 0, 4)}, 1}},
         {{"0.1", z(between(1, 0, 10))}}},
        {"a free part of two zones gives one item per zone",
         {{{atMost(0, 1, -3), atMost(1, 0, 5)}, 0}, {{}, 1}},
         {{"0.0", z(between(1, 3, 5))},
          {"0.1", z({below(1, 0, 3)})},
          {"0.1", z({below(0, 1, -5), atMost(1, 0, 10)})}}},
        {"a guard outside the free part gives nothing",
         {{{}, 0}, {{atMost(1, 0, 4)}, 1}},
         {{"0.0", z(between(1, 0, 10))}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearGlobalTables();
        model = fixtures::HandBuiltSystem();
        build(row.edges);
        ItemRecorder sink(ItemRecorder::Owns::EveryState);
        filter->connect(&sink);
        std::vector<int> all;
        for (size_t k = 0; k < row.edges.size(); ++k) all.push_back(static_cast<int>(k));
        feed(state(between(x, 0, 10)), all);
        Outcome expected = row.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(outcome(sink), expected);
        EXPECT_EQ(pools.outstanding(), 0);
        EXPECT_EQ(nodesOut(), 0);
    }
}

TEST_F(PriorityFilterTest, EndMarkerAloneReleasesTheStateAndPassesNothing) {
    build({{{}}});
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter->connect(&sink);
    feed(state(between(x, 0, 10)), {});
    EXPECT_TRUE(sink.seen.empty());
}

TEST_F(PriorityFilterTest, ProcessPriorityDominatesChannelPriority) {
    struct Row {
        int processA, channelA, processB, channelB;
    };
    for (Row row : std::vector<Row>{{0, 65535, 1, 0}, {1, 65535, 2, 0}, {0, 1, 0, 2}}) {
        EXPECT_LT(search::PriorityFilter::combine(row.processA, row.channelA),
                  search::PriorityFilter::combine(row.processB, row.channelB));
    }
    build({{{}, 7}, {{}}});
    GlobalState* s = state({});
    const Edge* sender[] = {edgeOf(*system, 0, 0), nullptr};
    const Edge* internal[] = {edgeOf(*system, 0, 1), nullptr};
    EXPECT_EQ(filter->priority(s, sender), 7);
    EXPECT_EQ(filter->priority(s, internal), 0);
    s->release();
}

// A node the pool cannot supply is an allocation failure, not "nothing free"
// or "nothing blocked": for the first free part, and for the first enabled
// part while a copy is held.
TEST_F(PriorityFilterTest, NodeAllocationFailureThrowsAndGivesEverythingBack) {
    for (int64_t nodesLeft : {0, 1}) {
        SCOPED_TRACE(nodesLeft);
        clearGlobalTables();
        model = fixtures::HandBuiltSystem();
        build({{{atMost(1, 0, 4)}, 0}, {{}, 1}});
        ItemRecorder sink(ItemRecorder::Owns::EveryState);
        filter->connect(&sink);
        filter->nodePool().allocationsLeft = nodesLeft;
        GlobalState* s = state(between(x, 0, 10));
        buffer[0] = edgeOf(*system, 0, 0);
        search::TransitionItem first{s, buffer};
        filter->put(&first);
        buffer[0] = edgeOf(*system, 0, 1);
        search::TransitionItem second{s, buffer};
        filter->put(&second);
        buffer[0] = nullptr;
        search::TransitionItem end{s, buffer};
        EXPECT_THROW(filter->put(&end), std::bad_alloc);
        EXPECT_TRUE(sink.seen.empty());
        EXPECT_EQ(pools.outstanding(), 0);
        EXPECT_EQ(nodesOut(), 0);
        filter->nodePool().allocationsLeft = -1;
    }
}

// After a throw downstream the source state is given back once, and the
// next state's transitions come out alone.
TEST_F(PriorityFilterTest, ThrowDownstreamForgetsTheAbandonedState) {
    build({{{atMost(1, 0, 4)}, 0}, {{}, 1}, {{}, 1}});
    ItemRecorder sink(ItemRecorder::Owns::EveryState, {true, 2});
    filter->connect(&sink);
    EXPECT_THROW(feed(state(between(x, 0, 10)), {0, 1, 2}), CannotEvaluateExpression);
    EXPECT_EQ(pools.outstanding(), 0);
    EXPECT_EQ(nodesOut(), 0);

    size_t before = sink.seen.size();
    feed(state(between(x, 0, 10)), {1});
    EXPECT_EQ(outcome(sink, before), (Outcome{{"0.1", zoneBounds(2, between(1, 0, 10))}}));
}

// Before the end marker the state belongs to the transition filter: a throw
// there forgets the collected transitions and leaves the state alone.
TEST_F(PriorityFilterTest, ThrowBeforeTheEndMarkerLeavesTheStateToItsOwner) {
    build({{{}, 0}, {{atMost(1, 0, 4)}, 1}}, true);
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter->connect(&sink);
    GlobalState* s = state(between(x, 0, 10), 1);
    buffer[0] = edgeOf(*system, 0, 1);
    search::TransitionItem collected{s, buffer};
    filter->put(&collected);
    buffer[0] = edgeOf(*system, 0, 0);
    search::TransitionItem throwing{s, buffer};
    EXPECT_THROW(filter->put(&throwing), CannotEvaluateExpression);
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(pools.outstanding(), 1);
    }
    s->release();

    feed(state(between(x, 0, 10)), {});
    EXPECT_TRUE(sink.seen.empty());
}

}  // namespace
