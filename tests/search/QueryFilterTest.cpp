/*
 * Checks how a query filter splits a state over the clauses of a property: a clause that holds
 * lets one state through, its zone cut to that clause. Each test starts from the same state over
 * one clock and one integer, sends it through the filter and looks at what the recording sink got.
 * The property has to be set before put for anything to pass. The pool count at the end shows that
 * put gives back the state it was handed, whether or not a clause held.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SearchFixture.h"
#include "model/StateProperties.h"
#include "model/TCTLConnectives.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;

class QueryFilterTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        x = model.clock("x");
        y = model.integer("y");
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
        filter.connect(&sink);
    }

    // A state with x in [0, 5] and y = 1.
    GlobalState* makeState() {
        GlobalState* state = fixtures::makeState(*system, {0}, {1});
        // atMost(a, b, c) bounds a - b by c, and index 0 is the reference clock, so this reads x -
        // 0 <= 5.
        fixtures::setZone(*state, {atMost(x, 0, 5)});
        return state;
    }

    int x = 0;
    int y = 0;
    base::Handle<System> system;
    search::QueryFilter filter;
    searchtest::StateRecorder sink{false};
};

TEST_F(QueryFilterTest, PassesTheStateOncePerSatisfiedClauseCutToIt) {
    TCTLExpressionHandle property =
        new OrExpr(fixtures::clockConstraints({below(x, 0, 2)}),
                   fixtures::discrete(fixtures::compareInteger(y, fixtures::Compare::Equal, 1)));
    // The option takes a raw pointer; the local handle holds the expression until put is done.
    filter.setOption(search::keys::EXPRESSION, property.get());
    EXPECT_TRUE(filter.put(makeState()));
    ASSERT_EQ(sink.seen.size(), 2u);
    const int dim = 2;
    // Row x, column 0 of the 2 by 2 bound matrix is the upper bound of x. The first clause cuts it
    // to x < 2; the second, y == 1, leaves x <= 5 as it was.
    EXPECT_EQ(sink.seen[0].bounds[x * dim], zones::strictBound(2));
    EXPECT_EQ(sink.seen[1].bounds[x * dim], zones::nonStrictBound(5));
    EXPECT_EQ(pools.outstanding(), 0);
}

TEST_F(QueryFilterTest, PassesNothingWhenNoClauseHolds) {
    // x >= 7, and then a property without clauses at all.
    TCTLExpressionHandle failing = fixtures::clockConstraints({atMost(0, x, -7)});
    filter.setOption(search::keys::EXPRESSION, failing.get());
    // put answers true although nothing passes, so its result does not tell whether a clause held.
    EXPECT_TRUE(filter.put(makeState()));
    search::QueryFilter unset;
    unset.connect(&sink);
    EXPECT_TRUE(unset.put(makeState()));
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_EQ(pools.outstanding(), 0);
}

// Whether put would pass anything, asked without passing it: every clause is
// tried on the zone as it came, also after one that cut it and failed, and
// the state asked about keeps its zone.
TEST_F(QueryFilterTest, SatisfiedBySomeAnswersWhetherAClauseHolds) {
    const auto yIs = [&](int value) {
        return fixtures::discrete(fixtures::compareInteger(y, fixtures::Compare::Equal, value));
    };
    // In the third row the first clause cuts x to [0, 2) and then fails on y = 1. x > 4 holds on
    // the uncut [0, 5] but would be empty on [0, 2), so a filter that kept the cut would answer
    // false.
    const struct {
        const char* formula;
        TCTLExpressionHandle handle;
        bool satisfied;
    } rows[] = {
        {"x < 2", fixtures::clockConstraints({below(x, 0, 2)}), true},
        {"x >= 7", fixtures::clockConstraints({atMost(0, x, -7)}), false},
        {"(x < 2 && y == 0) || x > 4",
         new OrExpr(new AndExpr(fixtures::clockConstraints({below(x, 0, 2)}), yIs(0)),
                    fixtures::clockConstraints({below(0, x, -4)})),
         true},
        {"(x < 2 && y == 0) || y == 2",
         new OrExpr(new AndExpr(fixtures::clockConstraints({below(x, 0, 2)}), yIs(0)), yIs(2)), false},
    };
    GlobalState* state = makeState();
    const std::vector<zones::raw_t> before(state->zone().bounds(), state->zone().bounds() + 4);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.formula);
        filter.setOption(search::keys::EXPRESSION, row.handle.get());
        EXPECT_EQ(filter.satisfiedBySome(*state), row.satisfied);
        EXPECT_EQ(std::vector<zones::raw_t>(state->zone().bounds(), state->zone().bounds() + 4), before);
        sink.seen.clear();
        // put uses up the state it gets, so it is given a copy; the original serves all rows and
        // is released after the loop.
        filter.put(state->copy());
        EXPECT_EQ(!sink.seen.empty(), row.satisfied) << "put disagrees";
    }
    state->release();
    EXPECT_EQ(pools.outstanding(), 0);
}

}  // namespace
