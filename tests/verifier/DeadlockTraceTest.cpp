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
#include "tests/support/ModelXml.h"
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
using verifiertest::compileFormula;
using zones::constraint_t;

verifier::Options fastestTraceOptions() {
    verifier::Options options = verifiertest::builtInOptions();
    options.trace = verifier::kFastestTrace;
    return options;
}

// The reference: the least fastest cost over the parts `formula` cuts the
// state into (for a deadlock atom, its whole deadlocked part); nothing where
// there is none within the clock range (a part of time (> 1073741822) has
// the top's cost but lies past it). `first` gets the first part's cost.
std::optional<int32_t> cheapestPart(const GlobalState& state, TCTLExpression& formula, int32_t* first = nullptr) {
    HeldStates parts;
    parts.push(state.copy());
    formula.filter(parts.list());
    std::optional<int32_t> cheapest;
    for (GlobalState* part : parts.list()) {
        const int32_t cost = fastestCost(part);
        const zones::raw_t leastTime = part->zone().bounds()[ClockInfo::hiddenClock()];
        if (cost == zones::boundConstant(zones::kMaxFinite) && zones::boundIsStrict(leastTime)) continue;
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
// (y > 4) from 1073741821 on. A time of exactly 1073741822 (y == 5) lies
// within the range; one past it (y > 5) costs nothing there.
TEST_F(DeadlockTraceTest, FastestCostNearTheTopOfTheClockRange) {
    constexpr int32_t kOffset = 1073741817;
    ASSERT_TRUE(fixtures::setZone(*state, {atMost(1, 0, 10), atMost(tau, 2, kOffset), atMost(2, tau, -kOffset)}));
    const CostRow rows[] = {
        {"deadlock", kOffset + 4},
        {"deadlock && y >= 5", kOffset + 5},
        {"deadlock && y > 5", std::nullopt},
        {"x > 9 && deadlock", kOffset + 4},
        {"x > 10", std::nullopt},
    };
    expectCosts(rows);
}

// Models whose deadlocks lie beside a constant at the top of the range, or
// late in it: the state's valuations are asked about at times as late as
// the range, where the questions' own zones (the state cut at that time,
// delayed, then cut by a guard) would pass it.
//
// Top: P in A (x <= 5 to B), or in B, whose loop needs y <= 536870911.
// Late: A (x >= 536870911, x = 0) -> A2 (x >= 10, x = 0) -> B (x <=
// 268435457) -> C, which loops; B is deadlocked from x > 268435457 on.
std::string documentOf(const std::string& declaration, const std::string& locations, const std::string& edges) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declaration +
           "</declaration>\n<template><name>P</name>\n" + locations + "<init ref=\"l0\"/>\n" + edges +
           "</template>\n<system>system P;</system>\n</nta>\n";
}

std::string edgeOf(int source, int target, const std::string& guard, const std::string& assignment = "") {
    return "<transition><source ref=\"l" + std::to_string(source) + "\"/><target ref=\"l" + std::to_string(target) +
           "\"/>" + modelxml::labelElement("guard", guard) + modelxml::labelElement("assignment", assignment) +
           "</transition>\n";
}

std::string locationsOf(int count) {
    std::string text;
    for (int l = 0; l < count; ++l)
        text += "<location id=\"l" + std::to_string(l) + "\"><name>L" + std::to_string(l) + "</name></location>\n";
    return text;
}

const std::string kTopDocument =
    documentOf("clock x, y;", locationsOf(2), edgeOf(0, 1, "x <= 5") + edgeOf(1, 1, "y <= 536870911"));
const std::string kLateDocument =
    documentOf("clock x;", locationsOf(4),
               edgeOf(0, 1, "x >= 536870911", "x = 0") + edgeOf(1, 2, "x >= 10", "x = 0") +
                   edgeOf(2, 3, "x <= 268435457") + edgeOf(3, 3, ""));
constexpr int32_t kLateDeadlock = 536870911 + 10 + 268435457;

// The sink costs states of those models as the whole parts do. The hidden
// clock comes after the model's: clock 3 in the first, 2 in the second.
TEST(DeadlockTraceCosts, EarliestSatisfyingTimeBesideConstantsAtTheTopOfTheRange) {
    struct Row {
        const char* name;
        const std::string* document;
        int location;
        std::vector<constraint_t> zone;
        const char* formula;
        std::optional<int32_t> cost;
    };
    constexpr int x = 1, y = 2;
    const Row rows[] = {
        {"top, in A", &kTopDocument, 0, {atMost(x, 3, 0), atMost(3, x, 0), atMost(y, 3, 0), atMost(3, y, 0)},
         "deadlock", 5},
        {"top, in B", &kTopDocument, 1, {atMost(y, 3, 0), atMost(3, y, 0)}, "deadlock", 536870911},
        {"top, in A, later", &kTopDocument, 0, {atMost(x, 3, 0), atMost(3, x, 0), atMost(y, 3, 0), atMost(3, y, 0)},
         "deadlock && x > 536870900", 536870900},
        {"top, in B, entered late", &kTopDocument, 1, {atMost(y, 3, -536870900), atMost(3, y, 536870900)},
         "deadlock", 536870911 + 536870900},
        {"late, in B", &kLateDocument, 2, {atMost(x, 2, -536870921)}, "deadlock", kLateDeadlock},
        {"late, in B, by its location", &kLateDocument, 2, {atMost(x, 2, -536870921)}, "P.L2 && deadlock",
         kLateDeadlock},
        {"late, in A2, never", &kLateDocument, 1, {atMost(x, 2, -536870911)}, "deadlock", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        verifiertest::CheckedModel checked(*row.document, fastestTraceOptions());
        ASSERT_EQ(ClockInfo::hiddenClock(), row.document == &kTopDocument ? 3 : 2);
        HeldState state(fixtures::makeState(*checked.checker->getSystem(), {row.location}));
        ASSERT_TRUE(fixtures::setZone(*state, row.zone));
        TCTLExpressionHandle formula = compileFormula(checked, row.formula);
        EXPECT_EQ(cheapestPart(*state, *formula), row.cost) << "the whole parts disagree with the table";
        EXPECT_EQ(sinkCost(*state, *formula), row.cost);
    }
}

// Checks of those models answer under the fastest trace as without a
// trace, with a trace whose run reaches the formula at the least time.
TEST(DeadlockTraceCosts, FastestTracesToDeadlocksBesideConstantsAtTheTopOfTheRange) {
    struct Row {
        const std::string* document;
        const char* property;
        const char* verdict;
        const char* formula;  // searched for: where the trace ends
        int32_t time;
        int steps;
    };
    const Row rows[] = {
        {&kTopDocument, "E<> deadlock", "T", "deadlock", 5, 0},
        {&kTopDocument, "A[] not deadlock", "F", "deadlock", 5, 0},
        {&kTopDocument, "E<> deadlock && x > 1", "T", "deadlock && x > 1", 5, 0},
        {&kLateDocument, "E<> deadlock", "T", "deadlock", kLateDeadlock, 2},
        {&kLateDocument, "A[] not deadlock", "F", "deadlock", kLateDeadlock, 2},
        {&kLateDocument, "E<> P.L2 && deadlock", "T", "P.L2 && deadlock", kLateDeadlock, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.property);
        {
            verifiertest::CheckedModel untraced(*row.document, verifiertest::builtInOptions());
            ASSERT_EQ(untraced.check(row.property), row.verdict);
        }
        verifiertest::CheckedModel checked(*row.document, fastestTraceOptions());
        EXPECT_EQ(checked.check(row.property), row.verdict);
        ASSERT_TRUE(checked.lastJob().prefix);
        EXPECT_EQ(checked.lastJob().prefix->length(), row.steps);
        TCTLExpressionHandle formula = compileFormula(checked, row.formula);
        verifier::PathHandle run =
            checked.checker->getTrace(*checked.checker->storedInitialState(), *checked.lastJob().prefix, formula.get());
        ASSERT_TRUE(run);
        EXPECT_EQ(cheapestPart(*run->state(), *formula), std::optional<int32_t>(row.time));
    }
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
// within the invariants. Some states lie late, a few dozen units below the
// top of the clock range, where the times asked about come near it: there
// the sink must answer wherever the whole parts do.
TEST(DeadlockTraceCosts, EarliestSatisfyingTimeAgreesWithTheWholeParts) {
    constexpr int kNetworks = 100;
    constexpr int kStates = 5;
    constexpr int kLateStates = 3;
    constexpr int kTop = zones::boundConstant(zones::kMaxFinite);
    int compared = 0, later = 0, firstNotCheapest = 0, none = 0, tooLarge = 0, comparedLate = 0, pastTheRange = 0;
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
        for (int k = 0; k < kStates + kLateStates; ++k) {
            const bool lateState = k >= kStates;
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
            const int distance = lateState ? kTop - 30 + uniform(0, 16) : uniform(0, 20);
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
                    } catch (const ClockBoundsTooLarge&) {
                        ++pastTheRange;
                        continue;
                    }
                    ASSERT_EQ(sinkCost(*state, *formula), expected) << network.document();
                    ++compared;
                    comparedLate += lateState ? 1 : 0;
                    none += expected ? 0 : 1;
                    later += expected && *expected > fastestCost(state.get()) ? 1 : 0;
                    firstNotCheapest += expected && first != *expected ? 1 : 0;
                }
            }
        }
    }
    std::cout << compared << " costs compared: " << later << " later than the state's earliest valuation, "
              << firstNotCheapest << " not in the first part, " << none << " with no satisfying valuation; "
              << tooLarge << " whole parts past the limits; " << comparedLate << " late, " << pastTheRange
              << " whole parts past the clock range\n";
    // Each kind of answer comes often enough to mean something.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(later, compared / 20);
    EXPECT_GT(firstNotCheapest, 30);
    EXPECT_GT(none, compared / 20);
    EXPECT_LT(none, compared - compared / 5);
    EXPECT_GT(comparedLate, compared / 5);
}

