// The search over exact zones beside the rounds of a deadlock check
// (DeadlockReachability.cpp): once the rounds no longer grow, it takes
// turns in the middle of their searches, stopping where its share of the
// states is visited and going on from there at its next turn, and
// whichever way answers first decides. Verdicts, and the lengths and times
// of shortest and fastest traces, must be the exact search's alone,
// whichever way answers, under every option block, and so must a check
// that continues the search of a check the exact search answered. The
// turns are forced from the second round on, with a share of the rounds'
// states that makes either way answer first, besides the built-in turns.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "DoublingRoundsNetwork.h"
#include "RandomNetworks.h"
#include "model/HeldState.h"
#include "search/trace/Trace.h"
#include "verifier/Path.h"
#include "verifier/PropertyBuilder.h"
#include "verifier/RoundBound.h"
#include "verifier/TraceCosts.h"

namespace {

using verifiertest::CheckedModel;

constexpr int kNetworks = 160;
// Mismatches reported in full; the rest are counted.
constexpr int kReported = 5;

// The turns in force in place of the built-in ones for as long as it lives
// (null: the built-in ones).
class TurnsInForce : public verifiertest::SettingInForce<verifier::ExactTurns> {
public:
    explicit TurnsInForce(const verifier::ExactTurns* turns) : SettingInForce(verifier::exactTurnsForTests, turns) {}
};

// Turns from the second round on: the exact search searching as many states
// as the rounds at each turn, so that it often answers first, and an eighth
// of them, so that the rounds often answer after it searched.
const verifier::ExactTurns kEvenTurns{true, 1, 2};
const verifier::ExactTurns kEighthTurns{true, 8, 2};

// What a check answered: its verdict and what its trace is worth: -1 for
// none; the length of a shortest trace, the least time at which the run of
// a fastest one satisfies the formula, and for any other 0 where its run
// satisfies the formula; -2 where the run does not.
struct Answer {
    std::string verdict;
    int worth = -1;

    bool operator==(const Answer& other) const { return verdict == other.verdict && worth == other.worth; }
};

Answer answerOf(CheckedModel& model, const std::string& property, const std::string& formula, int trace) {
    Answer answer{model.check(property)};
    const search::TraceHandle& prefix = model.lastJob().prefix;
    if (!prefix) return answer;
    if (trace == verifier::kShortestTrace) {
        answer.worth = prefix->length();
        return answer;
    }
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse("E<> " + formula);
    model::TCTLExpression* searched = builder->getProperties().front().formula.get();
    verifier::PathHandle run = model.checker->getTrace(*model.checker->storedInitialState(), *prefix, searched);
    answer.worth = run ? 0 : -2;
    if (!run || trace != verifier::kFastestTrace) return answer;
    model::HeldStates parts;
    parts.push(run->state()->copy());
    searched->filter(parts.list());
    for (const model::GlobalState* part : parts.list()) {
        const int time = verifier::fastestCost(part);
        answer.worth = answer.worth <= 0 ? time : std::min(answer.worth, time);
    }
    return answer;
}

// A property with the state formula it searches for (where a trace ends).
using Property = std::pair<std::string, std::string>;

const std::vector<Property> kProperties = {
    {"A[] not deadlock", "deadlock"},
    {"E<> deadlock && x > 1", "deadlock && x > 1"},
    {"E<> P0.L1 && deadlock", "P0.L1 && deadlock"},
};

// Networks whose plain zones invent a deadlock, every other one.
std::string networkDocument(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed) + 6100u);
    const liveref::Network network =
        seed % 2 == 0 ? liveref::randomNetworkWithWidenedDeadlock(random) : liveref::randomNetwork(random);
    return network.document();
}

using verifiertest::OptionBlock;
using verifiertest::optionsOf;

class DeadlockRace : public ::testing::TestWithParam<OptionBlock> {};

