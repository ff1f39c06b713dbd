#include <gtest/gtest.h>

#include <vector>

#include "SearchFixture.h"
#include "model/StateProperties.h"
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
    filter.setOption(search::keys::EXPRESSION, property.get());
    EXPECT_TRUE(filter.put(makeState()));
    ASSERT_EQ(sink.seen.size(), 2u);
    const int dim = 2;
    EXPECT_EQ(sink.seen[0].bounds[x * dim], zones::strictBound(2));
    EXPECT_EQ(sink.seen[1].bounds[x * dim], zones::nonStrictBound(5));
    EXPECT_EQ(pools.outstanding(), 0);
}

TEST_F(QueryFilterTest, PassesNothingWhenNoClauseHolds) {
    // x >= 7, and then a property without clauses at all.
    TCTLExpressionHandle failing = fixtures::clockConstraints({atMost(0, x, -7)});
    filter.setOption(search::keys::EXPRESSION, failing.get());
    EXPECT_TRUE(filter.put(makeState()));
    search::QueryFilter unset;
    unset.connect(&sink);
    EXPECT_TRUE(unset.put(makeState()));
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_EQ(pools.outstanding(), 0);
}

}  // namespace
