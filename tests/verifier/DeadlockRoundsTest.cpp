// How many rounds a deadlock check searches over the plain zones where
// processes of one shape each invent a deadlock that no run reaches: in
// turn, process P<i> enters W with x - y == 2 under y <= 4 and leaves by
// `y >= 4 && x <= 6`, so every run leaves at x == 6, but no guard of W
// compares x with a lower bound and the plain zones let x pass 6 at
// y == 4, where nothing moves. A crossing that keeps one process's find
// apart keeps every other's apart too, so the rounds stay as few however
// many processes take turns, also where each process has constants of its
// own. Also: a find whose cheaper part alone is invented still gives the
// choice of crossings something to work on.
#include <gtest/gtest.h>

#include <string>

#include "CheckerFixture.h"
#include "search/trace/Trace.h"

namespace {

struct Turns {
    int processes;
    // Whether a closer loops once all are through (else the network
    // deadlocks there).
    bool closerLoops = true;
    // Whether each process is an instance of a template of its own, the
    // same in all but its name.
    bool templatesApart = false;
    // Whether, with templates apart, process i spends 2 + i in A2 and
    // leaves W by `y >= 4 && x <= 6 + i`: each reads constants of its own,
    // at the same places.
    bool constantsApart = false;
    // Whether, with constants apart, process i also has i locations more,
    // which it never reaches: no two have one shape.
    bool shapesApart = false;
};

std::string processTemplate(const std::string& name, const std::string& parameter, const std::string& id,
                            int stay = 2, int unreached = 0) {
    const std::string a2 = std::to_string(stay), leave = std::to_string(stay + 4);
    std::string more;
    for (int n = 0; n < unreached; ++n)
        more += "<location id=\"" + name + "U" + std::to_string(n) + "\"><name>U" + std::to_string(n) + "</name></location>";
    return "<template><name>" + name + "</name>" + parameter +
           "<declaration>clock x, y;</declaration>"
           "<location id=\"" + name + "A\"><name>A</name></location>"
           "<location id=\"" + name + "A2\"><name>A2</name><label kind=\"invariant\">x &lt;= " + a2 + "</label></location>"
           "<location id=\"" + name + "W\"><name>W</name><label kind=\"invariant\">y &lt;= 4</label></location>"
           "<location id=\"" + name + "B\"><name>B</name></location>" + more + "<init ref=\"" + name + "A\"/>"
           "<transition><source ref=\"" + name + "A\"/><target ref=\"" + name + "A2\"/>"
           "<label kind=\"guard\">turn == " + id + "</label><label kind=\"assignment\">x = 0</label></transition>"
           "<transition><source ref=\"" + name + "A2\"/><target ref=\"" + name + "W\"/>"
           "<label kind=\"guard\">x &gt;= " + a2 + "</label><label kind=\"assignment\">y = 0</label></transition>"
           "<transition><source ref=\"" + name + "W\"/><target ref=\"" + name + "B\"/>"
           "<label kind=\"guard\">y &gt;= 4 &amp;&amp; x &lt;= " + leave + "</label>"
           "<label kind=\"assignment\">turn = " + id + " + 1</label></transition></template>\n";
}

// The processes, the closer and a noise process that moves while turns
// are taken, a counter modulo 3 bumped once a time unit.
std::string turnsDocument(const Turns& turns) {
    std::string templates, instances, names;
    for (int i = 0; i < turns.processes; ++i) {
        const std::string id = std::to_string(i);
        if (turns.templatesApart) {
            templates += processTemplate("T" + id, "", id, turns.constantsApart ? 2 + i : 2, turns.shapesApart ? i : 0);
            instances += "P" + id + " = T" + id + "();\n";
        } else {
            instances += "P" + id + " = P(" + id + ");\n";
        }
        names += "P" + id + ", ";
    }
    if (!turns.templatesApart) templates = processTemplate("P", "<parameter>const int id</parameter>", "id");
    const std::string loop = turns.closerLoops ? "<transition><source ref=\"CE\"/><target ref=\"CE\"/>"
                                                 "<label kind=\"guard\">turn == K</label></transition>"
                                               : "";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta><declaration>const int K = " +
           std::to_string(turns.processes) + ";\nint turn;\nclock z;\nint c;</declaration>\n" + templates +
           "<template><name>C</name><location id=\"CE\"><name>E</name></location><init ref=\"CE\"/>" + loop +
           "</template>\n"
           "<template><name>N</name><location id=\"N0\"><name>N0</name>"
           "<label kind=\"invariant\">z &lt;= 1</label></location><init ref=\"N0\"/>"
           "<transition><source ref=\"N0\"/><target ref=\"N0\"/>"
           "<label kind=\"guard\">z &gt;= 1 &amp;&amp; turn &lt; K</label>"
           "<label kind=\"assignment\">z = 0, c = (c + 1) % 3</label></transition></template>\n"
           "<system>" + instances + "Cl = C();\nNz = N();\nsystem " + names + "Cl, Nz;</system></nta>\n";
}

struct Checked {
    std::string verdict;
    int rounds;
    bool exactSearch;
    // The length of the trace, -1 for none.
    int traceLength;
};

// `exactOnly`: with the normalisation mode that searches exact zones alone.
Checked check(const Turns& turns, int trace, bool exactOnly = false) {
    verifier::Options options = verifiertest::builtInOptions();
    options.trace = trace;
    if (exactOnly) options.normalisationMode = 2;
    verifiertest::CheckedModel model(turnsDocument(turns), options);
    Checked checked{model.check("A[] not deadlock"), model.checker->plainZoneRounds().rounds,
                    model.checker->plainZoneRounds().exactSearch, -1};
    if (model.lastJob().prefix) checked.traceLength = model.lastJob().prefix->length();
    return checked;
}

// Free of deadlock, with every process inventing one: one round finds the
// invented deadlocks of the first processes, the next, with the constant
// crossed in every process, finds none, at 2 processes as at 16, whether
// the processes are instances of one template, of templates alike, or of
// templates that read constants of their own at the same places.
TEST(DeadlockRounds, StayAsFewWhateverTheNumberOfProcessesThatInventADeadlock) {
    const Turns kinds[] = {{2}, {2, true, true}, {2, true, true, true}};
    for (const Turns& kind : kinds) {
        SCOPED_TRACE("templates apart " + std::to_string(kind.templatesApart) + ", constants apart " +
                     std::to_string(kind.constantsApart));
        const Checked two = check(kind, 0);
        EXPECT_EQ(two.verdict, "T");
        EXPECT_FALSE(two.exactSearch);
        EXPECT_EQ(two.rounds, 2);
        for (const int processes : {4, 8, 16}) {
            Turns many = kind;
            many.processes = processes;
            const Checked checked = check(many, 0);
            EXPECT_EQ(checked.verdict, "T") << processes;
            EXPECT_EQ(checked.rounds, two.rounds) << processes << " processes";
            EXPECT_FALSE(checked.exactSearch) << processes;
        }
    }
}

// Processes of different shapes each need a crossing of their own, and
// each crossing brings out the next process's invented deadlock, deeper in
// the search; each round goes on to twice the states of the one before, so
// 16 processes take a few rounds more than 4, not one round each.
TEST(DeadlockRounds, GrowGeometricallyWhereEveryProcessNeedsACrossingOfItsOwn) {
    const Checked four = check({4, true, true, true, true}, 0);
    const Checked sixteen = check({16, true, true, true, true}, 0);
    EXPECT_EQ(four.verdict, "T");
    EXPECT_EQ(sixteen.verdict, "T");
    EXPECT_FALSE(sixteen.exactSearch);
    EXPECT_GT(four.rounds, 2);
    EXPECT_LE(sixteen.rounds, four.rounds + 4);
}

// Without the closer's loop the one deadlock comes after every process is
// through, later than each invented one: the fastest trace still takes as
// few rounds at 12 processes as at 3, and the shortest trace is as long
// as the exact search's.
TEST(DeadlockRounds, FindTheOneDeadlockAfterAllInventedOnesInAsFewRounds) {
    const Checked three = check({3, false}, verifier::kFastestTrace);
    const Checked twelve = check({12, false}, verifier::kFastestTrace);
    EXPECT_EQ(three.verdict, "F");
    EXPECT_EQ(twelve.verdict, "F");
    EXPECT_EQ(twelve.rounds, three.rounds);
    EXPECT_FALSE(twelve.exactSearch);
    for (const int processes : {3, 12}) {
        const Checked shortest = check({processes, false}, verifier::kShortestTrace);
        EXPECT_EQ(shortest.verdict, "F");
        EXPECT_EQ(shortest.traceLength, check({processes, false}, verifier::kShortestTrace, true).traceLength)
            << processes;
        EXPECT_LE(shortest.rounds, three.rounds) << processes;
    }
}

// z is never reset and shows the time; B is a dead end once z >= 10. In B
// x = y <= 3 but no constant bounds x from below, so the plain zone of B
// holds x > 3, deadlocked from time 0, which no run reaches. Under the
// fastest trace the state of B satisfies the first clause at time 10, which
// a run reaches, and the second at time 0, which none does: the find is
// kept for the choice by its cheaper part, and the rounds answer.
TEST(DeadlockRounds, KeepAFindWhoseFirstPartARunReachesAndWhoseCheaperPartIsInvented) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta><declaration>clock x, y, z;</declaration>"
        "<template><name>P</name><location id=\"a\"><name>A</name></location>"
        "<location id=\"b\"><name>B</name><label kind=\"invariant\">y &lt;= 3</label></location>"
        "<location id=\"c\"><name>C</name></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">x = 0, y = 0</label>"
        "</transition><transition><source ref=\"b\"/><target ref=\"c\"/>"
        "<label kind=\"guard\">x &lt;= 3 &amp;&amp; z &lt; 10</label></transition>"
        "<transition><source ref=\"c\"/><target ref=\"c\"/></transition></template>"
        "<system>system P;</system></nta>\n";
    verifier::Options options = verifiertest::builtInOptions();
    options.trace = verifier::kFastestTrace;
    verifiertest::CheckedModel model(document, options);
    for (const char* property :
         {"E<> (deadlock && z >= 10) || (deadlock && P.B)", "A[] not ((deadlock && z >= 10) || (deadlock && P.B))"}) {
        SCOPED_TRACE(property);
        EXPECT_EQ(model.check(property), property[0] == 'E' ? "T" : "F");
        EXPECT_TRUE(model.checker->plainZoneRounds().heldBack);
        EXPECT_FALSE(model.checker->plainZoneRounds().exactSearch);
    }
}