// A random network (RandomNetworks.h) with every constant a clock meets
// multiplied by `factor`, which must keep them within the zone library's
// range; nothing where a bound adds n to its constant, which no factor
// scales.
std::optional<liveref::Network> scaledNetwork(liveref::Network network, int32_t factor) {
    const auto scale = [factor](std::vector<liveref::ClockAtom>& atoms) {
        for (liveref::ClockAtom& atom : atoms) {
            if (atom.plusInteger) return false;
            atom.constant *= factor;
        }
        return true;
    };
    for (liveref::Process& process : network.processes) {
        for (liveref::Location& location : process.locations)
            if (!scale(location.invariant)) return std::nullopt;
        for (liveref::Edge& edge : process.edges) {
            if (!scale(edge.clockGuard)) return std::nullopt;
            for (liveref::Assignment& assignment : edge.update)
                if (assignment.kind == liveref::Assignment::ResetClock) assignment.value *= factor;
        }
    }
    return network;
}

// The verdict of `property` under the fastest trace, and the least time at
// which the run of its trace reaches a valuation satisfying `formula` (-1
// without a trace). `leftOut`, where given, tells whether the search left
// out states past the clock range; `order` is the search order.
std::pair<std::string, int64_t> fastestAnswer(const liveref::Network& network, const std::string& property,
                                              const std::string& formula, bool* leftOut = nullptr, int order = 0) {
    verifier::Options options = fastestTraceOptions();
    options.order = order;
    verifiertest::CheckedModel checked(network.document(), options);
    const std::string verdict = checked.check(property);
    if (leftOut != nullptr) *leftOut = checked.checker->leftOutLateStates();
    if (!checked.lastJob().prefix) return {verdict, -1};
    TCTLExpressionHandle searched = compileFormula(checked, formula);
    verifier::PathHandle run =
        checked.checker->getTrace(*checked.checker->storedInitialState(), *checked.lastJob().prefix, searched.get());
    return {verdict, run ? cheapestPart(*run->state(), *searched).value_or(-2) : -3};
}