// Against the exact search alone (the normalisation mode "local"), under
// the built-in turns and under even and eighth turns from the second round.
// Where the rounds answered after the exact search took turns, it visited
// no more than its share of their states.
TEST_P(DeadlockRace, EitherWayAnswersAsTheExactSearchAlone) {
    const auto& [name, representation, order, trace] = GetParam();
    const verifier::Options raced = optionsOf(GetParam());
    verifier::Options exactOnly = raced;
    exactOnly.normalisationMode = 2;
    const verifier::ExactTurns* const settings[] = {nullptr, &kEvenTurns, &kEighthTurns};
    int checks = 0, wrong = 0, overShare = 0, builtInRaces = 0;
    int exactAnswered[3] = {0, 0, 0}, roundsAnsweredBeside[3] = {0, 0, 0};
    for (int seed = 0; seed < kNetworks; ++seed) {
        const std::string document = networkDocument(seed);
        std::vector<Answer> exact;
        {
            CheckedModel model(document, exactOnly);
            for (const auto& [property, formula] : kProperties) exact.push_back(answerOf(model, property, formula, trace));
        }
        for (size_t s = 0; s < std::size(settings); ++s) {
            const TurnsInForce turns(settings[s]);
            CheckedModel model(document, raced);
            for (size_t k = 0; k < kProperties.size(); ++k) {
                const Answer answer = answerOf(model, kProperties[k].first, kProperties[k].second, trace);
                const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
                ++checks;
                if (rounds.exactVisited > 0 && rounds.rounds > 1) {
                    exactAnswered[s] += rounds.exactSearch ? 1 : 0;
                    roundsAnsweredBeside[s] += rounds.exactSearch ? 0 : 1;
                    builtInRaces += s == 0 ? 1 : 0;
                }
                const long divisor = settings[s] != nullptr ? settings[s]->shareDivisor : verifier::kExactTurns.shareDivisor;
                if (!rounds.exactSearch && rounds.exactVisited > std::max(1L, rounds.roundsVisited / divisor))
                    ++overShare;
                if (answer == exact[k]) continue;
                if (++wrong <= kReported)
                    ADD_FAILURE() << "network " << seed << ", turns " << s << ", " << kProperties[k].first << ": "
                                  << answer.verdict << " with a trace worth " << answer.worth
                                  << ", the exact search alone answers " << exact[k].verdict << " with "
                                  << exact[k].worth << "\n"
                                  << document;
            }
        }
    }
    std::cout << name << ": " << checks << " checks; the exact search answered beside the rounds " << exactAnswered[0]
              << ", " << exactAnswered[1] << " and " << exactAnswered[2]
              << " times (built-in, even, eighth turns), the rounds after it took turns " << roundsAnsweredBeside[0]
              << ", " << roundsAnsweredBeside[1] << " and " << roundsAnsweredBeside[2] << " times; " << wrong
              << " differ\n";
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(overShare, 0);
    // With even turns the exact search often answers first, with an eighth
    // the rounds often answer after it searched.
    EXPECT_GE(exactAnswered[1], kNetworks / 5);
    EXPECT_GE(roundsAnsweredBeside[2], kNetworks / 5);
    static_cast<void>(builtInRaces);
}

