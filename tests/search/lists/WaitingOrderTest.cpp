/*
 * Checks the orders in which waiting states are handed out: queue, stack and priority, each for
 * plain state keys and for keys paired with a bit index. Items are built from small numbers and
 * turned back into them after a pop, so expected orders are plain lists of ints. Fixed tables pin
 * down the order of each kind, and a seeded random run compares each kind with a simple container
 * model. The states pushed alongside the items matter only for their priority, which the priority
 * order reads through a function set as an option.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/Random48.h"
#include "search/lists/WaitingOrder.h"

using namespace model;

using base::Bug;

namespace {

using search::BitStateKey;
using search::StateKey;
using search::StateOrder;

// Items of both instantiations made from small numbers, so that one table
// of cases serves both.
StateKey keyOf(int n) { return reinterpret_cast<StateKey>(static_cast<uintptr_t>(0x1000 + 16 * n)); }
// Undoes keyOf: item 2 has the key 0x1020, and (0x1020 - 0x1000) / 16 gives 2 again. The keys
// point at no real state, so they may be compared and converted but not dereferenced.
int numberOf(StateKey key) { return static_cast<int>((reinterpret_cast<uintptr_t>(key) - 0x1000) / 16); }

// Declared without a body: an item type that lacks a specialisation below fails to link instead of
// getting a wrong item.
template <class T>
T itemOf(int n);
template <>
StateKey itemOf<StateKey>(int n) { return keyOf(n); }
// The bit index is derived from the same number as the key, so item 2 is {17, key of 2} and a
// mixed-up pair can be told.
template <>
BitStateKey itemOf<BitStateKey>(int n) { return {static_cast<unsigned int>(7 * n + 3), keyOf(n)}; }

int numberOf(const BitStateKey& item) {
    int n = numberOf(item.second);
    EXPECT_EQ(item.first, static_cast<unsigned int>(7 * n + 3)) << "bit index and key travel together";
    return n;
}

// The priority of a state is its integer "priority".
int priorityOf(const GlobalState* state) { return state->integers()[0]; }

// Runs each test for both item types. The fixture owns one state per priority, and the orders
// under test are given pointers to these states.
template <class T>
class WaitingOrderTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.integer("priority");
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
    }
    void TearDown() override {
        // The map keeps a reference to each state it made; these are given up before the base
        // fixture is torn down.
        for (auto& [priority, state] : states) state->release();
        ModelTest::TearDown();
    }

    // One state per priority, made at its first use.
    GlobalState* stateWithPriority(int priority) {
        // A reference to the map's slot: operator[] puts in a null pointer for a new priority, and
        // the assignment below fills that same slot.
        GlobalState*& state = states[priority];
        if (state == nullptr) state = fixtures::makeState(*system, {0}, {priority});
        return state;
    }

    // Without the function a priority order refuses to push, which one test below relies on. The
    // other kinds are given the option too, so that the tests can treat all kinds alike.
    std::unique_ptr<StateOrder<T>> make(int kind, bool withFunction = true) {
        std::unique_ptr<StateOrder<T>> order(search::makeStateOrder<T>(kind));
        if (withFunction)
            order->setOption(search::keys::PRIORITYFUNCTION, &priorityOf);
        return order;
    }

    void push(StateOrder<T>& order, int n, int priority) {
        // The item is a local that ends with this call, so what a later pop returns has to come
        // from a copy the order made.
        T item = itemOf<T>(n);
        order.push(stateWithPriority(priority), &item);
    }

    std::vector<int> popAll(StateOrder<T>& order) {
        std::vector<int> popped;
        T item{};
        while (order.pop(&item)) popped.push_back(numberOf(item));
        return popped;
    }

    base::Handle<System> system;
    std::map<int, GlobalState*> states;
};

using ItemTypes = ::testing::Types<StateKey, BitStateKey>;
TYPED_TEST_SUITE(WaitingOrderTest, ItemTypes);

struct OrderCase {
    std::string name;
    int kind;
    bool randomise;
    long seed;
    std::vector<std::pair<int, int>> pushes;  // (item, priority)
    std::vector<int> pops;
};

// With `abc` the priority order pops 2, 1, 0: items 1 and 2 share the smaller priority 2 and the
// newer goes first, while item 0 with priority 5 comes last. With seed 42, items 3 and 6 go to the
// front and 1, 2, 4, 5 and 7 to the back, which gives 6 3 0 1 2 4 5 7. Item 0 enters an empty
// order, so its draw does not show.
TYPED_TEST(WaitingOrderTest, OrderOfEachKind) {
    const std::vector<std::pair<int, int>> abc{{0, 5}, {1, 2}, {2, 2}};
    const std::vector<std::pair<int, int>> eight{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}};
    const std::vector<OrderCase> cases{
        {"queue", search::QueueOrderKind, false, 0, abc, {0, 1, 2}},
        {"stack", search::StackOrderKind, false, 0, abc, {2, 1, 0}},
        {"priority", search::PriorityOrderKind, false, 0, abc, {2, 1, 0}},
        {"priority, equal priorities newest first", search::PriorityOrderKind, false, 0, eight,
         {7, 6, 5, 4, 3, 2, 1, 0}},
        // One draw per push; an odd draw sends the item to the back.
        {"priority, randomised, seed 42", search::PriorityOrderKind, true, 42, eight, {6, 3, 0, 1, 2, 4, 5, 7}},
        {"priority, randomised, seed 7", search::PriorityOrderKind, true, 7, eight, {7, 5, 4, 3, 2, 1, 0, 6}},
    };
    for (const OrderCase& test : cases) {
        SCOPED_TRACE(test.name);
        auto order = this->make(test.kind);
        // The option is switched on by a pointer that is not null; what it points at does not
        // matter, as the different types passed in these tests show.
        if (test.randomise) order->setOption(search::keys::RANDOMISE, &test);
        // The generator is shared by the whole program, so it is seeded afresh for each case;
        // otherwise the draws would depend on the cases run before.
        search::random48::seed(test.seed);
        for (auto [item, priority] : test.pushes) this->push(*order, item, priority);
        EXPECT_EQ(order->size(), static_cast<int>(test.pushes.size()));
        EXPECT_EQ(this->popAll(*order), test.pops);
        EXPECT_EQ(order->size(), 0);
        // An empty order leaves `out` as it was.
        TypeParam untouched = itemOf<TypeParam>(99);
        EXPECT_FALSE(order->pop(&untouched));
        EXPECT_EQ(numberOf(untouched), 99);
        // The cast gives null for the queue and the stack. For a priority order it shows that a
        // priority whose last item is popped is dropped as well.
        if (auto* priority = dynamic_cast<search::PriorityOrder<TypeParam>*>(order.get())) {
            EXPECT_EQ(priority->priorityCount(), 0u);
        }
    }
}

TYPED_TEST(WaitingOrderTest, KindsClonesAndSettings) {
    EXPECT_EQ(search::makeStateOrder<TypeParam>(3), nullptr);
    EXPECT_EQ(search::makeStateOrder<TypeParam>(-1), nullptr);

    for (int kind : {search::QueueOrderKind, search::StackOrderKind, search::PriorityOrderKind}) {
        SCOPED_TRACE(kind);
        auto order = this->make(kind);
        order->setOption(search::keys::RANDOMISE, &kind);
        this->push(*order, 1, 1);
        this->push(*order, 2, 1);
        // Cloned while two items are waiting: the copy takes over the kind and the settings but
        // starts empty, and the original keeps its items.
        std::unique_ptr<StateOrder<TypeParam>> copy(order->clone());
        EXPECT_EQ(typeid(*copy), typeid(*order));
        EXPECT_EQ(copy->size(), 0);
        TypeParam item{};
        EXPECT_FALSE(copy->pop(&item));
        EXPECT_EQ(order->size(), 2);
        if (auto* priority = dynamic_cast<search::PriorityOrder<TypeParam>*>(copy.get())) {
            EXPECT_EQ(priority->priorityFunction(), &priorityOf);
            EXPECT_TRUE(priority->randomised());
            // The clone orders by the same function.
            this->push(*copy, 3, 9);
            // Priorities differ on purpose. The clone is randomised, and a draw only places an
            // item among those of equal priority, so -9 comes before 9 whatever is drawn.
            this->push(*copy, 4, -9);
            EXPECT_EQ(this->popAll(*copy), (std::vector<int>{4, 3}));
        }
    }

    auto priority = this->make(search::PriorityOrderKind);
    int flag = 1;
    priority->setOption(search::keys::RANDOMISE, &flag);
    priority->setOption(search::keys::RANDOMISE, nullptr);
    EXPECT_FALSE(dynamic_cast<search::PriorityOrder<TypeParam>&>(*priority).randomised());
}

TYPED_TEST(WaitingOrderTest, PriorityOrderWithoutFunctionRefusesToPush) {
    auto order = this->make(search::PriorityOrderKind, false);
    TypeParam item = itemOf<TypeParam>(1);
    try {
        order->push(this->stateWithPriority(1), &item);
        ADD_FAILURE() << "no exception";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Priority order has no priority function");
    }
    // The refused push must leave nothing behind, neither in the size nor for a later pop.
    EXPECT_EQ(order->size(), 0);
    EXPECT_FALSE(order->pop(&item));
}

// Seeded random interleavings of push and pop against a reference model,
// growing each order well past its first array.
TYPED_TEST(WaitingOrderTest, RandomInterleavingsAgreeWithReference) {
    for (int kind : {search::QueueOrderKind, search::StackOrderKind, search::PriorityOrderKind}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " seed " << seed);
            auto order = this->make(kind);
            std::mt19937 random(seed);
            std::deque<int> fifo;
            std::vector<int> lifo;
            std::map<int, std::deque<int>> byPriority;
            int referenceSize = 0;
            int largest = 0;
            int next = 0;
            // A pushing run gains about 300 items (80% of 500 steps push) and a popping run loses
            // about 200, so the order swings up and down and peaks near 600.
            for (int step = 0; step < 4000; ++step) {
                // Long runs of pushes, then of pops.
                bool pushing = (step / 500) % 2 == 0 ? random() % 10 < 8 : random() % 10 < 3;
                if (pushing) {
                    int priority = static_cast<int>(random() % 5) - 2;
                    this->push(*order, next, priority);
                    fifo.push_back(next);
                    lifo.push_back(next);
                    // Newest first within one priority, as the priority order without randomising
                    // does.
                    byPriority[priority].push_front(next);
                    ++next;
                    ++referenceSize;
                } else {
                    TypeParam item{};
                    bool popped = order->pop(&item);
                    ASSERT_EQ(popped, referenceSize > 0);
                    // Popping an empty order is part of the run: it must answer false, and no
                    // reference container is touched.
                    if (!popped) continue;
                    int expected;
                    // Each push goes into all three containers, but only the one matching `kind`
                    // is popped. The other two go stale, which is harmless because they are not
                    // read.
                    if (kind == search::QueueOrderKind) {
                        expected = fifo.front();
                        fifo.pop_front();
                    } else if (kind == search::StackOrderKind) {
                        expected = lifo.back();
                        lifo.pop_back();
                    } else {
                        auto smallest = byPriority.begin();
                        expected = smallest->second.front();
                        smallest->second.pop_front();
                        // An emptied priority must go, or begin() would find it at the next pop
                        // and front() would be called on an empty deque.
                        if (smallest->second.empty()) byPriority.erase(smallest);
                    }
                    ASSERT_EQ(numberOf(item), expected);
                    --referenceSize;
                }
                ASSERT_EQ(order->size(), referenceSize);
                largest = std::max(largest, referenceSize);
            }
            // Guards the test itself: if the initial capacity were raised, the run might no longer
            // make the order grow, and this would say so.
            EXPECT_GT(largest, static_cast<int>(8 * search::WaitingOrderRing<TypeParam>::kInitialCapacity));
        }
    }
}

}  // namespace
