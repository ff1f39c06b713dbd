// The reference of the differential test at the top of the clock range
// (TopOfRangeReference.h) on networks whose facts are worked out by hand:
// the top met exactly and passed by one step, a start whose wait takes a
// bound past the top, a guard that cuts a state past the top on the way to
// a step that comes back within it, and deadlock with and without clock
// atoms.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TopOfRangeReference.h"

namespace {

using namespace toprange;

constexpr int64_t kC = kLargestConstant;

Formula inLocation(int location) {
    Formula formula;
    formula.kind = Formula::InLocation;
    formula.location = location;
    return formula;
}
Formula deadlockAnd(std::optional<ClockBound> bound) {
    Formula formula;
    formula.kind = Formula::Deadlock;
    if (!bound) return formula;
    Formula atom;
    atom.kind = Formula::Clock;
    atom.clock = *bound;
    Formula both;
    both.kind = Formula::And;
    both.operands = {formula, atom};
    return both;
}
Formula notDeadlock() {
    Formula formula;
    formula.kind = Formula::Not;
    formula.operands = {deadlockAnd(std::nullopt)};
    return formula;
}

// One process going L0 -> L1 -> ... -> L(steps), each step on x >= c,
// resetting x; z is never reset.
Network chain(int steps, int64_t c) {
    Network network;
    Process process;
    process.locations.resize(static_cast<size_t>(steps) + 1);
    for (int k = 0; k < steps; ++k)
        process.edges.push_back(Edge{k, k + 1, {ClockBound{0, Compare::AtLeast, c}}, -1, -1, false, {Reset{0, 0}}, -1});
    network.processes.push_back(process);
    return network;
}

Start pointStart(std::vector<int> locations, std::vector<int64_t> clocks) {
    return Start{std::move(locations), 0, std::move(clocks)};
}

TEST(TopOfRangeReference, TheTopIsWithinTheRangeAndOneStepPastItIsNot) {
    // z is 2c = the top in L2, and at least 3c in L3.
    const Facts facts = explore(chain(3, kC), std::nullopt, {inLocation(2), inLocation(3)});
    ASSERT_TRUE(facts.complete);
    EXPECT_TRUE(facts.runsPassTheTop);
    EXPECT_TRUE(facts.goals[0].reachedWithinRange);
    EXPECT_EQ(facts.goals[0].leastTime, kTop);
    EXPECT_EQ(facts.goals[0].leastTimeWithinRange, kTop);
    EXPECT_FALSE(facts.goals[1].reachedWithinRange);
    EXPECT_EQ(facts.goals[1].leastTime, std::nullopt);
    EXPECT_EQ(facts.goals[1].leastTimeWithinRange, std::nullopt);
}

TEST(TopOfRangeReference, AStartWhoseWaitBoundsAClockPastTheTopHasNoTraceWithinTheRange) {
    // x - y = top - 3 and the invariant y <= c bound x by top - 3 + c after
    // the wait: the start's own state lies past the range, though a run of
    // no time reaches L0.
    Network network = chain(1, kC);
    network.processes[0].locations[0].invariant.push_back(ClockBound{1, Compare::AtMost, kC});
    const Facts facts = explore(network, pointStart({0}, {kTop - 3, 0, 0}), {inLocation(0)});
    EXPECT_FALSE(facts.goals[0].reachedWithinRange);
    EXPECT_EQ(facts.goals[0].leastTime, 0);
    // Without the invariant, the start after its wait lies within it.
    const Facts unbounded = explore(chain(1, kC), pointStart({0}, {kTop - 3, 0, 0}), {inLocation(0)});
    EXPECT_TRUE(unbounded.goals[0].reachedWithinRange);
}

TEST(TopOfRangeReference, OnlyTheStatesAStepMakesCountNotTheCutsOnTheWay) {
    // From y = top, the guard x >= 400000000 cuts y past the top, but the
    // step resets y: its state lies within the range.
    Network network;
    Process process;
    process.locations.resize(2);
    process.edges.push_back(
        Edge{0, 1, {ClockBound{0, Compare::AtLeast, 400000000}}, -1, -1, false, {Reset{1, 0}}, -1});
    network.processes.push_back(process);
    const Facts facts = explore(network, pointStart({0}, {0, kTop, 0}), {inLocation(1)});
    EXPECT_TRUE(facts.goals[0].reachedWithinRange);
    EXPECT_EQ(facts.goals[0].leastTime, 400000000);
    EXPECT_EQ(facts.goals[0].leastTimeWithinRange, 400000000);
}

TEST(TopOfRangeReference, DeadlockIsJudgedPerValuationWithEveryDelay) {
    // L0 -> L1 on x >= 5; L1 has no edge. L0 is never deadlocked (a wait
    // reaches the guard), unless its invariant x <= 3 stops the wait.
    Network network = chain(1, 5);
    const std::vector<Formula> goals = {deadlockAnd(std::nullopt), deadlockAnd(ClockBound{1, Compare::Greater, 8}),
                                        notDeadlock()};
    const Facts facts = explore(network, std::nullopt, goals);
    EXPECT_EQ(facts.goals[0].leastTime, 5);
    // y > 8 first holds at 8: a least time drops strictness.
    EXPECT_EQ(facts.goals[1].leastTime, 8);
    EXPECT_EQ(facts.goals[2].leastTime, 0);
    network.processes[0].locations[0].invariant.push_back(ClockBound{0, Compare::AtMost, 3});
    const Facts stopped = explore(network, std::nullopt, goals);
    EXPECT_EQ(stopped.goals[0].leastTime, 0);
    EXPECT_TRUE(stopped.goals[0].reachedWithinRange);
    EXPECT_EQ(stopped.goals[2].leastTime, std::nullopt);
}

}  // namespace
