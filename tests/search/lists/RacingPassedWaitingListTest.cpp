// The race of a depth-first and a breadth-first list: where the states put
// go, whose turn a take is, when the race ends, and the order in which a
// continued search gets the stored states of both.
#include "search/lists/RacingPassedWaitingList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PassedWaitingFixture.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/lists/WaitingOrder.h"

using namespace model;

namespace {

using pwtest::Discrete;
using pwtest::le;
using search::RacingPassedWaitingList;

constexpr int kDepthFirst = 0;
constexpr int kBreadthFirst = 1;

class RacingPassedWaitingListTest : public pwtest::ListTest {
public:
    void SetUp() override {
        ListTest::SetUp();
        race = std::make_unique<RacingPassedWaitingList>(
            search::makeSimplePassedWaitingList(search::StackOrderKind, 0),
            search::makeSimplePassedWaitingList(search::QueueOrderKind, 0));
        configure(*race);
    }
    void TearDown() override {
        race.reset();
        ListTest::TearDown();
    }

    // A state of discrete part `discrete` with x1 in [k, k + 1]: states of
    // one part and different k neither covers the other.
    GlobalState* interval(Discrete discrete, int k, int traceIndex = -1) {
        GlobalState* state = world->state(discrete, {le(1, 0, k + 1), le(0, 1, -k)});
        state->setTraceIndex(traceIndex);
        return state;
    }
    // The next state handed out, released at once; its racer in `racer`.
    GlobalState* take(int& racer) {
        const long before[] = {race->racer(0).visitedCount(), race->racer(1).visitedCount()};
        GlobalState* state = next(*race);
        if (state == nullptr) return nullptr;
        racer = race->racer(0).visitedCount() > before[0] ? 0 : 1;
        reference->release(false);
        return state;
    }
    int stored(int racer) const { return race->racer(racer).storedCount(); }
    // The start {0000} put, the depth-first racer's take of it and its
    // successor {1000}, and the breadth-first racer's take of its copy.
    void startThenOneTakeEach() {
        ASSERT_TRUE(put(*race, interval({0, 0, 0, 0}, 0)));
        int racer = -1;
        ASSERT_NE(take(racer), nullptr);
        ASSERT_EQ(racer, kDepthFirst);
        ASSERT_TRUE(put(*race, interval({1, 0, 0, 0}, 0)));
        ASSERT_NE(take(racer), nullptr);
        ASSERT_EQ(racer, kBreadthFirst);
    }

    std::unique_ptr<RacingPassedWaitingList> race;
};

TEST_F(RacingPassedWaitingListTest, StatesPutBeforeTheFirstTakeStartBothRacersAndArePassedOnOnce) {
    GlobalState* a = interval({0, 0, 0, 0}, 0);
    GlobalState* b = interval({0, 0, 0, 0}, 5);
    const int held = outstanding();
    EXPECT_TRUE(put(*race, a));
    EXPECT_TRUE(put(*race, b));
    EXPECT_FALSE(put(*race, a)) << "covered in the first racer";
    EXPECT_EQ(sink.kept.size(), 2u);
    // The second racer's copies went back to their pool.
    if (fixtures::PoolAccounting::kActive) {
        EXPECT_EQ(outstanding(), held + 2);
    }
    EXPECT_EQ(stored(kDepthFirst), 2);
    EXPECT_EQ(stored(kBreadthFirst), 2);
    EXPECT_EQ(race->storedCount(), 4);
    EXPECT_EQ(race->waitingCount(), 4);
    EXPECT_EQ(race->storedStates(), 4);
    // The first take is the depth-first racer's: the newest start.
    int racer = -1;
    GlobalState* first = take(racer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(racer, kDepthFirst);
    EXPECT_TRUE(first->equals(*b));
    EXPECT_EQ(race->visitedCount(), 1);
}

// Work, not takes: the depth-first racer's states all lie in one discrete
// part, so that each is compared with those stored before it, and the
// breadth-first racer's in parts of their own. After as many states taken
// and put, the breadth-first racer has worked less and takes twice.
TEST_F(RacingPassedWaitingListTest, EachTakeGoesToTheRacerThatWorkedLessAndItsSuccessorsToThatRacer) {
    ASSERT_TRUE(put(*race, interval({0, 0, 0, 0}, 0)));
    int racer = -1;
    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kDepthFirst) << "the first on a tie";
    for (int k = 1; k <= 6; ++k) ASSERT_TRUE(put(*race, interval({1, 0, 0, 0}, k)));
    EXPECT_EQ(stored(kDepthFirst), 7);
    EXPECT_EQ(stored(kBreadthFirst), 1);

    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kBreadthFirst) << "fewer states taken and put";
    for (int k = 1; k <= 6; ++k) ASSERT_TRUE(put(*race, interval({1, 0, k, 0}, 0)));
    EXPECT_EQ(stored(kDepthFirst), 7);
    EXPECT_EQ(stored(kBreadthFirst), 7);
    EXPECT_GT(race->racer(kDepthFirst).comparisonWork().compared,
              race->racer(kBreadthFirst).comparisonWork().compared);

