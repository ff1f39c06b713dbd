// Whether a state has a deadlocked (or a live) valuation is answered by the
// deadlock helper from the first transition that decides, or from a few cuts
// of the enabled zones, before any difference is computed whole. Those
// answers against the whole difference (the deadlocked and live parts the
// helper gives getTransitions), on random systems of two to nine clocks and
// a bounded integer n, and random states: never a deadlock missed, never one
// invented, also when only the valuations within the invariants are asked
// about. Invariants test n, alone and beside clock bounds, and so do guards;
// an invariant over n alone fails without emptying the zone.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DeadlockHelperFixture.h"
#include "model/HeldState.h"
#include "model/TCTLConnectives.h"
#include "search/deadlock/DeadlockTooLarge.h"

using namespace model;

namespace {

using deadlocktest::IntegerTest;
using deadlocktest::text;
using zones::constraint_t;

// n ranges over 0 .. kIntegerTop.
constexpr int kIntegerTop = 2;


struct EdgeShape {
    int source;
    int target;
    std::vector<constraint_t> guard;
    std::set<int> resets;
    int sync;  // 0 none, 1 send, -1 receive
    std::optional<IntegerTest> integerGuard = {};
    int setsInteger = -1;  // the value the update gives n, or -1
};

struct ProcessShape {
    int locations;
    std::vector<std::vector<constraint_t>> invariants;
    // A test of n beside the clock bounds of each location's invariant.
    std::vector<std::optional<IntegerTest>> integerInvariants;
    int committed;  // a committed location, or -1
    std::vector<EdgeShape> edges;
};

struct SystemShape {
    int clocks;
    std::vector<ProcessShape> processes;

    std::string describe() const {
        std::ostringstream out;
        out << clocks << " clocks";
        for (size_t p = 0; p < processes.size(); ++p) {
            const ProcessShape& process = processes[p];
            out << "\nP" << p << (process.committed >= 0 ? " committed l" + std::to_string(process.committed) : "");
            for (int l = 0; l < process.locations; ++l)
                out << "\n  l" << l << " invariant " << text(process.invariants[static_cast<size_t>(l)])
                    << text(process.integerInvariants[static_cast<size_t>(l)]);
            for (const EdgeShape& e : process.edges) {
                out << "\n  l" << e.source << " -> l" << e.target << " guard " << text(e.guard) << text(e.integerGuard)
                    << "sync " << e.sync << " resets";
                for (int clock : e.resets) out << " x" << clock;
                if (e.setsInteger >= 0) out << " n = " << e.setsInteger;
            }
        }
        return out.str();
    }
};

class RandomSystems {
public:
    explicit RandomSystems(unsigned seed) : rng_(seed) {}

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    int clock(int clocks) { return uniform(1, clocks); }

    constraint_t upperBound(int clocks) {
        if (chance(20)) {
            const int i = clock(clocks);
            const int j = clock(clocks);
            if (i != j) return {i, j, 2 * uniform(-3, 3) + (chance(50) ? 1 : 0)};
        }
        return {clock(clocks), 0, 2 * uniform(1, 7) + (chance(50) ? 1 : 0)};
    }

    constraint_t guardBound(int clocks) {
        if (chance(50)) return upperBound(clocks);
        return {0, clock(clocks), 2 * -uniform(0, 7) + (chance(50) ? 1 : 0)};  // x >= c or x > c
    }

    IntegerTest integerTest() {
        return {static_cast<fixtures::Compare>(uniform(0, 5)), uniform(0, kIntegerTop)};
    }

    SystemShape next() {
        SystemShape shape;
        shape.clocks = uniform(2, 9);
        const int processes = uniform(1, 3);
        for (int p = 0; p < processes; ++p) {
            ProcessShape process;
            process.locations = uniform(2, 3);
            for (int l = 0; l < process.locations; ++l) {
                std::vector<constraint_t> invariant;
                if (chance(60))
                    for (int n = uniform(1, 2); n > 0; --n) invariant.push_back(upperBound(shape.clocks));
                process.invariants.push_back(invariant);
                process.integerInvariants.push_back(chance(30) ? std::optional(integerTest()) : std::nullopt);
            }
            process.committed = chance(10) ? uniform(0, process.locations - 1) : -1;
            for (int l = 0; l < process.locations; ++l) {
                for (int n = uniform(0, 2); n > 0; --n) {
                    EdgeShape edge{l, uniform(0, process.locations - 1), {}, {}, 0};
                    for (int k = uniform(0, 2); k > 0; --k) edge.guard.push_back(guardBound(shape.clocks));
                    for (int c = 1; c <= shape.clocks; ++c)
                        if (chance(20)) edge.resets.insert(c);
                    if (processes > 1 && chance(25)) edge.sync = chance(50) ? 1 : -1;
                    if (chance(25)) edge.integerGuard = integerTest();
                    if (chance(30)) edge.setsInteger = uniform(0, kIntegerTop);
                    process.edges.push_back(edge);
                }
            }
            shape.processes.push_back(process);
        }
        return shape;
    }

