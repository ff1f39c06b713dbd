#include "search/lists/PassedList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "search/JobOptionKeys.h"
#include "PassedWaitingFixture.h"

using namespace model;

using base::Bug;

namespace {

using search::PassedList;
using search::TransitionItem;

// Counts what passes and gives the states back to their pool.
class CountingSink : public search::TransitionSink {
public:
    bool put(TransitionItem* item) override {
        ++passed;
        item->first->release();
        return true;
    }
    int passed = 0;
};

struct ListKind {
    std::string name;
    std::function<std::unique_ptr<PassedList>()> make;
    // Remembers zones, so a state inside a remembered zone is covered.
    bool zones;
};

std::vector<ListKind> listKinds() {
    return {
        {"storage", [] { return search::makeStoragePassedList(); }, true},
        {"convex hull", [] { return search::makeConvexHullPassedList(); }, true},
        {"bit state", [] { return search::makeBitStatePassedList(); }, false},
    };
}

// Every state that leaves a list, passed on or refused, is back in its pool
// when the test ends (the pool accounting of the fixture checks).
class PassedListTest : public pwtest::ListTest {
protected:
    CountingSink counting;

    std::unique_ptr<PassedList> configured(const ListKind& kind) {
        std::unique_ptr<PassedList> list(kind.make());
        list->setOption(search::keys::SYSTEM, &world->system());
        const bool reduce = true;
        list->setOption(search::keys::REDUCE, &reduce);
        list->connect(&counting);
        list->init();
        return list;
    }
    // Puts a pool copy of the state (the list takes it over).
    bool put(PassedList& list, GlobalState* state) {
        TransitionItem item{state->copy(), search::emptyEdgeArray()};
        return list.put(&item);
    }
};

TEST_F(PassedListTest, PutPassesUntilAddedAndAgainAfterClear) {
    // x1 <= 5 and, inside it, x1 <= 3.
    GlobalState* wide = world->state({0, 0, 1, 0}, {statesettest::le(1, 0, 5)});
    GlobalState* inner = world->state({0, 0, 1, 0}, {statesettest::le(1, 0, 3)});
    GlobalState* other = world->state({1, 0, 1, 0});
    for (const ListKind& kind : listKinds()) {
        SCOPED_TRACE(kind.name);
        counting.passed = 0;
        auto list = configured(kind);
        EXPECT_TRUE(put(*list, wide));
        EXPECT_TRUE(put(*list, wide)) << "put alone remembers nothing";
        list->add(wide);
        EXPECT_FALSE(put(*list, wide));
        if (kind.zones) {
            EXPECT_FALSE(put(*list, inner));
        }
        EXPECT_TRUE(put(*list, other));
        list->clear();
        EXPECT_TRUE(put(*list, wide));
        EXPECT_EQ(counting.passed, 4);
        list->finish();
    }
}

TEST_F(PassedListTest, BitStateSizeOptionKeepsBitsOnlyForTheCurrentCount) {
    GlobalState* state = world->state({0, 1, 2, 3});
    auto list = configured(listKinds()[2]);
    list->add(state);
    const int same = 65536;
    list->setOption(search::keys::PASSEDSIZE, &same);
    list->init();
    EXPECT_FALSE(put(*list, state));
    const int other = 1024;
    list->setOption(search::keys::PASSEDSIZE, &other);
    list->init();
    EXPECT_TRUE(put(*list, state));
}

TEST_F(PassedListTest, BitStateRejectsCountsNotAboveZero) {
    for (int count : {0, -5}) {
        search::BitStatePassedList list;
        list.setOption(search::keys::PASSEDSIZE, &count);
        try {
            list.init();
            ADD_FAILURE() << count;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Bit table size must be positive");
        }
    }
}

}  // namespace
