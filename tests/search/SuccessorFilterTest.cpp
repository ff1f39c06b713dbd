/*
 * Puts hand-made pairs of a state and its edges through the successor filter and looks at the
 * state that reaches the sink, if one does. apply connects the filter to the given sink on each
 * call, while options set on the filter stay in force between the calls of one test. The cases
 * cover clock guards, the order of moves and updates, the cost bound and the store flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SearchFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/ReductionMode.h"
#include "search/SuccessorFilter.h"

using namespace model;

namespace {

using fixtures::atMost;
using searchtest::edgeOf;
using searchtest::ItemRecorder;

class SuccessorFilterTest : public fixtures::ModelTest {
protected:
    void TearDown() override {
        // The mode is set through a free function and not on the filter, so without this reset the
        // last row of the store flag test would carry over into tests that run later.
        search::setReductionMode(0);
        ModelTest::TearDown();
    }

    // Wires the filter for `system` to `sink` and puts (state, edges).
    bool apply(GlobalState* state, std::vector<const Edge*> edges, ItemRecorder& sink) {
        filter.connect(&sink);
        // The edge array ends at a null pointer. edges is passed by value, so the array lives
        // until put has returned.
        edges.push_back(nullptr);
        search::TransitionItem item{state, edges.data()};
        return filter.put(&item);
    }

    base::Handle<System> system;
    search::SuccessorFilter filter;
};

TEST_F(SuccessorFilterTest, ReceiverClockGuardThatEmptiesTheZoneDropsThePair) {
    int x = model.clock("x");
    int c = model.channel("c");
    model.process("S").locationsNamed(2).edge(0, 1).sendOn(c).clockGuard(fixtures::clockConstraints({atMost(x, 0, 5)}));
    // x >= 1 on a state where x is 0.
    model.process("R").locationsNamed(2).edge(0, 1).receiveOn(c).clockGuard(fixtures::clockConstraints({atMost(0, x, -1)}));
    system = model.buildPrepared();
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    // At x = 0 the sender's guard x <= 5 holds, but the receiver's leaves no clock value, and one
    // empty guard is enough to lose the pair.
    EXPECT_FALSE(apply(fixtures::makeState(*system, {0, 0}), {edgeOf(*system, 0, 0), edgeOf(*system, 1, 0)}, sink));
    EXPECT_TRUE(sink.seen.empty());
}

TEST_F(SuccessorFilterTest, MovesProcessesAndRunsUpdatesInArrayOrderBetweenTheGlobalUpdates) {
    int v = model.integer("v");
    int c = model.channel("c");
    model.process("S").locationsNamed(2).edge(0, 1).sendOn(c).update(fixtures::assignInteger(v, 1));
    model.process("R").locationsNamed(2).edge(0, 1).receiveOn(c).update(fixtures::assignInteger(v, 2));
    system = model.buildPrepared();
    auto* before = new fixtures::RecordingExpression(2, 1, 0);
    auto* after = new fixtures::RecordingExpression(2, 1, 0);
    system->addBeforeUpdate(before);
    system->addAfterUpdate(after);
    filter.setOption(search::keys::SYSTEM, system.get());

    // The sink refuses the one item it gets, so the false below is the sink's answer handed back
    // by put and not the sign of a dropped pair.
    ItemRecorder sink(ItemRecorder::Owns::EveryState, {false, 0});
    EXPECT_FALSE(apply(fixtures::makeState(*system, {0, 0}, {7}), {edgeOf(*system, 0, 0), edgeOf(*system, 1, 0)}, sink));
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].locations, (std::vector<int>{1, 1}));
    EXPECT_EQ(sink.seen[0].integers, (std::vector<int32_t>{2}));  // the receiver's update wins
    ASSERT_EQ(before->observations().size(), 1u);
    // Both processes have moved already while v is still 7: the before-update runs between the
    // moves and the first edge update.
    EXPECT_EQ(before->observations()[0].locations, (std::vector<int>{1, 1}));
    EXPECT_EQ(before->observations()[0].integers, (std::vector<int32_t>{7}));
    ASSERT_EQ(after->observations().size(), 1u);
    EXPECT_EQ(after->observations()[0].integers, (std::vector<int32_t>{2}));
}

int costOfState(const GlobalState* state) { return state->integers()[0]; }

TEST_F(SuccessorFilterTest, PrunesAtTheCostBound) {
    model.integer("cost");
    model.process("P").locationsNamed(1).edge(0, 0);
    system = model.buildPrepared();
    filter.setOption(search::keys::PRUNING, &costOfState);
    // A cost passes when put answers true, and that answer must agree with whether an item reached
    // the sink.
    auto passes = [&](int32_t cost) {
        ItemRecorder sink(ItemRecorder::Owns::EveryState);
        bool answer = apply(fixtures::makeState(*system, {0}, {cost}), {edgeOf(*system, 0, 0)}, sink);
        EXPECT_EQ(answer, !sink.seen.empty());
        return answer;
    };
    // Without a MINCOST key the bound is the largest int32_t, and a cost must lie below the bound,
    // so 2147483647 itself is cut.
    EXPECT_TRUE(passes(2147483646));
    EXPECT_FALSE(passes(2147483647));
    int32_t goalCost = 5;
    filter.setOption(search::keys::MINCOST, &goalCost);
    goalCost = 1;  // the bound is the value at the time of the key
    EXPECT_FALSE(passes(5));
    EXPECT_FALSE(passes(6));
    // Were the bound read through the pointer at each put, it would be 1 by now and cut 4 as well.
    EXPECT_TRUE(passes(4));
    // A null cost function turns the pruning off: 6 passes although the bound of 5 was set.
    filter.setOption(search::keys::PRUNING, nullptr);
    EXPECT_TRUE(passes(6));
}

TEST_F(SuccessorFilterTest, StoreFlagFollowsTheReductionMode) {
    // P: l0 -> l1 -> l0, so l0 is its loop entry; Q sits in a committed
    // location or not.
    auto& p = model.process("P").locationsNamed(2);
    p.edge(0, 1);
    p.edge(1, 0);
    auto& q = model.process("Q");
    q.location("plain");
    q.location("committed").committedLocation();
    system = model.buildPrepared();
    struct Row {
        int mode;
        bool committed;
        bool entersLoopEntry;
        int flag;
    };
    // Mode 0 flags every successor. Mode 1 leaves out those with Q committed unless P enters l0.
    // Mode 2 flags just those where P enters l0, whether Q is committed or not.
    const Row rows[] = {{0, false, false, 1}, {0, false, true, 1}, {0, true, false, 1}, {0, true, true, 1},
                        {1, false, false, 1}, {1, false, true, 1}, {1, true, false, 0}, {1, true, true, 1},
                        {2, false, false, 0}, {2, false, true, 1}, {2, true, false, 0}, {2, true, true, 1}};
    for (const Row& row : rows) {
        search::setReductionMode(row.mode);
        ItemRecorder sink(ItemRecorder::Owns::EveryState);
        // Edge 0 leaves l0 and edge 1 leaves l1, so the start location doubles as the edge number
        // below; starting in l1 is what leads into the loop entry.
        int from = row.entersLoopEntry ? 1 : 0;
        apply(fixtures::makeState(*system, {from, row.committed ? 1 : 0}), {edgeOf(*system, 0, from)}, sink);
        ASSERT_EQ(sink.seen.size(), 1u);
        EXPECT_EQ(sink.seen[0].storeFlag, row.flag)
            << "mode " << row.mode << " committed " << row.committed << " loop entry " << row.entersLoopEntry;
    }
}

}  // namespace
