// The start state of a search is cut by its invariants and normalised
// before its first wait: what the normalisation hands on then is delayed in
// the order it came instead of reaching the list, and every state the
// normalisation is put afterwards reaches the list again, also when the
// start failed half-way.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SearchFixture.h"
#include "base/OptionKey.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/StartNormalisation.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::clockConstraints;
using searchtest::ItemRecorder;

// The largest lower bound a client may give a clock: x >= 2^30 - 2.
constexpr int32_t kTop = 1073741822;

// A normalisation that cuts every state into two parts: the state itself,
// then a copy marked with store flag 7; or that fails after the first. It
// keeps the zone of every state it is put.
class CuttingInTwo : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    bool put(search::TransitionItem* item) override {
        const zones::region& zone = item->first->zone();
        zonesPut.emplace_back(zone.bounds(), zone.bounds() + zone.dimension() * zone.dimension());
        search::TransitionItem second{item->first->copy(), item->second};
        second.first->setStoreFlag(7);
        output->put(item);
        if (failsAfterTheFirst) {
            second.first->release();
            throw CannotEvaluateExpression("cut failed", 0);
        }
        return output->put(&second);
    }

    bool failsAfterTheFirst = false;
    std::vector<std::vector<int32_t>> zonesPut;
};

std::vector<int> flags(const std::vector<searchtest::Seen>& seen) {
    std::vector<int> all;
    for (const searchtest::Seen& item : seen) all.push_back(item.storeFlag);
    return all;
}

// P has the locations A, B with invariant x <= 1, and C with invariant
// x - y <= -2.
class StartNormalisationTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        x = model.clock("x");
        y = model.clock("y");
        auto& p = model.process("P");
        p.location("A");
        p.location("B").invariant(clockConstraints({atMost(x, 0, 1)}));
        p.location("C").invariant(clockConstraints({atMost(x, y, -2)}));
        system = model.buildPrepared();
        normalisation.connect(&list);
    }

    search::TransitionItem startItem(int location = 0, const std::vector<zones::constraint_t>& zone = {}) {
        GlobalState* state = fixtures::makeState(*system, {location});
        fixtures::setZone(*state, zone);
        return {state, search::emptyEdgeArray()};
    }

    // The zone of a state of this system cut by the constraints.
    std::vector<int32_t> zoneWith(const std::vector<zones::constraint_t>& constraints) {
        search::TransitionItem item = startItem(0, constraints);
        const zones::region& zone = item.first->zone();
        std::vector<int32_t> bounds(zone.bounds(), zone.bounds() + zone.dimension() * zone.dimension());
        item.first->release();
        return bounds;
    }

    int x = 0;
    int y = 0;
    base::Handle<System> system;
    CuttingInTwo normalisation;
    search::StartNormalisation gate;
    ItemRecorder list{ItemRecorder::Owns::EveryState};
};

TEST_F(StartNormalisationTest, ThePartsOfTheStartAreDelayedInTheirOrderAndLaterStatesReachTheList) {
    ItemRecorder delay(ItemRecorder::Owns::EveryState);
    search::TransitionItem start = startItem();
    gate.start(&normalisation, list, start, delay);
    EXPECT_EQ(flags(delay.seen), (std::vector<int>{0, 7}));
    EXPECT_TRUE(list.seen.empty());

    search::TransitionItem later = startItem();
    normalisation.put(&later);
    EXPECT_EQ(flags(list.seen), (std::vector<int>{0, 7}));
    EXPECT_EQ(delay.seen.size(), 2u);
}

TEST_F(StartNormalisationTest, WithoutNormalisationTheStartGoesStraightToTheDelay) {
    ItemRecorder delay(ItemRecorder::Owns::EveryState);
    search::TransitionItem start = startItem();
    gate.start(nullptr, list, start, delay);
    EXPECT_EQ(flags(delay.seen), (std::vector<int>{0}));
    EXPECT_TRUE(list.seen.empty());
}

