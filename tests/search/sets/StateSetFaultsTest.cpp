#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "StateSetFixture.h"
#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "search/sets/CompactStateSet.h"
#include "search/sets/ConvexHullStateSet.h"
#include "search/JobOptionKeys.h"
#include "search/sets/SharedStateSet.h"
#include "search/sets/StorageStateSet.h"
#include "search/sets/StateSet.h"
#include "zones/Hash.h"
#include "zones/MinGraph.h"

using namespace model;

using base::Bug;

namespace {

using search::InsertCovered;
using search::InsertStored;
using search::InsertStoredLocked;
using search::StateKey;
using statesettest::Discrete;
using statesettest::le;
using statesettest::SetKind;
using statesettest::StateSetWorld;

class StateSetFaultsTest : public fixtures::ModelTest {};

using statesettest::kCollidingLeft;
using statesettest::kCollidingRight;

// Two locked entries of one discrete part are both replaced by one state:
// one key is forwarded, the other entry stays out of the set. Removing the
// key left behind, or the forwarded key twice, must not touch the table.
TEST_F(StateSetFaultsTest, RemoveOfAnEntryAlreadyOutOfTheSetChangesNothing) {
    for (const SetKind& kind : statesettest::allSetKinds(false)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto set = world.configured(kind);
        const Discrete discrete{0, 0, 1, 1};
        StateKey first = nullptr;
        StateKey second = nullptr;
        StateKey unused = nullptr;
        ASSERT_EQ(set->insert(world.state(discrete, {le(1, 0, 2)}), true, &first, false), InsertStoredLocked);
        ASSERT_EQ(set->insert(world.state(discrete, {le(2, 0, 2)}), true, &second, false), InsertStoredLocked);
        // An entry of another discrete part, which must stay throughout.
        ASSERT_EQ(set->insert(world.state({1, 1, 1, 1}), false, &unused, false), InsertStored);
        ASSERT_EQ(set->insert(world.state(discrete), true, &unused, false), InsertStored);
        ASSERT_NE(set->isStored(first), set->isStored(second)) << "exactly one key is forwarded";
        const StateKey forwarded = set->isStored(first) ? first : second;
        const StateKey leftBehind = forwarded == first ? second : first;
        EXPECT_TRUE(set->isForwarded(forwarded));
        EXPECT_FALSE(set->isForwarded(leftBehind));
        EXPECT_EQ(set->size(), 2);
        EXPECT_EQ(set->liveEntries(), 4);

        set->remove(leftBehind);
        EXPECT_EQ(set->size(), 2);
        EXPECT_TRUE(set->isStored(forwarded));
        EXPECT_FALSE(set->isStored(leftBehind));
        EXPECT_TRUE(set->contains(world.state(discrete, {le(1, 0, 9)})));
        EXPECT_EQ(statesettest::enumerateAll(*set).size(), 2u);

        set->remove(forwarded);
        set->remove(forwarded);
        EXPECT_EQ(set->size(), 1);
        EXPECT_FALSE(set->isStored(forwarded));
        EXPECT_FALSE(set->contains(world.state(discrete, {le(1, 0, 2)})));
        EXPECT_TRUE(set->contains(world.state({1, 1, 1, 1})));
        EXPECT_EQ(statesettest::enumerateAll(*set).size(), 1u);

        set->release(leftBehind);
        set->release(forwarded);
        EXPECT_EQ(set->liveEntries(), 1);
        EXPECT_EQ(set->size(), 1);
    }
}

// Two zones of dimension 3 whose minimal-graph encodings have different
// lengths and equal hashes (found by a birthday search over random zones).
const std::vector<zones::raw_t> kLongerZone{1, -108, 1, 536, 1, 313, 224, 116, 1};
const std::vector<zones::raw_t> kShorterZone{1, 1, 0, 265, 1, 0, 0x7ffffffe, 0x7ffffffe, 1};

TEST_F(StateSetFaultsTest, InternedZonesOfEqualHashAndDifferentLengthStayApart) {
    StateSetWorld world(2);
    for (bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "minimal graph" : "copy");
        // The fixture still collides under the encoder in use.
        if (reduce) {
            std::vector<std::vector<int32_t>> encodings;
            for (const auto* zone : {&kLongerZone, &kShorterZone}) {
                int32_t* block = zones::dbmWriteMinGraph(zone->data(), 3, true, true, zones::defaultAllocator, 0);
                encodings.emplace_back(block, block + zones::mingraphSize(block));
                delete[] block;
            }
            ASSERT_NE(encodings[0].size(), encodings[1].size());
            auto hash = [](const std::vector<int32_t>& words) {
                return zones::hashWords(reinterpret_cast<const uint32_t*>(words.data()),
                                        static_cast<uint32_t>(words.size()), 0);
            };
            ASSERT_EQ(hash(encodings[0]), hash(encodings[1]));
        }
        auto set = world.configured({"shared", [] { return search::makeSharedStateSet(); }, reduce, false});
        // Both orders: the longer part interned first and the shorter first.
        for (int order = 0; order < 2; ++order) {
            const auto& firstZone = order == 0 ? kLongerZone : kShorterZone;
            const auto& secondZone = order == 0 ? kShorterZone : kLongerZone;
            StateKey firstKey = nullptr;
            StateKey secondKey = nullptr;
            GlobalState* firstState = world.stateWithBounds({0, 0, order, 1}, firstZone);
            GlobalState* secondState = world.stateWithBounds({0, 0, order, 2}, secondZone);
            ASSERT_EQ(set->insert(firstState, true, &firstKey, false), InsertStoredLocked);
            ASSERT_EQ(set->insert(secondState, true, &secondKey, false), InsertStoredLocked);
            GlobalState* got = world.blank();
            set->get(firstKey, got);
            EXPECT_EQ(statesettest::boundsOf(*got), firstZone);
            set->get(secondKey, got);
            EXPECT_EQ(statesettest::boundsOf(*got), secondZone);
            set->remove(firstKey);
            set->remove(secondKey);
            set->release(firstKey);
            set->release(secondKey);
            EXPECT_EQ(dynamic_cast<search::SharedStateSet&>(*set).internedParts(), 0);
        }
    }
}

