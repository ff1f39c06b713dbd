/*
 * Checks the bit sets that record which channels a location sends and receives on, and the
 * fixed-capacity containers that hold locations. The channel tests work on bare sets, which must
 * be resized before ids are added. The location tests build a system at and just past its size
 * limit, then fill a small vector until it refuses, and go on using the pointers handed out
 * earlier.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "model/fixtures/ModelTest.h"
#include "model/ControlState.h"
#include "model/RuntimeError.h"
#include "model/System.h"

using namespace model;

namespace {

using fixtures::ModelTest;

TEST(ChannelSet, ThirtyThreeChannelsTakeTwoWordsAndIdThirtyThreeIsBitZeroOfTheSecond) {
    ChannelSet set;
    set.resize(33);
    EXPECT_EQ(set.receiveWords().size(), 2u);
    EXPECT_EQ(set.sendWords().size(), 2u);
    EXPECT_FALSE(set.any());
    // Ids count from zero, so the 33rd channel is 32: with 32 bits to a word it falls in word 32 /
    // 32 = 1 at bit 32 % 32 = 0, which makes that word 1.
    set.addSend(33 - 1);
    EXPECT_EQ(set.sendWords()[1], 1u);
    EXPECT_EQ(set.sendWords()[0], 0u);
    EXPECT_TRUE(set.any());
}

TEST(ChannelSet, MatchesOnlyASendAgainstAReceive) {
    ChannelSet sends, receives, alsoSends, receivesElsewhere;
    for (ChannelSet* set : {&sends, &receives, &alsoSends, &receivesElsewhere}) set->resize(5);
    sends.addSend(2);
    alsoSends.addSend(2);
    receives.addReceive(2);
    receivesElsewhere.addReceive(3);
    EXPECT_TRUE(sends.matches(receives));
    EXPECT_TRUE(receives.matches(sends));
    EXPECT_FALSE(sends.matches(alsoSends));
    EXPECT_FALSE(sends.matches(receivesElsewhere));
}

class Locations : public ModelTest {};

TEST_F(Locations, AtMost65535LocationsInASystem) {
    base::Handle<System> largest(new System(65535));
    EXPECT_EQ(largest->locations().capacity(), 65535);
    try {
        System tooLarge(65536);
        FAIL() << "a system of 65536 locations was built";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Cannot handle systems with more than 65535 locations");
    }
}

TEST_F(Locations, AddingBeyondTheCapacityAnswersNullAndKeepsTheOthersInPlace) {
    ControlStateVector vector(2);
    ControlState* first = vector.add(0, 0, "a", true, false);
    ControlState* second = vector.add(0, 1, "b", false, true);
    EXPECT_EQ(vector.add(0, 2, "c", false, false), nullptr);
    EXPECT_EQ(vector.size(), 2);
    EXPECT_EQ(&vector.at(0), first);
    EXPECT_EQ(second->index(), 1);
    EXPECT_EQ(second->localIndex(), 1);
    EXPECT_TRUE(first->isCommitted());
    EXPECT_TRUE(second->isUrgent());
    EXPECT_EQ(first->name(), "a");
    EXPECT_FALSE(first->invariant());

    std::ostringstream out;
    // The constraint list is empty while the text is not, so the output shows that printing uses
    // the stored text and not the constraints.
    first->setInvariant(fixtures::clockConstraints({}), "x <= 5");
    first->printInvariant(out);
    EXPECT_EQ(out.str(), "{ x <= 5}\n");
}

}  // namespace
