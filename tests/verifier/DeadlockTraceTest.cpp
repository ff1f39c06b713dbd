// The traces of checks whose formula is no zone (with `deadlock`): the
// fastest trace's cost of a state found, the least time of its valuations
// that satisfy the formula, and the run a trace is replayed along, both
// asked without cutting a state into its whole deadlocked part. Against that
// whole part on hand states and on random states of random networks, and
// past the part's limits, where only the questions answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "VerifierFixture.h"
#include "model/HeldState.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/HandBuiltSystem.h"
#include "search/JobOptionKeys.h"
#include "search/deadlock/DeadlockExpr.h"
#include "search/deadlock/DeadlockTooLarge.h"
#include "search/trace/Trace.h"
#include "verifier/DeadlockAtoms.h"
#include "verifier/EndSinks.h"
#include "verifier/PropertyBuilder.h"
#include "verifier/TraceCosts.h"
#include "verifier/TraceReplay.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;
using verifier::fastestCost;
using verifier::MinCostSink;
using zones::constraint_t;

verifier::Options fastestTraceOptions() {
    verifier::Options options = verifiertest::builtInOptions();
    options.trace = verifier::kFastestTrace;
    return options;
}

// The state formula of an E<> property, compiled by the checker.
TCTLExpressionHandle compileFormula(verifiertest::CheckedModel& checked, const std::string& formula) {
    base::Handle<verifier::PropertyBuilder> builder = checked.checker->getPropertyBuilder();
    builder->parse("E<> " + formula);
    if (const VORN::diagnostic_t* error = builder->firstRequestError(); error != nullptr)
        throw std::runtime_error(formula + ": " + error->message);
    return builder->getProperties().front().formula;
}

// The reference: the least fastest cost over the parts `formula` cuts the
// state into (for a deadlock atom, its whole deadlocked part); nothing where
// there is none. `first` gets the first part's cost.
std::optional<int32_t> cheapestPart(const GlobalState& state, TCTLExpression& formula, int32_t* first = nullptr) {
    HeldStates parts;
    parts.push(state.copy());
    formula.filter(parts.list());
    std::optional<int32_t> cheapest;
    for (GlobalState* part : parts.list()) {
        const int32_t cost = fastestCost(part);
        if (!cheapest && first != nullptr) *first = cost;
        cheapest = std::min(cheapest.value_or(cost), cost);
    }
    return cheapest;
}

// What the fastest trace's end sink costs the state at, when it is the only
// one the search finds; nothing where the sink keeps nothing.
std::optional<int32_t> sinkCost(GlobalState& state, TCTLExpression& formula) {
    verifiertest::RecordingOwner owner;
    MinCostSink sink(owner, &fastestCost, &formula);
    sink.put(&state);
    if (sink.kept() == nullptr) return std::nullopt;
    return sink.cost();
}

// Clocks x, y; P in A, committed, goes to B on y <= 4 or on y <= 5 && x <= 8.
// Time cannot pass in A, so its deadlocked part is y > 5 together with
// 4 < y <= 5 && x > 8. In the state with x <= 10, y <= 8 and the hidden
// clock tau == y, the valuation at the least time is not deadlocked (tau is
// 0 there), the part cut first is the later y > 5 (time 5), and the earliest
// deadlocked valuations lie in the part cut second (time 4).
class DeadlockTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        checked.emplace(document(), fastestTraceOptions());
        tau = ClockInfo::hiddenClock();
        state.reset(fixtures::makeState(*checked->checker->getSystem(), {0}));
        ASSERT_TRUE(fixtures::setZone(*state, {atMost(1, 0, 10), atMost(2, 0, 8), atMost(tau, 2, 0), atMost(2, tau, 0)}));
    }
    void TearDown() override {
        state.reset();
        checked.reset();
    }

    static std::string document() {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y;</declaration>\n"
               "<template><name>P</name>\n"
               "<location id=\"a\"><name>A</name><committed/></location>\n"
               "<location id=\"b\"><name>B</name></location>\n<init ref=\"a\"/>\n"
               "<transition><source ref=\"a\"/><target ref=\"b\"/>"
               "<label kind=\"guard\">y &lt;= 4</label></transition>\n"
               "<transition><source ref=\"a\"/><target ref=\"b\"/>"
               "<label kind=\"guard\">y &lt;= 5 &amp;&amp; x &lt;= 8</label></transition>\n"
               "</template>\n<system>system P;</system>\n</nta>\n";
    }

    // A deadlock atom whose helper cuts a deadlocked part into one zone at
    // most: the state's part, two zones, is past its limit.
    TCTLExpressionHandle deadlockOfOneZoneAtMost() {
        search::DeadlockLimits oneZone;
        oneZone.zones = 1;
        base::Handle<search::DeadlockHelper> helper(new search::DeadlockHelper(oneZone));
        base::setOption(*helper, search::keys::SYSTEM, checked->checker->getSystem().get());
        helper->init();
        return new search::CDDDeadlockExpr(helper.get());
    }

    struct CostRow {
        const char* formula;
        std::optional<int32_t> cost;  // nothing: no valuation satisfies it
    };
    // The sink costs the state as the table says, and so do the whole parts.
    template <size_t kRows>
    void expectCosts(const CostRow (&rows)[kRows]) {
        for (const CostRow& row : rows) {
            SCOPED_TRACE(row.formula);
            TCTLExpressionHandle formula = compileFormula(*checked, row.formula);
            EXPECT_EQ(cheapestPart(*state, *formula), row.cost) << "the whole parts disagree with the table";
            EXPECT_EQ(sinkCost(*state, *formula), row.cost);
        }
    }

    std::optional<verifiertest::CheckedModel> checked;
    int tau = -1;
    HeldState state;
};

