// The deadlocked parts of a state are the same zones in the same order
// whichever way of computing the difference answers first. Which one does
// can change from run to run: the diagram's steps depend on what its caches,
// keyed by node addresses, still hold, so on some runs it answers on the
// small share of its budget and on others only on the whole. Here its budget
// is set so that each way answers first in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeadlockHelperFixture.h"
#include "model/HeldState.h"

using namespace model;

namespace {

using zones::constraint_t;
using Zones = std::vector<std::vector<zones::raw_t>>;

constexpr int kClocks = 8;

class DeadlockedPartsOrderTest : public deadlocktest::DeadlockHelperTest {
protected:
    void SetUp() override {
        DeadlockHelperTest::SetUp();
        // L0 bounds clock k by k + 4 and leaves by resetting it once it
        // reaches k, or without a reset where c2 - c4 <= 2; L1 goes back.
        for (int k = 1; k <= kClocks; ++k) ASSERT_EQ(model.clock("c" + std::to_string(k)), k);
        fixtures::ProcessSpec& p = model.process("P");
        std::vector<constraint_t> invariant;
        for (int k = 1; k <= kClocks; ++k) invariant.push_back(fixtures::atMost(k, 0, k + 4));
        p.location("L0").invariant(fixtures::clockConstraints(invariant));
        p.location("L1");
        for (int k = 1; k <= kClocks; ++k) {
            p.edge(0, 1)
                .clockGuard(fixtures::clockConstraints({fixtures::atMost(0, k, -k)}))
                .update(fixtures::resetClock(k, 0))
                .resetting({k});
            p.edge(1, 0);
        }
        p.edge(0, 1).clockGuard(fixtures::clockConstraints({fixtures::atMost(2, 4, 2)}));
        buildSystem();
    }

    // The deadlocked parts of L0 with every clock at least 0, by a helper
    // whose diagram may take `diagramSteps` steps.
    Zones partsWithDiagramSteps(int64_t diagramSteps) {
        search::DeadlockLimits limits;
        limits.diagramSteps = diagramSteps;
        base::Handle<search::DeadlockHelper> helper = makeHelper(limits);
        HeldState state(fixtures::makeState(*system, {0}));
        EXPECT_TRUE(fixtures::setZone(*state, {}));
        const size_t words = static_cast<size_t>(kClocks + 1) * static_cast<size_t>(kClocks + 1);
        Zones parts;
        helper->deadlockedZones(state.get(), [&](const zones::raw_t* zone) { parts.emplace_back(zone, zone + words); });
        return parts;
    }
};

TEST_F(DeadlockedPartsOrderTest, TheSameZonesInTheSameOrderWhicheverWayAnswersFirst) {
    const Zones byDiagramAtOnce = partsWithDiagramSteps(search::kMaxDiagramSteps);
    ASSERT_GE(byDiagramAtOnce.size(), 2u);
    // The diagram needs some ten thousand steps here: it answers on the
    // small share of the largest budget, and only on the whole of the
    // smaller ones, after the difference of zones has answered with as
    // many zones in another order.
    for (int64_t steps = search::kMaxDiagramSteps / 2; steps >= search::kMaxDiagramSteps / 64; steps /= 2) {
        SCOPED_TRACE("diagram steps " + std::to_string(steps));
        EXPECT_EQ(partsWithDiagramSteps(steps), byDiagramAtOnce);
    }
}

}  // namespace
