// The ways a deadlock check's rounds over widened zones end besides an
// answer: where the choice of crossings crosses nothing new, or meets a
// limit of the zone library or of a deadlocked part, or a fault of the
// model, the exact search answers; where a find needs several crossings at
// once, all of them are made, and the rounds end. Verdicts against the
// exact search alone (the normalisation mode "local"), on small models whose
// widened zones invent a deadlock that no run reaches.
//
// No small model makes the choice cross nothing or meet a limit for
// certain, so the replays it makes are replaced (ReplacedReplays).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "ReplacedReplays.h"
#include "model/RuntimeError.h"
#include "search/deadlock/DeadlockTooLarge.h"
#include "search/trace/Trace.h"
#include "verifier/FindReplay.h"

namespace {

// P: A -> B -> A; in B x = y <= 3 (B's invariant bounds y), so the edge back
// is always possible, but no constant bounds x from below: the widened zone
// of B holds x > 3, deadlocked. `exitGuard` is the guard of the edge back
// (which decides the invention), `entryGuard` the guard into B.
std::string loopDocument(const std::string& clocks, const std::string& entry, const std::string& exitGuard,
                         const std::string& entryGuard = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock " + clocks +
           ";\nint i;</declaration>\n<template>\n<name>P</name>\n"
           "<location id=\"a\"><name>A</name></location>\n"
           "<location id=\"b\"><name>B</name><label kind=\"invariant\">y &lt;= 3</label></location>\n"
           "<init ref=\"a\"/>\n<transition><source ref=\"a\"/><target ref=\"b\"/>" +
           (entryGuard.empty() ? "" : "<label kind=\"guard\">" + entryGuard + "</label>") +
           "<label kind=\"assignment\">" + entry +
           "</label></transition>\n<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"guard\">" +
           exitGuard +
           "</label><label kind=\"assignment\">i = (i + 1) % 4</label></transition>\n</template>\n"
           "<system>system P;</system>\n</nta>\n";
}

struct Model {
    const char* name;
    std::string document;
};

const std::vector<Model>& models() {
    static const std::vector<Model> all = {
        // No run reaches a deadlock.
        {"one clock widened", loopDocument("x, y", "x = 0, y = 0", "x &lt;= 3")},
        // Only crossing both x and y in B keeps it apart from the deadlock.
        {"two clocks widened", loopDocument("x, y, z", "x = 0, y = 0, z = 0", "x &lt;= 3 &amp;&amp; z &lt;= 3")},
        // A stops for good after three rounds, deadlocked.
        {"one clock widened, then a dead end", loopDocument("x, y", "x = 0, y = 0", "x &lt;= 3", "i &lt; 3")},
    };
    return all;
}

// Properties none of whose answers a run finds in the first round: every
// deadlock found there is one of B's invented ones.
const std::vector<std::string>& properties() {
    static const std::vector<std::string> all = {
        "E<> P.B && deadlock",
        "A[] not (P.B && deadlock)",
        "E<> (P.B && deadlock) || (deadlock && i >= 0 && P.B)",
    };
    return all;
}

// Properties whose answer may be found in the first round, beside them.
const std::vector<std::string>& everyProperty() {
    static const std::vector<std::string> all = {
        "E<> P.B && deadlock", "A[] not (P.B && deadlock)", "E<> (P.B && deadlock) || (deadlock && i >= 0 && P.B)",
        "E<> deadlock",        "A[] not deadlock",          "E<> (deadlock && i == 3) || (P.B && deadlock)",
    };
    return all;
}

verifier::Reach asReplayed(const verifier::Reach& reached) {
    verifiertest::countReplacedReplay();
    return reached;
}

// A replay that follows a find to nothing: every find looks kept apart
// already, and the choice crosses nothing new.
verifier::Reach nothingReached(const verifier::Reach&) {
    verifiertest::countReplacedReplay();
    return {};
}

template <class Failure>
verifier::Reach failing(const verifier::Reach&) {
    verifiertest::countReplacedReplay();
    throw Failure();
}

struct EvaluationFailure : model::CannotEvaluateExpression {
    EvaluationFailure() : CannotEvaluateExpression("Division by zero", 0) {}
};

// What a check answered: its verdict, and the length of its trace (-1
// without one).
struct Answer {
    std::string verdict;
    int length = -1;
    verifier::PlainZoneRounds rounds;
};

std::vector<Answer> answers(const std::string& document, const verifier::Options& options,
                            const std::vector<std::string>& checked) {
    verifiertest::CheckedModel model(document, options);
    std::vector<Answer> result;
    for (const std::string& property : checked) {
        Answer answer{model.check(property), -1, {}};
        if (model.lastJob().prefix) answer.length = model.lastJob().prefix->length();
        answer.rounds = model.checker->plainZoneRounds();
        result.push_back(answer);
    }
    return result;
}

verifier::Options withTrace(int trace) {
    verifier::Options options = verifiertest::builtInOptions();
    options.trace = trace;
    return options;
}

// Checks every property of every model under the trace option with the
// choice's replays replaced, against the exact search, and hands each
// answer with what it is about to `expect`.
template <class Expect>
void againstTheExactSearch(int trace, verifier::WidenedReachForTests replacement,
                           const std::vector<std::string>& checked, Expect expect) {
    verifier::Options exactOnly = withTrace(trace);
    exactOnly.normalisationMode = 2;
    for (const Model& model : models()) {
        // One checker lives at a time.
        const std::vector<Answer> exact = answers(model.document, exactOnly, checked);
        const verifiertest::ReplacedReplays replaced(replacement);
        const std::vector<Answer> refined = answers(model.document, withTrace(trace), checked);
        for (size_t k = 0; k < checked.size(); ++k) {
            SCOPED_TRACE(std::string(model.name) + ", trace " + std::to_string(trace) + ": " + checked[k]);
            EXPECT_EQ(refined[k].verdict, exact[k].verdict);
            // Two fastest traces may take as long and differ in length.
            if (trace == verifier::kShortestTrace) {
                EXPECT_EQ(refined[k].length, exact[k].length);
            }
            expect(refined[k]);
        }
    }
}

TEST(DeadlockRoundFallbacks, AChoiceThatCrossesNothingHandsTheCheckToTheExactSearch) {
    for (const int trace : {0, verifier::kShortestTrace, verifier::kFastestTrace})
        againstTheExactSearch(trace, nothingReached, properties(), [](const Answer& answer) {
            EXPECT_TRUE(answer.rounds.heldBack);
            EXPECT_TRUE(answer.rounds.exactSearch);
        });
}

TEST(DeadlockRoundFallbacks, ALimitOrFaultMetWhileChoosingCrossingsHandsTheCheckToTheExactSearch) {
    const std::pair<const char*, verifier::WidenedReachForTests> failures[] = {
        {"clock bounds too large", failing<model::ClockBoundsTooLarge>},
        {"deadlocked part too large", failing<search::DeadlockTooLarge>},
        {"expression that cannot be evaluated", failing<EvaluationFailure>},
    };
    for (const auto& [name, failure] : failures) {
        SCOPED_TRACE(name);
        for (const int trace : {0, verifier::kFastestTrace})
            againstTheExactSearch(trace, failure, properties(), [](const Answer& answer) {
                EXPECT_TRUE(answer.rounds.heldBack);
                EXPECT_TRUE(answer.rounds.exactSearch);
            });
    }
}

// Crossings that only together keep a find apart are all made, at once: the
// round after the first answers, and without the exact search (the models
// are far too small for anything to send them there). Crossing one of them
// a round would leave the find to the next round, one more for each.
TEST(DeadlockRoundFallbacks, FindsThatNeedSeveralCrossingsAtOnceGetThemAll) {
    for (const int trace : {0, verifier::kShortestTrace, verifier::kFastestTrace})
        againstTheExactSearch(trace, asReplayed, everyProperty(), [](const Answer& answer) {
            EXPECT_FALSE(answer.rounds.exactSearch);
            EXPECT_LE(answer.rounds.rounds, 2);
        });
    EXPECT_GT(verifiertest::replacedReplays, 0);
}

}  // namespace
