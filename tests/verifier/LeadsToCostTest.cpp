// What a leads-to's search for its left side costs, counted in the states
// its passed/waiting lists visit against those of `A[] true` on the same
// model: a leads-to that holds visits the states of the plain reachability
// search and no more, the liveness searches from its left side keeping
// lists of their own (uncounted here).
#include <gtest/gtest.h>

#include <string>

#include "CheckerFixture.h"
#include "ListCountingJob.h"
#include "search/lists/PassedWaitingList.h"

namespace {

// Fischer's protocol at n processes (K = 10), each with a clock of its own.
std::string fischer(int n) {
    std::string instances;
    std::string system;
    for (int i = 1; i <= n; ++i) {
        instances += "P" + std::to_string(i) + " = P(" + std::to_string(i) + ");\n";
        system += (i > 1 ? ", P" : "P") + std::to_string(i);
    }
    auto edge = [](int from, int to, const std::string& guard, const std::string& update) {
        return "<transition><source ref=\"l" + std::to_string(from) + "\"/><target ref=\"l" + std::to_string(to) +
               "\"/><label kind=\"guard\">" + guard + "</label><label kind=\"assignment\">" + update +
               "</label></transition>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>const int K = 10;\nint id = 0;"
           "</declaration>\n<template><name>P</name><parameter>const int pid</parameter>"
           "<declaration>clock x;</declaration>\n"
           "<location id=\"l0\"><name>A</name></location>\n"
           "<location id=\"l1\"><name>req</name><label kind=\"invariant\">x &lt;= K</label></location>\n"
           "<location id=\"l2\"><name>wait</name></location>\n"
           "<location id=\"l3\"><name>cs</name></location>\n<init ref=\"l0\"/>\n" +
           edge(0, 1, "id == 0", "x = 0") + edge(1, 2, "x &lt;= K", "x = 0, id = pid") + edge(2, 1, "id == 0", "x = 0") +
           edge(2, 3, "x &gt; K &amp;&amp; id == pid", "") + edge(3, 0, "", "id = 0") + "</template>\n<instantiation>" +
           instances + "</instantiation>\n<system>system " + system + ";</system>\n</nta>\n";
}

struct Counted {
    std::string verdict;
    long visited = 0;
};

Counted countVisits(const std::string& document, const std::string& property) {
    verifiertest::CheckedModel model(document, verifiertest::builtInOptions());
    base::Handle<verifiertest::ListCountingJob> job = verifiertest::checkCountingLists(model, property);
    if (job.get() == nullptr) return {"no property", 0};
    return {verifiertest::verdictText(job->result),
            job->sumOverLists([](search::PassedWaitingList& list) { return list.visitedCount(); })};
}

// Over the liveness zones alone, the left side's search of fischer visits
// many times the states of the plain search (444,865 against 11,951 at 7).
TEST(LeadsToCost, HoldingLeadsToVisitsTheStatesOfThePlainSearch) {
    const std::string document = fischer(5);
    const Counted plain = countVisits(document, "A[] true");
    ASSERT_EQ(plain.verdict, "T");
    for (const std::string property : {"false --> P1.wait", "P1.req --> P1.wait"}) {
        const Counted leadsTo = countVisits(document, property);
        EXPECT_EQ(leadsTo.verdict, "T") << property;
        EXPECT_LE(leadsTo.visited, plain.visited) << property;
    }
}

}  // namespace