// A check that follows one the exact search answered beside the rounds,
// with reuse on, continues the exact search where it can (a leads-to
// property over locations, whose bounds are the deadlock check's) and
// answers as a fresh checker does, as do the deadlock checks after it.
TEST(DeadlockRaceReuse, ChecksAfterOneTheExactSearchAnsweredAnswerAsFreshOnes) {
    const TurnsInForce turns(&kEvenTurns);
    const std::vector<std::string> properties = {"A[] not deadlock", "P0.L0 --> P0.L1", "E<> P0.L1 && deadlock",
                                                 "A[] not deadlock", "E<> P0.L0 && P0.L1"};
    int wrong = 0, afterExact = 0, continued = 0;
    for (int seed = 0; seed < kNetworks; ++seed) {
        const std::string document = networkDocument(seed);
        verifier::Options reused = verifiertest::builtInOptions();
        reused.reuse = 1;
        reused.trace = seed % 2;
        reused.representation = seed % 4 < 2 ? 0 : 1;
        std::vector<std::string> fresh;
        {
            verifier::Options afresh = reused;
            afresh.reuse = 0;
            CheckedModel model(document, afresh);
            for (const std::string& property : properties) fresh.push_back(model.check(property));
        }
        CheckedModel model(document, reused);
        bool exactAnswered = false;
        for (size_t k = 0; k < properties.size(); ++k) {
            const std::string verdict = model.check(properties[k]);
            if (exactAnswered && k == 1) {
                ++afterExact;
                continued += model.checker->continuedSearch() ? 1 : 0;
            }
            exactAnswered = model.checker->plainZoneRounds().exactSearch && model.checker->plainZoneRounds().rounds > 1;
            if (verdict == fresh[k]) continue;
            if (++wrong <= kReported)
                ADD_FAILURE() << "network " << seed << ", " << properties[k] << ": " << verdict << " after the checks before it, "
                              << fresh[k] << " afresh\n"
                              << document;
        }
    }
    std::cout << afterExact << " leads-to checks after one the exact search answered, " << continued
              << " of them continuing its search; " << wrong << " differ\n";
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(continued, kNetworks / 20);
}

