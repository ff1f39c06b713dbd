#pragma once

// Shared ground of the state-formula tests: a system with the clocks x (1)
// and y (2), the integer n and one process of one location, states of it
// with a given zone, and a PublicState that records what it is asked to do.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/GlobalState.h"
#include "model/StateProperties.h"
#include "model/System.h"
#include "model/fixtures/ModelTest.h"

namespace fixtures {

class StatePropertyTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        x = model.clock("x");
        y = model.clock("y");
        n = model.integer("n");
        model.process("P").location("l");
        system = model.build();
    }
    void TearDown() override {
        for (zones::region* zone : zones_) zones::region::destroy(zone);
        system.reset();
        ModelTest::TearDown();
    }

    // A state whose zone is the unconstrained zone cut by `zone`, with n set.
    model::GlobalState* state(const std::vector<zones::constraint_t>& zone, int32_t nValue = 0) {
        model::GlobalState* made = makeState(*system, {0}, {nValue});
        EXPECT_TRUE(setZone(*made, zone));
        return made;
    }
    // A free-standing zone of the system's dimension, destroyed at the end.
    zones::region* zoneOf(const std::vector<zones::constraint_t>& constraints) {
        zones::region* zone = zones::region::create(model::ClockInfo::size(), true);
        if (!constraints.empty()) {
            EXPECT_TRUE(zones::dbmConstrainMany(zone->bounds(), zone->dimension(),
                                                constraints.data(),
                                                static_cast<int>(constraints.size())));
        }
        zones_.push_back(zone);
        return zone;
    }
    static bool isEmpty(const zones::region& zone) { return zone.bounds()[0] < zones::kLeZero; }

    // x_i - x_j < bound (strict) or <= bound as a one-constraint ClockExpr.
    static base::Handle<model::ClockExpr> clock(int i, int j, int32_t bound, bool strict) {
        return new model::ClockExpr(clockConstraint(i, j, bound, strict));
    }

    int x = 0;
    int y = 0;
    int n = 0;
    base::Handle<model::System> system;

private:
    std::vector<zones::region*> zones_;
};

// Records every constrain call (and answers true); one integer value.
class RecordingState final : public model::PublicState {
public:
    int32_t* integers() override { return &value; }
    int32_t* metas() override { return &value; }
    bool constrain(const zones::constraint_t* constraints, int count) override {
        calls.emplace_back(constraints, constraints + count);
        return true;
    }
    void resetClock(int, int32_t) override {}
    model::ControlState* location(int) override { return nullptr; }
    model::GlobalState* globalState() override { return nullptr; }

    int32_t value = 0;
    std::vector<std::vector<zones::constraint_t>> calls;
};

}  // namespace fixtures
