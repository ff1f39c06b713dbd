// The trace that follows a verdict: its layout, and the formula that picks
// the run to show.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "SimulatorFixture.h"
#include "model/HeldState.h"
#include "search/FilterConfiguration.h"
#include "search/trace/TraceStore.h"
#include "server/TraceReply.h"
#include "verifier/AbstractJob.h"
#include "verifier/TraceReplay.h"

using namespace model;

namespace server_test {

namespace {

class TraceReplyTest : public SimulatorTest {
protected:
    // The trace of one step over the first edge of each process in `processes`.
    search::TraceHandle oneStep(const std::vector<int>& processes) {
        std::vector<const Edge*> edges;
        for (int process : processes) edges.push_back(system->process(process).getEdges()[0].get());
        edges.push_back(nullptr);
        base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
        const int root = store->push(ConstEdgeArray(), -1);
        return store->createTrace(store->push(internEdgeArray(edges.data()), root));
    }

    std::string printed(search::Trace& trace, int loopLength = 0) {
        HeldState start(system->initialState());
        verifier::PathHandle path = verifier::selectPath(registry, *start, trace, nullptr);
        EXPECT_TRUE(path);
        if (!path) return {};
        std::ostringstream out;
        server::printTrace(out, *path, trace.length(), loopLength);
        return out.str();
    }

    search::FilterConfiguration registry;
};

// States always in the minimal form; the edge count is the number of edges.
TEST_F(TraceReplyTest, LayoutOfAReplayedRun) {
    build(Model::Basic);
    search::TraceHandle step = oneStep({0});
    EXPECT_EQ(printed(*step), "1 0\n0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n.\n1\n0 1\n.\n1\n.\n0\n1\n0\n.\n.\n1\n.\n.\n");
    search::TraceHandle none(new search::NullTrace);
    EXPECT_EQ(printed(*none, 0), "0 0\n0\n.\n0\n1\n0\n.\n1\n0\n10\n.\n.\n0\n.\n.\n");
}

TEST_F(TraceReplyTest, HandshakeStepHasTwoEdges) {
    build(Model::Handshake);
    search::TraceHandle step = oneStep({0, 1});
    EXPECT_EQ(printed(*step), "1 0\n0\n0\n.\n.\n.\n2\n0 1\n1 1\n.\n1\n1\n.\n.\n.\n.\n");
}

// The formula picks the run that ends where the property is shown: in the
// formula for E<> and E[], outside it for A[] and A<>; leads-to has none.
TEST_F(TraceReplyTest, FormulaByPropertyType) {
    build(Model::Basic);
    TCTLExpressionHandle iIsOne = fixtures::discrete(fixtures::compareInteger(i, fixtures::Compare::Equal, 1));
    HeldState state(fixtures::makeState(*system, {0}, {1}));
    struct Row {
        int type;
        bool present;
        bool holdsWhereIIsOne;
    } rows[] = {
        {verifier::kReachable, true, true},
        {verifier::kPossiblyAlways, true, true},
        {verifier::kAlways, true, false},
        {verifier::kEventually, true, false},
        {verifier::kLeadsTo, false, false},
    };
    for (const Row& row : rows) {
        TCTLExpressionHandle formula = server::traceFormula(row.type, iIsOne);
        ASSERT_EQ(static_cast<bool>(formula), row.present) << row.type;
        if (formula) {
            EXPECT_EQ(formula->evaluate(state.get()), row.holdsWhereIIsOne) << row.type;
        }
    }
}

}  // namespace

}  // namespace server_test
