// Depth first (orders 1 and 2) costs at most about twice the cheaper of
// plain depth first and plain breadth first, counted in the work the lists
// of the check did (PassedWaitingList::work), on models where either way is
// many times the other: widening pairs beside toggles, a chain and a
// process, where depth first follows a branch that widens a zone round
// after round and breadth first meets the zone that covers them a few steps
// from the start; the mutual exclusion protocol, where depth first meets
// states again in fewer steps, or earlier, under the shortest and fastest
// traces; and a goal at the end of a chain beside toggles, which depth
// first reaches along its first branch and breadth first after every state
// of fewer steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "ListCountingJob.h"
#include "base/ScopeExit.h"
#include "search/Random48.h"
#include "search/lists/PassedWaitingList.h"
#include "verifier/SearchLists.h"

namespace {

using verifiertest::CheckedModel;

struct Measured {
    std::string verdict;
    long work = 0;
    long visited = 0;
};

// One check of `property` on a fresh checker with the options, order and
// trace given; with `plainDepthFirst` orders 1 and 2 search depth first
// alone.
Measured measure(const std::string& document, const std::string& property, int order, int trace,
                 bool plainDepthFirst = false) {
    verifier::plainDepthFirstForMeasurements = plainDepthFirst;
    base::ScopeExit racing([] { verifier::plainDepthFirstForMeasurements = false; });
    verifier::Options options = verifiertest::builtInOptions();
    options.order = order;
    options.trace = trace;
    CheckedModel model(document, options);
    base::Handle<verifiertest::ListCountingJob> job = verifiertest::checkCountingLists(model, property);
    EXPECT_NE(job.get(), nullptr) << property;
    if (job.get() == nullptr) return {};
    return {verifiertest::verdictText(job->result),
            job->sumOverLists([](search::PassedWaitingList& list) { return list.work(); }),
            job->sumOverLists([](search::PassedWaitingList& list) { return list.visitedCount(); })};
}

std::string location(const std::string& process, const std::string& name) {
    return "<location id=\"" + process + name + "\"><name>" + name + "</name></location>\n";
}

std::string edge(const std::string& process, const std::string& from, const std::string& to,
                 const std::string& guard = "", const std::string& update = "") {
    std::string text = "<transition><source ref=\"" + process + from + "\"/><target ref=\"" + process + to + "\"/>";
    if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
    if (!update.empty()) text += "<label kind=\"assignment\">" + update + "</label>";
    return text + "</transition>\n";
}

struct Process {
    std::string name;
    std::string declaration;
    std::vector<std::string> locations;  // the first is the initial one
    std::vector<std::string> edges;
};

std::string document(const std::string& declaration, const std::vector<Process>& processes) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declaration +
                       "</declaration>\n";
    std::string system;
    for (const Process& p : processes) {
        text += "<template><name>" + p.name + "</name>\n";
        if (!p.declaration.empty()) text += "<declaration>" + p.declaration + "</declaration>\n";
        for (const std::string& l : p.locations) text += location(p.name, l);
        text += "<init ref=\"" + p.name + p.locations.front() + "\"/>\n";
        for (const std::string& e : p.edges) text += e;
        text += "</template>\n";
        system += (system.empty() ? "" : ", ") + p.name;
    }
    return text + "<system>system " + system + ";</system>\n</nta>\n";
}

std::vector<Process> toggles(int count) {
    std::vector<Process> made;
    for (int k = 0; k < count; ++k) {
        const std::string name = "T" + std::to_string(k);
        made.push_back({name, "", {"A", "B"}, {edge(name, "A", "B"), edge(name, "B", "A")}});
    }
    return made;
}

// `pairs` widening pairs with constants near `c` (P resets its clock under
// a bound one above the one from which Q resets its own), then `beside`.
std::string wideningPairs(int pairs, int c, const std::vector<Process>& beside) {
    std::vector<Process> processes;
    std::string clocks;
    for (int i = 0; i < pairs; ++i) {
        const std::string x = "x" + std::to_string(2 * i);
        const std::string y = "x" + std::to_string(2 * i + 1);
        const std::string p = "P" + std::to_string(i);
        const std::string q = "Q" + std::to_string(i);
        const std::string loop = x + " &gt;= " + std::to_string(c * 86 / 100 - 7 * i) + " &amp;&amp; " + x +
                                 " &lt;= " + std::to_string(c + 1 - 3 * i);
        processes.push_back({p, "", {"L"}, {edge(p, "L", "L", loop, x + " = 0")}});
        processes.push_back({q, "", {"L"}, {edge(q, "L", "L", y + " &gt;= " + std::to_string(c - 4 * i), y + " = 0")}});
        clocks += (i > 0 ? ", " : "") + x + ", " + y;
    }
    processes.insert(processes.end(), beside.begin(), beside.end());
    return document("clock " + clocks + ";", processes);
}

// Every pair's difference past 2c at once.
std::string wide(int pairs, int c) {
    std::string formula = "E<> ";
    for (int i = 0; i < pairs; ++i)
        formula += (i > 0 ? " && " : "") + std::string("x") + std::to_string(2 * i + 1) + " - x" +
                   std::to_string(2 * i) + " > " + std::to_string(2 * c);
    return formula;
}

Process alternating() {
    return {"O",
            "clock y;",
            {"L0", "L1"},
            {edge("O", "L0", "L1", "y &gt;= 1 &amp;&amp; y &lt;= 3", "y = 0"),
             edge("O", "L1", "L0", "y &gt;= 1 &amp;&amp; y &lt;= 3", "y = 0")}};
}