// A state is costed by the earliest of its valuations that satisfy the
// formula, whichever part of it they lie in, for strict and non-strict
// bounds, in every order of the atoms, and not at all where none does.
TEST_F(DeadlockTraceTest, FastestCostIsTheEarliestSatisfyingValuationNotTheFirstPart) {
    TCTLExpressionHandle deadlock = compileFormula(*checked, "deadlock");
    int32_t first = -1;
    ASSERT_EQ(cheapestPart(*state, *deadlock, &first), std::optional<int32_t>(4));
    ASSERT_EQ(first, 5) << "the fixture no longer cuts the later part first";
    ASSERT_EQ(fastestCost(state.get()), 0);

    const CostRow rows[] = {
        {"deadlock", 4},
        {"deadlock && x > 9", 4},
        {"x < 8 && deadlock", 5},
        {"deadlock && y >= 6", 6},
        {"deadlock && y > 6", 6},
        {"deadlock || y == 7", 4},
        {"not deadlock", 0},
        {"(not deadlock) && y > 3", 3},
        {"deadlock && y > 8", std::nullopt},
    };
    expectCosts(rows);
}

// Near the top of the clock range, where the time asked about reaches the
// largest bound a zone holds: tau == y + 1073741817 with y unbounded, so the
// state's earliest valuation comes at 1073741817 and its deadlocked ones
// (y > 4) from 1073741821 on.
TEST_F(DeadlockTraceTest, FastestCostNearTheTopOfTheClockRange) {
    constexpr int32_t kOffset = 1073741817;
    ASSERT_TRUE(fixtures::setZone(*state, {atMost(1, 0, 10), atMost(tau, 2, kOffset), atMost(2, tau, -kOffset)}));
    const CostRow rows[] = {
        {"deadlock", kOffset + 4},
        {"deadlock && y > 5", kOffset + 5},
        {"x > 9 && deadlock", kOffset + 4},
        {"x > 10", std::nullopt},
    };
    expectCosts(rows);
}

// Where the deadlocked part is past its limits, the whole part cannot be
// had, yet the questions the search asks answer: the sink costs the state
// and the replay chooses its run, as under trace 0.
TEST_F(DeadlockTraceTest, PastThePartLimitsTheCostAndTheRunAreStillFound) {
    TCTLExpressionHandle deadlock = deadlockOfOneZoneAtMost();
    TCTLExpressionHandle laterDeadlock(new AndExpr(deadlock, fixtures::clockConstraints({below(0, 2, -6)})));
    ASSERT_THROW(cheapestPart(*state, *deadlock), search::DeadlockTooLarge);

    EXPECT_EQ(sinkCost(*state, *deadlock), std::optional<int32_t>(4));
    EXPECT_EQ(sinkCost(*state, *laterDeadlock), std::optional<int32_t>(6));
    EXPECT_EQ(sinkCost(*state, *deadlock->negate()), std::optional<int32_t>(0));

    // In A time cannot pass: the trace of no step is the state itself.
    search::NullTrace none;
    for (TCTLExpression* formula : {deadlock.get(), laterDeadlock.get()}) {
        verifier::PathHandle path = checked->checker->getTrace(*state, none, formula);
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->state()->equals(*state));
    }
    TCTLExpressionHandle never(new AndExpr(deadlock, fixtures::clockConstraints({below(0, 2, -8)})));
    EXPECT_FALSE(checked->checker->getTrace(*state, none, never.get()));
}

