/*
 * Exercises the pooled model state: how its locations, integers, metas, zone, trace index and
 * store flag share one block, and how that block is copied, compared, constrained and given back.
 * The layout tests build a system through the fixture, write a known pattern into a state with
 * fillPattern and read it back with expectPattern after the operation under test. States taken
 * from the system are released by hand, while copies placed in a test's own vector are not. The
 * later tests cover the cost-aware relation, the clock limit, the fixed layout and what the pool
 * accounting reports on wrong releases.
 */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "model/GlobalState.h"
#include "model/System.h"

using namespace model;

using base::Bug;

namespace {

using namespace fixtures;

// A state is never deleted: its block belongs to a pool.
template <class T>
concept Deletable = requires(T* pointer) { delete pointer; };
static_assert(!Deletable<GlobalState>);

// The helpers hard-code the shape built by layoutSystem, down to the zone dimension of 4, so a
// change to that model has to be carried into fillPattern, expectPattern and expectWithinBlock
// together.
class States : public ModelTest {
protected:
    // 3 processes of 2 locations, 2 integers, 1 meta, 3 clocks.
    base::Handle<System> layoutSystem() {
        // Three named clocks and the reference clock at index 0 make a 4 by 4 zone.
        for (const char* clock : {"x", "y", "z"}) model.clock(clock);
        model.integer("i");
        model.integer("j");
        model.meta("m");
        for (const char* name : {"P", "Q", "R"}) model.process(name).locationsNamed(2);
        return model.build();
    }

    // Distinct contents in every part, written through the public operations.
    static void fillPattern(GlobalState& state) {
        System& system = *state.system();
        state.setLocation(0, system.process(0).location(1));
        state.setLocation(1, system.process(1).location(0));
        state.setLocation(2, system.process(2).location(1));
        state.integers()[0] = 0x11111111;
        state.integers()[1] = -0x22222222;
        state.metas()[0] = 0x33333333;
        // atMost(a, b, n) reads as clock a minus clock b <= n, with 0 as the reference, so
        // below(3, 0, 7) and atMost(0, 3, -2) together put clock 3 in 2 <= z < 7. A failed ASSERT
        // only leaves this helper: the calling test would run on with trace index and store flag
        // unwritten.
        ASSERT_TRUE(setZone(state, {atMost(1, 0, 3), atMost(2, 0, 5), below(3, 0, 7),
                                    atMost(0, 3, -2), atMost(1, 2, 1)}));
        state.setTraceIndex(17);
        state.setStoreFlag(1);
    }

    // Literals are checked besides equals(), because equals() ignores metas and would not notice a
    // lost one.
    static void expectPattern(const GlobalState& state, const GlobalState& original) {
        EXPECT_EQ(localLocations(state), (std::vector<int>{1, 0, 1}));
        EXPECT_EQ(state.integers()[0], 0x11111111);
        EXPECT_EQ(state.integers()[1], -0x22222222);
        EXPECT_EQ(state.metas()[0], 0x33333333);
        EXPECT_TRUE(state.zone() == original.zone());
        EXPECT_EQ(state.zone().dimension(), 4);
        EXPECT_EQ(state.traceIndex(), 17);
        EXPECT_EQ(state.storeFlag(), 1);
        EXPECT_TRUE(state.equals(original));
    }

    // Every part of the state lies within the block of stateSize words.
    static void expectWithinBlock(GlobalState& state) {
        auto begin = reinterpret_cast<uintptr_t>(&state);
        // stateSize() counts 32-bit words, so it is scaled to bytes here.
        auto end = begin + sizeof(int32_t) * static_cast<size_t>(state.system()->stateSize());
        // A part fails if it overlaps the GlobalState object at the front of the block as well as
        // if it runs past the end.
        auto within = [&](const void* first, size_t bytes) {
            auto at = reinterpret_cast<uintptr_t>(first);
            return at >= begin + sizeof(GlobalState) && at + bytes <= end;
        };
        EXPECT_TRUE(within(state.locations(), sizeof(ControlState*) * 3));
        // One word ahead of the first value belongs to the array too: 2 integers take 3 words, and
        // 1 meta takes 2.
        EXPECT_TRUE(within(state.integers() - 1, sizeof(int32_t) * 3));
        EXPECT_TRUE(within(state.metas() - 1, sizeof(int32_t) * 2));
        EXPECT_TRUE(within(&state.zone(), sizeof(int32_t) * zones::region::size(4)));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(state.locations()) % alignof(ControlState*), 0u);
    }
};

