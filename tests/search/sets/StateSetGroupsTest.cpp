// The entries of a discrete part in a group: the sets that group must answer
// as they did with the entries in a chain, beside a discrete part of the
// same hash whose entries form a group of their own, in a model with and
// without meta variables.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "StateSetFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/sets/CompactStateSet.h"
#include "search/sets/StateSet.h"

using namespace model;

namespace {

using search::AbstractStateSet;
using search::StateKey;
using statesettest::le;
using statesettest::StateSetWorld;

class StateSetGroupsTest : public fixtures::ModelTest {};

// Two discrete parts of one hash.
constexpr statesettest::Discrete kLeft = statesettest::kCollidingLeft;
constexpr statesettest::Discrete kRight = statesettest::kCollidingRight;

// More entries per part than make a group, so that some join it later.
constexpr int kPoints = AbstractStateSet::kGroupSize + 4;

// The zone of the single valuation x1 = k, x2 = kPoints - k: no two of them
// relate.
std::vector<zones::constraint_t> point(int k) {
    return {le(1, 0, k), le(0, 1, -k), le(2, 0, kPoints - k), le(0, 2, k - kPoints)};
}

TEST_F(StateSetGroupsTest, GroupedEntriesAnswerAsChainedOnesAndLeaveAPartOfTheSameHashAlone) {
    for (const bool withMeta : {true, false}) {
        for (const statesettest::SetKind& kind : statesettest::allSetKinds(false)) {
            if (dynamic_cast<search::CompactStateSet*>(kind.make().get()) == nullptr) continue;
            SCOPED_TRACE(::testing::Message() << kind.name << (withMeta ? " with" : " without") << " meta");
            StateSetWorld world(2, withMeta);
            auto set = world.configured(kind);
            std::vector<StateKey> leftKeys(kPoints, nullptr);
            for (int k = 0; k < kPoints; ++k) {
                ASSERT_EQ(set->insert(world.state(kLeft, point(k)), true, &leftKeys[k], false),
                          search::InsertStoredLocked);
                ASSERT_EQ(set->insert(world.state(kRight, point(k)), false, nullptr, k % 2 == 0), search::InsertStored);
                // A group forms when the kGroupSize-th entry of a part comes.
                EXPECT_EQ(set->groupCount(), k + 1 < AbstractStateSet::kGroupSize ? 0 : 2) << k;
            }
            EXPECT_EQ(set->size(), 2 * kPoints);

            for (int k = 0; k < kPoints; ++k) {
                SCOPED_TRACE(k);
                EXPECT_TRUE(set->contains(world.state(kLeft, point(k))));
                EXPECT_TRUE(set->contains(world.state(kRight, point(k))));
                EXPECT_FALSE(set->contains(world.state(kLeft, {le(1, 0, k), le(0, 1, -k)})));
                EXPECT_EQ(set->insert(world.state(kRight, point(k)), false, nullptr, false), search::InsertCovered);
                GlobalState* got = world.blank();
                set->get(leftKeys[k], got);
                EXPECT_TRUE(statesettest::sameState(*got, *world.state(kLeft, point(k))));
            }
            EXPECT_EQ(statesettest::enumerateAll(*set).size(), static_cast<size_t>(2 * kPoints));

            // A grouped entry taken out by its key, twice.
            set->remove(leftKeys[5]);
            set->remove(leftKeys[5]);
            EXPECT_FALSE(set->isStored(leftKeys[5]));
            EXPECT_FALSE(set->contains(world.state(kLeft, point(5))));
            EXPECT_EQ(set->size(), 2 * kPoints - 1);
            set->release(leftKeys[5]);

            // A zone holding every point of the left part replaces all its
            // entries; the first locked one forwards its key to it. The
            // right part keeps every entry.
            GlobalState* whole = world.state(kLeft, {le(1, 0, kPoints), le(2, 0, kPoints)});
            StateKey unused = nullptr;
            EXPECT_EQ(set->insert(whole, true, &unused, false), search::InsertStored);
            EXPECT_EQ(unused, nullptr);
            EXPECT_EQ(set->size(), kPoints + 1);
            int forwarded = 0;
            for (int k = 0; k < kPoints; ++k) {
                if (k == 5) continue;
                SCOPED_TRACE(k);
                EXPECT_TRUE(set->contains(world.state(kRight, point(k))));
                EXPECT_TRUE(set->contains(world.state(kLeft, point(k))));
                if (set->isForwarded(leftKeys[k])) {
                    ++forwarded;
                    EXPECT_TRUE(set->isStored(leftKeys[k]));
                    GlobalState* got = world.blank();
                    set->get(leftKeys[k], got);
                    EXPECT_TRUE(statesettest::sameState(*got, *whole));
                }
            }
            EXPECT_EQ(forwarded, 1);
            for (int k = 0; k < kPoints; ++k)
                if (k != 5) set->release(leftKeys[k]);
            EXPECT_EQ(set->liveEntries(), kPoints + 1);

            // The purge keeps the marked right entries, in their group.
            set->purge();
            EXPECT_EQ(set->size(), kPoints / 2);
            EXPECT_EQ(set->liveEntries(), kPoints / 2);
            for (int k = 0; k < kPoints; ++k)
                EXPECT_EQ(set->contains(world.state(kRight, point(k))), k % 2 == 0) << k;
            EXPECT_FALSE(set->contains(whole));
            for (StateKey key : statesettest::enumerateAll(*set)) set->remove(key);
            EXPECT_EQ(set->size(), 0);
            EXPECT_EQ(set->groupCount(), 0);
            EXPECT_EQ(set->liveEntries(), 0);
        }
    }
}

// Zones of many clocks group from a few entries of a discrete part, whose
// order the table chains of a clone set: it starts with 16 buckets and
// doubles above 32 entries, and each doubling turns every chain around.
constexpr int kClocks = 17;
constexpr int kWidePoints = 6;
constexpr int kPastFirstDoubling = 40;

// A clone of the kind's set, initialised, as the search makes its sets.
std::unique_ptr<AbstractStateSet> smallClone(StateSetWorld& world, const statesettest::SetKind& kind) {
    std::unique_ptr<search::StateSet<StateKey>> cloned = world.configured(kind)->clone();
    std::unique_ptr<AbstractStateSet> set(dynamic_cast<AbstractStateSet*>(cloned.release()));
    if (set != nullptr) set->init();
    return set;
}

// States of other discrete parts than the points', one each, until the
// table would have doubled.
void passFirstDoubling(AbstractStateSet& set, StateSetWorld& world) {
    for (int part = 0; set.size() < kPastFirstDoubling; ++part)
        ASSERT_EQ(set.insert(world.state({part % 2, 1, part + 10, part}, {le(1, 0, 3)}), false, nullptr, false),
                  search::InsertStored);
}

// The chain's order decides which replaced locked entry forwards its key to
// the new one, and so where the search meets it: newest first, until the
// table doubles. The groups of such zones must keep that order.
TEST_F(StateSetGroupsTest, WideGroupsForwardTheKeyThatTheTableChainWouldHave) {
    for (const statesettest::SetKind& kind : statesettest::allSetKinds(false)) {
        for (const bool doubled : {false, true}) {
            SCOPED_TRACE(::testing::Message() << kind.name << (doubled ? " after" : " before") << " a doubling");
            StateSetWorld world(kClocks);
            std::unique_ptr<AbstractStateSet> set = smallClone(world, kind);
            ASSERT_NE(set, nullptr);
            std::vector<StateKey> keys(kWidePoints, nullptr);
            for (int k = 0; k < kWidePoints; ++k)
                ASSERT_EQ(set->insert(world.state(kLeft, point(k)), true, &keys[k], false), search::InsertStoredLocked);
            EXPECT_EQ(set->groupCount(), 1);
            if (doubled) passFirstDoubling(*set, world);
            GlobalState* whole = world.state(kLeft, {le(1, 0, kPoints), le(2, 0, kPoints)});
            ASSERT_EQ(set->insert(whole, false, nullptr, false), search::InsertStored);
            const int first = doubled ? 0 : kWidePoints - 1;
            for (int k = 0; k < kWidePoints; ++k) EXPECT_EQ(set->isForwarded(keys[k]), k == first) << k;
            for (StateKey key : keys) set->release(key);
        }
    }
}

// A group turned around with its table keeps each summary with its entry:
// a summary paired with another entry rules out the comparisons that relate
// the two, so that a state already held would be stored again, and a state
// holding an entry would be stored beside it. Each point is then held
// still, and a zone of one point and a little more replaces it alone.
TEST_F(StateSetGroupsTest, WideGroupsTurnedAroundKeepEachSummaryWithItsEntry) {
    for (const statesettest::SetKind& kind : statesettest::allSetKinds(false)) {
        SCOPED_TRACE(kind.name);
        StateSetWorld world(kClocks);
        std::unique_ptr<AbstractStateSet> set = smallClone(world, kind);
        ASSERT_NE(set, nullptr);
        for (int k = 0; k < kWidePoints; ++k)
            ASSERT_EQ(set->insert(world.state(kLeft, point(k)), false, nullptr, false), search::InsertStored);
        passFirstDoubling(*set, world);
        const int stored = set->size();
        for (int k = 0; k < kWidePoints; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(set->insert(world.state(kLeft, point(k)), false, nullptr, false), search::InsertCovered);
            EXPECT_TRUE(set->contains(world.state(kLeft, point(k))));
            // x1 = k, kPoints - k <= x2 < kPoints - k + 1: point k and the
            // valuations just above it, no other point.
            std::vector<zones::constraint_t> longer = point(k);
            longer[2] = zones::constraint_t{2, 0, zones::strictBound(kPoints - k + 1)};
            EXPECT_EQ(set->insert(world.state(kLeft, longer), false, nullptr, false), search::InsertStored);
            EXPECT_EQ(set->size(), stored);
        }
    }
}

}  // namespace
