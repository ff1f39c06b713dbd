// The per-location tables of the local, lower/upper and active-clock filters,
// and how a state combines the tables of its processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "NormalisationFixture.h"
#include "model/GlobalTables.h"
#include "model/fixtures/ModelTest.h"
#include "search/normalisation/ActiveClockReductionFilter.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"

using namespace model;

namespace {

using namespace fixtures;
using namespace normtest;
using search::NormalisationInfo;
using zones::kNoConstant;

constexpr int32_t kNone = kNoConstant;
using Records = std::vector<std::vector<int32_t>>;

Records recordsOf(const search::LULocalNormalisationFilter& filter, const ControlState& location) {
    Records records;
    for (const search::LocalBound& r : filter.records(location)) records.push_back({r.clock, r.lower, r.upper});
    return records;
}

std::vector<int> activeOf(const search::ActiveClockReductionFilter& filter, System& system,
                          const std::vector<int>& locations) {
    GlobalState* state = makeState(system, locations);
    std::vector<uint8_t> flags(static_cast<size_t>(filter.dimension()));
    filter.activeClocks(*state, flags.data());
    state->release();
    std::vector<int> active;
    for (size_t clock = 0; clock < flags.size(); ++clock)
        if (flags[clock] != 0) active.push_back(static_cast<int>(clock));
    return active;
}

class LocalBoundsTest : public ThreeClockTest {
protected:
    // k -> l (resets x unless `carryThroughK`), l -> m guarded by x >= 3 and
    // resetting y, m -> l resetting x, m -> k; m has the invariant y <= 4.
    // A fresh builder each time, so that one test can build it twice.
    base::Handle<System> threeLocations(bool carryThroughK) {
        HandBuiltSystem fresh;
        auto& p = fresh.process("P");
        p.location("k");
        p.location("l");
        p.location("m").invariant(clockConstraints({atMost(y, 0, 4)}));
        auto& kl = p.edge(0, 1);
        if (!carryThroughK) kl.resetting({x});
        p.edge(1, 2).clockGuard(clockConstraints({atMost(0, x, -3)})).resetting({y});
        p.edge(2, 1).resetting({x});
        p.edge(2, 0);
        return fresh.buildPrepared();
    }

    ControlState& at(System& system, int process, int local) { return *system.process(process).location(local); }