    GlobalState* state = take(racer);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(racer, kBreadthFirst) << "as many states, fewer comparisons";
    EXPECT_TRUE(state->equals(*interval({1, 0, 1, 0}, 0)));
    state = take(racer);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(racer, kDepthFirst);
    EXPECT_TRUE(state->equals(*interval({1, 0, 0, 0}, 6)));
    EXPECT_EQ(race->visitedCount(), 4);
    EXPECT_EQ(race->racer(kDepthFirst).visitedCount(), 2);
    EXPECT_EQ(race->racer(kBreadthFirst).visitedCount(), 2);
}

// A racer with nothing waiting has searched every state it reaches: the race
// is over, though the other racer still has states waiting, until states
// are put again, which both racers search from.
TEST_F(RacingPassedWaitingListTest, TheRaceEndsWhereTheRacerWhoseTurnItIsHasNothingWaiting) {
    ASSERT_NO_FATAL_FAILURE(startThenOneTakeEach());
    int racer = -1;
    ASSERT_TRUE(put(*race, interval({1, 0, 1, 0}, 0)));
    ASSERT_TRUE(put(*race, interval({1, 0, 2, 0}, 0)));
    ASSERT_NE(take(racer), nullptr);
    ASSERT_EQ(racer, kDepthFirst);

    EXPECT_EQ(next(*race), nullptr) << "the depth-first racer's turn, and nothing waits there";
    EXPECT_EQ(race->racer(kBreadthFirst).waitingCount(), 2);
    EXPECT_EQ(next(*race), nullptr) << "the race stays over";
    EXPECT_EQ(race->visitedCount(), 3);

    ASSERT_TRUE(put(*race, interval({0, 1, 0, 0}, 0)));
    EXPECT_EQ(stored(kDepthFirst), 3);
    EXPECT_EQ(stored(kBreadthFirst), 4);
    EXPECT_NE(take(racer), nullptr) << "a new race";

    race->clear();
    EXPECT_EQ(race->storedCount(), 0);
    EXPECT_EQ(race->waitingCount(), 0);
    ASSERT_TRUE(put(*race, interval({0, 0, 0, 0}, 0)));
    EXPECT_EQ(stored(kBreadthFirst), 1);
    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kDepthFirst) << "cleared, the race starts afresh";
}

