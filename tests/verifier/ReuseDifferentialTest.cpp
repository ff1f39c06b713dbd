// A sequence of checks with reuse on, each continuing the search of the
// check before it where the checker allows, against the same sequence with
// reuse off, where every check searches afresh, on random networks
// (RandomNetworks.h) of two clocks started from a client's start state whose
// zone relates the clocks (x - y or y - x bounded). Each check must get the
// same verdict, and give a trace where the fresh one does, whose run
// reaches the formula searched for. The sequences mix every property kind
// (E<>, A[], E[], A<>, leads-to, and reachability with `deadlock`), most of
// them over locations and n alone, so that their clock bounds agree and the
// checker continues.
//
// Half the networks are one random process and one that goes round through
// a committed location, where the start is put; their checks begin with one
// that stores the whole space and one about a deadlock in that location. A
// search that keeps no committed state (reduction 1 or 2) finds the start's
// discrete part again later, in a zone that its widening makes cover the
// start, and forgets that zone once explored. The other half take the
// option blocks in turn: every representation a search can be continued
// over, every search order, traces 0 and 1 (the shortest and fastest traces
// have a cost and never continue), every reduction mode.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "verifier/Path.h"
#include "verifier/PropertyBuilder.h"

namespace {

using namespace liveref;
using verifiertest::CheckedModel;
using verifiertest::StartState;

constexpr int kNetworks = 72;
constexpr size_t kChecks = 8;
// Mismatches reported in full; the rest are counted.
constexpr int kReported = 5;

// A random network of `clocks` clocks.
Network networkOf(int clocks, std::mt19937& random) {
    for (;;) {
        Network network = chance(random, 50) ? randomNetwork(random) : randomNetworkWithWidenedDeadlock(random);
        if (network.clocks == clocks) return network;
    }
}

// The committed location a network goes round through, and the constant c
// of its guards.
struct Round {
    int process = -1;
    int c = 0;
};

// The first process of the network (of x alone, its channels and committed
// locations dropped: more processes would seldom let the round come back
// to the start's locations) with y and a process that goes round L0 -> L1
// (committed) -> L2 -> L0, the first two steps while y <= c, the last once
// y >= d < c, resetting y. A start in L1 is deadlocked where y > c (unless
// another process is committed), and the later rounds come back to L1 with
// y <= c, a bound the plain search's widening drops where d < c: their zone
// covers such a start, with its deadlocked valuations, which none of their
// runs reaches. Now and then one more process waits for x to be 0, which
// keeps x active with no lower constant: the widening then keeps of x no
// more than that it is above 0.
Network withRound(Network network, Round& round, std::mt19937& random) {
    network.processes.resize(1);
    network.channels.clear();
    for (Edge& edge : network.processes[0].edges) edge.channel = -1;
    for (Location& location : network.processes[0].locations) location.committed = false;
    network.clocks = 2;
    round.process = 1;
    round.c = pick(random, 1, kLargestConstant);
    const int d = pick(random, 0, round.c - 1);
    Process process;
    process.locations.resize(3);
    process.locations[1].committed = true;
    process.edges.push_back(Edge{0, 1, {ClockAtom{1, Compare::AtMost, round.c}}, {}, -1, false, {}});
    process.edges.push_back(Edge{1, 2, {ClockAtom{1, Compare::AtMost, round.c}}, {}, -1, false, {}});
    process.edges.push_back(
        Edge{2, 0, {ClockAtom{1, Compare::AtLeast, d}}, {}, -1, false, {Assignment{Assignment::ResetClock, 1, 0}}});
    network.processes.push_back(std::move(process));
    if (chance(random, 25)) {
        Process waiting;
        waiting.locations.resize(1);
        const Compare compare = chance(random, 50) ? Compare::Less : Compare::AtMost;
        waiting.edges.push_back(Edge{0, 0, {ClockAtom{0, compare, 0}}, {}, -1, false, {}});
        network.processes.push_back(std::move(waiting));
    }
    return network;
}

// A start in any locations, n anywhere in its range, and a zone bounding
// x - y or y - x by a constant, most often a small one, and now and then x
// or y from above or below; in a network that goes round, the start is in
// the round's committed location instead, with y above a constant below c.
// Not empty.
StartState randomStart(const Network& network, const Round& round, std::mt19937& random, CheckedModel& model) {
    for (;;) {
        StartState start;
        for (const Process& process : network.processes)
            start.locations.push_back(pick(random, 0, static_cast<int>(process.locations.size()) - 1));
        start.integers = {pick(random, 0, kIntegerTop)};
        const int i = pick(random, 1, 2);
        const int difference = chance(random, 60) ? pick(random, -1, 1) : pick(random, -8, 8);
        start.zone.push_back(
            {i, 3 - i, chance(random, 50) ? zones::strictBound(difference) : zones::nonStrictBound(difference)});
        if (round.process >= 0) {
            // In the round's committed location, y above a constant below
            // c and unbounded: deadlocked above c only.
            start.locations[static_cast<size_t>(round.process)] = 1;
            start.zone.push_back({0, 2, zones::strictBound(-pick(random, 0, round.c - 1))});
        } else {
            for (const int clock : {1, 2}) {
                if (chance(random, 20)) start.zone.push_back({clock, 0, zones::nonStrictBound(pick(random, 0, 9))});
                if (chance(random, 20)) start.zone.push_back({0, clock, zones::strictBound(-pick(random, 0, 9))});
            }
        }
        try {
            model.startFrom(start);
        } catch (const std::invalid_argument&) {
            continue;
        }
        return start;
    }
}

// The formula with each clock atom made a test of n: its clock bounds are
// none, as those of every other such formula.
Formula withoutClocks(Formula formula, std::mt19937& random) {
    if (formula.kind == Formula::Clock) {
        formula.kind = Formula::Integer;
        formula.integer = IntegerAtom{Compare::AtMost, pick(random, 0, kIntegerTop)};
    }
    for (Formula& operand : formula.operands) operand = withoutClocks(operand, random);
    return formula;
}

// A property of a kind drawn at random over a formula without clock atoms,
// or `timed`, or `round` (where not empty): the same formulas come back,
// so that checks over them continue one another too.
std::string randomProperty(const Network& network, const Formula& timed, const std::string& round,
                           std::mt19937& random) {
    const auto discrete = [&] { return withoutClocks(randomFormula(network, random), random).text(); };
    const int which = pick(random, 0, 99);
    const std::string formula = which < 20 ? timed.text() : which < 50 && !round.empty() ? round : discrete();
    switch (pick(random, 0, 9)) {
        case 0: return "E<> " + formula;
        case 1: return "A[] " + formula;
        case 2: return "E[] " + formula;
        case 3: return "A<> " + formula;
        case 4: return formula + " --> " + discrete();
        case 5: return "E<> deadlock && " + formula;
        case 6: return "E<> " + formula + " && deadlock";
        case 7: return "A[] not deadlock";
        case 8: return "A[] " + formula + " || not deadlock";
        default: return "E<> deadlock";
    }
}

// The checks of one network: first, often (always where it goes round), one
// that stores the whole space (it finds nothing), and where it goes round
// then one about a deadlock in the round's committed location; then random
// ones.
std::vector<std::string> randomSequence(const Network& network, const Round& round, std::mt19937& random) {
    std::vector<std::string> properties;
    const bool goesRound = round.process >= 0;
    const std::string roundFormula = goesRound ? "P" + std::to_string(round.process) + ".L1" : "";
    if (goesRound || chance(random, 60)) properties.push_back(chance(random, 50) ? "E<> false" : "A[] true");
    if (goesRound)
        properties.push_back(chance(random, 50) ? "E<> deadlock && " + roundFormula
                                                : "A[] not (" + roundFormula + " && deadlock)");
    const Formula timed = randomFormula(network, random);
    while (properties.size() < kChecks) properties.push_back(randomProperty(network, timed, roundFormula, random));
    return properties;
}

// What a check answered: its verdict (with a note where the trace's run
// reaches no state the check searched for), whether it gave a trace, and
// whether it continued the search before it.
struct Answer {
    std::string verdict;
    bool traced = false;
    bool continued = false;
};

// The state formula a reachability check searches for, or "" for another
// kind.
std::string searchedFormula(const std::string& property) {
    if (property.rfind("E<> ", 0) == 0) return property.substr(4);
    if (property.rfind("A[] ", 0) == 0) return "not (" + property.substr(4) + ")";
    return "";
}

Answer answerOf(CheckedModel& model, const std::string& property) {
    Answer answer{model.check(property)};
    answer.continued = model.checker->continuedSearch();
    if (!model.lastJob().prefix) return answer;
    answer.traced = true;
    const std::string formula = searchedFormula(property);
    if (formula.empty()) return answer;
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse("E<> " + formula);
    const verifier::PathHandle run =
        model.checker->getTrace(*model.checker->storedInitialState(), *model.lastJob().prefix,
                                builder->getProperties().front().formula.get());
    if (!run) answer.verdict += ", with a trace that reaches no such state";
    return answer;
}

verifier::Options optionsFor(int seed, bool goesRound) {
    verifier::Options options = verifiertest::builtInOptions();
    if (goesRound) {
        // Where nothing is forgotten, or deadlock is searched over exact
        // zones alone, there is nothing to show.
        options.representation = seed % 2;
        options.order = seed / 2 % 3;
        options.trace = seed / 6 % 2;
        options.reduction = 1 + seed / 12 % 2;
    } else {
        const int representations[] = {0, 1, 3};
        options.representation = representations[seed % 3];
        options.order = seed / 3 % 3;
        options.trace = seed / 9 % 2;
        options.reduction = seed / 18 % 3;
    }
    return options;
}

TEST(ReuseDifferential, ContinuedSearchesAnswerAsFreshOnes) {
    int compared = 0, continued = 0, continuedDeadlock = 0, traced = 0, wrong = 0, wrongNetworks = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed) + 6200u);
        const bool goesRound = seed % 2 == 0;
        Round round;
        Network network = networkOf(goesRound ? 1 : 2, random);
        if (goesRound) network = withRound(std::move(network), round, random);
        const std::string document = network.document();
        verifier::Options options = optionsFor(seed / 2, goesRound);
        StartState start;
        std::vector<std::string> properties;
        std::vector<Answer> answers[2];
        // One checker lives at a time: the one with reuse on draws the start.
        for (const int reuse : {1, 0}) {
            options.reuse = static_cast<uint8_t>(reuse);
            CheckedModel model(document, options);
            if (reuse == 1) {
                start = randomStart(network, round, random, model);
                properties = randomSequence(network, round, random);
            }
            model.startFrom(start);
            for (const std::string& property : properties) answers[reuse].push_back(answerOf(model, property));
        }
        const int wrongBefore = wrong;
        for (size_t k = 0; k < properties.size(); ++k) {
            const Answer& fresh = answers[0][k];
            const Answer& reused = answers[1][k];
            ++compared;
            continued += reused.continued ? 1 : 0;
            continuedDeadlock += reused.continued && properties[k].find("deadlock") != std::string::npos ? 1 : 0;
            traced += reused.traced ? 1 : 0;
            if (reused.verdict == fresh.verdict && reused.traced == fresh.traced) continue;
            if (++wrong > kReported) continue;
            std::string sequence;
            for (size_t j = 0; j <= k; ++j)
                sequence += "  " + properties[j] + ": " + answers[1][j].verdict +
                            (answers[1][j].continued ? " (continued)" : "") + "\n";
            ADD_FAILURE() << "network " << seed << " (representation " << options.representation << ", order "
                          << options.order << ", trace " << options.trace << ", reduction " << options.reduction
                          << "), check " << k << ": " << reused.verdict << (reused.traced ? " with" : " without")
                          << " a trace with reuse, " << fresh.verdict << (fresh.traced ? " with" : " without")
                          << " one without\n"
                          << sequence << document;
        }
        wrongNetworks += wrong > wrongBefore ? 1 : 0;
    }
    std::cout << kNetworks << " networks, " << compared << " verdicts compared (" << continued
              << " of them continued, " << continuedDeadlock << " with deadlock; " << traced << " traced), " << wrong
              << " differ (in " << wrongNetworks << " networks)\n";
    EXPECT_EQ(wrong, 0);
    // The sequences continue searches often, deadlock checks among them.
    EXPECT_GE(continued, compared / 4);
    EXPECT_GE(continuedDeadlock, compared / 20);
}

}  // namespace
