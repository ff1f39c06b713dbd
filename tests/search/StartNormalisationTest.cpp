// The start state of a search is normalised before its first wait: what the
// normalisation hands on then is delayed in the order it came instead of
// reaching the list, and every state the normalisation is put afterwards
// reaches the list again, also when the start failed half-way.

#include <gtest/gtest.h>

#include <vector>

#include "SearchFixture.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/StartNormalisation.h"

using namespace model;

namespace {

using searchtest::ItemRecorder;

// A normalisation that cuts every state into two parts: the state itself,
// then a copy marked with store flag 7; or that fails after the first.
class CuttingInTwo : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    bool put(search::TransitionItem* item) override {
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
};

std::vector<int> flags(const std::vector<searchtest::Seen>& seen) {
    std::vector<int> all;
    for (const searchtest::Seen& item : seen) all.push_back(item.storeFlag);
    return all;
}

class StartNormalisationTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.process("P").location("A");
        system = model.buildPrepared();
        normalisation.connect(&list);
    }

    search::TransitionItem startItem() { return {fixtures::makeState(*system, {0}), search::emptyEdgeArray()}; }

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

}  // namespace
