/*
 * Exercises the filter that copies a state for its transitions as late as possible. It holds back
 * one transition until the next item arrives: another transition sends the held one on with a
 * copy, while the end marker sends it on with the original state. The tests check who gets the
 * original, that the edge arrays outlive the caller's buffer, and that nothing held back survives
 * an abandoned state.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/LazyCopyFilter.h"

using namespace model;

namespace {

using searchtest::edgeOf;
using searchtest::ItemRecorder;

class LazyCopyFilterTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.integer("v");
        auto& p = model.process("P").locationsNamed(1);
        for (int k = 0; k < 3; ++k) p.edge(0, 0);
        system = model.buildPrepared();
    }

    // Puts (state, {edge k}) through a buffer that is overwritten by the
    // next item, as the transition filter's is; k = -1 is the end marker.
    void feed(GlobalState* state, int k) {
        buffer[0] = k < 0 ? nullptr : edgeOf(*system, 0, k);
        buffer[1] = nullptr;
        search::TransitionItem item{state, buffer};
        EXPECT_TRUE(filter.put(&item));
    }

    // Equal edge lists share one interned array, so tests can compare entries by address.
    ConstEdgeArray interned(int k) {
        const Edge* edges[] = {edgeOf(*system, 0, k), nullptr};
        return internEdgeArray(edges);
    }

    base::Handle<System> system;
    search::LazyCopyFilter filter;
    const Edge* buffer[2] = {nullptr, nullptr};
};

TEST_F(LazyCopyFilterTest, CopiesForAllButTheLastTransitionWithInternedArrays) {
    // The recorder releases nothing, so the three states stay alive and their addresses can be
    // compared.
    ItemRecorder sink(ItemRecorder::Owns::Nothing);
    filter.connect(&sink);
    GlobalState* state = fixtures::makeState(*system, {0}, {42});
    for (int k : {0, 1, 2, -1}) feed(state, k);

    ASSERT_EQ(sink.seen.size(), 3u);
    std::set<GlobalState*> states;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sink.seen[k].edges.entries(), interned(k).entries());
        EXPECT_EQ(sink.seen[k].integers, (std::vector<int32_t>{42}));
        states.insert(sink.seen[k].state);
    }
    EXPECT_EQ(states.size(), 3u);
    // Three transitions need only two copies, as the last one gets the original.
    EXPECT_EQ(sink.seen[2].state, state);
    for (GlobalState* seen : states) seen->release();
}

TEST_F(LazyCopyFilterTest, EndMarkerAloneReleasesTheState) {
    ItemRecorder sink(ItemRecorder::Owns::Nothing);
    filter.connect(&sink);
    feed(fixtures::makeState(*system, {0}), -1);
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_EQ(pools.outstanding(), 0);
}

// An abandoned state must not lend its pending transition to the next one:
// after an exception, and after init.
TEST_F(LazyCopyFilterTest, PendingTransitionDiesWithAnAbandonedState) {
    for (bool byException : {true, false}) {
        // In the first round the recorder throws at its first item, in the second it does not
        // throw.
        ItemRecorder sink(ItemRecorder::Owns::EveryState, {true, byException ? 1 : 0});
        filter.connect(&sink);
        GlobalState* abandoned = fixtures::makeState(*system, {0});
        // This only makes edge 0 pending; nothing reaches the sink yet.
        feed(abandoned, 0);
        if (byException) {
            buffer[0] = edgeOf(*system, 0, 1);
            search::TransitionItem item{abandoned, buffer};
            // The second transition pushes the pending edge 0 into the throwing sink. Only the
            // copy went downstream, so the original is still the test's to release.
            EXPECT_THROW(filter.put(&item), CannotEvaluateExpression);
        } else {
            filter.init();
        }
        abandoned->release();  // as the transition filter does

        GlobalState* next = fixtures::makeState(*system, {0});
        feed(next, 2);
        feed(next, -1);
        // The throwing round also recorded edge 0 before failing, hence 2. A leftover pending
        // transition would add one more item in either round.
        ASSERT_EQ(sink.seen.size(), byException ? 2u : 1u);
        EXPECT_EQ(sink.seen.back().state, next);
        EXPECT_EQ(sink.seen.back().transition, "0.2");
    }
}

}  // namespace
