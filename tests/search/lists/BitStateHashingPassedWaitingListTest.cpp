#include "search/lists/BitStateHashingPassedWaitingList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PassedWaitingFixture.h"
#include "base/Bug.h"
#include "search/JobOptionKeys.h"
#include "search/sets/SharedStateSet.h"

using namespace model;

using base::Bug;

namespace {

using pwtest::Discrete;
using pwtest::le;
using search::StateKey;
using List = search::BitStateHashingPassedWaitingList<StateKey>;

const Discrete kOne{0, 0, 1, 2};
const Discrete kTwo{1, 0, 1, 2};

class BitStateListTest : public pwtest::ListTest {
protected:
    // A configured list with `bits` bits; `set` is left pointing at its set
    // of waiting states.
    std::unique_ptr<List> make(int bits = 1 << 24) {
        std::unique_ptr<search::SharedStateSet> made = search::makeSharedStateSet();
        set = made.get();
        auto list = std::make_unique<List>(std::move(made), search::makeStateOrder<search::BitStateKey>(0));
        list->setOption(search::keys::PASSEDSIZE, &bits);
        configure(*list);
        return list;
    }
    // Takes the next state and explores it (its bit is set).
    GlobalState* explore(List& list) {
        GlobalState* got = next(list);
        if (got != nullptr) reference->release(false);
        return got;
    }

    search::SharedStateSet* set = nullptr;
};

TEST_F(BitStateListTest, ExploredBitsSkipWaitingStatesAndAnswerAddPassed) {
    GlobalState* a = world->state(kOne, {le(1, 0, 3)});
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(explore(*list), nullptr);
    EXPECT_EQ(list->visitedCount(), 1);
    EXPECT_EQ(set->size(), 0) << "an explored state leaves the set";
    // put does not consult the bits; taking the state out does.
    EXPECT_TRUE(put(*list, a));
    EXPECT_EQ(list->waitingCount(), 1);
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_EQ(set->size(), 0);
    EXPECT_EQ(set->liveEntries(), 0);
    EXPECT_FALSE(list->addPassed(a));
    // Meta values are not part of the bit.
    EXPECT_TRUE(put(*list, world->state(kOne, {le(1, 0, 3)}, 5)));
    EXPECT_EQ(next(*list), nullptr);

    GlobalState* b = world->state(kTwo);
    EXPECT_TRUE(list->addPassed(b));
    EXPECT_FALSE(list->addPassed(b));
    EXPECT_EQ(list->waitingCount(), 0);
    EXPECT_TRUE(put(*list, b));
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_EQ(list->visitedCount(), 1) << "states skipped for their bit are not visited";
}

TEST_F(BitStateListTest, StatesSharingABitAreTakenAsOne) {
    // With one bit every state has the same bit.
    auto list = make(1);
    ASSERT_TRUE(put(*list, world->state(kOne)));
    ASSERT_TRUE(put(*list, world->state(kTwo)));
    ASSERT_NE(explore(*list), nullptr);
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_EQ(set->liveEntries(), 0);
}

TEST_F(BitStateListTest, DiscardedStateIsNotRemembered) {
    GlobalState* a = world->state(kOne);
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(next(*list), nullptr);
    reference->release(true);
    ASSERT_TRUE(put(*list, a));
    GlobalState* again = explore(*list);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->equals(*a));
}

// Each state put waits with the bit of its own discrete part and zone, also
// after a state of another discrete part and a covered one went in before
// it: every explored state's bit is the one computed from the state alone.
TEST_F(BitStateListTest, EachWaitingStateCarriesItsOwnBit) {
    GlobalState* a = world->state(kOne, {le(1, 0, 3)});
    GlobalState* b = world->state(kTwo);
    GlobalState* c = world->state(kOne, {le(2, 0, 1)});
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    EXPECT_FALSE(put(*list, world->state(kOne, {le(1, 0, 2)}))) << "covered by a";
    ASSERT_TRUE(put(*list, b));
    ASSERT_TRUE(put(*list, c));
    EXPECT_EQ(drain(*list).size(), 3u);
    for (GlobalState* explored : {a, b, c}) EXPECT_FALSE(list->addPassed(explored));
    EXPECT_TRUE(list->addPassed(world->state({1, 1, 0, 0})));
}

// A waiting state replaced by a covering one: the key leads to the covering
// state, and its own bit decides, not the bit of the state put first.
TEST_F(BitStateListTest, CoveringReplacementOfAnExploredStateIsExploredOnce) {
    GlobalState* a = world->state(kOne, {le(1, 0, 3)});
    GlobalState* b = world->state(kOne, {le(1, 0, 5)});
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(explore(*list), nullptr);
    ASSERT_TRUE(put(*list, a));
    ASSERT_TRUE(put(*list, b));
    EXPECT_EQ(list->waitingCount(), 1);
    GlobalState* got = explore(*list);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->equals(*b));
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_EQ(set->liveEntries(), 0);
    EXPECT_EQ(list->visitedCount(), 2);
    // B's bit is now set.
    EXPECT_FALSE(list->addPassed(b));
}