    ZoneRecorder sink;
};

struct Expected {
    bool carryThroughK;
    std::vector<std::vector<int32_t>> local;  // per location k, l, m: constants of clocks 0..3
    std::vector<Records> lu;
    std::vector<Records> luMaxOnly;
    std::vector<std::vector<int>> active;
};

TEST_F(LocalBoundsTest, TablesFollowEdgesThatKeepTheClock) {
    // x >= 3 leaves l: in l the lower constant 3 only. A reset of x on every
    // edge into l stops it there; one edge k -> l without the reset carries
    // it to k, and on to m, which reaches k without resetting x.
    const std::vector<Expected> cases = {
        {false,
         {{0, kNone, kNone, kNone}, {0, 3, kNone, kNone}, {0, kNone, 4, kNone}},
         {{}, {{1, 3, kNone}}, {{2, kNone, 4}}},
         {{}, {{1, 3, 3}}, {{2, 4, 4}}},
         {{0}, {0, 1}, {0, 2}}},
        {true,
         {{0, 3, kNone, kNone}, {0, 3, kNone, kNone}, {0, 3, 4, kNone}},
         {{{1, 3, kNone}}, {{1, 3, kNone}}, {{2, kNone, 4}, {1, 3, kNone}}},
         {{{1, 3, 3}}, {{1, 3, 3}}, {{2, 4, 4}, {1, 3, 3}}},
         {{0, 1}, {0, 1}, {0, 1, 2}}},
    };
    for (const Expected& expected : cases) {
        SCOPED_TRACE(expected.carryThroughK ? "k -> l keeps x" : "every edge into l resets x");
        base::Handle<System> system = threeLocations(expected.carryThroughK);
        search::LocalNormalisationFilter local;
        wire(local, system.get(), nullptr, &sink);
        search::LULocalNormalisationFilter lu;
        wire(lu, system.get(), nullptr, &sink);
        search::LULocalNormalisationFilter luMaxOnly;
        const bool no = false;
        luMaxOnly.setOption(search::keys::EXTRAPOLATE_LU, &no);
        wire(luMaxOnly, system.get(), nullptr, &sink);
        search::ActiveClockReductionFilter active;
        wire(active, system.get(), nullptr, &sink);
        for (int location = 0; location < 3; ++location) {
            SCOPED_TRACE(location);
            const ControlState& l = at(*system, 0, location);
            std::vector<int32_t> row;
            for (int clock = 0; clock < 4; ++clock) row.push_back(local.bound(l, clock));
            EXPECT_EQ(row, expected.local[static_cast<size_t>(location)]);
            EXPECT_EQ(recordsOf(lu, l), expected.lu[static_cast<size_t>(location)]);
            EXPECT_EQ(recordsOf(luMaxOnly, l), expected.luMaxOnly[static_cast<size_t>(location)]);
            EXPECT_EQ(activeOf(active, *system, {location}), expected.active[static_cast<size_t>(location)]);
        }
    }
}

// A location reads the constants of its invariant, of its outgoing guards and
// of its targets' invariants on the clocks the edge keeps: what decides
// whether a valuation there can wait and take a transition.
TEST_F(LocalBoundsTest, ALocationReadsItsInvariantItsGuardsAndTheInvariantsItEntersWith) {
    // p (x <= 5) -> q on x >= 1 && z <= 4 resetting z; q has y <= 2 and
    // z <= 7, and q -> p on nothing.
    auto& p = model.process("P");
    p.location("p").invariant(clockConstraints({atMost(x, 0, 5)}));
    p.location("q").invariant(clockConstraints({atMost(y, 0, 2), atMost(z, 0, 7)}));
    p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -1), atMost(z, 0, 4)})).resetting({z});
    p.edge(1, 0);
    base::Handle<System> system = model.buildPrepared();
    const auto read = [&](int local) {
        Records records;
        for (const search::LocalBound& r : search::constantsReadIn(system->process(0), local, 4))
            records.push_back({r.clock, r.lower, r.upper});
        return records;
    };
    // In p z's own constant 4 only: q's z <= 7 is entered with z at 0. In q
    // p's x <= 5 too: q -> p keeps x.
    EXPECT_EQ(read(0), (Records{{x, 1, 5}, {z, kNone, 4}, {y, kNone, 2}}));
    EXPECT_EQ(read(1), (Records{{y, kNone, 2}, {z, kNone, 7}, {x, kNone, 5}}));
}

