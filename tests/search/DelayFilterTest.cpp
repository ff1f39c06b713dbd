/*
 * Runs the delay filters on hand-built one-state inputs and reads the clock bounds that arrive
 * downstream. The table test builds a small system per row, shapes the start zone, and puts one
 * item through the filter into a recorder, so a row's expectation is either no item at all or one
 * item with known upper bounds. The second test drives the priced filter, first from a location
 * where time may not pass and then from one where it may, where an exception is expected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SearchFixture.h"
#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "search/DelayFilter.h"

using namespace model;

using base::Bug;

namespace {

using fixtures::atMost;
using fixtures::HandBuiltSystem;
using searchtest::ItemRecorder;

// Clocks x (1) and y (2); process 0 sits in a location with the invariant
// y <= 1; the state's zone is x in [0, 2], y in [0, 3] (or y in [2, 3]).
// Delay then invariant leaves x <= 3 (x - y <= 2 survives the delay); the
// invariant alone leaves x <= 2.
struct DelayRow {
    const char* name;
    void (*build)(HandBuiltSystem&, fixtures::LocationSpec& start);
    // Selects the expected upper bound of x: 3 if time may pass, 2 if not.
    bool delays;
    // Both input and expectation: it adds y >= 2 to the start zone and makes the test expect that
    // nothing is passed on.
    bool dropped;
};

void PrintTo(const DelayRow& row, std::ostream* out) { *out << row.name; }

const DelayRow kRows[] = {
    {"PlainStateIsDelayedAndCut", [](HandBuiltSystem&, fixtures::LocationSpec&) {}, true, false},
    {"CommittedLocationPreventsDelay",
     [](HandBuiltSystem&, fixtures::LocationSpec& start) { start.committedLocation(); }, false, false},
    {"UrgentLocationPreventsDelay", [](HandBuiltSystem&, fixtures::LocationSpec& start) { start.urgent(); },
     false, false},
    {"EnabledUrgentHandshakePreventsDelay",
     [](HandBuiltSystem& m, fixtures::LocationSpec&) {
         int u = m.channel("u", true);
         m.process("S").locationsNamed(1).edge(0, 0).sendOn(u);
         m.process("R").locationsNamed(1).edge(0, 0).receiveOn(u);
     },
     false, false},
    {"DisabledUrgentHandshakeLetsTimePass",
     [](HandBuiltSystem& m, fixtures::LocationSpec&) {
         int u = m.channel("u", true);
         m.process("S").locationsNamed(1).edge(0, 0).sendOn(u);
         // The constant 0 guard keeps the receiver disabled, so no handshake on u is possible and
         // the urgent channel does not stop time.
         m.process("R").locationsNamed(1).edge(0, 0).receiveOn(u).guard(fixtures::constant(0));
     },
     true, false},
    {"InvariantThatEmptiesTheZoneDropsTheState", [](HandBuiltSystem&, fixtures::LocationSpec&) {}, true, true},
};

class DelayTable : public fixtures::ModelTest, public ::testing::WithParamInterface<DelayRow> {};

TEST_P(DelayTable, DelaysWhereTimeMayPassAndAppliesInvariants) {
    const DelayRow& row = GetParam();
    int x = model.clock("x");
    int y = model.clock("y");
    auto& start = model.process("P").location("start").invariant(fixtures::clockConstraints({atMost(y, 0, 1)}));
    // The row must change the model before buildPrepared; P already exists, so it keeps index 0
    // whatever processes the row adds.
    row.build(model, start);
    base::Handle<System> system = model.buildPrepared();
    // One entry per process, all in location 0: one for most rows, three where S and R were added.
    GlobalState* state = fixtures::makeState(*system, std::vector<int>(static_cast<size_t>(system->processCount()), 0));
    std::vector<zones::constraint_t> zone = {atMost(x, 0, 2), atMost(y, 0, 3)};
    // 0 - y <= -2 means y >= 2. With the invariant y <= 1 the zone becomes empty, and delay cannot
    // help because it only raises clocks.
    if (row.dropped) zone.push_back(atMost(0, y, -2));
    ASSERT_TRUE(fixtures::setZone(*state, zone));

    search::DelayFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    search::TransitionItem item{state, search::emptyEdgeArray()};
    EXPECT_EQ(filter.put(&item), !row.dropped);
    if (row.dropped) {
        EXPECT_TRUE(sink.seen.empty());
        return;
    }
    ASSERT_EQ(sink.seen.size(), 1u);
    const std::vector<int32_t>& bounds = sink.seen[0].bounds;
    // Two clocks plus the reference clock 0. Entry [i * dim] is row i, column 0, which is the
    // upper bound of clock i.
    const int dim = 3;
    EXPECT_EQ(bounds[y * dim], zones::nonStrictBound(1));
    EXPECT_EQ(bounds[x * dim], zones::nonStrictBound(row.delays ? 3 : 2));
}

INSTANTIATE_TEST_SUITE_P(DelayFilter, DelayTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

class PricedDelayFilterTest : public fixtures::ModelTest {};

// Priced delay is not supported: only where time may not pass does the
// priced filter get anywhere.
TEST_F(PricedDelayFilterTest, WorksOnlyWhereTimeMayNotPass) {
    int x = model.clock("x");
    auto& p = model.process("P");
    p.location("plain");
    p.location("committed").committedLocation().invariant(fixtures::clockConstraints({atMost(x, 0, 1)}));
    base::Handle<System> system = model.buildPrepared();
    search::PricedDelayFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);

    search::TransitionItem committed{fixtures::makeState(*system, {1}), search::emptyEdgeArray()};
    EXPECT_TRUE(filter.put(&committed));
    ASSERT_EQ(sink.seen.size(), 1u);
    // The dimension is 2 here. A delay followed by the invariant x <= 1 would have given the bound
    // 1, so 0 shows that no time passed.
    EXPECT_EQ(sink.seen[0].bounds[x * 2], zones::nonStrictBound(0));

    search::TransitionItem plain{fixtures::makeState(*system, {0}), search::emptyEdgeArray()};
    try {
        filter.put(&plain);
        ADD_FAILURE() << "no exception";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Not implemented");
    }
    // Still the one item from the committed location: the failed put passed nothing on.
    EXPECT_EQ(sink.seen.size(), 1u);
}

}  // namespace