// The sink's cost against the least cost of the whole parts on random states
// of random networks (RandomNetworks.h), with the hidden clock tied to a
// clock at a random distance, so that the earliest satisfying valuation lies
// from no to many units after the state's own earliest one; for the
// formulas of a deadlock check, asked of the whole zone and of its part
// within the invariants.
TEST(DeadlockTraceCosts, EarliestSatisfyingTimeAgreesWithTheWholeParts) {
    constexpr int kNetworks = 100;
    constexpr int kStates = 5;
    int compared = 0, later = 0, firstNotCheapest = 0, none = 0, tooLarge = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 9100u);
        const liveref::Network network = liveref::randomNetwork(random);
        const liveref::Formula f = liveref::randomFormula(network, random);
        verifiertest::CheckedModel checked(network.document(), fastestTraceOptions());
        const int tau = ClockInfo::hiddenClock();
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // Beside the random formula's, a clock bound beyond the network's
        // constants, which the earliest deadlocked valuation may lie far
        // before.
        const std::string clock = network.clocks > 1 && uniform(0, 1) != 0 ? "y" : "x";
        const std::string late = clock + (uniform(0, 1) != 0 ? " > " : " >= ") + std::to_string(uniform(0, 20));
        const std::string texts[] = {"deadlock",
                                     "deadlock && (" + f.text() + ")",
                                     "(" + f.text() + ") && deadlock",
                                     "(not deadlock) && (" + f.text() + ")",
                                     "deadlock || (" + f.text() + ")",
                                     "deadlock && " + late};
        for (int k = 0; k < kStates; ++k) {
            std::vector<int> locations;
            for (const liveref::Process& process : network.processes)
                locations.push_back(uniform(0, static_cast<int>(process.locations.size()) - 1));
            HeldState state(fixtures::makeState(*checked.checker->getSystem(), locations, {uniform(0, liveref::kIntegerTop)}));
            std::vector<constraint_t> zone;
            for (int clock = 1; clock <= network.clocks; ++clock) {
                const int low = uniform(0, 4);
                zone.push_back(uniform(0, 1) != 0 ? atMost(0, clock, -low) : below(0, clock, -low));
                if (uniform(0, 2) != 0) zone.push_back(atMost(clock, 0, low + uniform(1, 8)));
            }
            const int tied = uniform(1, network.clocks);
            const int distance = uniform(0, 20);
            zone.push_back(atMost(tied, tau, -distance));
            zone.push_back(atMost(tau, tied, distance + uniform(0, 2)));
            if (!fixtures::setZone(*state, zone)) continue;
            for (const std::string& text : texts) {
                TCTLExpressionHandle formula = compileFormula(checked, text);
                for (const bool within : {false, true}) {
                    SCOPED_TRACE("network " + std::to_string(seed) + ", state " + std::to_string(k) + ", " + text +
                                 (within ? ", within the invariants" : ""));
                    std::optional<verifier::AskingWithinInvariants> reachedOnly;
                    if (within) reachedOnly.emplace(*formula);
                    int32_t first = -1;
                    std::optional<int32_t> expected;
                    try {
                        expected = cheapestPart(*state, *formula, &first);
                    } catch (const search::DeadlockTooLarge&) {
                        ++tooLarge;
                        continue;
                    }
                    ASSERT_EQ(sinkCost(*state, *formula), expected) << network.document();
                    ++compared;
                    none += expected ? 0 : 1;
                    later += expected && *expected > fastestCost(state.get()) ? 1 : 0;
                    firstNotCheapest += expected && first != *expected ? 1 : 0;
                }
            }
        }
    }
    std::cout << compared << " costs compared: " << later << " later than the state's earliest valuation, "
              << firstNotCheapest << " not in the first part, " << none << " with no satisfying valuation; "
              << tooLarge << " whole parts past the limits\n";
    // Each kind of answer comes often enough to mean something.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(later, compared / 20);
    EXPECT_GT(firstNotCheapest, 30);
    EXPECT_GT(none, compared / 20);
    EXPECT_LT(none, compared - compared / 5);
}

}  // namespace
