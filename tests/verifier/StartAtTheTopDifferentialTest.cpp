// A start state at the top of the clock range against the same start with
// its bounds cut down to 2000, on random networks (RandomNetworks.h) given
// guards, invariants and formula atoms on the difference of their two
// clocks. Every constant of such a network and its formulas is at most 6,
// so nothing the model or a property can tell apart separates the two
// starts: every clock or difference bound of a start is small (the same in
// both), or B less a little for B = 2^30 - 2 in one and 2000 in the other,
// and every sum of bounds along a path of the start's closure either
// leaves B out, and is the same in both, or holds it once, and lies beyond
// every constant in both. Each property kind, deadlock among the formulas,
// must get the same verdict from both under traces 0 to 2, and the same
// refusal under trace 3 (a fastest trace is refused for clock
// differences); the trace options take turns over the networks.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "verifier/SystemException.h"

namespace {

using namespace liveref;
using verifiertest::CheckedModel;
using verifiertest::StartState;

constexpr int kNetworks = 200;
constexpr int32_t kTop = 1073741822;
constexpr int32_t kCutDown = 2000;
// Mismatches reported in full; the rest are counted.
constexpr int kReported = 5;

// x - y (or y - x) compared with a constant within -4..4.
ClockAtom differenceAtom(std::mt19937& random, bool upperBoundOnly) {
    static const Compare kCompares[] = {Compare::Less, Compare::AtMost, Compare::AtLeast, Compare::Greater};
    const int clock = pick(random, 0, 1);
    const Compare compare = upperBoundOnly ? kCompares[pick(random, 0, 1)] : kCompares[pick(random, 0, 3)];
    return ClockAtom{clock, compare, pick(random, -4, 4), false, 1 - clock};
}

// The network with two clocks and, on some edges and locations, a bound on
// their difference; one edge at least gets one. Its clocks are reset to 0
// only, so that its searches stay exact.
Network withDifferences(Network network, std::mt19937& random) {
    network.clocks = 2;
    bool added = false;
    for (Process& process : network.processes) {
        for (Edge& edge : process.edges) {
            for (Assignment& assignment : edge.update)
                if (assignment.kind == Assignment::ResetClock) assignment.value = 0;
            // The language takes no clock guard on an urgent synchronisation
            // nor on a broadcast receiver.
            if (edge.channel >= 0) {
                const ChannelKind kind = network.channels[static_cast<size_t>(edge.channel)].kind;
                if (kind == ChannelKind::UrgentBinary || (kind == ChannelKind::Broadcast && !edge.sends)) continue;
            }
            if (added && !chance(random, 40)) continue;
            edge.clockGuard.push_back(differenceAtom(random, false));
            added = true;
        }
        for (Location& location : process.locations)
            if (chance(random, 20)) location.invariant.push_back(differenceAtom(random, true));
    }
    return network;
}

// The formula, or it joined with a difference atom.
Formula withDifference(Formula formula, std::mt19937& random) {
    if (!chance(random, 60)) return formula;
    Formula atom;
    atom.kind = Formula::Clock;
    atom.clock = differenceAtom(random, false);
    Formula joined;
    joined.kind = chance(random, 50) ? Formula::And : Formula::Or;
    joined.operands = {std::move(formula), std::move(atom)};
    return joined;
}

// One bound of a start's zone: none, a small constant, or B less `offset`
// (negated for a lower bound or a negative difference).
struct StartBound {
    int i;
    int j;
    enum Kind { None, Small, Large } kind;
    int value;  // the small constant, or the offset from B
    bool negative;
    bool strict;
};

std::vector<StartBound> randomStartShape(std::mt19937& random) {
    std::vector<StartBound> shape;
    // Lower and upper bounds of x (1) and y (2), then both differences.
    const int pairs[][2] = {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}};
    for (const auto& pair : pairs) {
        // Large lower bounds most often: a difference guard then cuts past
        // the top.
        const int kind = pick(random, 0, 9) + (pair[0] == 0 ? 3 : 0);
        StartBound bound{pair[0], pair[1], kind < 4 ? StartBound::None : kind < 7 ? StartBound::Small : StartBound::Large,
                         0, pair[0] == 0, chance(random, 30)};
        if (bound.kind == StartBound::Small)
            bound.value = pair[0] == 0 ? -pick(random, 0, 6) : pick(random, pair[1] == 0 ? 0 : -6, 6);
        if (bound.kind == StartBound::Large) {
            bound.value = pick(random, 0, 3);
            if (pair[0] != 0 && pair[1] != 0) bound.negative = chance(random, 50);
        }
        if (bound.kind != StartBound::None) shape.push_back(bound);
    }
    return shape;
}

