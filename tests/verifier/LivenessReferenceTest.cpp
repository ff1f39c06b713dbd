// The liveness verdicts of the model checker (E[], A<>, -->) against the
// region graph of RegionReference.h, on random networks and formulas
// (RandomNetworks.h), each formula in several writings of the same states,
// and whether a run may stay at each location for ever, under breadth- and
// depth-first order with zones and compact zones; on the small networks,
// and on fast loops beside slow timers, whose constants run far above the
// loops' periods.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "RegionReference.h"

namespace {

using namespace liveref;

// The reference first, on networks whose verdicts are worked out by hand:
// a reference wrong the same way as the checker would hide its fault.
TEST(LivenessReference, HandDerivedVerdicts) {
    // P: A (x <= 4) -> B, without guard; `into` is B's invariant, `update`
    // the edge's.
    auto network = [](std::vector<ClockAtom> into, std::vector<Assignment> update, bool selfLoop = false) {
        Network n;
        Process p;
        p.locations = {Location{{ClockAtom{0, Compare::AtMost, 4}}}, Location{std::move(into)}};
        p.edges.push_back(Edge{0, 1, {}, {}, -1, false, std::move(update)});
        if (selfLoop) p.edges.push_back(Edge{1, 1, {}, {}, -1, false, {}});
        n.processes.push_back(std::move(p));
        return n;
    };
    auto in = [](int location) {
        Formula f;
        f.kind = Formula::InLocation;
        f.location = location;
        return f;
    };
    Formula always;
    Formula never;
    never.kind = Formula::Not;
    never.operands.push_back(always);
    struct Row {
        const char* name;
        Network network;
        bool possiblyAlwaysInA;  // E[] P.L0
        bool inevitablyB;        // A<> P.L1
        bool possiblyAlwaysTrue;
    };
    const Row rows[] = {
        // Setting x = 5 breaks B's x < 4: the run waits in A until x = 4
        // and ends there.
        {"update breaks the target's invariant", network({ClockAtom{0, Compare::Less, 4}}, {{Assignment::ResetClock, 0, 5}}),
         true, false, true},
        // From x >= 2 the edge is gone: waiting to x = 4 ends the run in A.
        {"target's invariant breaks part of the source", network({ClockAtom{0, Compare::Less, 2}}, {}), true, false,
         true},
        // B without invariant and without edges: time passes there for ever;
        // A's x <= 4 forces the step.
        {"target open", network({}, {}), false, true, true},
        // Setting x = 0 keeps B's x < 2 from every valuation of A; B stops
        // time short of 2 and has no edge: every run ends waiting there.
        {"strict bound without edges", network({ClockAtom{0, Compare::Less, 2}}, {{Assignment::ResetClock, 0, 0}}),
         false, true, true},
        // A self-loop on B without time: a Zeno cycle.
        {"Zeno cycle", network({ClockAtom{0, Compare::AtMost, 0}}, {{Assignment::ResetClock, 0, 0}}, true), false, true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegionGraph graph(row.network);
        EXPECT_EQ(graph.possiblyAlways(in(0)), row.possiblyAlwaysInA);
        EXPECT_EQ(graph.inevitably(in(1)), row.inevitablyB);
        EXPECT_EQ(graph.possiblyAlways(always), row.possiblyAlwaysTrue);
        EXPECT_FALSE(graph.possiblyAlways(never));
        EXPECT_EQ(graph.leadsTo(in(0), in(1)), row.inevitablyB);
    }
}

// One kind of liveness property: its text and the reference's verdict.
struct PropertyKind {
    const char* name;
    std::function<std::string(const Formula& left, const Formula& right)> text;
    std::function<bool(const RegionGraph&, const Formula& left, const Formula& right)> holds;
};

const std::array<PropertyKind, 3> kKinds = {{
    {"E[]", [](const Formula& f, const Formula&) { return "E[] " + f.text(); },
     [](const RegionGraph& g, const Formula& f, const Formula&) { return g.possiblyAlways(f); }},
    {"A<>", [](const Formula& f, const Formula&) { return "A<> " + f.text(); },
     [](const RegionGraph& g, const Formula& f, const Formula&) { return g.inevitably(f); }},
    {"-->", [](const Formula& p, const Formula& q) { return p.text() + " --> " + q.text(); },
     [](const RegionGraph& g, const Formula& p, const Formula& q) { return g.leadsTo(p, q); }},
}};

struct OptionBlock {
    const char* name;
    int representation;
    int order;
};

void PrintTo(const OptionBlock& block, std::ostream* out) { *out << block.name; }

class LivenessAgainstRegions : public ::testing::TestWithParam<OptionBlock> {};

constexpr int kNetworks = 300;
// Networks with a process that never moves (randomWatchedNetwork), after
// the others.
constexpr int kWatchedNetworks = 300;
// Mismatches reported in full; the rest are counted.
constexpr int kReported = 5;

// E[] P.L for one location: whether a run may stay there for ever. A step
// out of it that is blocked from some valuations decides it most directly.
Formula at(int process, int location) {
    Formula formula;
    formula.kind = Formula::InLocation;
    formula.process = process;
    formula.location = location;
    return formula;
}

// What one kind of verdict came to over the networks of a test.
struct Tally {
    std::string name;
    int networks = 0;
    int compared = 0;
    int holding = 0;
    int wrong = 0;
};

// The verdicts of the network's checks against its region graph: each kind
// of property on random formulas in each of their writings, then E[] at
// each location; every mismatch counts, the first few are reported in full.
class RegionComparison {
public:
    explicit RegionComparison(const OptionBlock& block) : block_(block) {
        for (const PropertyKind& kind : kKinds) tallies_.push_back(Tally{kind.name});
        tallies_.push_back(Tally{"E[] at each location"});
    }

    void compare(int seed, const Network& network, std::mt19937& random) {
        verifier::Options options = verifiertest::builtInOptions();
        options.representation = block_.representation;
        options.order = block_.order;
        const RegionGraph graph(network);
        const std::string document = network.document();
        verifiertest::CheckedModel model(document, options);
        auto check = [&](Tally& tally, const std::string& property, bool expected) {
            const std::string verdict = model.check(property);
            ++tally.compared;
            tally.holding += expected ? 1 : 0;
            if (verdict == (expected ? "T" : "F")) return;
            if (++tally.wrong <= kReported)
                ADD_FAILURE() << "network " << seed << ", " << property << ": " << verdict << ", the regions say "
                              << (expected ? "T" : "F") << " (" << graph.size() << " nodes)\n"
                              << document;
        };
        for (size_t k = 0; k < kKinds.size(); ++k) {
            const PropertyKind& kind = kKinds[k];
            const Formula left = randomFormula(network, random);
            const Formula right = randomFormula(network, random);
            const bool expected = kind.holds(graph, left, right);
            const std::vector<Formula> lefts = writings(network, left, random);
            const std::vector<Formula> rights = writings(network, right, random);
            ++tallies_[k].networks;
            for (size_t w = 0; w < lefts.size(); ++w) check(tallies_[k], kind.text(lefts[w], rights[w]), expected);
        }
        Tally& locations = tallies_.back();
        ++locations.networks;
        for (size_t p = 0; p < network.processes.size(); ++p) {
            for (size_t l = 0; l < network.processes[p].locations.size(); ++l) {
                const Formula formula = at(static_cast<int>(p), static_cast<int>(l));
                check(locations, "E[] " + formula.text(), graph.possiblyAlways(formula));
            }
        }
    }

    // Prints the counts and fails the test where any verdict differed.
    void expectAgreement(const std::string& networks) const {
        for (const Tally& tally : tallies_) {
            std::cout << block_.name << ", " << networks << ", " << tally.name << ": " << tally.networks
                      << " networks, " << tally.compared << " verdicts (" << tally.holding << " T, "
                      << tally.compared - tally.holding << " F), " << tally.wrong << " differ\n";
            EXPECT_EQ(tally.wrong, 0) << tally.name;
        }
    }

private:
    const OptionBlock& block_;
    std::vector<Tally> tallies_;
};

TEST_P(LivenessAgainstRegions, VerdictsAgreeOnRandomNetworks) {
    RegionComparison comparison(GetParam());
    for (int seed = 0; seed < kNetworks + kWatchedNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        const Network network = seed < kNetworks ? randomNetwork(random) : randomWatchedNetwork(random);
        comparison.compare(seed, network, random);
    }
    comparison.expectAgreement("random networks");
}

// Fast loops beside slow timers (randomFastLoopNetwork): the zone graph
// holds a state for each period of the loop up to the timer's constant, and
// a cycle test that refined round the loop once a period would take as long
// again for each; in CI the timers wait up to kFastLoopLargestInCI. With
// ZELKOR_LONG_LIVENESS_DIFFERENTIAL=N the test draws N networks instead,
// with constants from 10 to 10^4 spread evenly over their logarithms, and
// the first seed from ZELKOR_LIVENESS_DIFFERENTIAL_FIRST_SEED (0 without).
constexpr int kFastLoopNetworks = 60;
constexpr int kFastLoopLargestInCI = 60;

int environmentNumber(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : otherwise;
}

TEST_P(LivenessAgainstRegions, VerdictsAgreeBesideSlowTimers) {
    const int drawn = environmentNumber("ZELKOR_LONG_LIVENESS_DIFFERENTIAL", 0);
    const int first = drawn > 0 ? environmentNumber("ZELKOR_LIVENESS_DIFFERENTIAL_FIRST_SEED", 0) : 0;
    const int networks = drawn > 0 ? drawn : kFastLoopNetworks;
    RegionComparison comparison(GetParam());
    for (int seed = first; seed < first + networks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 51000u);
        const auto spreadOverLogarithms = [&random] {
            const double exponent = 1.0 + 3.0 * std::uniform_real_distribution<double>(0, 1)(random);
            return static_cast<int>(std::lround(std::pow(10.0, exponent)));
        };
        const int largest = drawn > 0 ? spreadOverLogarithms() : pick(random, 10, kFastLoopLargestInCI);
        const Network network = randomFastLoopNetwork(random, largest);
        comparison.compare(seed, network, random);
    }
    comparison.expectAgreement("fast loops beside slow timers");
}

INSTANTIATE_TEST_SUITE_P(OptionBlocks, LivenessAgainstRegions,
                         ::testing::Values(OptionBlock{"BreadthFirstZones", 0, 0}, OptionBlock{"DepthFirstZones", 0, 1},
                                           OptionBlock{"BreadthFirstCompact", 1, 0},
                                           OptionBlock{"DepthFirstCompact", 1, 1}),
                         [](const ::testing::TestParamInfo<OptionBlock>& info) { return info.param.name; });

}  // namespace
