// Properties with `deadlock` are searched first over the zones the plain
// search keeps, and over exact zones only where a state found there is not
// reached by a run. Their verdicts against the region graph of the network
// (RegionReference.h) and against the exact search alone (the per-location
// maximal constants, which the normalisation mode "local" asks for), and
// the lengths of their shortest traces against the exact search's, on
// random networks, under each search order, representation of zones and
// kind of trace.
#include <gtest/gtest.h>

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

class DeadlockOnPlainZones : public ::testing::TestWithParam<OptionBlock> {};

constexpr int kNetworks = 250;

TEST_P(DeadlockOnPlainZones, VerdictsAgreeWithTheRegionsAndShortestTracesWithTheExactSearch) {
    const OptionBlock& block = GetParam();
    verifier::Options plainFirst = verifiertest::builtInOptions();
    plainFirst.representation = block.representation;
    plainFirst.order = block.order;
    plainFirst.trace = block.trace;
    verifier::Options exactOnly = plainFirst;
    exactOnly.normalisationMode = 2;
    int compared = 0, holding = 0, wrong = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 7000u);
        const Network network = liveref::randomNetwork(random);
        const std::string document = network.document();
        const RegionGraph graph(network);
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
    std::cout << block.name << ": " << compared << " verdicts (" << holding << " T), " << wrong << " differ\n";
    EXPECT_EQ(wrong, 0);
    // Both verdicts come often enough to mean something.
    EXPECT_GT(holding, compared / 5);
    EXPECT_LT(holding, compared - compared / 5);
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