std::vector<zones::constraint_t> zoneAt(const std::vector<StartBound>& shape, int32_t b) {
    std::vector<zones::constraint_t> zone;
    for (const StartBound& bound : shape) {
        int32_t constant = bound.value;
        if (bound.kind == StartBound::Large) constant = bound.negative ? -(b - bound.value) : b - bound.value;
        zone.push_back({bound.i, bound.j, bound.strict ? zones::strictBound(constant) : zones::nonStrictBound(constant)});
    }
    return zone;
}

// A start of the network with its bounds at kTop and at kCutDown, both
// valid states (non-empty, the first within the word).
std::pair<StartState, StartState> randomStarts(const Network& network, std::mt19937& random, CheckedModel& probe) {
    for (;;) {
        StartState start;
        for (const Process& process : network.processes)
            start.locations.push_back(pick(random, 0, static_cast<int>(process.locations.size()) - 1));
        start.integers = {pick(random, 0, kIntegerTop)};
        const std::vector<StartBound> shape = randomStartShape(random);
        StartState top = start;
        top.zone = zoneAt(shape, kTop);
        start.zone = zoneAt(shape, kCutDown);
        try {
            probe.startFrom(top);
            probe.startFrom(start);
        } catch (const std::invalid_argument&) {
            continue;
        }
        return {top, start};
    }
}

// The verdict, or "refused" where the check refuses the model.
std::string verdictOf(CheckedModel& model, const std::string& property) {
    try {
        return model.check(property);
    } catch (const verifier::SystemException&) {
        return "refused";
    }
}

TEST(StartAtTheTopDifferential, VerdictsAgreeWithTheStartCutDown) {
    int compared = 0;
    int maybe = 0;
    int refused = 0;
    int wrong = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        const Network network = withDifferences(randomNetwork(random), random);
        const std::string document = network.document();
        std::vector<std::string> properties;
        for (const char* quantifier : {"E<> ", "A[] ", "E[] ", "A<> "})
            properties.push_back(quantifier + withDifference(randomFormula(network, random), random).text());
        properties.push_back("A[] not deadlock");
        properties.push_back("E<> deadlock && " + withDifference(randomFormula(network, random), random).text());
        properties.push_back(withDifference(randomFormula(network, random), random).text() + " --> " +
                             withDifference(randomFormula(network, random), random).text());
        // The trace options take turns, one per network; one checker at a
        // time, so the two starts take turns too.
        const int trace = seed % 4;
        verifier::Options options = verifiertest::builtInOptions();
        options.trace = trace;
        CheckedModel model(document, options);
        const std::pair<StartState, StartState> starts = randomStarts(network, random, model);
        for (const std::string& property : properties) {
            model.startFrom(starts.second);
            const std::string expected = verdictOf(model, property);
            model.startFrom(starts.first);
            const std::string verdict = verdictOf(model, property);
            ++compared;
            maybe += verdict == "M" ? 1 : 0;
            refused += verdict == "refused" ? 1 : 0;
            if (verdict == expected) continue;
            if (++wrong <= kReported)
                ADD_FAILURE() << "network " << seed << ", trace " << trace << ", " << property << ": " << verdict
                              << " from the top, " << expected << " from the start cut down\n"
                              << document;
        }
    }
    std::cout << kNetworks << " networks, " << compared << " verdicts compared (" << maybe << " M, " << refused
              << " refused), " << wrong << " differ\n";
    EXPECT_EQ(wrong, 0);
}

}  // namespace
