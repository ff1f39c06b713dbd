// Every zone operation of a state that can leave the range the zone library
// holds exactly reports it as ClockBoundsTooLarge, a RuntimeError with one
// text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ClockExpr.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "model/System.h"
#include "model/fixtures/ModelTest.h"

using namespace model;

namespace {

using namespace fixtures;

constexpr int32_t K = zones::kMaxConstant;

struct Operation {
    std::string name;
    // Runs the operation on a state whose zone holds x - y <= K and
    // y - z <= K, so that z <= K on top gives x <= 3K.
    std::function<void(System&, GlobalState&, int x, int y, int z)> run;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const Operation kOperations[] = {
    {"Constrain", [](System&, GlobalState& s, int, int, int z) {
         const zones::constraint_t upper[] = {atMost(z, 0, K)};
         s.constrain(upper, 1);
     }},
    {"ConstrainMany", [](System&, GlobalState& s, int, int y, int z) {
         const zones::constraint_t both[] = {atMost(z, 0, K), atMost(0, y, -1)};
         s.constrain(both, 2);
     }},
    // x <= 2K and y <= K: resetting y to -K would make x - y <= 3K.
    {"ResetClock", [](System&, GlobalState& s, int, int y, int z) {
         const zones::constraint_t upper[] = {atMost(z, 0, 0)};
         s.constrain(upper, 1);
         s.resetClock(y, -K);
     }},
    {"Invariant", [](System&, GlobalState& s, int, int, int) { s.applyInvariants(); }},
    {"ConstrainZone", [](System&, GlobalState& s, int, int, int z) {
         ClockExpr upper(clockConstraint(z, 0, K, false));
         upper.constrainZone(&s, s.zone());
     }},
    // The invariant of the source and the guard of the edge ask z <= K of
    // the zone the transition leads into.
    {"PreImage", [](System& system, GlobalState& s, int, int, int) {
         const Edge* transition[] = {system.process(0).getEdges()[0].get(), nullptr};
         std::unique_ptr<zones::region, void (*)(zones::region*)> target(s.zone().clone(), &zones::region::destroy);
         system.preImage(&s, transition, *target);
     }},
};

class ClockBounds : public ModelTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(ClockBounds, StateOperationReportsTheOneText) {
    const int x = model.clock("x");
    const int y = model.clock("y");
    const int z = model.clock("z");
    auto& p = model.process("P");
    p.location("l0").invariant(clockConstraints({atMost(z, 0, K)}));
    p.location("l1");
    p.edge(0, 1).clockGuard(clockConstraints({atMost(z, 0, K)}));
    base::Handle<System> system = model.buildPrepared();
    GlobalState* state = makeState(*system, {0});
    ASSERT_TRUE(setZone(*state, {atMost(x, y, K), atMost(y, z, K)}));
    try {
        GetParam().run(*system, *state, x, y, z);
        ADD_FAILURE() << "no exception";
    } catch (const ClockBoundsTooLarge& error) {
        EXPECT_STREQ(error.what(), "Clock bounds too large for the zone library");
        const RuntimeError& asRuntimeError = error;
        EXPECT_STREQ(asRuntimeError.what(), zones::kBoundOverflowMessage);
    }
    state->release();
}

INSTANTIATE_TEST_SUITE_P(Operations, ClockBounds, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

// Near the top of the range a zone cut by several formulas, one after
// another, passes it on the way where the result does not: x - y <= T - 19
// with y unbounded (T the largest bound a zone holds), cut by y <= 20 of one
// process before y < 3 && z <= 50 of another. Only the result is held to
// the range, and a bound of the zone tighter than a formula's (z <= 1)
// stays.
using CutsNearTheTop = ModelTest;

TEST_F(CutsNearTheTop, ByTheInvariantsOrGuardsOfSeveralProcessesAreHeldToTheRangeTogether) {
    constexpr int32_t kTop = zones::boundConstant(zones::kMaxFinite);
    const int x = model.clock("x");
    const int y = model.clock("y");
    const int z = model.clock("z");
    auto& p = model.process("P");
    p.location("l0").invariant(clockConstraints({atMost(y, 0, 20)}));
    p.location("l1");
    p.location("l2").invariant(clockConstraints({atMost(y, 0, 20)}));
    p.edge(0, 1).clockGuard(clockConstraints({atMost(y, 0, 20)}));
    auto& q = model.process("Q");
    q.location("l0").invariant(clockConstraints({below(y, 0, 3), atMost(z, 0, 50)}));
    q.location("l1");
    q.edge(0, 1).clockGuard(clockConstraints({below(y, 0, 3), atMost(z, 0, 50)}));
    base::Handle<System> system = model.buildPrepared();
    const Edge* both[] = {system->process(0).getEdges()[0].get(), system->process(1).getEdges()[0].get(), nullptr};
    const Edge* first[] = {both[0], nullptr};

    struct Case {
        const char* name;
        std::vector<int> locations;
        std::function<bool(GlobalState&)> cut;
        std::vector<zones::constraint_t> extra;  // beside x - y <= T - 19
        int answer;                              // 1 true, 0 false, -1 ClockBoundsTooLarge
    };
    const Case cases[] = {
        {"both invariants", {0, 0}, [](GlobalState& s) { return s.applyInvariants(); }, {atMost(z, 0, 1)}, 1},
        {"both guards", {0, 0}, [&](GlobalState& s) { return s.applyClockGuards(both); }, {atMost(z, 0, 1)}, 1},
        {"the first invariant alone", {2, 1}, [](GlobalState& s) { return s.applyInvariants(); }, {}, -1},
        {"the first guard alone", {0, 0}, [&](GlobalState& s) { return s.applyClockGuards(first); }, {}, -1},
        {"both invariants, nothing left", {0, 0}, [](GlobalState& s) { return s.applyInvariants(); },
         {atMost(0, y, -5)}, 0},
        {"both guards, nothing left", {0, 0}, [&](GlobalState& s) { return s.applyClockGuards(both); },
         {atMost(0, y, -5)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldState state(makeState(*system, c.locations));
        std::vector<zones::constraint_t> zone = {atMost(x, y, kTop - 19)};
        zone.insert(zone.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(setZone(*state, zone));
        if (c.answer < 0) {
            EXPECT_THROW(c.cut(*state), ClockBoundsTooLarge);
            continue;
        }
        ASSERT_EQ(c.cut(*state), c.answer == 1);
        if (c.answer == 0) continue;
        // x < T - 16 and y < 3, with x - y <= T - 19 and z <= 1 as before.
        const zones::raw_t* bounds = state->zone().bounds();
        const int dim = state->zone().dimension();
        EXPECT_EQ(bounds[x * dim], zones::strictBound(kTop - 16));
        EXPECT_EQ(bounds[y * dim], zones::strictBound(3));
        EXPECT_EQ(bounds[x * dim + y], zones::nonStrictBound(kTop - 19));
        EXPECT_EQ(bounds[z * dim], zones::nonStrictBound(1));
    }
}

}  // namespace
