// Whether a state has a deadlocked (or a live) valuation is answered by the
// deadlock helper from the first transition that decides, or from a few cuts
// of the enabled zones, before any difference is computed whole. Those
// answers against the whole difference (the deadlocked and live parts the
// helper gives getTransitions), on random systems of two to nine clocks and
// random states: never a deadlock missed, never one invented, also when only
// the valuations within the invariants are asked about.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DeadlockHelperFixture.h"
#include "model/HeldState.h"
#include "search/deadlock/DeadlockTooLarge.h"

using namespace model;

namespace {

using deadlocktest::text;
using zones::constraint_t;

struct EdgeShape {
    int source;
    int target;
    std::vector<constraint_t> guard;
    std::set<int> resets;
    int sync;  // 0 none, 1 send, -1 receive
};

struct ProcessShape {
    int locations;
    std::vector<std::vector<constraint_t>> invariants;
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
                out << "\n  l" << l << " invariant " << text(process.invariants[static_cast<size_t>(l)]);
            for (const EdgeShape& e : process.edges) {
                out << "\n  l" << e.source << " -> l" << e.target << " guard " << text(e.guard) << "sync " << e.sync
                    << " resets";
                for (int clock : e.resets) out << " x" << clock;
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
            }
            process.committed = chance(10) ? uniform(0, process.locations - 1) : -1;
            for (int l = 0; l < process.locations; ++l) {
                for (int n = uniform(0, 2); n > 0; --n) {
                    EdgeShape edge{l, uniform(0, process.locations - 1), {}, {}, 0};
                    for (int k = uniform(0, 2); k > 0; --k) edge.guard.push_back(guardBound(shape.clocks));
                    for (int c = 1; c <= shape.clocks; ++c)
                        if (chance(20)) edge.resets.insert(c);
                    if (processes > 1 && chance(25)) edge.sync = chance(50) ? 1 : -1;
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

    std::vector<int> locations(const SystemShape& shape) {
        std::vector<int> chosen;
        for (const ProcessShape& process : shape.processes) chosen.push_back(uniform(0, process.locations - 1));
        return chosen;
    }

private:
    std::mt19937 rng_;
};

class DeadlockDecisionTest : public deadlocktest::DeadlockHelperTest {
protected:
    void TearDown() override {
        helper = nullptr;
        endPointsFirst = nullptr;
        DeadlockHelperTest::TearDown();
    }

    void build(const SystemShape& shape) {
        helper = nullptr;
        endPointsFirst = nullptr;
        dropSystem();
        clearGlobalTables();
        model = fixtures::HandBuiltSystem();
        for (int c = 1; c <= shape.clocks; ++c) ASSERT_EQ(model.clock("x" + std::to_string(c)), c);
        const int channel = model.channel("c");
        for (size_t p = 0; p < shape.processes.size(); ++p) {
            const ProcessShape& spec = shape.processes[p];
            fixtures::ProcessSpec& process = model.process("P" + std::to_string(p));
            for (int l = 0; l < spec.locations; ++l) {
                fixtures::LocationSpec& location = process.location("l" + std::to_string(l));
                const std::vector<constraint_t>& invariant = spec.invariants[static_cast<size_t>(l)];
                if (!invariant.empty()) location.invariant(fixtures::clockConstraints(invariant));
                if (l == spec.committed) location.committedLocation();
            }
            for (const EdgeShape& e : spec.edges) {
                fixtures::EdgeSpec& edge = process.edge(e.source, e.target);
                if (!e.guard.empty()) edge.clockGuard(fixtures::clockConstraints(e.guard));
                if (e.sync > 0) edge.sendOn(channel);
                if (e.sync < 0) edge.receiveOn(channel);
                if (!e.resets.empty()) {
                    std::vector<ExpressionHandle> resets;
                    for (int clock : e.resets) resets.push_back(fixtures::resetClock(clock, 0));
                    edge.update(fixtures::sequence(resets)).resetting(e.resets);
                }
            }
        }
        buildSystem();
        helper = makeHelper();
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

    base::Handle<search::DeadlockHelper> helper;
    // Without the few cuts tried first: every question the first transitions
    // leave open goes to the end points of the delay.
    base::Handle<search::DeadlockHelper> endPointsFirst;
};

TEST_F(DeadlockDecisionTest, EarlyAnswersAgreeWithTheWholeDifference) {
    RandomSystems systems(20261216);
    int deadlocked = 0, live = 0, both = 0, compared = 0, undecided = 0;
    for (int n = 0; n < 250; ++n) {
        const SystemShape shape = systems.next();
        SCOPED_TRACE(shape.describe());
        build(shape);
        for (int k = 0; k < 6; ++k) {
            HeldState state(fixtures::makeState(*system, systems.locations(shape)));
            const std::vector<constraint_t> zone = systems.zone(shape.clocks);
            if (!fixtures::setZone(*state, zone)) continue;
            SCOPED_TRACE("locations " + ::testing::PrintToString(fixtures::localLocations(*state)) + " zone " +
                         text(zone));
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
    // Each kind of answer comes often enough to mean something, and the
    // limits of the whole difference leave nearly every case compared.
    EXPECT_GT(deadlocked, 200);
    EXPECT_GT(live, 200);
    EXPECT_GT(both, 50);
    EXPECT_LT(undecided, compared / 50);
}

}  // namespace
