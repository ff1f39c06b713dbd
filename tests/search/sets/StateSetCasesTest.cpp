#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include "StateSetFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/sets/CompactStateSet.h"
#include "search/sets/ConvexHullStateSet.h"
#include "search/sets/DiscreteHash.h"
#include "search/sets/StorageStateSet.h"
#include "search/sets/StateSet.h"

using namespace model;

namespace {

using search::InsertCovered;
using search::InsertStored;
using search::InsertStoredLocked;
using search::StateKey;
using statesettest::Discrete;
using statesettest::le;
using statesettest::SetKind;
using statesettest::StateSetWorld;

class StateSetCasesTest : public fixtures::ModelTest {};

const Discrete kOne{0, 0, 1, 2};
const Discrete kTwo{1, 0, 1, 2};
const Discrete kThree{0, 1, 0, 0};

struct Case {
    std::string name;
    bool forHull;
    std::function<void(StateSetWorld&, search::AbstractStateSet&, const SetKind&)> run;
};

std::vector<Case> cases() {
    return {
        {"an empty set", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             EXPECT_FALSE(set.contains(world.state(kOne)));
             EXPECT_EQ(set.size(), 0);
             EXPECT_TRUE(statesettest::enumerateAll(set).empty());
         }},
        {"the same state twice", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             StateKey key = nullptr;
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}), false, &key, false), InsertStored);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}), true, &key, false), InsertCovered);
             EXPECT_EQ(key, nullptr);
             EXPECT_EQ(set.size(), 1);
             EXPECT_EQ(set.liveEntries(), 1);
             EXPECT_TRUE(set.contains(world.state(kOne, {le(1, 0, 2)})));
             EXPECT_FALSE(set.contains(world.state(kOne, {le(1, 0, 4)})));
             EXPECT_FALSE(set.contains(world.state(kTwo, {le(1, 0, 3)})));
         }},
        {"a larger zone replaces a locked entry and takes over its key", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind& kind) {
             StateKey key = nullptr;
             ASSERT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}), true, &key, false), InsertStoredLocked);
             EXPECT_FALSE(set.isForwarded(key));
             StateKey unused = nullptr;
             GlobalState* larger = world.state(kOne, {le(1, 0, 5)});
             larger->setTraceIndex(17);
             larger->setStoreFlag(1);
             EXPECT_EQ(set.insert(larger, true, &unused, false), InsertStored);
             EXPECT_EQ(unused, nullptr);
             EXPECT_EQ(set.size(), 1);
             EXPECT_TRUE(set.isStored(key));
             // The hull set widens its entry in place: nothing is forwarded.
             EXPECT_EQ(set.isForwarded(key), !kind.hull);
             GlobalState* got = world.blank();
             set.get(key, got);
             EXPECT_TRUE(statesettest::sameState(*got, *larger));
             // The hull set widens the stored state's zone and keeps the
             // rest, but for the store flag of a kept state.
             EXPECT_EQ(got->traceIndex(), kind.hull ? -1 : 17);
             EXPECT_EQ(got->storeFlag(), 1);
             // The hull set widens its entry in place; the others forward.
             EXPECT_EQ(set.liveEntries(), kind.hull ? 1 : 2);
             set.release(key);
             EXPECT_EQ(set.liveEntries(), 1);
             EXPECT_EQ(set.size(), 1);
         }},
        {"a chain of replacements leads the key to the last, and holds only the key's entry beside it", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind& kind) {
             StateKey key = nullptr;
             StateKey unused = nullptr;
             GlobalState* first = world.state(kOne, {le(1, 0, 1)});
             first->setTraceIndex(4);
             ASSERT_EQ(set.insert(first, true, &key, false), InsertStoredLocked);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 2)}), false, &unused, false), InsertStored);
             EXPECT_EQ(set.liveEntries(), kind.hull ? 1 : 2);
             // Every later replacement frees the one before: a key that
             // waits long under a state widened again and again holds two
             // entries, not one per widening.
             for (int bound = 3; bound < 40; ++bound)
                 EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, bound)}), false, &unused, false), InsertStored);
             GlobalState* last = world.state(kOne, {le(1, 0, 40)});
             EXPECT_EQ(set.insert(last, false, &unused, false), InsertStored);
             EXPECT_EQ(set.liveEntries(), kind.hull ? 1 : 2);
             EXPECT_EQ(set.isForwarded(key), !kind.hull);
             EXPECT_EQ(set.traceIndex(key), 4) << "the key keeps the trace index it was handed out with";
             EXPECT_TRUE(set.isStored(key));
             GlobalState* got = world.blank();
             set.get(key, got);
             EXPECT_TRUE(statesettest::sameState(*got, *last));
             // The last entry holds the key: a purge keeps it.
             set.purge();
             EXPECT_EQ(set.size(), 1);
             set.release(key);
             EXPECT_EQ(set.liveEntries(), 1);
             set.purge();
             EXPECT_EQ(set.liveEntries(), 0);
             EXPECT_EQ(set.size(), 0);
         }},
        {"costs: an equal zone replaces a dearer entry, is covered by a cheaper or equal one", false,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             GlobalState::setCostFunction(&statesettest::costByMeta);
             StateKey key = nullptr;
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}, 5), false, &key, false), InsertStored);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}, 5), false, &key, false), InsertCovered);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}, 7), false, &key, false), InsertCovered);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 2)}, 6), false, &key, false), InsertCovered);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}, 3), true, &key, false), InsertStoredLocked);
             EXPECT_EQ(set.size(), 1);
             GlobalState* got = world.blank();
             set.get(key, got);
             EXPECT_EQ(got->metas()[0], 3);
             // A cheaper state in a smaller zone, a dearer one in a larger
             // zone: each is stored beside the entry.
             StateKey unused = nullptr;
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 2)}, 1), false, &unused, false), InsertStored);
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 4)}, 9), false, &unused, false), InsertStored);
             EXPECT_EQ(set.size(), 3);
             EXPECT_TRUE(set.contains(world.state(kOne, {le(1, 0, 2)}, 1)));
             EXPECT_FALSE(set.contains(world.state(kOne, {le(1, 0, 2)}, 0)));
             EXPECT_FALSE(set.contains(world.state(kOne, {le(1, 0, 4)}, 8)));
             // A larger zone at no greater cost than all replaces all three,
             // and the key follows.
             EXPECT_EQ(set.insert(world.state(kOne, {le(1, 0, 4)}, 1), false, &unused, false), InsertStored);
             EXPECT_EQ(set.size(), 1);
             EXPECT_TRUE(set.isStored(key));
             set.release(key);
         }},
        {"a kept state (store flag 1) makes the entry that takes its place or covers it kept", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             const auto flagged = [&](Discrete discrete, int bound, int flag) {
                 GlobalState* state = world.state(discrete, {le(1, 0, bound)});
                 state->setStoreFlag(flag);
                 return state;
             };
             const auto flagOf = [&](StateKey key) {
                 GlobalState* got = world.blank();
                 set.get(key, got);
                 return got->storeFlag();
             };
             StateKey replaced = nullptr;
             StateKey covering = nullptr;
             StateKey forgotten = nullptr;
             StateKey unused = nullptr;
             // A kept entry taken over by a larger state to be forgotten.
             ASSERT_EQ(set.insert(flagged(kOne, 3, 1), true, &replaced, false), InsertStoredLocked);
             EXPECT_EQ(set.insert(flagged(kOne, 5, 0), false, &unused, false), InsertStored);
             EXPECT_EQ(flagOf(replaced), 1);
             // A state to be forgotten covering a kept state that arrives.
             ASSERT_EQ(set.insert(flagged(kTwo, 5, 0), true, &covering, false), InsertStoredLocked);
             EXPECT_EQ(set.insert(flagged(kTwo, 3, 1), false, &unused, false), InsertCovered);
             EXPECT_EQ(flagOf(covering), 1);
             // Only forgotten states: the entry stays one to forget.
             ASSERT_EQ(set.insert(flagged(kThree, 5, 0), true, &forgotten, false), InsertStoredLocked);
             EXPECT_EQ(set.insert(flagged(kThree, 3, 0), false, &unused, false), InsertCovered);
             EXPECT_EQ(set.insert(flagged(kThree, 6, 0), false, &unused, false), InsertStored);
             EXPECT_EQ(flagOf(forgotten), 0);
             set.release(replaced);
             set.release(covering);
             set.release(forgotten);
             EXPECT_EQ(set.size(), 3);
         }},
        {"release frees an entry that is out of the set and keeps one in it", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             StateKey removed = nullptr;
             StateKey kept = nullptr;
             ASSERT_EQ(set.insert(world.state(kOne), true, &removed, false), InsertStoredLocked);
             ASSERT_EQ(set.insert(world.state(kTwo), true, &kept, false), InsertStoredLocked);
             set.remove(removed);
             EXPECT_FALSE(set.isStored(removed));
             EXPECT_EQ(set.size(), 1);
             EXPECT_EQ(set.liveEntries(), 2);
             EXPECT_FALSE(set.contains(world.state(kOne)));
             set.release(removed);
             set.release(kept);
             EXPECT_EQ(set.liveEntries(), 1);
             EXPECT_EQ(set.size(), 1);
             EXPECT_TRUE(set.contains(world.state(kTwo)));
         }},
        {"purge keeps locked and marked entries and frees the others", true,
         [](StateSetWorld& world, search::AbstractStateSet& set, const SetKind&) {
             StateKey locked = nullptr;
             StateKey unused = nullptr;
             ASSERT_EQ(set.insert(world.state(kOne, {le(1, 0, 3)}), true, &locked, false), InsertStoredLocked);
             ASSERT_EQ(set.insert(world.state(kTwo), false, &unused, true), InsertStored);
             ASSERT_EQ(set.insert(world.state(kThree, {le(1, 0, 3)}), false, &unused, false), InsertStored);
             // A covered state inserted with the mark marks its cover.
             ASSERT_EQ(set.insert(world.state(kThree, {le(1, 0, 1)}), false, &unused, true), InsertCovered);
             ASSERT_EQ(set.insert(world.state({1, 1, 0, 0}), false, &unused, false), InsertStored);
             EXPECT_FALSE(set.isMarked(locked));
             set.purge();
             EXPECT_EQ(set.size(), 3);
             EXPECT_EQ(set.liveEntries(), 3);
             EXPECT_TRUE(set.contains(world.state(kOne, {le(1, 0, 3)})));
             EXPECT_TRUE(set.contains(world.state(kTwo)));
             EXPECT_TRUE(set.contains(world.state(kThree, {le(1, 0, 3)})));
             EXPECT_FALSE(set.contains(world.state({1, 1, 0, 0})));
             // A marked entry passes its mark on to the state replacing it.
             StateKey replacement = nullptr;
             ASSERT_EQ(set.insert(world.state(kThree, {le(1, 0, 4)}), true, &replacement, false),
                       InsertStoredLocked);
             EXPECT_TRUE(set.isMarked(replacement));
             set.release(locked);
             set.release(replacement);
             set.purge();
             EXPECT_EQ(set.size(), 2);
         }},
    };
}

