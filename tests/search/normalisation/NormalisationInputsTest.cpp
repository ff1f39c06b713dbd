// Every normalisation filter takes whatever info it is given: one built for
// a shorter or longer clock table, one with constants beyond the zone
// library's range, and refuses one whose difference constraints name clocks
// the zones do not have.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "NormalisationFixture.h"
#include "base/Bug.h"
#include "search/normalisation/ActiveClockReductionFilter.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"

using namespace model;

using base::Bug;

namespace {

using namespace fixtures;
using namespace normtest;
using search::NormalisationInfo;
using zones::kMaxConstant;
using zones::kNoConstant;

// The four filters, by name.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<ItemFilter>()> make;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"local", [] { return search::makeLocalNormalisationFilter(); }},
        {"lower/upper", [] { return search::makeLULocalNormalisationFilter(); }},
        {"active clocks", [] { return search::makeActiveClockReductionFilter(); }},
        {"difference", [] { return search::makeNormalisationFilter(); }},
    };
    return all;
}

class NormalisationInputsTest : public ThreeClockTest {
protected:
    // Two locations: a compares x with 4 and y with 2 on its way to b, which
    // resets x; b has the invariant z <= 9.
    base::Handle<System> twoLocations() {
        auto& p = model.process("P");
        p.location("a");
        p.location("b").invariant(clockConstraints({atMost(z, 0, 9)}));
        p.edge(0, 1).clockGuard(clockConstraints({atMost(x, 0, 4), atMost(0, y, -2)})).resetting({x});
        p.edge(1, 0);
        return model.buildPrepared();
    }

    // The zones each filter makes of a few states, given the info.
    std::vector<Zone> outputs(const Kind& kind, System& system, const NormalisationInfo& info) {
        std::unique_ptr<ItemFilter> filter(kind.make());
        ZoneRecorder sink;
        wire(*filter, &system, &info, &sink);
        const std::vector<Zone> zones = {
            zoneFrom(4, {atMost(x, 0, 7), atMost(0, x, -7), atMost(y, 0, 30), atMost(z, y, -1)}),
            zoneFrom(4, {atMost(0, x, -1000000), atMost(x, y, 3), atMost(z, 0, 2)}),
        };
        for (int location = 0; location < 2; ++location)
            for (const Zone& zone : zones) pass(*filter, stateWith(system, {location}, zone));
        return sink.zones;
    }
};

TEST_F(NormalisationInputsTest, AnInfoForAnotherClockTableReadsAsMissingOrExtraClocks) {
    base::Handle<System> system = twoLocations();
    NormalisationInfo exact;
    clockConstraints({atMost(x, 0, 3)})->accept(&exact);
    NormalisationInfo shorter = exact;  // without z, which has no constant
    shorter.lowerBounds.pop_back();
    shorter.upperBounds.pop_back();
    NormalisationInfo longer = exact;  // a clock 4 the system does not have
    longer.lowerBounds.push_back(77);
    longer.upperBounds.push_back(INT_MAX);
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::vector<Zone> expected = outputs(kind, *system, exact);
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_EQ(outputs(kind, *system, shorter), expected);
        EXPECT_EQ(outputs(kind, *system, longer), expected);
    }
}

TEST_F(NormalisationInputsTest, ConstantsBeyondTheRangeAreClampedWhenCopiedIn) {
    base::Handle<System> system = twoLocations();
    NormalisationInfo wild;
    wild.lowerBounds = {0, INT_MAX, INT_MIN, kNoConstant};
    wild.upperBounds = {0, 2000000000, -600000000, zones::kNoLimit};
    search::LocalNormalisationFilter local;
    search::LULocalNormalisationFilter lu;
    ZoneRecorder sink;
    wire(local, system.get(), &wild, &sink);
    wire(lu, system.get(), &wild, &sink);
    const ControlState& a = *system->process(0).location(0);
    // Above the range: its end. Below "none": none. The markers keep their
    // meaning.
    EXPECT_EQ(local.bound(a, x), kMaxConstant);
    EXPECT_EQ(local.bound(a, z), zones::kNoLimit);
    std::vector<std::vector<int32_t>> records;
    for (const search::LocalBound& r : lu.records(a)) records.push_back({r.clock, r.lower, r.upper});
    EXPECT_EQ(records, (std::vector<std::vector<int32_t>>{
                           {x, kMaxConstant, kMaxConstant}, {y, 2, -kMaxConstant}, {z, kNoConstant, zones::kNoLimit}}));

    // Records with ranges far beyond the constants the zones take.
    NormalisationInfo collected;
    collected.add(ClockConstraint(constant(0), constant(0), constant(0), false, {x}, {}, 0, 2000000000));
    collected.add(ClockConstraint(constant(0), constant(0), constant(0), false, {}, {y}, INT_MIN, 0));
    EXPECT_EQ(collected.upperBounds[static_cast<size_t>(x)], kMaxConstant);
    EXPECT_EQ(collected.lowerBounds[static_cast<size_t>(y)], kMaxConstant);
    wire(local, system.get(), &collected, &sink);
    EXPECT_EQ(local.bound(*system->process(0).location(1), x), kMaxConstant);
    EXPECT_EQ(local.bound(*system->process(0).location(1), y), kMaxConstant);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kinds()[static_cast<size_t>(kind)].name);
        const std::vector<Zone> zones = outputs(kinds()[static_cast<size_t>(kind)], *system, collected);
        // y <= 30 and x >= 1000000 lie below the clamped constants: kept.
        EXPECT_EQ(zones[0][2 * 4], zones::nonStrictBound(30));
        EXPECT_EQ(zones[1][1], zones::nonStrictBound(-1000000));
    }
    // The single constant of the local filter keeps x = 7 too.
    EXPECT_EQ(outputs(kinds()[0], *system, collected)[0][1 * 4], zones::nonStrictBound(7));
}

TEST_F(NormalisationInputsTest, ADifferenceConstraintOnAnUnknownClockIsABug) {
    base::Handle<System> system = twoLocations();
    NormalisationInfo info;
    info.differences.insert({5, 1, 1});
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<ItemFilter> filter(kind.make());
        ZoneRecorder sink;
        try {
            wire(*filter, system.get(), &info, &sink);
            ADD_FAILURE() << "no Bug";
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Normalisation information names an unknown clock");
        }
    }
}

TEST_F(NormalisationInputsTest, InitWithoutASystemIsABug) {
    for (const Kind& kind : kinds()) {
        std::unique_ptr<ItemFilter> filter(kind.make());
        ZoneRecorder sink;
        EXPECT_THROW(wire(*filter, nullptr, nullptr, &sink), Bug) << kind.name;
    }
}

}  // namespace