// P: A -> B -> A, three times, then B for good: a deadlock a run reaches a
// few states after the first state of B, whose plain zone holds x > 3 at
// y == 3 (x = y <= 3 there, but nothing bounds x from below), a deadlock
// no run reaches. The first round goes on past that find, reads the later
// one in the same location, and answers.
TEST(DeadlockRounds, AnswerInTheFirstRoundWhereARunReachesADeadlockSoonAfterAnInventedOne) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta><declaration>clock x, y;\nint i;</declaration>"
        "<template><name>P</name><location id=\"a\"><name>A</name></location>"
        "<location id=\"b\"><name>B</name><label kind=\"invariant\">y &lt;= 3</label></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">x = 0, y = 0</label>"
        "</transition><transition><source ref=\"b\"/><target ref=\"a\"/>"
        "<label kind=\"guard\">x &lt;= 3 &amp;&amp; i &lt; 3</label>"
        "<label kind=\"assignment\">i = i + 1</label></transition></template>"
        "<system>system P;</system></nta>\n";
    verifiertest::CheckedModel model(document, verifiertest::builtInOptions());
    EXPECT_EQ(model.check("A[] not deadlock"), "F");
    EXPECT_TRUE(model.checker->plainZoneRounds().heldBack);
    EXPECT_EQ(model.checker->plainZoneRounds().rounds, 1);
}

}  // namespace