// The mutual exclusion protocol of n processes with K = 10.
std::string fischer(int n) {
    std::vector<Process> processes;
    for (int pid = 1; pid <= n; ++pid) {
        const std::string p = "P" + std::to_string(pid);
        const std::string id = std::to_string(pid);
        Process process{p, "clock x;", {"A", "req", "wait", "cs"}, {}};
        process.edges = {edge(p, "A", "req", "id == 0", "x = 0"),
                         edge(p, "req", "wait", "x &lt;= 10", "x = 0, id = " + id),
                         edge(p, "wait", "req", "id == 0", "x = 0"),
                         edge(p, "wait", "cs", "x &gt; 10 &amp;&amp; id == " + id),
                         edge(p, "cs", "A", "", "id = 0")};
        processes.push_back(process);
    }
    std::string text = document("int[0," + std::to_string(n) + "] id;", processes);
    // req's invariant.
    for (int pid = 1; pid <= n; ++pid) {
        const std::string plain = location("P" + std::to_string(pid), "req");
        const std::string bounded = "<location id=\"P" + std::to_string(pid) +
                                    "req\"><name>req</name><label kind=\"invariant\">x &lt;= 10</label></location>\n";
        text.replace(text.find(plain), plain.size(), bounded);
    }
    return text;
}

// A chain R of `length` locations, a step each after a time unit; its last
// location is End.
Process chain(int length) {
    Process walk{"R", "clock z;", {}, {}};
    for (int k = 0; k < length; ++k) walk.locations.push_back(k + 1 == length ? "End" : "S" + std::to_string(k));
    for (int k = 0; k + 1 < length; ++k)
        walk.edges.push_back(edge("R", walk.locations[k], walk.locations[k + 1], "z &gt;= 1", "z = 0"));
    return walk;
}

// A chain of `length` beside eight toggles.
std::string deepChain(int length) {
    std::vector<Process> processes = toggles(8);
    processes.push_back(chain(length));
    return document("", processes);
}

struct BoundCase {
    const char* name;
    std::string document;
    std::string property;
    std::string verdict;
    // Traces 0 and 1 search alike; the shortest trace is the other test's.
    std::vector<int> traces;
};

std::vector<BoundCase> boundCases() {
    return {
        {"two widening pairs beside four toggles, found", wideningPairs(2, 100, toggles(4)), wide(2, 100), "T", {0}},
        {"two widening pairs beside two toggles, whole", wideningPairs(2, 20, toggles(2)),
         wide(2, 20) + " && x0 - x1 > 0", "F", {0}},
        {"two widening pairs beside a chain, found", wideningPairs(2, 100, {chain(8)}), wide(2, 100), "T", {1}},
        {"a widening pair beside a process, found", wideningPairs(1, 100, {alternating()}), wide(1, 100), "T", {0}},
        {"fischer 5, whole", fischer(5), "A[] not (P1.cs && P2.cs)", "T", {1, 3}},
        {"a goal at the end of a chain beside eight toggles", deepChain(24), "E<> R.End", "T", {0, 3}},
    };
}

// Orders 1 and 2 against plain depth first and breadth first, per trace
// option: at most twice the cheaper, and a tenth of it for the last state
// the other racer took. The random order's racers both take the successors
// shuffled, and draw other numbers than a plain random search does: it is
// held to three times breadth first where breadth first is the cheaper by
// far.
TEST(DepthFirstBound, OrdersOneAndTwoCostAtMostTwiceTheCheaperOfPlainDepthFirstAndBreadthFirst) {
    for (const BoundCase& c : boundCases()) {
        for (int trace : c.traces) {
            SCOPED_TRACE(testing::Message() << c.name << ", trace " << trace);
            const Measured breadthFirst = measure(c.document, c.property, 0, trace);
            const Measured depthFirst = measure(c.document, c.property, 1, trace, true);
            const Measured race = measure(c.document, c.property, 1, trace);
            search::random48::seed(7);
            const Measured random = measure(c.document, c.property, 2, trace);
            for (const Measured* each : {&breadthFirst, &depthFirst, &race, &random}) EXPECT_EQ(each->verdict, c.verdict);
            const long cheaper = std::min(breadthFirst.work, depthFirst.work);
            EXPECT_LE(race.work, 2 * cheaper + cheaper / 10)
                << "breadth first " << breadthFirst.work << ", depth first " << depthFirst.work;
            if (breadthFirst.work * 4 < depthFirst.work) EXPECT_LE(random.work, 3 * breadthFirst.work);
        }
    }
}

// Under the shortest trace no order explores fewer states than breadth
// first, and every order reports a shortest trace: orders 1 and 2 search
// breadth first, state for state. The random order still shuffles the
// successors of each state, which changes the states put and compared, and
// how many of the last layer are stored before the first goal among them:
// the states it explores are breadth first's all the same, but for those.
TEST(DepthFirstBound, UnderTheShortestTraceOrdersOneAndTwoSearchBreadthFirst) {
    for (const BoundCase& c : boundCases()) {
        SCOPED_TRACE(c.name);
        const Measured breadthFirst = measure(c.document, c.property, 0, 2);
        EXPECT_EQ(breadthFirst.verdict, c.verdict);
        const Measured depthFirst = measure(c.document, c.property, 1, 2);
        EXPECT_EQ(depthFirst.verdict, c.verdict);
        EXPECT_EQ(depthFirst.work, breadthFirst.work);
        search::random48::seed(7);
        const Measured random = measure(c.document, c.property, 2, 2);
        EXPECT_EQ(random.verdict, c.verdict);
        EXPECT_LE(random.visited, 2 * breadthFirst.visited);
    }
}

}  // namespace
