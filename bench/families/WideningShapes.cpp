// Widening pairs beside other processes, and a goal deep along one branch,
// for measuring the search orders against each other: where depth first
// pays for every zone a branch widens before breadth first's covering one
// (the pairs), with the discrete states of their neighbours multiplying
// the branches, and where breadth first pays for every layer before a goal
// that depth first reaches at once (the chain's end).
//
// - beside toggles: four processes of two locations and no clock, which
//   step back and forth at any time (16 discrete states);
// - beside a chain: a process that steps after a time unit along eight
//   locations and stays in the last;
// - beside a process: a process that alternates two locations, each step
//   after one to three time units.
//
// The properties: every pair's difference past 2 C at once, found a few
// steps from the start, and the same with x0 - x1 > 0, which no state
// holds (a whole search). The deep chain is a chain of N locations beside
// eight toggles (256 discrete states): its end lies N - 1 steps along one
// branch, after every state of fewer steps.

#include <string>
#include <vector>

#include "bench/families/FamilyModels.h"
#include "bench/families/ModelDocument.h"
#include "bench/families/WideningPairs.h"

namespace families {
namespace {

constexpr int kToggles = 4;
constexpr int kChainLength = 8;

// The last location of a chain is End.
std::string locationName(int k, int length) { return k + 1 == length ? "End" : concat("S", std::to_string(k)); }

Template toggle(int k) {
    return {concat("T", std::to_string(k)), "", "", {{"A"}, {"B"}}, {{"A", "B"}, {"B", "A"}}};
}

// A chain R of `length` locations S0, S1, ..., End, a step each after a
// time unit on the chain's clock z.
Template chain(int length) {
    Template walk{"R", "", "clock z;", {}, {}};
    for (int k = 0; k < length; ++k) walk.locations.push_back({locationName(k, length)});
    for (int k = 0; k + 1 < length; ++k)
        walk.edges.push_back({locationName(k, length), locationName(k + 1, length), "z >= 1", "", "z = 0"});
    return walk;
}

Template alternating() {
    return {"O",
            "",
            "clock y;",
            {{"L0"}, {"L1"}},
            {{"L0", "L1", "y >= 1 && y <= 3", "", "y = 0"}, {"L1", "L0", "y >= 1 && y <= 3", "", "y = 0"}}};
}

std::string beside(int pairs, int n, const std::vector<Template>& neighbours) {
    WideningParts parts = wideningParts(pairs, n);
    std::string system = parts.processes;
    for (const Template& neighbour : neighbours) {
        parts.templates.push_back(neighbour);
        system += concat(", ", neighbour.name);
    }
    return document(parts.declaration, parts.templates, "", concat("system ", system, ";"));
}

std::vector<Template> toggles(int count) {
    std::vector<Template> made;
    for (int k = 0; k < count; ++k) made.push_back(toggle(k));
    return made;
}

}  // namespace

template <int Pairs>
std::string wideningBesideToggles(int n) {
    return beside(Pairs, n, toggles(kToggles));
}

template <int Pairs>
std::string wideningBesideChain(int n) {
    return beside(Pairs, n, {chain(kChainLength)});
}

template <int Pairs>
std::string wideningBesideProcess(int n) {
    return beside(Pairs, n, {alternating()});
}

template std::string wideningBesideToggles<1>(int);
template std::string wideningBesideToggles<2>(int);
template std::string wideningBesideToggles<3>(int);
template std::string wideningBesideChain<1>(int);
template std::string wideningBesideChain<2>(int);
template std::string wideningBesideChain<3>(int);
template std::string wideningBesideProcess<1>(int);
template std::string wideningBesideProcess<2>(int);
template std::string wideningBesideProcess<3>(int);

std::vector<std::pair<std::string, std::string>> wideningShapeProperties(int pairs) {
    std::string wide;
    for (int i = 0; i < pairs; ++i)
        wide += concat(i > 0 ? " && " : "", "x", std::to_string(2 * i + 1), " - x", std::to_string(2 * i), " > 2 * C");
    return {{concat("E<> ", wide), "T"}, {concat("E<> ", wide, " && x0 - x1 > 0"), "F"}};
}

std::string deepChain(int length) {
    std::vector<Template> templates = toggles(2 * kToggles);
    templates.push_back(chain(length));
    std::string system;
    for (const Template& process : templates) system += concat(system.empty() ? "" : ", ", process.name);
    return document("", templates, "", concat("system ", system, ";"));
}

}  // namespace families