TEST_F(StateSetCasesTest, SpecifiedCasesOnEveryClass) {
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        for (const Case& test : cases()) {
            if (kind.hull && !test.forHull) continue;
            SCOPED_TRACE(kind.name + ": " + test.name);
            StateSetWorld world(2);
            auto set = world.configured(kind);
            test.run(world, *set, kind);
        }
    }
}

}  // namespace

namespace {

TEST_F(StateSetCasesTest, ClonesAreEmptyWithTheSameSettings) {
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto set = world.configured(kind);
        StateKey key = nullptr;
        ASSERT_EQ(set->insert(world.state(kOne), false, &key, false), InsertStored);
        std::unique_ptr<search::StateSet<StateKey>> cloned = set->clone();
        std::unique_ptr<search::AbstractStateSet> clone(dynamic_cast<search::AbstractStateSet*>(cloned.release()));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(typeid(*clone), typeid(*set));
        EXPECT_EQ(clone->size(), 0);
        EXPECT_FALSE(clone->contains(world.state(kOne)));
        if (auto* compact = dynamic_cast<search::CompactStateSet*>(clone.get())) {
            EXPECT_EQ(compact->reduce(), kind.reduce);
        }
        // The clone has the system: once prepared it stores and gives back
        // states.
        clone->init();
        GlobalState* stored = world.state(kTwo, {le(1, 0, 4)}, 2);
        ASSERT_EQ(clone->insert(stored, true, &key, false), InsertStoredLocked);
        GlobalState* got = world.blank();
        clone->get(key, got);
        EXPECT_TRUE(statesettest::sameState(*got, *stored));
        clone->release(key);
        EXPECT_EQ(set->size(), 1);
    }
}