// Timed automata keep their runs when every constant a clock meets is
// multiplied by one factor: each run's delays are multiplied with it. So
// random networks with their constants scaled up to the top of the clock
// range have the verdicts of the networks as drawn, and fastest traces to a
// deadlock that many times later, wherever that lies within the range. Half
// of them get a process whose loop holds deadlocks off until x passes the
// largest constant, so that they begin late, long after the states that
// hold them are entered.
TEST(DeadlockTraceCosts, FastestTracesOfScaledNetworksComeAsManyTimesLater) {
    constexpr int kNetworks = 100;
    constexpr int32_t kFactor = zones::kMaxConstant / liveref::kLargestConstant;
    constexpr int64_t kTop = zones::boundConstant(zones::kMaxFinite);
    int compared = 0, traced = 0, late = 0, beyond = 0, wrong = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 7300u);
        liveref::Network drawn = liveref::randomNetwork(random);
        if (seed % 2 != 0) {
            liveref::Process watcher;
            watcher.locations.resize(1);
            watcher.edges.resize(1);
            watcher.edges[0].clockGuard = {{0, liveref::Compare::AtMost, liveref::kLargestConstant}};
            drawn.processes.push_back(watcher);
        }
        const std::optional<liveref::Network> large = scaledNetwork(drawn, kFactor);
        if (!large) continue;
        const int bound = std::uniform_int_distribution<int>(2, liveref::kLargestConstant)(random);
        // Property and formula searched for, with the network's constants
        // multiplied by `factor`.
        const auto checks = [bound](int32_t factor) {
            const std::string late = "deadlock && x >= " + std::to_string(int64_t{bound} * factor);
            return std::vector<std::pair<std::string, std::string>>{
                {"E<> deadlock", "deadlock"}, {"A[] not deadlock", "deadlock"}, {"E<> " + late, late}};
        };
        const auto smallChecks = checks(1);
        const auto largeChecks = checks(kFactor);
        for (size_t c = 0; c < smallChecks.size(); ++c) {
            const auto& [largeProperty, largeFormula] = largeChecks[c];
            const auto small = fastestAnswer(drawn, smallChecks[c].first, smallChecks[c].second);
            const auto fastest = fastestAnswer(*large, largeProperty, largeFormula);
            if (small.second * kFactor > kTop) {
                ++beyond;
                continue;
            }
            ++compared;
            traced += small.second >= 0 ? 1 : 0;
            late += small.second * kFactor > zones::kMaxConstant / 2 ? 1 : 0;
            const int64_t due = small.second < 0 ? small.second : small.second * kFactor;
            if (fastest.first == small.first && fastest.second == due) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "network " << seed << ", " << largeProperty << ": drawn " << small.first << " at "
                              << small.second << ", scaled " << fastest.first << " at " << fastest.second << "\n"
                              << large->document();
        }
    }
    std::cout << compared << " checks compared, " << traced << " with a trace, " << late
              << " of them later than half the largest constant; " << beyond << " beyond the clock range\n";
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(traced, compared / 4);
    EXPECT_GT(late, traced / 10);
}

