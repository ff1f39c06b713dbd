// The simulator commands and the trace after a verdict, run in-process:
// what the pools hold after each failing command, a failure after
// transitions were composed, a trace that cannot be rebuilt, and traces under
// the random search order with fixed seeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ManyDeadlockedZones.h"
#include "MemoryStreams.h"
#include "model/fixtures/PoolAccounting.h"
#include "model/GlobalTables.h"
#include "model/StatePoolAudit.h"
#include "search/deadlock/DeadlockedZones.h"
#include "search/Random48.h"
#include "search/trace/TraceStore.h"
#include "server/CommandLoop.h"
#include "server/Commands.h"
#include "server/Job.h"
#include "server/ModelCheck.h"
#include "server/ProtocolError.h"
#include "server/Server.h"

using namespace model;

namespace server_test {

namespace {

const std::string kM1 = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock x;
int i;</declaration>
<template>
<name>P</name>
<location id="id0"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="id1"><name>B</name></location>
<init ref="id0"/>
<transition><source ref="id0"/><target ref="id1"/><label kind="guard">x &gt;= 2</label><label kind="assignment">i = 1, x = 0</label></transition>
</template>
<system>system P;</system>
</nta>
)";

// kM1 with each `from` replaced by its `to`.
std::string variant(std::vector<std::pair<std::string, std::string>> changes) {
    std::string text = kM1;
    for (const auto& [from, to] : changes) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

// B bounded by x <= 1: from B a second step on x >= 2 is never possible.
const std::string kTightTarget = variant({{"<name>B</name>", "<name>B</name><label kind=\"invariant\">x &lt;= 1</label>"}});
const std::string kDividingUpdate = variant({{"int i;", "int i;\nint j;"}, {"i = 1, x = 0", "i = 10 / j"}});
const std::string kDividingInvariant = variant({{"int i;", "int i;\nint n;"}, {"x &lt;= 5", "x &lt;= 10 / n"}});

const std::string kTwoRoutes = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>int k;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name></location>
<location id="s"><name>S</name></location>
<location id="l1"><name>L1</name></location>
<location id="l2"><name>L2</name></location>
<location id="g"><name>G</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="s"/></transition>
<transition><source ref="s"/><target ref="g"/></transition>
<transition><source ref="a"/><target ref="l1"/></transition>
<transition><source ref="l1"/><target ref="l2"/></transition>
<transition><source ref="l2"/><target ref="g"/></transition>
</template>
<system>system P;</system>
</nta>
)";

std::string load(const std::string& model) { return "newXMLSystem2\n" + model + ".\n"; }

const char* const kInitial = "0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n.\n";

// Two commands of the tests. Loading a model returns the process to its
// start, which also removes the pool audit; "watch" builds the checker anew
// under the test's audit, so that its current state is counted.
// "outstanding" notes how many states the pools have handed out and not got
// back. Neither answers anything.
fixtures::PoolAccounting* watchedPools = nullptr;
std::vector<int> outstandingCounts;

void watch(server::Server& server) {
    server.dropModelChecker();
    model::setStatePoolAudit(watchedPools);
    server.ensureModelChecker();
}

void noteOutstanding(server::Server&) { outstandingCounts.push_back(watchedPools->outstanding()); }

const server::CommandEntry* lookupWithTestCommands(const char* text, size_t length) {
    static const server::CommandEntry entries[] = {{"watch", 98, watch}, {"outstanding", 99, noteOutstanding}};
    for (const server::CommandEntry& entry : entries)
        if (length == std::strlen(entry.name) && std::memcmp(text, entry.name, length) == 0) return &entry;
    return server::lookupCommand(text, length);
}

class SimulatorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        watchedPools = &pools;
        outstandingCounts.clear();
    }
    void TearDown() override { watchedPools = nullptr; }

    // The whole output of a command loop over `input`, greeting included.
    std::string session(const std::string& input) {
        Streams streams(input);
        server::Server server(streams.channel());
        EXPECT_EQ(server::runCommandLoop(server, lookupWithTestCommands), 0);
        return streams.output();
    }

    fixtures::PoolAccounting pools;
};

// After every failing command only the current state is out of its pool.
// (A failing startState builds a new checker, whose pool goes with the one
// dropped; states it would leave behind show in the sessions' leak check.)
TEST_F(SimulatorCommandsTest, FailingCommandsGiveEveryStateBack) {
    const char* const badStates[] = {
        "0\n.\n0\n0\n5\n.\n.\n0\n.\n",  "-1\n.\n.\n0\n.\n",
        "2\n.\n.\n0\n.\n",              "0\n.\n2\n0\n0\n.\n.\n0\n.\n",
        "0\n.\n-1\n0\n0\n.\n.\n0\n.\n", "0\n.\r\n.\n0\n.\n",
        "\n.\n.\n0\n.\n",               "99999999999\n.\n.\n0\n.\n",
        "0\n.\n.\n0\n5\n.\n",           "0\n.\n1\n0\n2147483646\n.\n.\n0\n.\n",
        "0\n.\n0\n1\n-2147483645\n.\n.\n0\n.\n",
    };
    // Each model's count right after its checker was built (the current
    // state and what the checker keeps) is the one every later count must
    // equal.
    const std::string watched = "watch\noutstanding\n";
    std::string input = load(kM1) + watched;
    for (const char* state : badStates) input += "getTransitions\n" + std::string(state) + "outstanding\n";
    input += load(kDividingInvariant) + watched + "getInitialState\noutstanding\n";
    input += load(kDividingUpdate) + watched + "getTransitions\n0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n0\n.\noutstanding\n";
    const std::string output = session(input);
    EXPECT_NE(output.find("error\nCAUGHT EXCEPTION: Division by zero\n.\n"), std::string::npos);
    EXPECT_NE(output.find("ok\n3\n.\n"), std::string::npos);
    EXPECT_EQ(output.find("ok\n0\n"), std::string::npos);
    ASSERT_EQ(outstandingCounts.size(), std::size(badStates) + 5);
    if (fixtures::PoolAccounting::kActive) {
        const size_t builds[] = {0, std::size(badStates) + 1, std::size(badStates) + 3};
        EXPECT_GE(outstandingCounts[0], 1);
        for (size_t n = 0; n < outstandingCounts.size(); ++n) {
            const size_t build = n < builds[1] ? builds[0] : n < builds[2] ? builds[1] : builds[2];
            EXPECT_EQ(outstandingCounts[n], outstandingCounts[build]) << "after command " << n;
        }
    }
}