// A clone is the set of one sweep-line layer: it costs little while empty
// and grows, through several doublings of its table and of the storages
// under it, with every state still found. Pairs of states share a discrete
// part, and so a hash (the hull set merges such pairs, so it gets one of
// each); the states of every other discrete part are removed again.
TEST_F(StateSetCasesTest, ClonesStartSmallAndGrowKeepingEveryState) {
    constexpr int kDiscreteParts = 300;
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto prototype = world.configured(kind);
        std::unique_ptr<search::StateSet<StateKey>> cloned = prototype->clone();
        std::unique_ptr<search::AbstractStateSet> clone(dynamic_cast<search::AbstractStateSet*>(cloned.release()));
        ASSERT_NE(clone, nullptr);
        clone->init();
        EXPECT_EQ(clone->bucketCount(), 16);
        EXPECT_LE(clone->bytesInUse(), 1024u) << "an empty clone costs a few small tables";
        const std::vector<int> clocks = kind.hull ? std::vector<int>{1} : std::vector<int>{1, 2};
        const auto stateOf = [&](int part, int clock) {
            return world.state({part % 2, (part / 2) % 2, part, 7 - part}, {le(clock, 0, 3)});
        };
        std::vector<StateKey> keys;
        for (int part = 0; part < kDiscreteParts; ++part) {
            for (const int clock : clocks) {
                StateKey key = nullptr;
                ASSERT_EQ(clone->insert(stateOf(part, clock), true, &key, false), InsertStoredLocked);
                keys.push_back(key);
            }
        }
        EXPECT_GT(clone->bucketCount(), 64) << "the table doubled";
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int part = static_cast<int>(k / clocks.size());
            if (part % 2 == 0) clone->remove(keys[k]);
            clone->release(keys[k]);
        }
        EXPECT_EQ(clone->size(), kDiscreteParts / 2 * static_cast<int>(clocks.size()));
        for (int part = 0; part < kDiscreteParts; ++part) {
            for (const int clock : clocks) {
                EXPECT_EQ(clone->contains(stateOf(part, clock)), part % 2 == 1)
                    << "discrete part " << part << ", x" << clock;
            }
        }
    }
}