// The normalisation fails after its first part, or the delay of the first
// part fails (as it does past the clock range): every part held back goes
// back to its pool, and later states reach the list again.
TEST_F(StartNormalisationTest, AFailureGivesBackThePartsHeldBack) {
    for (const bool normalisationFails : {true, false}) {
        SCOPED_TRACE(normalisationFails ? "normalisation fails" : "delay fails");
        normalisation.failsAfterTheFirst = normalisationFails;
        ItemRecorder delay(ItemRecorder::Owns::EveryState, {true, 1});
        search::TransitionItem start = startItem();
        EXPECT_THROW(gate.start(&normalisation, list, start, delay), CannotEvaluateExpression);
        EXPECT_EQ(delay.seen.size(), normalisationFails ? 0u : 1u);
        EXPECT_EQ(pools.outstanding(), 0);

        normalisation.failsAfterTheFirst = false;
        list.seen.clear();
        search::TransitionItem later = startItem();
        normalisation.put(&later);
        EXPECT_EQ(flags(list.seen), (std::vector<int>{0, 7}));
    }
}

// The start is cut by the invariants of its location before anything else
// sees it: a start they empty reaches neither the normalisation nor the
// delay, whatever its bounds. Where the cut itself would pass the top of the
// range (x - y <= -2 from x >= 2^30 - 2 asks y >= 2^30), the start goes on
// as it came: the normalisation's cuts are made in 64 bits.
TEST_F(StartNormalisationTest, TheStartIsCutByItsInvariantsFirst) {
    struct Row {
        const char* name;
        int location;
        std::vector<zones::constraint_t> zone;
        // What the normalisation is put; empty: nothing.
        std::vector<zones::constraint_t> normalised;
        bool dropped;
    };
    const Row rows[] = {
        {"within x <= 1", 1, {}, {atMost(x, 0, 1)}, false},
        {"beyond x <= 1", 1, {atMost(0, x, -5)}, {}, true},
        {"beyond x <= 1 at the top", 1, {atMost(0, x, -kTop)}, {}, true},
        {"within x - y <= -2", 2, {}, {atMost(x, y, -2)}, false},
        {"cut past the top", 2, {atMost(0, x, -kTop)}, {atMost(0, x, -kTop)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool normalised : {true, false}) {
            normalisation.zonesPut.clear();
            ItemRecorder delay(ItemRecorder::Owns::EveryState);
            search::TransitionItem start = startItem(row.location, row.zone);
            gate.start(normalised ? &normalisation : nullptr, list, start, delay);
            EXPECT_EQ(delay.seen.size(), row.dropped ? 0u : normalised ? 2u : 1u);
            if (row.dropped || !normalised) {
                EXPECT_TRUE(normalisation.zonesPut.empty());
            } else {
                ASSERT_EQ(normalisation.zonesPut.size(), 1u);
                EXPECT_EQ(normalisation.zonesPut[0], zoneWith(row.normalised));
            }
            EXPECT_EQ(pools.outstanding(), 0);
        }
    }
}

// The normalisations the searches use hand the start's parts to the gate and
// every later state to the list again.
TEST_F(StartNormalisationTest, TheSearchesNormalisationsGoBackToTheList) {
    struct Row {
        const char* name;
        std::unique_ptr<search::TransitionToTransitionFilter> (*make)();
    };
    const Row rows[] = {
        {"difference", [] { return std::unique_ptr<search::TransitionToTransitionFilter>(search::makeNormalisationFilter()); }},
        {"local", [] { return std::unique_ptr<search::TransitionToTransitionFilter>(search::makeLocalNormalisationFilter()); }},
        {"lower/upper",
         [] { return std::unique_ptr<search::TransitionToTransitionFilter>(search::makeLULocalNormalisationFilter()); }},
    };
    search::NormalisationInfo info;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<search::TransitionToTransitionFilter> real = row.make();
        base::setOption(*real, search::keys::SYSTEM, system.get());
        base::setOption(*real, search::keys::EXPRESSION_INFO, &info);
        real->connect(&list);
        real->init();
        list.seen.clear();
        ItemRecorder delay(ItemRecorder::Owns::EveryState);
        search::TransitionItem start = startItem();
        gate.start(real.get(), list, start, delay);
        const size_t parts = delay.seen.size();
        EXPECT_GT(parts, 0u);
        EXPECT_TRUE(list.seen.empty());

        search::TransitionItem later = startItem();
        real->put(&later);
        EXPECT_EQ(list.seen.size(), parts);
        EXPECT_EQ(delay.seen.size(), parts);
    }
}

}  // namespace
