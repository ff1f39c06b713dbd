// A deadlock check searches the plain search's zones first and, where they
// invent a deadlock that no run reaches, searches them again with the
// constants that tell it apart crossed. Its verdicts, and the lengths and
// times of its shortest and fastest traces, against the exact search alone
// (the per-location maximal constants, which the normalisation mode "local"
// asks for), on random networks drawn so that the plain zones often invent
// one: small processes whose exits close when a clock passes a bound that
// no guard reads from below, so that the plain abstraction lets the clock
// pass it where no run does. The same on formulas of several clauses, and
// on checks that continue the search of the check before them (reuse), and
// on checks whose rounds go on to the exact search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "RandomNetworks.h"
#include "ReplacedReplays.h"
#include "model/HeldState.h"
#include "model/RuntimeError.h"
#include "search/trace/Trace.h"
#include "tests/support/ModelXml.h"
#include "verifier/FindReplay.h"
#include "verifier/Path.h"
#include "verifier/PropertyBuilder.h"
#include "verifier/RoundBound.h"
#include "verifier/TraceCosts.h"

namespace {

constexpr int kNetworks = 150;
const char* const kClocks[] = {"x", "y", "z"};

// A number in [low, high], from the generator alone, whose results the
// standard fixes: a seed gives the same network with every library.
int between(std::mt19937& random, int low, int high) {
    return low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
}

bool oneIn(std::mt19937& random, int n) { return between(random, 1, n) == 1; }

const char* anyClock(std::mt19937& random) { return kClocks[between(random, 0, 2)]; }

// One or two bounds, upper ones twice as often as lower ones: what they
// compare drawn from `shape`, their constants from `constants` (which may
// be one generator).
std::string guard(std::mt19937& shape, std::mt19937& constants) {
    std::string text;
    for (int atoms = between(shape, 1, 2); atoms > 0; --atoms) {
        const std::string clock = anyClock(shape);
        const int kind = between(shape, 0, 2);
        const std::string atom = kind == 0   ? clock + " >= " + std::to_string(between(constants, 0, 4))
                                 : kind == 1 ? clock + " <= " + std::to_string(between(constants, 1, 4))
                                             : clock + " < " + std::to_string(between(constants, 1, 4));
        text += (text.empty() ? "" : " && ") + atom;
    }
    return text;
}

std::string guard(std::mt19937& random) { return guard(random, random); }

std::string resets(std::mt19937& random) {
    std::string text;
    for (const char* clock : kClocks)
        if (oneIn(random, 2)) text += (text.empty() ? "" : ", ") + std::string(clock) + " = 0";
    return text;
}

// Two or three processes P0, P1, ... of two or three locations L0, L1, ...
// over the clocks x, y and z, most locations bounded by an invariant, each
// with one or two exits; now and then one binary channel between two of
// them.
std::string randomNetwork(unsigned seed) {
    std::mt19937 random(seed);
    const int processes = between(random, 2, 3);
    std::vector<std::vector<std::string>> edges(static_cast<size_t>(processes));
    std::vector<int> locations;
    std::string templates;
    for (int p = 0; p < processes; ++p) locations.push_back(between(random, 2, 3));
    const auto edge = [&](int p, const std::string& synchronisation) {
        const std::string name = "P" + std::to_string(p) + "_L";
        edges[static_cast<size_t>(p)].push_back(
            "<transition><source ref=\"" + name + std::to_string(between(random, 0, locations[p] - 1)) +
            "\"/><target ref=\"" + name + std::to_string(between(random, 0, locations[p] - 1)) + "\"/>" +
            modelxml::labelElement("guard", guard(random)) +
            modelxml::labelElement("synchronisation", synchronisation) +
            modelxml::labelElement("assignment", resets(random)) + "</transition>\n");
    };
    for (int p = 0; p < processes; ++p)
        for (int l = 0; l < locations[p]; ++l)
            for (int e = between(random, 1, 2); e > 0; --e) edge(p, "");
    const bool channel = oneIn(random, 2);
    if (channel) {
        const int sender = between(random, 0, processes - 1);
        edge(sender, "a!");
        edge((sender + between(random, 1, processes - 1)) % processes, "a?");
    }
    std::string system = "system ";
    for (int p = 0; p < processes; ++p) {
        const std::string name = "P" + std::to_string(p);
        system += (p > 0 ? ", " : "") + name;
        templates += "<template><name>" + name + "</name>\n";
        for (int l = 0; l < locations[p]; ++l) {
            const std::string invariant =
                oneIn(random, 4) ? "" : std::string(anyClock(random)) + " <= " + std::to_string(between(random, 1, 4));
            templates += "<location id=\"" + name + "_L" + std::to_string(l) + "\"><name>L" + std::to_string(l) +
                         "</name>" + modelxml::labelElement("invariant", invariant) + "</location>\n";
        }
        templates += "<init ref=\"" + name + "_L0\"/>\n";
        for (const std::string& text : edges[static_cast<size_t>(p)]) templates += text;
        templates += "</template>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y, z;" +
           std::string(channel ? " chan a;" : "") + "</declaration>\n" + templates + "<system>" + system +
           ";</system>\n</nta>\n";
}

// Two or three processes P0, P1, ... of one shape: the same two or three
// locations L0, L1, ... over the clocks x, y and z, the same edges and
// resets, each bound comparing the same clock in the same way, most
// locations bounded by an invariant; each process draws its
// constants apart (from 0 or 1 to 4, so now and then the same). A crossing
// carried from one process to another keeps apart a deadlock the other
// invents at the same place, or one it does not invent.
std::string networkOfOneShape(unsigned seed) {
    std::mt19937 draw(seed);
    const int processes = between(draw, 2, 3);
    std::string templates, system = "system ", clocks;
    for (int p = 0; p < processes; ++p) {
        std::mt19937 shape(seed * 7u + 1u);
        std::mt19937 constants(seed * 7u + 2u + static_cast<unsigned>(p));
        const std::string name = "P" + std::to_string(p);
        const int locations = between(shape, 2, 3);
        templates += "<template><name>" + name + "</name>\n";
        for (int l = 0; l < locations; ++l) {
            const bool bounded = !oneIn(shape, 4);
            const std::string clock = anyClock(shape);
            const std::string invariant = bounded ? clock + " <= " + std::to_string(between(constants, 1, 4)) : "";
            templates += "<location id=\"" + name + "_L" + std::to_string(l) + "\"><name>L" + std::to_string(l) +
                         "</name>" + modelxml::labelElement("invariant", invariant) + "</location>\n";
        }
        templates += "<init ref=\"" + name + "_L0\"/>\n";
        for (int l = 0; l < locations; ++l)
            for (int e = between(shape, 1, 2); e > 0; --e) {
                const std::string source = name + "_L" + std::to_string(between(shape, 0, locations - 1));
                const std::string target = name + "_L" + std::to_string(between(shape, 0, locations - 1));
                const std::string bounds = guard(shape, constants);
                templates += "<transition><source ref=\"" + source + "\"/><target ref=\"" + target + "\"/>" +
                             modelxml::labelElement("guard", bounds) +
                             modelxml::labelElement("assignment", resets(shape)) + "</transition>\n";
            }
        templates += "</template>\n";
        system += (p > 0 ? ", " : "") + name;
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y, z;</declaration>\n" + templates +
           "<system>" + system + ";</system>\n</nta>\n";
}

// What a check answered: its verdict and, where it gave a trace, what the
// trace is worth: its length for the shortest trace, the least time at which
// its run satisfies the formula for the fastest, and for any other whether
// its run satisfies the formula at all (0, or -2 where it does not).
struct Answer {
    std::string verdict;
    bool traced = false;
    int worth = -1;

    bool operator==(const Answer& other) const {
        return verdict == other.verdict && traced == other.traced && worth == other.worth;
    }
};

// The least time at which the run of the last check's trace reaches a
// valuation that satisfies `formula` (a state formula of the model), or -2
// where it reaches none; without the fastest trace's clock, 0 where it
// reaches one.
int reachedAt(const verifiertest::CheckedModel& model, const std::string& formula, bool timed) {
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse("E<> " + formula);
    model::TCTLExpression* compiled = builder->getProperties().front().formula.get();
    verifier::PathHandle run =
        model.checker->getTrace(*model.checker->storedInitialState(), *model.lastJob().prefix, compiled);
    if (!run) return -2;
    if (!timed) return 0;
    model::HeldStates parts;
    parts.push(run->state()->copy());
    compiled->filter(parts.list());
    int least = -2;
    for (const model::GlobalState* part : parts.list()) {
        const int time = verifier::fastestCost(part);
        least = least < 0 ? time : std::min(least, time);
    }
    return least;
}

Answer answerOf(verifiertest::CheckedModel& model, const std::string& property, const std::string& formula,
                int trace) {
    Answer answer{model.check(property)};
    if (!model.lastJob().prefix) return answer;
    answer.traced = true;
    answer.worth = trace == verifier::kShortestTrace ? model.lastJob().prefix->length()
                                                     : reachedAt(model, formula, trace == verifier::kFastestTrace);
    return answer;
}

using verifiertest::OptionBlock;
using verifiertest::optionsOf;

// Properties with the formula each one searches for (where a trace ends).
using Properties = std::vector<std::pair<std::string, std::string>>;

// The answers to `properties` on `document`: [0] from the exact search
// alone, [1] under `refined`, after each of which `onRefined` reads how the
// check searched the plain zones and what it answered.
template <class OnRefined>
std::array<std::vector<Answer>, 2> answersBothWays(const std::string& document, const verifier::Options& refined,
                                                   const Properties& properties, OnRefined onRefined) {
    verifier::Options exactOnly = refined;
    exactOnly.normalisationMode = 2;
    std::array<std::vector<Answer>, 2> answers;
    // One checker lives at a time.
    for (const bool exact : {true, false}) {
        verifiertest::CheckedModel model(document, exact ? exactOnly : refined);
        for (const auto& [property, formula] : properties) {
            answers[exact ? 0 : 1].push_back(answerOf(model, property, formula, refined.trace));
            if (!exact) onRefined(model.checker->plainZoneRounds(), answers[1].back());
        }
    }
    return answers;
}

// The checks compared so far, those answered with a trace, and those whose
// refined answer differs from the exact search's.
struct Comparison {
    int checks = 0;
    int found = 0;
    int wrong = 0;

    // Compares one network's answers (see answersBothWays), reporting the
    // first five that differ in all.
    void add(const std::array<std::vector<Answer>, 2>& answers, const Properties& properties, int seed,
             const std::string& document) {
        for (size_t k = 0; k < properties.size(); ++k) {
            const Answer& exact = answers[0][k];
            const Answer& answer = answers[1][k];
            ++checks;
            found += answer.traced ? 1 : 0;
            if (answer == exact) continue;
            if (++wrong <= 5)
                ADD_FAILURE() << "network " << seed << ", " << properties[k].first << ": " << answer.verdict
                              << " with a trace worth " << answer.worth << ", the exact search answers "
                              << exact.verdict << " with " << exact.worth << "\n"
                              << document;
        }
    }
};

class DeadlockRefinement : public ::testing::TestWithParam<OptionBlock> {};

// Deadlock alone, beside a clock, beside a location.
const Properties kDeadlockProperties = {
    {"A[] not deadlock", "deadlock"},
    {"E<> deadlock && x > 2", "deadlock && x > 2"},
    {"E<> P1.L1 && deadlock", "P1.L1 && deadlock"},
};

TEST_P(DeadlockRefinement, AgreesWithTheExactSearchWhereThePlainZonesInventADeadlock) {
    const auto& [name, representation, order, trace] = GetParam();
    Comparison compared;
    int invented = 0, inventedFree = 0, exactSearches = 0;
    std::vector<bool> inventedIn;
    for (int seed = 0; seed < kNetworks; ++seed) {
        const std::string document = randomNetwork(static_cast<unsigned>(seed) + 5800u);
        const auto answers = answersBothWays(document, optionsOf(GetParam()), kDeadlockProperties,
                                             [&](const verifier::PlainZoneRounds& rounds, const Answer& answer) {
                                                 if (!rounds.heldBack && !rounds.exactSearch) return;
                                                 ++invented;
                                                 inventedFree += answer.traced ? 0 : 1;
                                                 exactSearches += rounds.exactSearch ? 1 : 0;
                                                 inventedIn.resize(static_cast<size_t>(seed) + 1);
                                                 inventedIn.back() = true;
                                             });
        compared.add(answers, kDeadlockProperties, seed, document);
    }
    const int checks = compared.checks, found = compared.found, wrong = compared.wrong;
    const auto networks = std::count(inventedIn.begin(), inventedIn.end(), true);
    std::cout << name << ": " << checks << " checks, " << found << " with a trace; " << invented
              << " over zones that invent a deadlock (in " << networks << " networks; " << inventedFree
              << " of them reach none, " << exactSearches << " went on to the exact search), " << wrong
              << " differ\n";
    EXPECT_EQ(wrong, 0);
    // The plain zones invent a deadlock in many checks of many networks,
    // where no deadlock is reached as well as where one is, and the
    // refinement, not the exact search, decides most of them.
    EXPECT_GE(invented, checks / 6);
    EXPECT_GE(networks, kNetworks / 6);
    EXPECT_GE(inventedFree, kNetworks / 10);
    EXPECT_LE(exactSearches, invented / 10);
    EXPECT_GE(found, checks / 5);
}

// As above, on networks whose processes have one shape and constants of
// their own, where every crossing is carried to the other processes.
TEST_P(DeadlockRefinement, AgreesWithTheExactSearchWhereProcessesOfOneShapeReadConstantsOfTheirOwn) {
    const auto& [name, representation, order, trace] = GetParam();
    Comparison compared;
    int invented = 0, refinedChecks = 0, rounds = 0;
    // Fewer networks than above: one shape makes each larger.
    for (int seed = 0; seed < kNetworks / 2; ++seed) {
        const std::string document = networkOfOneShape(static_cast<unsigned>(seed) + 7300u);
        const auto answers = answersBothWays(document, optionsOf(GetParam()), kDeadlockProperties,
                                             [&](const verifier::PlainZoneRounds& searched, const Answer&) {
                                                 invented += searched.heldBack ? 1 : 0;
                                                 refinedChecks += searched.rounds > 1 && !searched.exactSearch ? 1 : 0;
                                                 rounds += searched.heldBack ? searched.rounds : 0;
                                             });
        compared.add(answers, kDeadlockProperties, seed, document);
    }
    const int checks = compared.checks, found = compared.found, wrong = compared.wrong;
    std::cout << name << ": " << checks << " checks, " << found << " with a trace; " << invented
              << " over zones that invent a deadlock, in " << rounds << " rounds, " << refinedChecks
              << " answered by a later round; " << wrong
              << " differ\n";
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(invented, checks / 10);
    EXPECT_GE(refinedChecks, checks / 20);
}

// The rounds' bound replaced for as long as it lives.
class BoundedRounds : public verifiertest::SettingInForce<verifier::RoundBound> {
public:
    explicit BoundedRounds(const verifier::RoundBound& bound) : SettingInForce(verifier::roundBoundForTests, &bound) {}
};

// Rounds whose bound the small networks pass: with a budget of the first
// round's states, every check that wants a second round hands over to the
// exact search at once; with twice as many, the second round stops at its
// first find held back past the budget and hands over there. Verdicts and
// traces as the exact search alone gives them.
TEST_P(DeadlockRefinement, AgreesWithTheExactSearchWhereTheRoundsPassTheirBound) {
    const auto& [name, representation, order, trace] = GetParam();
    const verifier::Options refined = optionsOf(GetParam());
    verifier::Options exactOnly = refined;
    exactOnly.normalisationMode = 2;
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"A[] not deadlock", "deadlock"},
        {"E<> deadlock && x > 2", "deadlock && x > 2"},
    };
    int checks = 0, handedOver[2] = {0, 0}, secondRounds = 0, wrong = 0;
    // Fewer networks than above: each is checked three times.
    const int networks = kNetworks / 2;
    for (int seed = 0; seed < networks; ++seed) {
        const std::string document = randomNetwork(static_cast<unsigned>(seed) + 5800u);
        std::vector<Answer> exact;
        {
            verifiertest::CheckedModel model(document, exactOnly);
            for (const auto& [property, formula] : properties)
                exact.push_back(answerOf(model, property, formula, trace));
        }
        for (const long times : {1L, 2L}) {
            const BoundedRounds bounded({times, 0});
            verifiertest::CheckedModel model(document, refined);
            for (size_t k = 0; k < properties.size(); ++k) {
                const Answer answer = answerOf(model, properties[k].first, properties[k].second, trace);
                const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
                ++checks;
                handedOver[times - 1] += rounds.exactSearch ? 1 : 0;
                // With the first round's states for a budget, no second.
                if (times == 1 && rounds.rounds > 1)
                    ADD_FAILURE() << "network " << seed << ", " << properties[k].first << ": " << rounds.rounds
                                  << " rounds within a budget of the first round's states";
                secondRounds += times == 2 && rounds.rounds > 1 ? 1 : 0;
                if (answer == exact[k]) continue;
                if (++wrong <= 5)
                    ADD_FAILURE() << "network " << seed << ", " << properties[k].first << ", budget " << times
                                  << " times the first round: " << answer.verdict << " with a trace worth "
                                  << answer.worth << ", the exact search answers " << exact[k].verdict << " with "
                                  << exact[k].worth << "\n"
                                  << document;
            }
        }
    }
    std::cout << name << ": " << checks << " checks; " << handedOver[0] << " handed over after the first round, "
              << handedOver[1] << " within twice its states (" << secondRounds << " searched a second round); "
              << wrong << " differ\n";
    EXPECT_EQ(wrong, 0);
    // Many checks want more than one round, and each of those hands over;
    // with twice the budget, some within the second.
    EXPECT_GE(handedOver[0], networks / 6);
    EXPECT_GE(handedOver[1], 1);
    EXPECT_GE(secondRounds, networks / 6);
}

// A clause of a drawn formula: `deadlock` beside a location, a bound on a
// clock, or both; now and then a location and a bound without `deadlock`.
// Only processes P0 and P1 and locations L0 and L1 are named, which every
// network has. Without `clocks`, no clause bounds a clock, so that the
// formula leaves the search's constants as they are.
std::string clause(std::mt19937& random, bool clocks) {
    const std::string location =
        "P" + std::to_string(between(random, 0, 1)) + ".L" + std::to_string(between(random, 0, 1));
    static const char* const kCompares[] = {"<", "<=", ">", ">="};
    const std::string bound = std::string(anyClock(random)) + " " + kCompares[between(random, 0, 3)] + " " +
                              std::to_string(between(random, 0, 4));
    if (!clocks) return oneIn(random, 3) ? "deadlock" : "deadlock && " + location;
    switch (between(random, 0, 4)) {
        case 0: return "deadlock && " + location;
        case 1:
        case 2: return "deadlock && " + bound;
        case 3: return location + " && deadlock && " + bound;
        default: return location + " && " + bound;
    }
}

// Two or three clauses joined by `||`.
std::string clauses(std::mt19937& random, bool clocks) {
    std::string text = "(" + clause(random, clocks) + ")";
    for (int more = between(random, 1, 2); more > 0; --more) text += " || (" + clause(random, clocks) + ")";
    return text;
}

// A property and the state formula searched for (where a trace ends).
using Property = std::pair<std::string, std::string>;

// Choices of crossings that fail, as no small network makes them fail for
// certain, so that the rounds go on to the exact search: one that follows
// every find to nothing crosses nothing new, the other meets the clock
// limit.
verifier::Reach crossesNothing(const verifier::Reach&) {
    verifiertest::countReplacedReplay();
    return {};
}

verifier::Reach meetsTheClockLimit(const verifier::Reach&) {
    verifiertest::countReplacedReplay();
    throw model::ClockBoundsTooLarge();
}

// Formulas of several clauses, drawn per network: a state found comes to the
// end sink once for each clause it satisfies, each part at its own cost. And
// checks that follow a check that finds nothing and keeps its whole search
// (reuse on): each continues that search, and goes on in rounds of its own
// where the search holds an invented deadlock. Both against the exact
// search alone, as above; the checks after another under the block's
// options where a search can be continued (no trace with a cost), without
// a trace otherwise (their verdicts compared). Every fourth network's
// choices of crossings fail, and the exact search must answer alike.
TEST_P(DeadlockRefinement, AgreesWithTheExactSearchOnFormulasOfSeveralClausesAndAfterAKeptSearch) {
    const auto& [name, representation, order, trace] = GetParam();
    const verifier::Options refined = optionsOf(GetParam());
    verifier::Options exactOnly = refined;
    exactOnly.normalisationMode = 2;
    verifier::Options reused = refined;
    reused.reuse = 1;
    reused.trace = std::min(trace, 1);
    // Finds nothing and searches every state the plain zones hold, and asks
    // nothing of the clocks.
    const std::string kept = "E<> P0.L0 && P0.L1 && deadlock";
    int checks = 0, invented = 0, exactSearches = 0, reuseChecks = 0, continuedAsItWas = 0, refinedAfterIt = 0,
        wrong = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        const std::string document = randomNetwork(static_cast<unsigned>(seed) + 5800u);
        std::mt19937 random(static_cast<unsigned>(seed) + 9100u);
        const std::string timed = clauses(random, true);
        const std::string located = clauses(random, false);
        const std::string alsoLocated = clauses(random, false);
        // The last three leave the constants alone and can follow the kept
        // search.
        const std::vector<Property> properties = {
            {"E<> " + timed, timed},
            {"A[] not (" + located + ")", located},
            {"E<> " + alsoLocated, alsoLocated},
            {"A[] not deadlock", "deadlock"},
        };
        const size_t firstReused = 1;
        std::vector<Answer> exact, answers, afterKept;
        // One checker lives at a time.
        {
            verifiertest::CheckedModel model(document, exactOnly);
            for (const auto& [property, formula] : properties)
                exact.push_back(answerOf(model, property, formula, trace));
        }
        {
            // Every fourth network's choices fail, half of them by crossing
            // nothing new, half at the clock limit.
            const verifier::WidenedReachForTests failure =
                seed % 4 != 3 ? nullptr : seed % 8 == 3 ? crossesNothing : meetsTheClockLimit;
            const verifiertest::ReplacedReplays failed(failure);
            verifiertest::CheckedModel model(document, refined);
            for (size_t k = 0; k < firstReused + 2; ++k) {
                answers.push_back(answerOf(model, properties[k].first, properties[k].second, trace));
                const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
                invented += rounds.heldBack || rounds.exactSearch ? 1 : 0;
                exactSearches += rounds.exactSearch ? 1 : 0;
            }
        }
        {
            verifiertest::CheckedModel model(document, reused);
            for (size_t k = firstReused; k < properties.size(); ++k) {
                model.check(kept);
                afterKept.push_back(answerOf(model, properties[k].first, properties[k].second, reused.trace));
                const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
                ++reuseChecks;
                continuedAsItWas += model.checker->continuedSearch() ? 1 : 0;
                refinedAfterIt += rounds.rounds > 1 ? 1 : 0;
                exactSearches += rounds.exactSearch ? 1 : 0;
            }
        }
        // Checks without a trace compare verdicts only.
        const auto compare = [&](const Answer& answer, const Answer& reference, const std::string& property,
                                 bool verdictOnly, const char* how) {
            ++checks;
            if (verdictOnly ? answer.verdict == reference.verdict : answer == reference) return;
            if (++wrong <= 5)
                ADD_FAILURE() << "network " << seed << ", " << property << " (" << how << "): " << answer.verdict
                              << " with a trace worth " << answer.worth << ", the exact search answers "
                              << reference.verdict << " with " << reference.worth << "\n"
                              << document;
        };
        for (size_t k = 0; k < answers.size(); ++k) compare(answers[k], exact[k], properties[k].first, false, "fresh");
        for (size_t k = 0; k < afterKept.size(); ++k)
            compare(afterKept[k], exact[firstReused + k], properties[firstReused + k].first, reused.trace != trace,
                    "after a kept search");
    }
    std::cout << name << ": " << checks << " checks; " << invented
              << " fresh checks of formulas of several clauses over zones that invent a deadlock; " << reuseChecks
              << " after a kept search, " << continuedAsItWas << " of them answered by continuing it, "
              << refinedAfterIt << " went on in rounds of their own; " << exactSearches
              << " went on to the exact search; " << wrong << " differ\n";
    EXPECT_EQ(wrong, 0);
    // The plain zones invent a deadlock in many checks of each kind.
    EXPECT_GE(invented, kNetworks / 6);
    EXPECT_GE(continuedAsItWas, kNetworks);
    EXPECT_GE(refinedAfterIt, kNetworks / 6);
    // Where the choice fails, the exact search answers; nowhere else.
    EXPECT_GE(exactSearches, kNetworks / 20);
}

INSTANTIATE_TEST_SUITE_P(OptionBlocks, DeadlockRefinement,
                         ::testing::Values(OptionBlock{"BreadthFirstZonesSome", 0, 0, 1},
                                           OptionBlock{"DepthFirstCompactShortest", 1, 1, 2},
                                           OptionBlock{"BreadthFirstCompactFastest", 1, 0, 3},
                                           OptionBlock{"DepthFirstZonesFastest", 0, 1, 3}),
                         [](const ::testing::TestParamInfo<OptionBlock>& info) { return std::get<0>(info.param); });

}  // namespace