// The sets that count their bytes: a state's entry and zone are counted
// while it is stored and uncounted when it leaves; a covered state adds
// nothing. The integer vectors stay (their storage keeps them), so storing
// the state again comes back to the same count.
TEST_F(StateSetCasesTest, BytesInUseFollowTheStoredStates) {
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        auto probe = kind.make();
        if (dynamic_cast<search::StorageStateSet*>(probe.get()) == nullptr &&
            dynamic_cast<search::ConvexHullStateSet*>(probe.get()) == nullptr)
            continue;
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto set = world.configured(kind);
        const std::size_t empty = set->bytesInUse();
        EXPECT_GT(empty, 0u) << "the tables";
        StateKey key = nullptr;
        ASSERT_EQ(set->insert(world.state(kOne, {le(1, 0, 3)}), true, &key, false), InsertStoredLocked);
        const std::size_t stored = set->bytesInUse();
        EXPECT_GT(stored, empty);
        EXPECT_EQ(set->insert(world.state(kOne, {le(1, 0, 2)}), false, nullptr, false), InsertCovered);
        EXPECT_EQ(set->bytesInUse(), stored);
        set->remove(key);
        EXPECT_EQ(set->bytesInUse(), stored) << "the key still holds the entry";
        set->release(key);
        EXPECT_LT(set->bytesInUse(), stored);
        ASSERT_EQ(set->insert(world.state(kOne, {le(1, 0, 3)}), false, nullptr, false), InsertStored);
        EXPECT_EQ(set->bytesInUse(), stored);
    }
}

