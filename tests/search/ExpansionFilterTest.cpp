#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReachabilityFixture.h"
#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/ExpansionFilter2.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingListFactory.h"

using namespace model;

using base::Bug;

namespace {

using namespace reachtest;

class ExpansionFilter : public fixtures::ModelTest {
protected:
    void wire(search::ExpansionFilter2& filter, System& system, search::StateSink& sink) {
        filter.setOption(search::keys::SYSTEM, &system);
        filter.setOption(search::keys::PWLISTFACTORY, &makeQueueList);
        filter.setOption(search::keys::SYSTEM, &system);
        filter.connect(&sink);
        filter.init();
    }

    static std::vector<std::vector<int>> locationsSeen(const searchtest::StateRecorder& sink) {
        std::vector<std::vector<int>> all;
        for (const searchtest::Seen& seen : sink.seen) all.push_back(seen.locations);
        return all;
    }
};

// From (l0, q0) of the committed system: P's move to the committed c is not
// stored in modes 1 and 2; its move on to l1 only in mode 2; the move back
// to the loop entry l0 in none. Q's move is cut by its clock guard.
TEST_F(ExpansionFilter, RegeneratesTheUnstoredSuccessorsBeforeTheState) {
    Goal goal = committedGoal(model);
    const std::vector<std::vector<std::vector<int>>> expected = {
        {{0, 0}},
        {{1, 0}, {0, 0}},
        {{1, 0}, {2, 0}, {0, 0}},
    };
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ReductionScope reduction(mode);
        searchtest::StateRecorder sink(true);
        search::ExpansionFilter2 filter;
        wire(filter, *goal.system, sink);
        GlobalState* state = initialOf(*goal.system);
        EXPECT_TRUE(filter.put(state));
        EXPECT_EQ(locationsSeen(sink), expected[static_cast<size_t>(mode)]);
        ASSERT_FALSE(sink.seen.empty());
        EXPECT_EQ(sink.seen.back().state, state);
        if (mode == 1) {
            EXPECT_EQ(sink.seen.front().integers, std::vector<int32_t>{1});
            EXPECT_EQ(sink.seen.front().storeFlag, 0);
        }
        EXPECT_EQ(filter.passedWaitingList()->waitingCount(), 0);
        EXPECT_EQ(filter.passedWaitingList()->storedCount(), 0);
    }
}

// P: l0 -> c1, l0 -> c2 (both committed), c1 -> l0 with a guard that fails
// when `fail` is 1, c2 -> l0. The guard fails while c2 waits in the list.
TEST_F(ExpansionFilter, ExceptionInRegenerationGivesEverythingBackAndEmptiesTheList) {
    model.referenceClockOnly();
    int fail = model.integer("fail", 0, 0, 1);
    auto& p = model.process("P");
    p.location("l0");
    p.location("c1").committedLocation();
    p.location("c2").committedLocation();
    p.edge(0, 1);
    p.edge(0, 2);
    p.edge(1, 0).guard(fixtures::throwWhen(fail, 1, "guard failed", 42, fixtures::constant(1)));
    p.edge(2, 0);
    base::Handle<System> system = model.buildPrepared();
    ReductionScope reduction(1);
    searchtest::StateRecorder sink(true);
    search::ExpansionFilter2 filter;
    wire(filter, *system, sink);

    try {
        filter.put(fixtures::makeState(*system, {0}, {1}));
        ADD_FAILURE() << "no exception";
    } catch (const CannotEvaluateExpression& failure) {
        EXPECT_STREQ(failure.what(), "guard failed");
        EXPECT_EQ(failure.getExpression(), 42u);
    }
    EXPECT_EQ(pools.outstanding(), 0);
    EXPECT_EQ(filter.passedWaitingList()->waitingCount(), 0);
    EXPECT_EQ(filter.passedWaitingList()->storedCount(), 0);

    // Nothing of the failed state comes back with the next one.
    sink.seen.clear();
    EXPECT_TRUE(filter.put(fixtures::makeState(*system, {0}, {0})));
    EXPECT_EQ(locationsSeen(sink), (std::vector<std::vector<int>>{{1}, {2}, {0}}));
}

// Each init makes a new adapter behind the copy filter and deletes the one
// before; the last goes with the filter (the sanitiser sees a leak or a
// double deletion).
TEST_F(ExpansionFilter, InitTwiceThenDestroy) {
    Goal goal = committedGoal(model);
    ReductionScope reduction(1);
    searchtest::StateRecorder sink(true);
    {
        search::ExpansionFilter2 filter;
        wire(filter, *goal.system, sink);
        filter.init();
        EXPECT_TRUE(filter.put(initialOf(*goal.system)));
    }
    EXPECT_EQ(locationsSeen(sink), (std::vector<std::vector<int>>{{1, 0}, {0, 0}}));
}

TEST_F(ExpansionFilter, NeedsAList) {
    Goal goal = chainSystem(model);
    searchtest::StateRecorder sink(true);
    search::ExpansionFilter2 filter;
    filter.setOption(search::keys::SYSTEM, goal.system.get());
    filter.connect(&sink);
    EXPECT_THROW(filter.init(), Bug);
}

}  // namespace