TEST_F(States, EveryPartSurvivesCopyCopyIntoAndAssign) {
    base::Handle<System> system = layoutSystem();
    // An even word count also lets the tests size a uint64_t vector as stateSize() / 2 without
    // losing a word.
    EXPECT_EQ(system->stateSize() % 2, 0) << "blocks laid one after another must stay aligned";
    GlobalState* original = system->allocateState();
    fillPattern(*original);
    expectWithinBlock(*original);

    GlobalState* copied = original->copy();
    expectPattern(*copied, *original);

    // A block of exactly stateSize words, as a state set would keep.
    std::vector<uint64_t> block(static_cast<size_t>(system->stateSize()) / 2);
    // The placed state lives in the vector's memory, so it is not released at the end: the pool
    // never handed it out.
    GlobalState* placed = original->copyInto(block.data());
    expectPattern(*placed, *original);
    expectWithinBlock(*placed);

    GlobalState* assigned = system->allocateState();
    makeState(*system, {0, 1, 0})->release();
    // allocateState() does not clear a block, so assign() has to write each part that
    // expectPattern reads.
    assigned->assign(*original);
    expectPattern(*assigned, *original);

    original->release();
    copied->release();
    assigned->release();
}

TEST_F(States, CopyIntoRefusesAMisalignedBlock) {
    base::Handle<System> system = layoutSystem();
    GlobalState* state = makeState(*system, {0, 0, 0});
    // The extra element leaves room for a copy shifted by 4 bytes, so that misalignment is the
    // only ground for refusal.
    std::vector<uint64_t> block(static_cast<size_t>(system->stateSize()) / 2 + 1);
    EXPECT_THROW(state->copyInto(reinterpret_cast<char*>(block.data()) + 4), Bug);
    // A null block is passed through as a null state instead of raising Bug.
    EXPECT_EQ(system->constructState(nullptr), nullptr);
    state->release();
}

TEST_F(States, TheNewestReleasedBlockComesBackAsItWas) {
    base::Handle<System> system = layoutSystem();
    GlobalState* state = system->allocateState();
    fillPattern(*state);
    // The witness is copied while the state is still out, so the expected contents sit in a second
    // block that the release cannot touch.
    GlobalState* witness = state->copy();
    state->release();
    GlobalState* again = system->allocateState();
    ASSERT_EQ(again, state);
    expectPattern(*again, *witness);
    again->release();
    witness->release();
}

TEST_F(States, CopyDiscreteLeavesTheZoneOfThePooledBlock) {
    base::Handle<System> system = layoutSystem();
    GlobalState* stale = system->allocateState();
    fillPattern(*stale);
    // The source is made while stale is still out and so gets another block. Releasing stale
    // afterwards makes its block the newest in the pool, the one copyDiscrete() takes next.
    GlobalState* source = makeState(*system, {0, 1, 1}, {5, 6}, {7});
    source->setTraceIndex(3);
    source->setStoreFlag(1);
    zones::region* staleZone = stale->zone().clone();
    stale->release();

    GlobalState* copied = source->copyDiscrete();
    ASSERT_EQ(copied, stale);
    // The zone is the leftover of the block's former user, not that of source, so a caller must
    // write a zone before relying on one in a discrete copy.
    EXPECT_TRUE(copied->zone() == *staleZone);
    EXPECT_TRUE(copied->discreteEquals(*source));
    EXPECT_EQ(copied->metas()[0], 7);
    EXPECT_EQ(copied->traceIndex(), 3);
    EXPECT_EQ(copied->storeFlag(), 1);
    zones::region::destroy(staleZone);
    copied->release();
    source->release();
}