// One more process, on a clock y of its own: it stops at once, or runs
// three steps of the largest constant each, y reset after each, into a
// location it never leaves. It holds off no deadlock where it stops, and
// reaches nothing the others do not; scaled, its third step lies past the
// top of the clock range, a little after the second reached it.
liveref::Process runPastTheRange() {
    liveref::Process run;
    run.locations.resize(5);
    const auto step = [](int source, int target) {
        liveref::Edge edge;
        edge.source = source;
        edge.target = target;
        edge.clockGuard = {{1, liveref::Compare::AtLeast, liveref::kLargestConstant}};
        edge.update = {{liveref::Assignment::ResetClock, 1, 0}};
        return edge;
    };
    liveref::Edge stop;
    stop.target = 4;
    liveref::Edge loop;
    loop.source = 3;
    loop.target = 3;
    run.edges = {stop, step(0, 1), step(1, 2), step(2, 3), loop};
    return run;
}

// The fastest trace's search leaves out the states whose time lies past the
// clock range: beside a run that passes it, a scaled network answers as
// the network as drawn where the fastest answer lies within the range, with
// its time as many times later; where it does not, maybe if the search left
// states out (a run past the range might find it), but where no run finds
// it at any time, as drawn, as also where the run could not start (time
// cannot pass, say).
// Deadlock checks, with a late clock bound too, and plain reachability of a
// location with one, on networks where the run can pass the range. Half of
// the searches go depth first, where the run, the last process's, goes
// first, and so before any answer prunes it.
TEST(DeadlockTraceCosts, FastestTracesBesideARunPastTheClockRangeComeAsManyTimesLater) {
    constexpr int kNetworks = 60;
    constexpr int kSeeds = 2000;
    constexpr int32_t kFactor = zones::kMaxConstant / liveref::kLargestConstant;
    constexpr int64_t kTop = zones::boundConstant(zones::kMaxFinite);
    int networks = 0, compared = 0, maybe = 0, unreachedBesideLeftOut = 0, kept = 0, ownClocksPast = 0, wrong = 0,
        seed = 0;
    for (; networks < kNetworks && seed < kSeeds; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 9100u);
        liveref::Network drawn = liveref::randomNetwork(random);
        if (drawn.clocks != 1) continue;
        drawn.clocks = 2;
        drawn.processes.push_back(runPastTheRange());
        const std::optional<liveref::Network> large = scaledNetwork(drawn, kFactor);
        if (!large) continue;
        // Where the others' invariants hold time back, or a committed
        // location stops it, the run never passes the range.
        const std::string runEnd = "P" + std::to_string(drawn.processes.size() - 1) + ".L3";
        // Its end lies past the range: the search for it answers maybe
        // where the run passes the range, false where it never starts.
        if (fastestAnswer(*large, "E<> " + runEnd, runEnd, nullptr, seed % 2).first != "M") continue;
        ++networks;
        const int bound = std::uniform_int_distribution<int>(1, liveref::kLargestConstant)(random);
        const int process = std::uniform_int_distribution<int>(0, static_cast<int>(drawn.processes.size()) - 2)(random);
        const int location = std::uniform_int_distribution<int>(
            0, static_cast<int>(drawn.processes[static_cast<size_t>(process)].locations.size()) - 1)(random);
        const auto checks = [&](int32_t factor) {
            const std::string atLeast = "x >= " + std::to_string(int64_t{bound} * factor);
            const std::string reached =
                "P" + std::to_string(process) + ".L" + std::to_string(location) + " && " + atLeast;
            return std::vector<std::pair<std::string, std::string>>{{"E<> deadlock", "deadlock"},
                                                                    {"A[] not deadlock", "deadlock"},
                                                                    {"E<> deadlock && " + atLeast, "deadlock && " + atLeast},
                                                                    {"E<> " + reached, reached}};
        };
        const auto smallChecks = checks(1);
        const auto largeChecks = checks(kFactor);
        for (size_t c = 0; c < smallChecks.size(); ++c) {
            const auto& [largeProperty, largeFormula] = largeChecks[c];
            const int order = seed % 2;
            const auto small = fastestAnswer(drawn, smallChecks[c].first, smallChecks[c].second, nullptr, order);
            bool leftOut = false;
            const auto fastest = fastestAnswer(*large, largeProperty, largeFormula, &leftOut, order);
            const bool within = small.second >= 0 && small.second * kFactor < kTop;
            if (!within && !leftOut && small.second >= 0) continue;
            // The model's own clocks may run past the range too, in a state
            // whose time lies within it (the run's clock y against x, kept
            // apart where the run waits): that check is maybe, as the limits
            // say, and not this test's business.
            if (fastest.first == "M" && !leftOut) {
                ++ownClocksPast;
                continue;
            }
            ++compared;
            const bool reached = small.second >= 0;
            const std::string dueVerdict = within || !leftOut || !reached ? small.first : "M";
            const int64_t due = within ? small.second * kFactor : -1;
            maybe += dueVerdict == "M" ? 1 : 0;
            unreachedBesideLeftOut += !within && leftOut && !reached ? 1 : 0;
            kept += within && leftOut ? 1 : 0;
            if (fastest.first == dueVerdict && fastest.second == due) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "network " << seed << ", " << largeProperty << ": drawn " << small.first << " at "
                              << small.second << ", scaled " << fastest.first << " at " << fastest.second << "\n"
                              << large->document();
        }
    }
    std::cout << seed << " seeds, " << compared << " checks compared, " << kept << " answered beside states left out, " << maybe
              << " maybe, " << unreachedBesideLeftOut << " never reached beside states left out; " << ownClocksPast
              << " maybe for the model's own clocks\n";
    EXPECT_EQ(networks, kNetworks);
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(ownClocksPast, compared / 20);
    // Mostly an answer found early prunes the run before it passes the range.
    EXPECT_GE(kept, 10);
    // Beside the states left out, no find is no answer, unless no run finds
    // anything at any time.
    EXPECT_GT(maybe + unreachedBesideLeftOut, compared / 5);
}

}  // namespace
