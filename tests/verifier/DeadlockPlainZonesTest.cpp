// Properties with `deadlock` are searched first over the zones the plain
// search keeps, and over exact zones only where a state found there is not
// reached by a run. Their verdicts against the region graph of the network
// (RegionReference.h) and against the exact search alone (the per-location
// maximal constants, which the normalisation mode "local" asks for), and
// the lengths of their shortest traces against the exact search's, on
// random networks, under each search order, representation of zones and
// kind of trace. The networks test n in invariants, alone and beside clock
// bounds, and in guards; some are drawn so that the plain zones hold
// deadlocked valuations no run reaches, where the plain search alone cannot
// answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "RegionReference.h"
#include "search/trace/Trace.h"

using liveref::Formula;
using liveref::Network;
using liveref::RegionGraph;

namespace {

struct OptionBlock {
    const char* name;
    int representation;
    int order;
    int trace;
};

void PrintTo(const OptionBlock& block, std::ostream* out) { *out << block.name; }

struct Property {
    std::string text;
    bool holds;  // by the region graph
};

Formula negated(const Formula& formula) {
    Formula negation;
    negation.kind = Formula::Not;
    negation.operands.push_back(formula);
    return negation;
}

// The properties checked on each network, with formulas of its own, and
// their verdicts by the region graph.
std::vector<Property> deadlockProperties(const RegionGraph& graph, const Formula& f, const Formula& g) {
    const Formula anything;
    return {{"E<> deadlock", graph.reaches(anything, true)},
            {"A[] not deadlock", !graph.reaches(anything, true)},
            {"E<> deadlock && (" + f.text() + ")", graph.reaches(f, true)},
            {"E<> (" + f.text() + ") && not deadlock", graph.reaches(f, false)},
            {"A[] (" + g.text() + ") || not deadlock", !graph.reaches(negated(g), true)},
            // `not` binds less tightly than `&&`.
            {"E<> deadlock && (not deadlock) && (" + g.text() + ")", false}};
}

// The trace length of the last check, -1 without one. Two fastest traces
// may take as long and differ in length: they are not compared.
int traceLength(const verifiertest::CheckedModel& model) {
    const search::TraceHandle& prefix = model.lastJob().prefix;
    return prefix ? prefix->length() : -1;
}

// The reference first, on networks whose deadlocks are worked out by hand:
// a reference wrong the same way as the checker would hide its fault.
TEST(DeadlockReference, HandDerivedDeadlocks) {
    using liveref::Assignment;
    using liveref::ClockAtom;
    using liveref::Compare;
    using liveref::IntegerAtom;
    using liveref::Location;
    using liveref::Process;
    // P: L0 without invariant -> L1 doing `update`, into L1's `invariant`;
    // L1 loops, so only L0 may be a dead end. n starts at 0.
    auto into = [](std::vector<ClockAtom> bounds, std::vector<IntegerAtom> tests, std::vector<Assignment> update) {
        Process p;
        p.locations = {Location{}, Location{std::move(bounds), false, false, std::move(tests)}};
        p.edges = {liveref::Edge{0, 1, {}, {}, -1, false, std::move(update)}, liveref::Edge{1, 1, {}, {}, -1, false, {}}};
        Network network;
        network.processes.push_back(std::move(p));
        return network;
    };
    // Q loops; G: G0 -> G1 on x <= 2, G1 -> G2 on x <= 2, and G2 loops.
    // Every run is in G1 with x <= 2; with x above, where only G may move
    // (G1 committed), nothing can.
    auto watched = [](bool committed) {
        Process q;
        q.locations = {Location{}};
        q.edges = {liveref::Edge{0, 0, {}, {}, -1, false, {}}};
        Process g;
        g.locations = {Location{}, Location{{}, committed}, Location{}};
        const ClockAtom atMostTwo{0, Compare::AtMost, 2};
        g.edges = {liveref::Edge{0, 1, {atMostTwo}, {}, -1, false, {}},
                   liveref::Edge{1, 2, {atMostTwo}, {}, -1, false, {}}, liveref::Edge{2, 2, {}, {}, -1, false, {}}};
        Network network;
        network.processes = {q, g};
        return network;
    };
    const Assignment setToOne{Assignment::SetInteger, 0, 1};
    const Assignment setToTwo{Assignment::SetInteger, 0, 2};
    const Assignment resetX{Assignment::ResetClock, 0, 0};
    const ClockAtom atMostThree{0, Compare::AtMost, 3};
    struct Row {
        const char* name;
        Network network;
        bool reached;  // E<> deadlock
        bool raised;   // a deadlock with x raised
    };
    const Row rows[] = {
        {"update breaks the test of n", into({}, {{Compare::Less, 1}}, {setToOne}), true, true},
        {"update keeps the test of n", into({}, {{Compare::Less, 2}}, {setToOne}), false, false},
        {"test of n beside a clock bound, both kept", into({atMostThree}, {{Compare::Different, 2}}, {resetX, setToOne}),
         false, false},
        {"test of n beside a clock bound, broken", into({atMostThree}, {{Compare::Different, 2}}, {resetX, setToTwo}),
         true, true},
        // Without a reset, waiting in L0 takes x past L1's bound.
        {"test of n kept, clock bound broken", into({atMostThree}, {{Compare::Different, 2}}, {setToOne}), true, true},
        {"x raised in a committed location", watched(true), false, true},
        {"x raised where another process moves", watched(false), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RegionGraph graph(row.network);
        EXPECT_EQ(graph.reaches(Formula(), true), row.reached);
        EXPECT_EQ(graph.deadlockedWithClockRaised(0), row.raised);
    }
}

// How many networks have each feature the deadlock checks must get right.
struct Features {
    int networks = 0;
    // A location whose invariant tests n and bounds no clock, or tests n
    // beside a clock bound.
    int integerInvariantAlone = 0;
    int integerInvariantBesideClocks = 0;
    // An edge that tests n; one that changes n into a location whose
    // invariant tests it.
    int integerGuard = 0;
    int updateIntoIntegerInvariant = 0;
    // Plain zones that hold a deadlocked valuation although no run reaches
    // a deadlock: there every deadlock the plain search finds is invented.
    int inventedDeadlock = 0;

    void count(const Network& network, bool widened, const RegionGraph& graph) {
        ++networks;
        bool alone = false, beside = false, guard = false, update = false;
        for (const liveref::Process& process : network.processes) {
            for (const liveref::Location& location : process.locations) {
                if (location.integerInvariant.empty()) continue;
                alone = alone || location.invariant.empty();
                beside = beside || !location.invariant.empty();
            }
            for (const liveref::Edge& edge : process.edges) {
                guard = guard || !edge.integerGuard.empty();
                const bool changesN = std::any_of(edge.update.begin(), edge.update.end(), [](const auto& a) {
                    return a.kind != liveref::Assignment::ResetClock;
                });
                update = update ||
                         (changesN && !process.locations[static_cast<size_t>(edge.target)].integerInvariant.empty());
            }
        }
        integerInvariantAlone += alone;
        integerInvariantBesideClocks += beside;
        integerGuard += guard;
        updateIntoIntegerInvariant += update;
        // Only where no guard bounds x from below are its upper bounds
        // widened away.
        inventedDeadlock += widened && graph.deadlockedWithClockRaised(0) && !graph.reaches(Formula(), true);
    }
};

class DeadlockOnPlainZones : public ::testing::TestWithParam<OptionBlock> {};

constexpr int kNetworks = 250;
// Networks drawn by randomNetworkWithWidenedDeadlock, after the others.
constexpr int kWidenedNetworks = 60;

TEST_P(DeadlockOnPlainZones, VerdictsAgreeWithTheRegionsAndShortestTracesWithTheExactSearch) {
    const OptionBlock& block = GetParam();
    verifier::Options plainFirst = verifiertest::builtInOptions();
    plainFirst.representation = block.representation;
    plainFirst.order = block.order;
    plainFirst.trace = block.trace;
    verifier::Options exactOnly = plainFirst;
    exactOnly.normalisationMode = 2;
    int compared = 0, holding = 0, wrong = 0;
    Features features;
    for (int seed = 0; seed < kNetworks + kWidenedNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 7000u);
        const bool widened = seed >= kNetworks;
        const Network network =
            widened ? liveref::randomNetworkWithWidenedDeadlock(random) : liveref::randomNetwork(random);
        const std::string document = network.document();
        const RegionGraph graph(network);
        features.count(network, widened, graph);
        const Formula f = liveref::randomFormula(network, random);
        const Formula g = liveref::randomFormula(network, random);
        const std::vector<Property> properties = deadlockProperties(graph, f, g);
        // One checker lives at a time.
        std::vector<std::pair<std::string, int>> answers[2];
        for (const bool exactSearch : {true, false}) {
            verifiertest::CheckedModel model(document, exactSearch ? exactOnly : plainFirst);
            for (const Property& property : properties) {
                const std::string verdict = model.check(property.text);
                answers[exactSearch ? 0 : 1].emplace_back(
                    verdict, block.trace == verifier::kShortestTrace ? traceLength(model) : 0);
            }
        }
        for (size_t k = 0; k < properties.size(); ++k) {
            const Property& property = properties[k];
            const std::string expected = property.holds ? "T" : "F";
            const auto& [exact, exactLength] = answers[0][k];
            const auto& [verdict, length] = answers[1][k];
            ++compared;
            holding += property.holds ? 1 : 0;
            if (verdict == expected && exact == expected && length == exactLength) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "network " << seed << ", " << property.text << ": " << verdict << " with a trace of "
                              << length << " steps, the exact search answers " << exact << " with " << exactLength
                              << ", the regions say " << expected << "\n"
                              << document;
        }
    }
    std::cout << block.name << ": " << compared << " verdicts (" << holding << " T), " << wrong << " differ; of "
              << features.networks << " networks " << features.integerInvariantAlone
              << " test n in an invariant alone, " << features.integerInvariantBesideClocks
              << " beside clock bounds, " << features.integerGuard << " in a guard, "
              << features.updateIntoIntegerInvariant << " change n into an invariant that tests it, "
              << features.inventedDeadlock << " have plain zones that invent a deadlock no run reaches\n";
    EXPECT_EQ(wrong, 0);
    // Both verdicts come often enough to mean something.
    EXPECT_GT(holding, compared / 5);
    EXPECT_LT(holding, compared - compared / 5);
    // And so does each feature.
    EXPECT_GE(features.integerInvariantAlone, 50);
    EXPECT_GE(features.integerInvariantBesideClocks, 50);
    EXPECT_GE(features.integerGuard, 50);
    EXPECT_GE(features.updateIntoIntegerInvariant, 50);
    EXPECT_GE(features.inventedDeadlock, 15);
}

INSTANTIATE_TEST_SUITE_P(OptionBlocks, DeadlockOnPlainZones,
                         ::testing::Values(OptionBlock{"BreadthFirstZonesShortest", 0, 0, 2},
                                           OptionBlock{"DepthFirstZonesShortest", 0, 1, 2},
                                           OptionBlock{"BreadthFirstCompactShortest", 1, 0, 2},
                                           OptionBlock{"RandomDepthFirstCompactShortest", 1, 2, 2},
                                           OptionBlock{"BreadthFirstCompactFastest", 1, 0, 3},
                                           OptionBlock{"DepthFirstZonesSome", 0, 1, 1}),
                         [](const ::testing::TestParamInfo<OptionBlock>& info) { return info.param.name; });

}  // namespace