    // Constraints around a random valuation, so that most zones are not
    // empty: some clocks bounded on both sides, some only from below, a
    // difference now and then.
    std::vector<constraint_t> zone(int clocks) {
        std::vector<constraint_t> constraints;
        std::vector<int> value(static_cast<size_t>(clocks) + 1, 0);
        for (int c = 1; c <= clocks; ++c) {
            const int v = uniform(0, 9);
            value[static_cast<size_t>(c)] = v;
            const int lower = std::max(0, v - uniform(0, 3));
            constraints.push_back({0, c, 2 * -lower + (chance(80) ? 1 : 0)});  // x >= lower, or x > lower
            if (chance(60)) constraints.push_back({c, 0, 2 * (v + uniform(0, 3)) + 1});
        }
        if (chance(40)) {
            const int i = clock(clocks);
            const int j = clock(clocks);
            if (i != j)
                constraints.push_back(
                    {i, j, 2 * (value[static_cast<size_t>(i)] - value[static_cast<size_t>(j)] + uniform(0, 2)) + 1});
        }
        return constraints;
    }

    int integerValue() { return uniform(0, kIntegerTop); }

    std::vector<int> locations(const SystemShape& shape) {
        std::vector<int> chosen;
        for (const ProcessShape& process : shape.processes) chosen.push_back(uniform(0, process.locations - 1));
        return chosen;
    }

private:
    std::mt19937 rng_;
};

class DeadlockDecisionTest : public deadlocktest::SystemPerCaseTest {
protected:
    void TearDown() override {
        endPointsFirst = nullptr;
        SystemPerCaseTest::TearDown();
    }

    void build(const SystemShape& shape) {
        endPointsFirst = nullptr;
        startModel();
        for (int c = 1; c <= shape.clocks; ++c) ASSERT_EQ(model.clock("x" + std::to_string(c)), c);
        const int channel = model.channel("c");
        const int n = model.integer("n", 0, 0, kIntegerTop);
        const auto tested = [n](const IntegerTest& test) {
            return fixtures::compareInteger(n, test.compare, test.constant);
        };
        for (size_t p = 0; p < shape.processes.size(); ++p) {
            const ProcessShape& spec = shape.processes[p];
            fixtures::ProcessSpec& process = model.process("P" + std::to_string(p));
            for (int l = 0; l < spec.locations; ++l) {
                fixtures::LocationSpec& location = process.location("l" + std::to_string(l));
                const std::vector<constraint_t>& invariant = spec.invariants[static_cast<size_t>(l)];
                const std::optional<IntegerTest>& test = spec.integerInvariants[static_cast<size_t>(l)];
                // The clock bounds first: they cut the zone before the test
                // of n fails.
                if (test && !invariant.empty())
                    location.invariant(conjoin(fixtures::clockConstraints(invariant), fixtures::discrete(tested(*test))));
                else if (test)
                    location.invariant(fixtures::discrete(tested(*test)));
                else if (!invariant.empty())
                    location.invariant(fixtures::clockConstraints(invariant));
                if (l == spec.committed) location.committedLocation();
            }
            for (const EdgeShape& e : spec.edges) {
                fixtures::EdgeSpec& edge = process.edge(e.source, e.target);
                if (!e.guard.empty()) edge.clockGuard(fixtures::clockConstraints(e.guard));
                if (e.integerGuard) edge.guard(tested(*e.integerGuard));
                if (e.sync > 0) edge.sendOn(channel);
                if (e.sync < 0) edge.receiveOn(channel);
                std::vector<ExpressionHandle> assignments;
                for (int clock : e.resets) assignments.push_back(fixtures::resetClock(clock, 0));
                if (e.setsInteger >= 0) {
                    assignments.push_back(fixtures::assignInteger(n, e.setsInteger));
                    edge.variables({}, {n});
                }
                if (!assignments.empty()) edge.update(fixtures::sequence(assignments)).resetting(e.resets);
            }
        }
        buildSystemAndHelper();
        search::DeadlockLimits noQuickCuts;
        noQuickCuts.quickCuts = 0;
        endPointsFirst = makeHelper(noQuickCuts);
    }

    // Whether the deadlocked (or live) part of s, computed whole, has a
    // zone; false in `decided` past the limits of that computation.
    bool wholePartHasZone(GlobalState* s, bool deadlocked, bool& decided) {
        bool any = false;
        const auto take = [&](const zones::raw_t*) { any = true; };
        try {
            if (deadlocked)
                helper->deadlockedZones(s, take);
            else
                helper->liveZones(s, take);
        } catch (const search::DeadlockTooLarge&) {
            decided = false;
        }
        return any;
    }