// Where a location crosses a clock, its record of it has both sides at the
// largest constant the location reads of it, and goes back as any record
// does, along the edges that keep the clock; a flag on a clock the location
// does not read changes nothing.
TEST_F(LocalBoundsTest, CrossedConstantsMeetWhereFlaggedAndGoBackAlongEdgesThatKeepTheClock) {
    base::Handle<System> system = threeLocations(true);
    const ControlState& k = at(*system, 0, 0);
    const ControlState& l = at(*system, 0, 1);
    const ControlState& m = at(*system, 0, 2);
    struct Case {
        const char* label;
        std::vector<std::pair<const ControlState*, int>> crossed;
        std::vector<Records> records;  // of k, l, m
    };
    const std::vector<Case> cases = {
        {"none", {}, {{{x, 3, kNone}}, {{x, 3, kNone}}, {{y, kNone, 4}, {x, 3, kNone}}}},
        // l reads x >= 3; k -> l keeps x, and m -> k too.
        {"x in l", {{&l, x}}, {{{x, 3, 3}}, {{x, 3, 3}}, {{y, kNone, 4}, {x, 3, 3}}}},
        // l -> m resets y: l and k keep their records.
        {"y in m", {{&m, y}}, {{{x, 3, kNone}}, {{x, 3, kNone}}, {{y, 4, 4}, {x, 3, kNone}}}},
        {"x in k, which reads nothing", {{&k, x}}, {{{x, 3, kNone}}, {{x, 3, kNone}}, {{y, kNone, 4}, {x, 3, kNone}}}},
        {"y in l, entering m with y at 0", {{&l, y}}, {{{x, 3, kNone}}, {{x, 3, kNone}}, {{y, kNone, 4}, {x, 3, kNone}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> flags(static_cast<size_t>(system->locations().size()) * 4, 0);
        for (const auto& [location, clock] : c.crossed) flags[static_cast<size_t>(location->index()) * 4 + clock] = 1;
        search::LULocalNormalisationFilter lu;
        lu.setOption(search::keys::CROSSED_CONSTANTS, &flags);
        wire(lu, system.get(), nullptr, &sink);
        EXPECT_EQ(recordsOf(lu, k), c.records[0]);
        EXPECT_EQ(recordsOf(lu, l), c.records[1]);
        EXPECT_EQ(recordsOf(lu, m), c.records[2]);
    }
}

TEST_F(LocalBoundsTest, ThePropertyIsSeededIntoEveryLocationFirst) {
    base::Handle<System> system = threeLocations(false);
    NormalisationInfo property;
    clockConstraints({atMost(z, 0, 2)})->accept(&property);
    search::LocalNormalisationFilter local;
    wire(local, system.get(), &property, &sink);
    search::LULocalNormalisationFilter lu;
    wire(lu, system.get(), &property, &sink);
    search::ActiveClockReductionFilter active;
    wire(active, system.get(), &property, &sink);
    for (int location = 0; location < 3; ++location) {
        EXPECT_EQ(local.bound(at(*system, 0, location), z), 2);
        EXPECT_EQ(recordsOf(lu, at(*system, 0, location)).front(), (std::vector<int32_t>{3, kNone, 2}));
        const std::vector<int> clocks = activeOf(active, *system, {location});
        EXPECT_NE(std::find(clocks.begin(), clocks.end(), z), clocks.end());
    }
}

TEST_F(LocalBoundsTest, ProcessesCombineByMaximumAndKeepTheirOwnTables) {
    // P compares x with 5 when leaving p0, Q with 7 when leaving q0; both
    // reset x on the way.
    auto& p = model.process("P");
    p.locationsNamed(2);
    p.edge(0, 1).clockGuard(clockConstraints({atMost(x, 0, 5), atMost(0, x, -5)})).resetting({x});
    auto& q = model.process("Q");
    q.locationsNamed(2);
    q.edge(0, 1).clockGuard(clockConstraints({atMost(x, 0, 7), atMost(0, x, -7)})).resetting({x});
    base::Handle<System> system = model.buildPrepared();
    search::LocalNormalisationFilter local;
    wire(local, system.get(), nullptr, &sink);
    search::LULocalNormalisationFilter lu;
    wire(lu, system.get(), nullptr, &sink);
    search::ActiveClockReductionFilter active;
    wire(active, system.get(), nullptr, &sink);
    EXPECT_EQ(local.bound(at(*system, 0, 0), x), 5);
    EXPECT_EQ(local.bound(at(*system, 1, 0), x), 7);
    EXPECT_EQ(local.bound(at(*system, 0, 1), x), kNone);
    EXPECT_EQ(local.bound(at(*system, 1, 1), x), kNone);
    EXPECT_EQ(activeOf(active, *system, {1, 0}), (std::vector<int>{0, 1}));
    EXPECT_EQ(activeOf(active, *system, {1, 1}), (std::vector<int>{0}));

    // x = 6, y = 1: with 7 it stays; with 5 alone x is beyond its constant.
    const Zone zone = zoneFrom(4, {atMost(x, 0, 6), atMost(0, x, -6), atMost(y, 0, 1), atMost(0, y, -1)});
    struct Case {
        std::vector<int> locations;
        int32_t constant;
    };
    for (const Case& c : {Case{{0, 0}, 7}, Case{{1, 0}, 7}, Case{{0, 1}, 5}, Case{{1, 1}, kNone}}) {
        const std::vector<int32_t> max = {0, c.constant, kNone, kNone};
        Zone byMax = zone;
        zones::dbmExtrapolateMaxPlus(byMax.data(), 4, max.data());
        Zone byLowerUpper = zone;
        zones::dbmExtrapolateLowerUpperPlus(byLowerUpper.data(), 4, max.data(), max.data());
        Zone freed = zone;
        if (c.constant == kNone) zones::dbmFreeClock(freed.data(), 4, x);
        zones::dbmFreeClock(freed.data(), 4, y);
        zones::dbmFreeClock(freed.data(), 4, z);
        for (search::NormalisationStage* filter : std::initializer_list<search::NormalisationStage*>{&local, &lu, &active}) {
            EXPECT_TRUE(pass(*filter, stateWith(*system, c.locations, zone)));
        }
        ASSERT_EQ(sink.zones.size(), 3u);
        EXPECT_EQ(sink.zones[0], byMax) << c.constant;
        EXPECT_EQ(sink.zones[1], byLowerUpper) << c.constant;
        EXPECT_EQ(sink.zones[2], freed) << c.constant;
        sink.zones.clear();
    }
}

TEST_F(LocalBoundsTest, AFilterAnswersWhatItsOutputAnswers) {
    auto& p = model.process("P");
    p.location("a");
    base::Handle<System> system = model.buildPrepared();
    sink.answers = {false, true};
    search::LocalNormalisationFilter local;
    wire(local, system.get(), nullptr, &sink);
    EXPECT_FALSE(pass(local, makeState(*system, {0})));
    EXPECT_TRUE(pass(local, makeState(*system, {0})));
}

TEST_F(LocalBoundsTest, TheHiddenClockIsNeverFreed) {
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    auto& p = model.process("P");
    p.location("a");
    base::Handle<System> system = model.buildPrepared();
    search::ActiveClockReductionFilter active;
    wire(active, system.get(), nullptr, &sink);
    EXPECT_EQ(activeOf(active, *system, {0}), (std::vector<int>{0, tau}));

    GlobalState* state = makeState(*system, {0});
    setZone(*state, {atMost(tau, 0, 3), atMost(0, tau, -3), atMost(x, tau, 0), atMost(tau, x, 0)});
    pass(active, state);
    Zone expected = zoneFrom(5, {atMost(tau, 0, 3), atMost(0, tau, -3)});
    EXPECT_EQ(sink.zones.at(0), expected);
}

// The fastest trace's clock, given an upper constant beyond every bound and
// no lower one, keeps both sides in either mode: the maximal constants that
// the deadlock searches take instead of lower and upper ones would keep its
// upper bounds exact, and a cycle that takes time would never close.
TEST_F(LocalBoundsTest, TheHiddenClockKeepsItsLeastTimeAndLosesHowLateInEitherMode) {
    const int tau = model.clock("#tau");
    ClockInfo::setHiddenClock(tau);
    auto& p = model.process("P");
    p.location("a").invariant(clockConstraints({atMost(x, 0, 4)}));
    base::Handle<System> system = model.buildPrepared();
    NormalisationInfo fastest;
    fastest.upperBounds.assign(static_cast<size_t>(tau) + 1, NormalisationInfo::kNone);
    fastest.upperBounds[static_cast<size_t>(tau)] = zones::kNoLimit;

    search::LULocalNormalisationFilter lu;
    wire(lu, system.get(), &fastest, &sink);
    search::LULocalNormalisationFilter maxOnly;
    const bool no = false;
    maxOnly.setOption(search::keys::EXTRAPOLATE_LU, &no);
    wire(maxOnly, system.get(), &fastest, &sink);
    const ControlState& a = at(*system, 0, 0);
    EXPECT_EQ(recordsOf(lu, a), (Records{{tau, kNone, zones::kNoLimit}, {x, kNone, 4}}));
    EXPECT_EQ(recordsOf(maxOnly, a), (Records{{tau, kNone, zones::kNoLimit}, {x, 4, 4}}));

    // Reached between the times 3 and 7, x reset at 3 or later: how late is
    // freed, how early stays, and x keeps its bounds.
    GlobalState* state = makeState(*system, {0});
    setZone(*state, {atMost(0, tau, -3), atMost(tau, 0, 7), atMost(x, 0, 4), atMost(x, tau, -3), atMost(tau, x, 7)});
    pass(maxOnly, state);
    EXPECT_EQ(sink.zones.at(0), zoneFrom(5, {atMost(0, tau, -3), atMost(x, 0, 4), atMost(x, tau, -3)}));
}

TEST_F(LocalBoundsTest, OnlyTheReferenceClockLeavesTheZoneAlone) {
    clearGlobalTables();
    model.referenceClockOnly();
    auto& p = model.process("P");
    p.location("a");
    p.edge(0, 0);
    base::Handle<System> system = model.buildPrepared();
    search::LocalNormalisationFilter local;
    search::LULocalNormalisationFilter lu;
    search::ActiveClockReductionFilter active;
    search::NormalisationFilter difference;
    for (ItemFilter* filter : std::initializer_list<ItemFilter*>{&local, &lu, &active, &difference}) {
        wire(*filter, system.get(), nullptr, &sink);
        EXPECT_TRUE(pass(*filter, makeState(*system, {0})));
    }
    ASSERT_EQ(sink.zones.size(), 4u);
    for (const Zone& zone : sink.zones) EXPECT_EQ(zone, Zone{zones::kLeZero});
}

}  // namespace