// The deadlock step fails after the transitions were composed: the failure
// is answered alone, with no "ok" and no tag before it.
TEST_F(SimulatorCommandsTest, FailureAfterComposedTransitionsIsAnsweredAlone) {
    const std::string output = session(load(kManyDeadlockedZones) + "watch\noutstanding\ngetTransitions\n" +
                                       kManyDeadlockedZonesState + "outstanding\n");
    EXPECT_EQ(output,
              "ok\n.\n" + kManyDeadlockedZonesLoaded + "error\n" + search::kDeadlockTooLarge + "\n.\n");
    ASSERT_EQ(outstandingCounts.size(), 2u);
    EXPECT_EQ(outstandingCounts[1], outstandingCounts[0]);
}

// The reply to a job whose trace the checker's filters cannot follow from
// the current state: the error alone, and nothing of "ok" or the verdict.
TEST_F(SimulatorCommandsTest, TraceThatCannotBeRebuiltIsAnErrorAlone) {
    Streams streams(kTightTarget + ".\n");
    server::Server server(streams.channel());
    server::newXMLSystem2(server);
    ASSERT_TRUE(server.hasModelChecker());
    const std::string loaded = streams.output();

    base::Handle<System> system = server.currentChecker()->getSystem();
    const Edge* edges[] = {system->process(0).getEdges()[0].get(), nullptr};
    const ConstEdgeArray step = internEdgeArray(edges);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    const int first = store->push(step, store->push(ConstEdgeArray(), -1));
    const int second = store->push(step, first);

    verifier::PropertyEntry entry;
    entry.type = verifier::kReachable;
    base::Handle<server::Job> job(new server::Job(system, entry, server.currentState()));
    job->setResult(verifier::kSatisfied);

    // One step can be replayed; its trace follows the verdict.
    job->setTraces(store->createTrace(first), store->createTrace(first, -1));
    server::answerVerdict(streams.out, *server.currentChecker(), *server.currentState(), *job);
    EXPECT_EQ(streams.output().substr(loaded.size()),
              "ok\nT\n1 0\n" + std::string(kInitial) + "1\n0 1\n.\n1\n.\n0\n1\n0\n.\n1\n0\n2\n.\n.\n1\n.\n.\n");
    const size_t answered = streams.output().size();

    // From B the guard x >= 2 cannot hold under x <= 1.
    job->setTraces(store->createTrace(second), store->createTrace(second, -1));
    try {
        server::answerVerdict(streams.out, *server.currentChecker(), *server.currentState(), *job);
        ADD_FAILURE() << "no exception";
    } catch (const ProtocolError& error) {
        EXPECT_STREQ(error.what(), "Cannot rebuild the diagnostic trace");
    }
    EXPECT_EQ(streams.output().size(), answered);
    job = nullptr;
    server.dropModelChecker();
}

// The random sorting filter reorders the successors of a state, never the
// trace recorded for one: under every seed the trace is one of the two
// routes, replayed as recorded.
TEST_F(SimulatorCommandsTest, RandomOrderKeepsTheRecordedTrace) {
    const std::string longRoute =
        "ok\nT\n3 0\n0\n.\n.\n0\n.\n1\n0 3\n.\n2\n.\n.\n0\n.\n1\n0 4\n.\n3\n.\n.\n0\n.\n1\n0 5\n.\n4\n.\n.\n0\n.\n.\n";
    const std::string shortRoute = "ok\nT\n2 0\n0\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n.\n0\n.\n1\n0 2\n.\n4\n.\n.\n0\n.\n.\n";
    const std::string input = "setOptions\norder 2\ntrace 1\n.\n" + load(kTwoRoutes) + "modelCheck\nE<> P.G\n.\n";
    const std::string prefix = "ok\n.\nok\n.\nok\n.\n1\nk .\nt(0) .\nP\nP\n.\n.\n";
    int seenLong = 0;
    for (long seed : {1L, 2L, 3L, 5L, 8L, 13L, 21L, 34L}) {
        search::random48::seed(seed);
        const std::string output = session(input);
        ASSERT_EQ(output.substr(0, prefix.size()), prefix) << seed;
        const std::string reply = output.substr(prefix.size());
        EXPECT_TRUE(reply == longRoute || reply == shortRoute) << "seed " << seed << ":\n" << reply;
        seenLong += reply == longRoute ? 1 : 0;
    }
    RecordProperty("long routes", seenLong);
}

}  // namespace

}  // namespace server_test
