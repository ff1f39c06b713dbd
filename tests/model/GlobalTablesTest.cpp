/*
 * Checks the program-wide tables of clocks, channels and variables: how entries are numbered,
 * looked up, refused, cleared and written out as initial values. The tests call the static tables
 * directly instead of going through the model builder. The numbers they expect count from empty
 * tables, so leftovers of an earlier model would break them.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/fixtures/ModelTest.h"
#include "model/GlobalTables.h"
#include "model/RuntimeError.h"

using namespace model;

namespace {

using fixtures::ModelTest;

class GlobalTables : public ModelTest {};

TEST_F(GlobalTables, ChannelIdsStartAtOneAndUrgentOnesAreCounted) {
    EXPECT_EQ(ChannelInfo::add(false, false, "a", 0), 1);
    EXPECT_EQ(ChannelInfo::add(true, false, "b", 0), 2);
    EXPECT_EQ(ChannelInfo::add(false, true, "c", 0), 3);
    EXPECT_EQ(ChannelInfo::urgentCount(), 1);
    // A code is a signed id: its sign is dropped to find the channel, so -3 finds the third one.
    // Ids start at 1 because 0 has no distinct negative.
    EXPECT_EQ(ChannelInfo::ofCode(-3).name, "c");
    EXPECT_TRUE(ChannelInfo::ofCode(2).urgent);
}

TEST_F(GlobalTables, VariableNamesAreUniquePerTable) {
    VariableInfo& metas = VariableInfo::metas();
    EXPECT_EQ(metas.add("#depth", 0, 10, 0), 0);
    try {
        metas.add("#depth", 0, 10, 0);
        FAIL() << "a second #depth was accepted";
    } catch (const RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Duplicate variables added to VariableInfo.");
    }
    // The refused add leaves the table as it was, and the same name is still free in the integers
    // table, which is separate.
    EXPECT_EQ(metas.size(), 1);
    EXPECT_EQ(VariableInfo::integers().add("#depth", 0, 10, 0), 0);
    EXPECT_EQ(VariableInfo::integers().indexOf("#depth"), 0);
    EXPECT_EQ(VariableInfo::integers().indexOf("missing"), -1);
}

TEST_F(GlobalTables, ClockNamesMayRepeat) {
    EXPECT_EQ(ClockInfo::add("t(0)"), 0);
    EXPECT_EQ(ClockInfo::add("x"), 1);
    EXPECT_EQ(ClockInfo::add("x"), 2);
    // Among clocks of the same name the first one added is found.
    EXPECT_EQ(ClockInfo::indexOf("x"), 1);
    EXPECT_EQ(ClockInfo::indexOf("y"), -1);
}

TEST_F(GlobalTables, ClockTableStopsAtTheZoneLibrarysLimit) {
    for (int clock = 0; clock < ClockInfo::kMaxClocks; ++clock)
        ASSERT_EQ(ClockInfo::add("c" + std::to_string(clock)), clock);
    try {
        ClockInfo::add("one too many");
        FAIL() << "a clock beyond the limit was accepted";
    } catch (const RuntimeError& error) {
        // The message names one clock fewer than the table holds, because entry 0 is the reference
        // clock and not one of the user's.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot handle systems with more than " +
                      std::to_string(zones::kMaxDimension - 1) + " clocks");
    }
    EXPECT_EQ(ClockInfo::size(), zones::kMaxDimension);
}

TEST_F(GlobalTables, ClearingEmptiesEveryTableForTheNextModel) {
    ClockInfo::add("t(0)");
    ClockInfo::add("x");
    ClockInfo::setHiddenClock(1);
    ChannelInfo::add(true, false, "a", 0);
    VariableInfo::integers().add("i", 0, 1, 0);
    VariableInfo::metas().add("m", 0, 1, 0);
    GlobalState::setCostFunction([](const GlobalState*) { return 7; });

    clearGlobalTables();

    EXPECT_EQ(ClockInfo::hiddenClock(), -1);
    EXPECT_EQ(ChannelInfo::urgentCount(), 0);
    EXPECT_EQ(stateCostFunction(), nullptr);
    // The same names are added again on purpose: a variable left in its table would raise the
    // duplicate error, and other leftovers would shift the numbers.
    EXPECT_EQ(ClockInfo::add("t(0)"), 0);
    EXPECT_EQ(ChannelInfo::add(false, false, "a", 0), 1);
    EXPECT_EQ(VariableInfo::integers().add("i", 0, 1, 0), 0);
    EXPECT_EQ(VariableInfo::metas().add("m", 0, 1, 0), 0);
}

TEST_F(GlobalTables, InitialValuesSkipTheCountWord) {
    VariableInfo::integers().add("i0", 0, 9, 4);
    VariableInfo::integers().add("i1", -9, 9, -3);
    VariableInfo::metas().add("m0", 0, 9, 8);
    // Word 0 holds the count and belongs to the caller; values go in from word 1, so {2, 111, 111,
    // 111} becomes {2, 4, -3, 111}. The trailing 111 is a guard that must survive.
    int integers[] = {2, 111, 111, 111};
    int metas[] = {1, 111, 111};
    VariableInfo::integers().writeInitialValues(integers);
    VariableInfo::metas().writeInitialValues(metas);
    EXPECT_EQ(integers[0], 2);
    EXPECT_EQ(integers[1], 4);
    EXPECT_EQ(integers[2], -3);
    EXPECT_EQ(integers[3], 111) << "written past the block";
    EXPECT_EQ(metas[0], 1);
    EXPECT_EQ(metas[1], 8);
    EXPECT_EQ(metas[2], 111) << "written past the block";
}

}  // namespace