// Processes that take turns, each of a shape of its own: process i, the
// instance of template Ti, waits in A until it is its turn, spends 2 + i in
// A2 (x <= 2 + i, left at x >= 2 + i resetting y), waits in W (y <= 4)
// and leaves it by y >= 4 && x <= 6 + 2i, handing the turn on; it has i
// locations more, which it never reaches. Every run leaves W at
// x == 6 + 2i, but no guard compares x with a lower bound in W, so the
// plain zones let x pass 6 + 2i at y == 4, where nothing moves. No
// crossing chosen in one process carries to another, and the invented
// deadlocks come out one after another, deeper each time. A noise process
// counts time units modulo 3 while turns are taken, and a closer loops once
// all are through: free of deadlock.
std::string turnsOfTheirOwn(int processes) {
    std::string templates, instances, names;
    for (int i = 0; i < processes; ++i) {
        const std::string t = "T" + std::to_string(i), id = std::to_string(i);
        const std::string stay = std::to_string(2 + i), leave = std::to_string(6 + 2 * i);
        const auto location = [&](const std::string& name, const std::string& invariant) {
            return "<location id=\"" + t + name + "\"><name>" + name + "</name>" +
                   (invariant.empty() ? "" : "<label kind=\"invariant\">" + invariant + "</label>") + "</location>";
        };
        const auto edge = [&](const std::string& from, const std::string& to, const std::string& guard,
                              const std::string& update) {
            return "<transition><source ref=\"" + t + from + "\"/><target ref=\"" + t + to +
                   "\"/><label kind=\"guard\">" + guard + "</label><label kind=\"assignment\">" + update +
                   "</label></transition>";
        };
        templates += "<template><name>" + t + "</name><declaration>clock x, y;</declaration>" + location("A", "") +
                     location("A2", "x &lt;= " + stay) + location("W", "y &lt;= 4") + location("B", "");
        for (int n = 0; n < i; ++n) templates += location("U" + std::to_string(n), "");
        templates += "<init ref=\"" + t + "A\"/>" + edge("A", "A2", "turn == " + id, "x = 0") +
                     edge("A2", "W", "x &gt;= " + stay, "y = 0") +
                     edge("W", "B", "y &gt;= 4 &amp;&amp; x &lt;= " + leave, "turn = " + id + " + 1") +
                     "</template>\n";
        instances += "P" + id + " = " + t + "();\n";
        names += "P" + id + ", ";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta><declaration>const int K = " +
           std::to_string(processes) + ";\nint turn;\nclock z;\nint c;</declaration>\n" + templates +
           "<template><name>C</name><location id=\"CE\"><name>E</name></location><init ref=\"CE\"/>"
           "<transition><source ref=\"CE\"/><target ref=\"CE\"/><label kind=\"guard\">turn == K</label>"
           "</transition></template>\n"
           "<template><name>N</name><location id=\"N0\"><name>N0</name><label kind=\"invariant\">z &lt;= 1</label>"
           "</location><init ref=\"N0\"/><transition><source ref=\"N0\"/><target ref=\"N0\"/>"
           "<label kind=\"guard\">z &gt;= 1 &amp;&amp; turn &lt; K</label>"
           "<label kind=\"assignment\">z = 0, c = (c + 1) % 3</label></transition></template>\n<system>" +
           instances + "Cl = C();\nNz = N();\nsystem " + names + "Cl, Nz;</system></nta>\n";
}

// Many processes of shapes of their own: each round keeps the deadlocks of
// a few processes apart, until a round has searched every state and still
// holds finds back, so that the next cannot double; from there on the
// exact search takes the built-in turns (at 64 processes it answers
// first, after 13 rounds, having visited a quarter of their 31906 states;
// too long a test). Here the rounds answer, the exact search having
// visited a quarter of their states at most, and the answer is the exact
// search's alone.
TEST(DeadlockRaceTurns, TheExactSearchTakesTurnsOnceTheRoundsStopGrowing) {
    for (const auto& [processes, trace] : {std::pair{16, 0}, std::pair{16, 2}, std::pair{32, 0}}) {
        SCOPED_TRACE(std::to_string(processes) + " processes, trace " + std::to_string(trace));
        const std::string document = turnsOfTheirOwn(processes);
        {
            verifier::Options options = verifiertest::builtInOptions();
            options.trace = trace;
            verifier::Options exactOnly = options;
            exactOnly.normalisationMode = 2;
            Answer exact;
            {
                CheckedModel model(document, exactOnly);
                exact = answerOf(model, "A[] not deadlock", "deadlock", trace);
            }
            CheckedModel model(document, options);
            EXPECT_EQ(answerOf(model, "A[] not deadlock", "deadlock", trace), exact) << "trace " << trace;
            const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
            EXPECT_FALSE(rounds.exactSearch) << "trace " << trace;
            EXPECT_GT(rounds.exactVisited, 0) << "trace " << trace;
            EXPECT_LE(rounds.exactVisited * verifier::kExactTurns.shareDivisor, rounds.roundsVisited)
                << "trace " << trace;
        }
    }
}

// Rounds that keep doubling are the cheaper way wherever they are: the
// exact search takes no turn beside them, however many states they visit
// (on this network it would cost over ten times their six rounds), and
// the rounds' find is the answer.
TEST(DeadlockRaceTurns, RoundsThatKeepDoublingAnswerWithoutTheExactSearch) {
    CheckedModel model(verifiertest::doublingRoundsNetwork(), verifiertest::builtInOptions());
    EXPECT_EQ(model.check("A[] not deadlock"), "F");
    const verifier::PlainZoneRounds& rounds = model.checker->plainZoneRounds();
    EXPECT_EQ(rounds.rounds, 6);
    EXPECT_GT(rounds.roundsVisited, 65536);
    EXPECT_FALSE(rounds.exactSearch);
    EXPECT_EQ(rounds.exactVisited, 0);
}

INSTANTIATE_TEST_SUITE_P(OptionBlocks, DeadlockRace,
                         ::testing::Values(OptionBlock{"BreadthFirstZonesNone", 0, 0, 0},
                                           OptionBlock{"BreadthFirstCompactSome", 1, 0, 1},
                                           OptionBlock{"DepthFirstZonesShortest", 0, 1, 2},
                                           OptionBlock{"RandomDepthFirstCompactFastest", 1, 2, 3},
                                           OptionBlock{"BreadthFirstZonesFastest", 0, 0, 3}),
                         [](const ::testing::TestParamInfo<OptionBlock>& info) { return std::get<0>(info.param); });

}  // namespace