// States of colliding hashes with disjoint zones: neither state may change
// the other's stored zone nor be widened by it.
TEST_F(StateSetFaultsTest, StatesOfCollidingHashesLeaveEachOtherAlone) {
    const Discrete left = kCollidingLeft;
    const Discrete right = kCollidingRight;
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        // The fixture still collides: locations P.l0 and Q.l0 are words 0 and 2.
        const uint32_t locations[] = {0, 2};
        const uint32_t seed = zones::hashWords(locations, 2, 0);
        const uint32_t leftValues[] = {18, 260};
        const uint32_t rightValues[] = {19, 261};
        ASSERT_EQ(zones::hashWords(leftValues, 2, seed), zones::hashWords(rightValues, 2, seed));

        auto set = world.configured(kind);
        GlobalState* low = world.state(left, {le(1, 0, 1)});
        GlobalState* high = world.state(right, {le(0, 1, -5)});
        const auto lowZone = statesettest::boundsOf(*low);
        const auto highZone = statesettest::boundsOf(*high);
        StateKey lowKey = nullptr;
        StateKey highKey = nullptr;
        ASSERT_EQ(set->insert(low, true, &lowKey, false), InsertStoredLocked);
        EXPECT_FALSE(set->contains(high));
        EXPECT_EQ(statesettest::boundsOf(*high), highZone);
        ASSERT_EQ(set->insert(high, true, &highKey, false), InsertStoredLocked);
        EXPECT_EQ(statesettest::boundsOf(*high), highZone);
        EXPECT_TRUE(set->contains(low));
        EXPECT_EQ(statesettest::boundsOf(*low), lowZone);
        EXPECT_EQ(set->size(), 2);
        GlobalState* got = world.blank();
        set->get(lowKey, got);
        EXPECT_EQ(statesettest::boundsOf(*got), lowZone);
        EXPECT_EQ(got->integers()[0], 18);
        set->get(highKey, got);
        EXPECT_EQ(statesettest::boundsOf(*got), highZone);
        EXPECT_EQ(got->integers()[0], 19);
        set->release(lowKey);
        set->release(highKey);
    }
}