// A locked entry replaced by a covering state keeps its header for the key
// and gives its zone back: a state stored afterwards with that zone then
// costs as much as in a set where the replaced entry was freed outright.
TEST_F(StateSetCasesTest, ReplacedLockedEntryGivesItsZoneBack) {
    for (const SetKind& kind : statesettest::allSetKinds(false)) {
        if (dynamic_cast<search::StorageStateSet*>(kind.make().get()) == nullptr) continue;
        SCOPED_TRACE(kind.name);
        const auto costOfTheZoneAgain = [&](bool lockFirst) {
            StateSetWorld world(2);
            auto set = world.configured(kind);
            StateKey key = nullptr;
            EXPECT_NE(set->insert(world.state(kOne, {le(1, 0, 1), le(2, 0, 4)}), lockFirst, &key, false),
                      InsertCovered);
            EXPECT_EQ(set->insert(world.state(kOne, {le(1, 0, 6)}), false, nullptr, false), InsertStored);
            EXPECT_EQ(set->liveEntries(), lockFirst ? 2 : 1);
            const std::size_t before = set->bytesInUse();
            EXPECT_EQ(set->insert(world.state(kTwo, {le(1, 0, 1), le(2, 0, 4)}), false, nullptr, false),
                      InsertStored);
            const std::size_t cost = set->bytesInUse() - before;
            if (lockFirst) {
                set->release(key);
                EXPECT_EQ(set->liveEntries(), 2);
            }
            return cost;
        };
        EXPECT_EQ(costOfTheZoneAgain(true), costOfTheZoneAgain(false));
    }
}

// The bit-state list takes the discrete hash of the state it has just
// inserted from the set instead of hashing the state again: it must be that
// state's own, whatever the insertion or lookup answered.
TEST_F(StateSetCasesTest, LastDiscreteHashIsThatOfTheStateJustHandled) {
    for (const SetKind& kind : statesettest::allSetKinds(true)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(2);
        auto set = world.configured(kind);
        uint32_t hash = 0;
        EXPECT_FALSE(set->lastDiscreteHash(hash)) << "nothing handled yet";
        std::vector<uint32_t> words;
        auto expectHashOf = [&](GlobalState* state, const char* step) {
            ASSERT_TRUE(set->lastDiscreteHash(hash)) << step;
            EXPECT_EQ(hash, search::hashDiscretePart(*state, words).whole) << step;
        };
        GlobalState* stored = world.state(kOne, {le(1, 0, 3)});
        ASSERT_EQ(set->insert(stored, false, nullptr, false), InsertStored);
        expectHashOf(stored, "stored");
        GlobalState* other = world.state(kTwo);
        ASSERT_EQ(set->insert(other, false, nullptr, false), InsertStored);
        expectHashOf(other, "stored, another discrete part");
        GlobalState* covered = world.state(kOne, {le(1, 0, 2)});
        ASSERT_EQ(set->insert(covered, false, nullptr, false), InsertCovered);
        expectHashOf(covered, "covered");
        GlobalState* absent = world.state({1, 1, 0, 0});
        EXPECT_FALSE(set->contains(absent));
        expectHashOf(absent, "looked up");
    }
}

}  // namespace
