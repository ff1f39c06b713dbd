/*
 * Checks the random and the cost sorting filter, which hold back the items put to them and pass
 * them on when after is called. The fixture's states carry their number in one integer, so a
 * recording sink shows the order in which the items came out. The random order must form a single
 * cycle, and the cost order must start with the highest cost. Pool counts show that items dropped
 * by init, or left over when the sink throws, are released.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"
#include "search/SortingFilter.h"

using namespace model;

namespace {

using searchtest::ItemRecorder;

class SortingFilterTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.integer("id");
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
    }

    // Buffers n items whose states carry the ids 0 to n - 1.
    void fill(search::SortingFilter& filter, int n) {
        for (int id = 0; id < n; ++id) {
            search::TransitionItem item{fixtures::makeState(*system, {0}, {id}), search::emptyEdgeArray()};
            EXPECT_TRUE(filter.put(&item));
        }
    }

    static std::vector<int32_t> ids(const ItemRecorder& sink) {
        std::vector<int32_t> order;
        for (const searchtest::Seen& item : sink.seen) order.push_back(item.integers[0]);
        return order;
    }

    base::Handle<System> system;
};

TEST_F(SortingFilterTest, RandomOrderIsASingleCycle) {
    search::RandomSortingFilter filter;
    // One filter serves all the rounds, so a flush that left items behind would make the next
    // order longer than n.
    for (long seed : {1L, 7L, 12345L}) {
        for (int n = 0; n <= 20; ++n) {
            ItemRecorder sink(ItemRecorder::Owns::EveryState, {false, 0});
            filter.connect(&sink);
            search::random48::seed(seed);
            fill(filter, n);
            EXPECT_TRUE(filter.after(true));  // also when the output refuses
            std::vector<int32_t> order = ids(sink);
            ASSERT_EQ(order.size(), static_cast<size_t>(n));
            // Following position -> id from 0 must visit every item once.
            int length = 0;
            // order maps a position to the id that came out there. For {1, 2, 0} the walk goes 0,
            // 1, 2, 0 and takes three steps, while {1, 0, 2} would be back at 0 after two. The
            // bound on length ends a walk that never returns to 0, and n == 0 must not index the
            // empty vector.
            int at = 0;
            do {
                at = n == 0 ? 0 : order[static_cast<size_t>(at)];
                ++length;
            } while (at != 0 && length <= n);
            if (n >= 2) {
                EXPECT_EQ(length, n) << "seed " << seed << " n " << n;
            }
            if (n == 2) {
                EXPECT_EQ(order, (std::vector<int32_t>{1, 0}));
            }
            if (n == 3) {
                EXPECT_TRUE(order == (std::vector<int32_t>{1, 2, 0}) || order == (std::vector<int32_t>{2, 0, 1}));
            }
        }
    }
}

TEST_F(SortingFilterTest, SingleItemMakesNoDraw) {
    search::RandomSortingFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    search::random48::seed(99);
    long first = search::random48::draw();
    // Starting again from the same seed makes the next draw equal to first, unless the flush has
    // used that value up.
    search::random48::seed(99);
    fill(filter, 1);
    EXPECT_TRUE(filter.after(false));
    EXPECT_EQ(ids(sink), (std::vector<int32_t>{0}));
    EXPECT_EQ(search::random48::draw(), first);
}

// The buffer belongs to one expansion: what an abandoned run left is
// released, never flushed into the next.
TEST_F(SortingFilterTest, InitReleasesWhatAnAbandonedRunBuffered) {
    search::RandomSortingFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    fill(filter, 3);
    filter.init();
    EXPECT_EQ(pools.outstanding(), 0);
    EXPECT_TRUE(filter.after(true));
    EXPECT_TRUE(sink.seen.empty());
    // The sink is declared after the filter and so is destroyed before it: the destructor has no
    // live sink to flush to.
    fill(filter, 2);  // released by the destructor
}

TEST_F(SortingFilterTest, FlushThatThrowsReleasesTheItemsNotYetPassed) {
    search::RandomSortingFilter filter;
    ItemRecorder sink(ItemRecorder::Owns::EveryState, {true, 2});
    filter.connect(&sink);
    fill(filter, 3);
    // The sink records the second item, releases it and throws; the third has not left the filter,
    // which must release it itself.
    EXPECT_THROW(filter.after(true), CannotEvaluateExpression);
    EXPECT_EQ(sink.seen.size(), 2u);
    EXPECT_EQ(filter.buffered(), 0);
    EXPECT_EQ(pools.outstanding(), 0);
}

int costById(const GlobalState* state) { return state->integers()[0] % 3; }

TEST_F(SortingFilterTest, CostOrderIsHighestFirst) {
    search::CostSortingFilter filter;
    filter.setOption(search::keys::PRUNING, &costById);
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    fill(filter, 6);
    EXPECT_FALSE(filter.after(false));
    std::vector<int32_t> costs;
    // The ids 0 to 5 cost 0, 1, 2, 0, 1, 2. Comparing costs instead of ids leaves the order among
    // equal costs open.
    for (int32_t id : ids(sink)) costs.push_back(id % 3);
    EXPECT_EQ(costs, (std::vector<int32_t>{2, 2, 1, 1, 0, 0}));
}

}  // namespace