// A set may carry what one insertion learnt about the state's discrete part
// (the stored entry it equals) into the entry it then stores; that knowledge
// must neither serve a later state of colliding hash nor be missed when the
// chain also holds an entry of the colliding part. Incomparable zones keep
// every state stored.
TEST_F(StateSetFaultsTest, DiscreteMatchServesOnlyItsOwnInsertion) {
    for (const SetKind& kind : statesettest::allSetKinds(false)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto set = world.configured(kind);
        // x1 <= 1 && x2 >= 5, then x1 >= 5 && x2 <= 1, then x1 == x2 + 9:
        // pairwise incomparable.
        const std::vector<std::vector<zones::constraint_t>> zoneCuts = {
            {le(1, 0, 1), le(0, 2, -5)}, {le(0, 1, -5), le(2, 0, 1)}, {le(1, 2, 9), le(2, 1, -9)}};
        struct Stored {
            StateKey key;
            int a;
            std::vector<zones::raw_t> zone;
        };
        std::vector<Stored> stored;
        for (const auto& cut : zoneCuts) {
            for (const Discrete& discrete : {kCollidingLeft, kCollidingRight}) {
                GlobalState* state = world.state(discrete, cut);
                StateKey key = nullptr;
                ASSERT_EQ(set->insert(state, true, &key, false), InsertStoredLocked);
                stored.push_back({key, discrete.a, statesettest::boundsOf(*state)});
            }
        }
        EXPECT_EQ(set->size(), 6);
        GlobalState* got = world.blank();
        for (const Stored& entry : stored) {
            set->get(entry.key, got);
            EXPECT_EQ(got->integers()[0], entry.a);
            EXPECT_EQ(statesettest::boundsOf(*got), entry.zone);
            EXPECT_TRUE(set->contains(got));
        }
        for (const auto& cut : zoneCuts)
            for (const Discrete& discrete : {kCollidingLeft, kCollidingRight})
                EXPECT_EQ(set->insert(world.state(discrete, cut), false, nullptr, false), InsertCovered);
        for (const Stored& entry : stored) set->release(entry.key);
    }
}

TEST_F(StateSetFaultsTest, ConvexHullSetMergesZonesOfOneDiscretePart) {
    StateSetWorld world(2);
    auto set = world.configured({"hull", [] { return search::makeConvexHullStateSet(); }, false, true});
    const Discrete discrete{0, 1, 3, 4};
    GlobalState* first = world.state(discrete, {le(1, 0, 2), le(2, 0, 5)});
    GlobalState* second = world.state(discrete, {le(1, 0, 5), le(2, 0, 2)});
    zones::region* expected = first->zone().clone();
    zones::dbmConvexHull(expected->bounds(), second->zone().bounds(), 3);
    const std::vector<zones::raw_t> hullBounds(expected->bounds(), expected->bounds() + 9);
    zones::region::destroy(expected);

    StateKey key = nullptr;
    ASSERT_EQ(set->insert(first, true, &key, false), InsertStoredLocked);
    StateKey unused = nullptr;
    EXPECT_EQ(set->insert(second, true, &unused, false), InsertStored);
    EXPECT_EQ(statesettest::boundsOf(*second), hullBounds) << "the inserted state is widened to the hull";
    EXPECT_EQ(set->size(), 1);
    GlobalState* got = world.blank();
    set->get(key, got);
    EXPECT_EQ(statesettest::boundsOf(*got), hullBounds);

    // contains widens a state it does not cover, and does not store it.
    GlobalState* probe = world.state(discrete, {le(0, 1, -1), le(1, 0, 7)});
    EXPECT_FALSE(set->contains(probe));
    EXPECT_NE(statesettest::boundsOf(*probe), hullBounds);
    EXPECT_EQ(zones::dbmRelation(probe->zone().bounds(), got->zone().bounds(), 3), zones::Superset);
    set->get(key, got);
    EXPECT_EQ(statesettest::boundsOf(*got), hullBounds);
    EXPECT_TRUE(set->contains(world.state(discrete, {le(1, 0, 1), le(2, 0, 1)})));
    set->release(key);
}

TEST_F(StateSetFaultsTest, SetWithoutSystemRefusesStates) {
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(1);
        std::unique_ptr<search::AbstractStateSet> set(kind.make());
        StateKey key = nullptr;
        EXPECT_THROW(set->insert(world.state({0, 0, 0, 0}), true, &key, false), Bug);
        EXPECT_THROW(set->contains(world.state({0, 0, 0, 0})), Bug);
    }
}

}  // namespace

