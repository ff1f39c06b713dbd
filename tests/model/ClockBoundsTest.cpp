// Every zone operation of a state that can leave the range the zone library
// holds exactly reports it as ClockBoundsTooLarge, a RuntimeError with one
// text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ClockExpr.h"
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

}  // namespace