TEST_F(States, MetasDoNotTellStatesApart) {
    base::Handle<System> system = layoutSystem();
    GlobalState* a = makeState(*system, {0, 1, 0}, {1, 2}, {3});
    GlobalState* b = makeState(*system, {0, 1, 0}, {1, 2}, {4});
    EXPECT_TRUE(a->discreteEquals(*b));
    EXPECT_TRUE(a->equals(*b));
    // Up to here the two states differ in the meta alone. Delaying b changes its zone, which
    // equals() compares and discreteEquals() does not.
    b->delay();
    EXPECT_TRUE(a->discreteEquals(*b));
    EXPECT_FALSE(a->equals(*b));
    b->integers()[1] = 9;
    EXPECT_FALSE(a->discreteEquals(*b));
    // Putting the integer back leaves the location as the only discrete difference for the next
    // check.
    b->integers()[1] = 2;
    b->setLocation(2, system->process(2).location(1));
    EXPECT_FALSE(a->discreteEquals(*b));
    a->release();
    b->release();
}

// Metas do not count in comparisons, so a cost read from one can differ between states that are
// otherwise equal.
int costFromMeta(const GlobalState* state) { return state->metas()[0]; }

TEST_F(States, RelationWithAndWithoutCosts) {
    base::Handle<System> system = layoutSystem();
    auto small = std::vector<zones::constraint_t>{atMost(1, 0, 3)};
    auto large = std::vector<zones::constraint_t>{atMost(1, 0, 5)};
    auto other = std::vector<zones::constraint_t>{atMost(2, 0, 5)};
    // The relation works as two bits: 1 when my zone includes theirs, 2 when theirs includes mine,
    // 3 when equal, 0 when neither. With costs, bit 1 also needs my cost <= theirs and bit 2 my
    // cost >= theirs. Equal zones at 5 against 7 thus drop from 3 to 1, and a superset at 7
    // against 5 drops from 1 to 0.
    struct Row {
        const char* what;
        bool costs;
        std::vector<zones::constraint_t> mine, theirs;
        int myCost, theirCost;
        int relation;
    } rows[] = {
        {"equal zones", false, small, small, 0, 9, 3},
        {"superset", false, large, small, 0, 0, 1},
        {"subset", false, small, large, 0, 0, 2},
        {"different", false, small, other, 0, 0, 0},
        {"equal costs", true, small, small, 5, 5, 3},
        {"equal zones, cheaper", true, small, small, 5, 7, 1},
        {"equal zones, dearer", true, small, small, 7, 5, 2},
        {"superset, dearer", true, large, small, 7, 5, 0},
        {"superset, cheaper", true, large, small, 5, 7, 1},
        {"subset, cheaper", true, small, large, 5, 7, 0},
        {"subset, dearer", true, small, large, 7, 5, 2},
        {"different with costs", true, small, other, 5, 5, 0},
    };
    for (const Row& row : rows) {
        // The cost function is static and shared by all states, so each row installs its own
        // choice; null switches costs off and makes getCost() return 0.
        GlobalState::setCostFunction(row.costs ? costFromMeta : nullptr);
        GlobalState* mine = makeState(*system, {0, 0, 0}, {0, 0}, {row.myCost});
        GlobalState* theirs = makeState(*system, {0, 0, 0}, {0, 0}, {row.theirCost});
        ASSERT_TRUE(setZone(*mine, row.mine));
        ASSERT_TRUE(setZone(*theirs, row.theirs));
        EXPECT_EQ(mine->relation(*theirs), row.relation) << row.what;
        EXPECT_EQ(mine->getCost(), row.costs ? row.myCost : 0) << row.what;
        // A discrete difference overrules zones and costs alike.
        theirs->integers()[0] = 1;
        EXPECT_EQ(mine->relation(*theirs), 0) << row.what << ", discretely different";
        mine->release();
        theirs->release();
    }
}