// A start that the first racer covers but the second stores is kept: a
// caller that records steps drops the record of a state put that was not
// kept, and the second racer's copy points to it (regenerated states, put
// after a race ended, left the second racer's copies pointing past the
// records). Only the first racer passes a start on.
TEST_F(RacingPassedWaitingListTest, AStartThatOnlyTheSecondRacerStoresIsKept) {
    ASSERT_NO_FATAL_FAILURE(startThenOneTakeEach());
    int racer = -1;
    ASSERT_EQ(next(*race), nullptr) << "the breadth-first racer's turn, and nothing waits there";
    const size_t passedOn = sink.kept.size();

    EXPECT_TRUE(put(*race, interval({1, 0, 0, 0}, 0))) << "new to the breadth-first racer";
    EXPECT_EQ(stored(kDepthFirst), 2);
    EXPECT_EQ(stored(kBreadthFirst), 2);
    EXPECT_EQ(sink.kept.size(), passedOn);
    EXPECT_FALSE(put(*race, interval({1, 0, 0, 0}, 0))) << "covered in both";
}

// A racer whose state met a limit is dropped until the list is cleared: the
// other takes every turn, alone to its end, and alone the starts put after
// a race ended; where the other was dropped already, the limit ends the
// search.
TEST_F(RacingPassedWaitingListTest, ARacerDroppedAtALimitLeavesEveryTurnToTheOtherUntilCleared) {
    EXPECT_FALSE(race->dropWayOfLastTaken()) << "nothing taken yet";
    ASSERT_NO_FATAL_FAILURE(startThenOneTakeEach());
    int racer = -1;
    EXPECT_TRUE(race->dropWayOfLastTaken());

    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kDepthFirst);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(put(*race, interval({1, 0, k, 1}, 0)));
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(take(racer), nullptr);
        EXPECT_EQ(racer, kDepthFirst) << "though it has worked more";
    }
    EXPECT_EQ(next(*race), nullptr) << "the depth-first racer searched every state";

    ASSERT_TRUE(put(*race, interval({0, 1, 0, 0}, 0)));
    EXPECT_EQ(stored(kBreadthFirst), 1) << "a dropped racer takes no start";
    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kDepthFirst);
    EXPECT_FALSE(race->dropWayOfLastTaken()) << "no racer would go on";

    race->clear();
    ASSERT_TRUE(put(*race, interval({0, 0, 0, 0}, 0)));
    EXPECT_EQ(stored(kBreadthFirst), 1);
    ASSERT_NE(take(racer), nullptr);
    ASSERT_NE(take(racer), nullptr);
    EXPECT_EQ(racer, kBreadthFirst) << "cleared, both race again";
}

// A continued search judges the stored states in the order the race stored
// them: both racers' states merged by their trace indices.
TEST_F(RacingPassedWaitingListTest, EnumerationMergesBothRacersByTraceIndex) {
    ASSERT_TRUE(put(*race, interval({0, 0, 0, 0}, 0, 0)));
    int racer = -1;
    ASSERT_NE(take(racer), nullptr);
    ASSERT_TRUE(put(*race, interval({1, 0, 1, 0}, 0, 1)));
    ASSERT_TRUE(put(*race, interval({1, 0, 3, 0}, 0, 3)));
    ASSERT_NE(take(racer), nullptr);
    ASSERT_EQ(racer, kBreadthFirst);
    ASSERT_TRUE(put(*race, interval({1, 0, 2, 0}, 0, 2)));
    ASSERT_TRUE(put(*race, interval({1, 0, 4, 0}, 0, 4)));

    std::unique_ptr<search::StateReferenceSource> stored(race->enumerate());
    ASSERT_NE(stored, nullptr);
    std::vector<int> order;
    search::GlobalStateReference* each = nullptr;
    while (stored->tryGet(&each)) {
        GlobalState* got = world->blank();
        each->get(got);
        each->release(false);
        order.push_back(got->traceIndex());
        EXPECT_EQ(got->integers()[0], got->traceIndex()) << "a state and its index travel together";
    }
    // The start, stored by both racers, comes once from each.
    EXPECT_EQ(order, (std::vector<int>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(race->storedCount(), 6) << "enumerating changes nothing";
}

}  // namespace