// A skipped state leaves the set: it must not cover a state inside it.
TEST_F(BitStateListTest, SkippedStateCoversNothingAfterwards) {
    GlobalState* a = world->state(kOne, {le(1, 0, 5)});
    GlobalState* c = world->state(kOne, {le(1, 0, 3)});
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(explore(*list), nullptr);
    ASSERT_TRUE(put(*list, a));
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_TRUE(put(*list, c));
    GlobalState* got = explore(*list);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->equals(*c));
}

TEST_F(BitStateListTest, BitCountMustBePositive) {
    struct Size {
        bool given;
        int bits;
    };
    for (const Size& size : {Size{false, 0}, Size{true, 0}, Size{true, -5}}) {
        std::unique_ptr<List> list(search::makeBitStateHashingPassedWaitingList(0));
        if (size.given) list->setOption(search::keys::PASSEDSIZE, &size.bits);
        list->setOption(search::keys::SYSTEM, &world->system());
        try {
            list->init();
            ADD_FAILURE() << size.given << " " << size.bits;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Bit table size must be positive");
        }
        // Nothing is taken out of a list without its table.
        EXPECT_FALSE(list->tryGet(&reference));
    }
}

// A put that fails after the set locked a key for the state (here: no table
// for the bit yet) gives the state and the key back.
TEST_F(BitStateListTest, FailedPutGivesStateAndKeyBack) {
    std::unique_ptr<search::SharedStateSet> made = search::makeSharedStateSet();
    search::SharedStateSet* shared = made.get();
    List list(std::move(made), search::makeStateOrder<search::BitStateKey>(1));
    list.setOption(search::keys::SYSTEM, &world->system());
    list.connect(&sink);
    GlobalState* a = world->state(kOne);
    const int held = outstanding();
    EXPECT_THROW(put(list, a), Bug);
    EXPECT_EQ(outstanding(), held);
    EXPECT_EQ(list.waitingCount(), 0);
    list.clear();
    EXPECT_EQ(shared->liveEntries(), 0);
}

TEST_F(BitStateListTest, SizeOptionKeepsBitsOnlyForTheCurrentCount) {
    GlobalState* a = world->state(kOne);
    auto list = make(1024);
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(explore(*list), nullptr);
    const int same = 1024;
    list->setOption(search::keys::PASSEDSIZE, &same);
    list->init();
    ASSERT_TRUE(put(*list, a));
    EXPECT_EQ(next(*list), nullptr);
    const int other = 4096;
    list->setOption(search::keys::PASSEDSIZE, &other);
    list->init();
    EXPECT_EQ(list->bitCount(), 4096);
    ASSERT_TRUE(put(*list, a));
    EXPECT_NE(next(*list), nullptr);
    reference->release(false);
}

TEST_F(BitStateListTest, ClearForgetsWaitingStatesAndBits) {
    GlobalState* a = world->state(kOne, {le(1, 0, 3)});
    auto list = make();
    ASSERT_TRUE(put(*list, a));
    ASSERT_NE(explore(*list), nullptr);
    ASSERT_TRUE(put(*list, world->state(kTwo, {le(1, 0, 3)})));
    // A waiting entry replaced by a covering one is held by its key only.
    ASSERT_TRUE(put(*list, world->state(kTwo)));
    ASSERT_EQ(set->liveEntries(), 2);
    list->clear();
    EXPECT_EQ(list->waitingCount(), 0);
    EXPECT_EQ(set->liveEntries(), 0);
    EXPECT_EQ(next(*list), nullptr);
    EXPECT_TRUE(list->addPassed(a));
    EXPECT_EQ(list->enumerate(), nullptr);
    EXPECT_EQ(list->storedCount(), 0);
}

TEST_F(BitStateListTest, StatisticsCountWaitingStatesOnly) {
    base::Handle<search::DefaultStatisticsCollector> collector(new search::DefaultStatisticsCollector);
    auto list = make();
    list->setOption(search::keys::STATISTICS, collector.get());
    ASSERT_EQ(collector->descriptors().size(), 1u);
    EXPECT_EQ(collector->descriptors()[0].id, 1);
    EXPECT_EQ(collector->descriptors()[0].name, "Load");
    EXPECT_EQ(collector->descriptors()[0].category, "Passed/Waiting set");
    ASSERT_TRUE(put(*list, world->state(kOne)));
    ASSERT_TRUE(put(*list, world->state(kTwo)));
    EXPECT_EQ(list->getStatistic(1), 2);
    try {
        list->getStatistic(2);
        ADD_FAILURE() << "id 2";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Unknown statistics ID");
    }
}

TEST(BitTableTest, IndexIsTheHashModuloTheCount) {
    const uint32_t hashes[] = {0u, 1u, 31u, 32u, 1023u, 1024u, 0x7fffffffu, 0x80000000u, 0xdeadbeefu, 0xffffffffu};
    for (int count : {1, 2, 3, 32, 33, 1000, 1024, 1 << 27}) {
        search::BitTable table(count);
        for (uint32_t hash : hashes) EXPECT_FALSE(table.test(table.indexOf(hash))) << count;
        for (uint32_t hash : hashes) {
            const uint32_t index = table.indexOf(hash);
            EXPECT_EQ(index, hash % static_cast<uint32_t>(count)) << count << " " << hash;
            table.set(index);
            EXPECT_TRUE(table.test(index));
        }
        table.clear();
        for (uint32_t hash : hashes) EXPECT_FALSE(table.test(table.indexOf(hash))) << count;
    }
}

}  // namespace