    // Without the few cuts tried first: every question the first transitions
    // leave open goes to the end points of the delay.
    base::Handle<search::DeadlockHelper> endPointsFirst;
};

// How many of the states compared have each feature the answers must get
// right: a location whose invariant tests n, alone or beside clock bounds;
// an edge out of the state that changes n into a location whose invariant
// tests it.
struct Features {
    int integerInvariantAlone = 0;
    int integerInvariantBesideClocks = 0;
    int updateIntoIntegerInvariant = 0;

    void count(const SystemShape& shape, const std::vector<int>& locations) {
        bool alone = false, beside = false, update = false;
        for (size_t p = 0; p < shape.processes.size(); ++p) {
            const ProcessShape& process = shape.processes[p];
            const auto at = static_cast<size_t>(locations[p]);
            if (process.integerInvariants[at]) {
                alone = alone || process.invariants[at].empty();
                beside = beside || !process.invariants[at].empty();
            }
            for (const EdgeShape& e : process.edges)
                update = update || (e.source == locations[p] && e.setsInteger >= 0 &&
                                    process.integerInvariants[static_cast<size_t>(e.target)].has_value());
        }
        integerInvariantAlone += alone;
        integerInvariantBesideClocks += beside;
        updateIntoIntegerInvariant += update;
    }
};

TEST_F(DeadlockDecisionTest, EarlyAnswersAgreeWithTheWholeDifference) {
    RandomSystems systems(20261216);
    int deadlocked = 0, live = 0, both = 0, compared = 0, undecided = 0;
    Features features;
    for (int n = 0; n < 250; ++n) {
        const SystemShape shape = systems.next();
        SCOPED_TRACE(shape.describe());
        build(shape);
        for (int k = 0; k < 6; ++k) {
            const std::vector<int> locations = systems.locations(shape);
            const int value = systems.integerValue();
            HeldState state(fixtures::makeState(*system, locations, {value}));
            const std::vector<constraint_t> zone = systems.zone(shape.clocks);
            if (!fixtures::setZone(*state, zone)) continue;
            SCOPED_TRACE("locations " + ::testing::PrintToString(locations) + " n = " + std::to_string(value) +
                         " zone " + text(zone));
            features.count(shape, locations);
            // Asked of the whole zone, and of its part within the invariants
            // only, which the whole difference answers for the cut state.
            HeldState cut(state->copy());
            const bool cutHasZone = cut->applyInvariants() && !(cut->zone().bounds()[0] < zones::kLeZero);
            for (const bool within : {false, true}) {
                SCOPED_TRACE(within ? "within the invariants" : "whole zone");
                GlobalState* reference = within ? cut.get() : state.get();
                bool decided = true;
                bool expectDeadlocked = false, expectLive = false;
                if (!within || cutHasZone) {
                    expectDeadlocked = wholePartHasZone(reference, true, decided);
                    expectLive = wholePartHasZone(reference, false, decided);
                }
                if (!decided) {
                    ++undecided;
                    continue;
                }
                for (search::DeadlockHelper* asked : {helper.get(), endPointsFirst.get()}) {
                    SCOPED_TRACE(asked == helper.get() ? "a few cuts first" : "end points first");
                    asked->askWithinInvariants(within);
                    EXPECT_EQ(asked->hasDeadlockedPart(state.get()), expectDeadlocked);
                    EXPECT_EQ(asked->hasLivePart(state.get()), expectLive);
                    asked->askWithinInvariants(false);
                }
                ++compared;
                deadlocked += expectDeadlocked;
                live += expectLive;
                both += expectDeadlocked && expectLive;
            }
        }
    }
    std::cout << compared << " questions, " << deadlocked << " with a deadlocked part, " << live << " with a live one; "
              << "of the states, " << features.integerInvariantAlone << " test n in an invariant alone, "
              << features.integerInvariantBesideClocks << " beside clock bounds, " << features.updateIntoIntegerInvariant
              << " change n into an invariant that tests it\n";
    // Each kind of answer and each feature comes often enough to mean
    // something, and the limits of the whole difference leave nearly every
    // case compared.
    EXPECT_GE(features.integerInvariantAlone, 100);
    EXPECT_GE(features.integerInvariantBesideClocks, 100);
    EXPECT_GE(features.updateIntoIntegerInvariant, 100);
    EXPECT_GT(deadlocked, 200);
    EXPECT_GT(live, 200);
    EXPECT_GT(both, 50);
    EXPECT_LT(undecided, compared / 50);
}

}  // namespace