namespace {

// Entries hold handles into the storages REDUCE chose: the same value again
// keeps them, another value is refused while any entry is alive.
TEST_F(StateSetFaultsTest, ReduceChangesOnlyAnEmptyStorageSet) {
    for (bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce" : "copy");
        StateSetWorld world(2);
        auto set = world.configured({"storage", [] { return search::makeStorageStateSet(); }, reduce, false});
        GlobalState* stored = world.state({1, 0, 5, 6}, {le(1, 0, 3), le(2, 1, 1)}, 4);
        StateKey key = nullptr;
        ASSERT_EQ(set->insert(stored, true, &key, false), InsertStoredLocked);

        set->setOption(search::keys::REDUCE, &reduce);
        set->init();
        GlobalState* got = world.blank();
        set->get(key, got);
        EXPECT_TRUE(statesettest::sameState(*got, *stored));
        EXPECT_TRUE(set->contains(stored));

        const bool other = !reduce;
        try {
            set->setOption(search::keys::REDUCE, &other);
            ADD_FAILURE() << "no exception";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "REDUCE changed on a non-empty state set");
        }
        // A key still out holds an entry that is no longer in the set.
        set->remove(key);
        EXPECT_EQ(set->size(), 0);
        EXPECT_THROW(set->setOption(search::keys::REDUCE, &other), Bug);
        set->get(key, got);
        EXPECT_TRUE(statesettest::sameState(*got, *stored));
        set->release(key);

        // Empty now: the new value takes effect with new storages.
        set->setOption(search::keys::REDUCE, &other);
        EXPECT_EQ(dynamic_cast<search::CompactStateSet&>(*set).reduce(), other);
        set->init();
        ASSERT_EQ(set->insert(stored, true, &key, false), InsertStoredLocked);
        set->get(key, got);
        EXPECT_TRUE(statesettest::sameState(*got, *stored));
        set->release(key);
    }
}

TEST_F(StateSetFaultsTest, StorageSetRefusesStatesBeforeInit) {
    StateSetWorld world(1);
    std::unique_ptr<search::AbstractStateSet> set(search::makeStorageStateSet());
    set->setOption(search::keys::SYSTEM, &world.system());
    StateKey key = nullptr;
    EXPECT_FALSE(set->contains(world.state({0, 0, 0, 0})));
    EXPECT_THROW(set->insert(world.state({0, 0, 0, 0}), true, &key, false), Bug);
    EXPECT_EQ(set->liveEntries(), 0);
}

}  // namespace

namespace {

// A set told to cover by equal zones only stores a zone beside every other
// zone of its discrete part, the larger and the smaller alike (a search
// within the clock range must explore a smaller zone whose successors stay
// within the range where a larger one's pass it), and covers a state only by
// an equal zone at no greater cost, replacing one only by a cheaper state of
// an equal zone. It is told so while empty.
TEST_F(StateSetFaultsTest, SetOfEqualZonesStoresEveryOtherZoneOfADiscretePart) {
    for (bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce" : "copy");
        StateSetWorld world(2);
        GlobalState::setCostFunction(&statesettest::costByMeta);
        auto set = world.configured({"storage", [] { return search::makeStorageStateSet(); }, reduce, false});
        auto& equalZones = dynamic_cast<search::CompactStateSet&>(*set);
        equalZones.coverByEqualZonesOnly();
        const Discrete discrete{0, 0, 1, 1};
        StateKey key = nullptr;
        EXPECT_EQ(set->insert(world.state(discrete, {le(1, 0, 2)}, 3), false, &key, false), InsertStored);
        EXPECT_EQ(set->insert(world.state(discrete, {le(1, 0, 5)}, 3), false, &key, false), InsertStored);
        EXPECT_EQ(set->insert(world.state(discrete, {le(1, 0, 1)}, 3), false, &key, false), InsertStored);
        EXPECT_EQ(set->size(), 3);
        EXPECT_EQ(set->insert(world.state(discrete, {le(1, 0, 2)}, 4), false, &key, false), InsertCovered);
        EXPECT_EQ(set->insert(world.state(discrete, {le(1, 0, 2)}, 2), false, &key, false), InsertStored);
        EXPECT_EQ(set->size(), 3);
        EXPECT_TRUE(set->contains(world.state(discrete, {le(1, 0, 5)}, 3)));
        EXPECT_FALSE(set->contains(world.state(discrete, {le(1, 0, 3)}, 3)));
        EXPECT_FALSE(set->contains(world.state(discrete, {le(1, 0, 2)}, 1)));
        EXPECT_THROW(equalZones.coverByEqualZonesOnly(), Bug);
        GlobalState::setCostFunction(nullptr);
    }
}

}  // namespace