TEST_F(States, DelayConstrainAndReset) {
    base::Handle<System> system = layoutSystem();
    GlobalState* state = makeState(*system, {0, 0, 0});
    EXPECT_FALSE(state->isUnbounded());
    state->delay();
    EXPECT_TRUE(state->isUnbounded());
    // A bound on one clock is enough, since delay keeps the differences between the clocks.
    zones::constraint_t upper = atMost(1, 0, 4);
    EXPECT_TRUE(state->constrain(&upper, 1));
    EXPECT_FALSE(state->isUnbounded());
    state->resetClock(2, 0);
    // With clock 2 reset to 0 and clock 1 at most 4, the first constraint asks for clock 1 >=
    // clock 2 + 5, which cannot hold. The second, clock 2 >= 0, cuts nothing.
    zones::constraint_t contradiction[] = {atMost(2, 1, -5), atMost(0, 2, 0)};
    EXPECT_FALSE(state->constrain(contradiction, 2));
    EXPECT_LT(state->zone().bounds()[0], zones::kLeZero) << "an emptied zone carries the mark";
    EXPECT_THROW(state->pricedDelay(), Bug);
    state->release();
}

TEST_F(States, ASystemAtTheClockLimitHasZonesOfThatDimension) {
    while (ClockInfo::size() < ClockInfo::kMaxClocks) model.clock("c");
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = system->initialState();
    EXPECT_EQ(state->zone().dimension(), zones::kMaxDimension);
    // This is the last diagonal entry, so reading it shows that the matrix is written right to its
    // end at the largest dimension.
    EXPECT_EQ(state->zone().bounds()[zones::kMaxDimension * zones::kMaxDimension - 1],
              zones::kLeZero);
    state->release();
}

TEST_F(States, TheLayoutIsFixedByTheFirstState) {
    base::Handle<System> system = layoutSystem();
    makeState(*system, {0, 0, 0})->release();
    // A third integer would need a longer block than the layout already in use, so both the size
    // and new states are refused from here on.
    model.integer("late");
    EXPECT_THROW(system->stateSize(), Bug);
    EXPECT_THROW(system->initialState(), Bug);
}

class PoolAccountingFixture : public ModelTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so neither the base set-up nor the test body runs when
        // accounting is off.
        if (!PoolAccounting::kActive) GTEST_SKIP() << "pools report nothing in release builds";
        ModelTest::SetUp();
    }
};

TEST_F(PoolAccountingFixture, FailsADoubleReleaseWithoutPoolingTheStateTwice) {
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* state = makeState(*system, {0});
    state->release();
    // The macro swallows the one failure that release() reports and passes only if its message
    // contains this text.
    EXPECT_NONFATAL_FAILURE(state->release(), "already in its pool");
    GlobalState* first = system->allocateState();
    // Had the second release queued the block again, both allocations would yield the same pointer
    // and two owners would write one state.
    GlobalState* second = system->allocateState();
    EXPECT_EQ(first, state);
    EXPECT_NE(second, state) << "the state was pooled twice";
    first->release();
    second->release();
}

TEST_F(PoolAccountingFixture, FailsAForgottenStateAndAForeignRelease) {
    model.process("P").locationsNamed(1);
    base::Handle<System> system = model.build();
    GlobalState* kept = makeState(*system, {0});
    EXPECT_NONFATAL_FAILURE(pools.expectOutstanding(0), "not given back");
    pools.expectOutstanding(1);

    std::vector<uint64_t> block(static_cast<size_t>(system->stateSize()) / 2);
    // The copy in the vector does not count as outstanding, and releasing it must be reported
    // instead of adding foreign memory to the pool.
    GlobalState* placed = kept->copyInto(block.data());
    EXPECT_NONFATAL_FAILURE(placed->release(), "no pool handed out");
    kept->release();
}

}  // namespace
