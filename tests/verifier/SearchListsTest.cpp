// The lists the verifier's factories choose by representation, order and the
// model's progress measures, told apart by what they do: which state waits
// first, whether zones of one discrete part merge, and which REDUCE setting
// the states were stored under.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "VerifierFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/lists/BitStateHashingPassedWaitingList.h"
#include "search/sets/CompactStateSet.h"
#include "search/sets/ConvexHullStateSet.h"
#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedList.h"
#include "search/lists/RacingPassedWaitingList.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/sets/StorageStateSet.h"
#include "search/lists/SweepLinePassedWaitingList.h"
#include "verifier/SearchLists.h"
#include "verifier/Switches.h"

using namespace model;
using verifier::Options;
using base::Bug;

namespace {

using fixtures::atMost;
using verifiertest::SmallModel;

Options listOptions(int representation, int order, int trace = 0) {
    Options options{};
    options.representation = representation;
    options.order = order;
    options.trace = trace;
    return options;
}

std::string listKind(search::PassedWaitingList* list) {
    if (auto* race = dynamic_cast<search::RacingPassedWaitingList*>(list)) {
        const std::string first = listKind(&race->racer(0));
        return first == listKind(&race->racer(1)) ? "race of " + first : "race of unlike lists";
    }
    if (dynamic_cast<search::SweepLinePassedWaitingList<search::StateKey>*>(list) != nullptr) return "sweep-line";
    if (dynamic_cast<search::BitStateHashingPassedWaitingList<search::StateKey>*>(list) != nullptr) return "bit-state";
    if (dynamic_cast<search::SimplePassedWaitingList<search::StateKey>*>(list) != nullptr) return "simple";
    return "other";
}

// Gives back every state the list passes on.
class ReleasingSink : public search::TransitionSink {
public:
    bool put(search::TransitionItem* item) override {
        item->first->release();
        return true;
    }
};

// A list made ready to store states of the small model.
class ListProbe {
public:
    ListProbe(SmallModel& model, std::unique_ptr<search::PassedWaitingList> list)
        : model_(model), list_(std::move(list)) {
        const int bits = 1 << 16;
        base::setOption(*list_, search::keys::SYSTEM, model_.system.get());
        base::setOption(*list_, search::keys::PASSEDSIZE, &bits);
        list_->connect(&sink_);
        list_->init();
    }
    ~ListProbe() {
        list_->clear();
        list_->finish();
    }

    // A state in A with i = value and lower <= x <= lower + 1, taken over by the list.
    void put(int value, int lower) {
        GlobalState* state = fixtures::makeState(*model_.system, {SmallModel::kA}, {value});
        fixtures::setZone(*state, {atMost(model_.x, 0, lower + 1), atMost(0, model_.x, -lower)});
        search::TransitionItem item{state, search::emptyEdgeArray()};
        list_->put(&item);
    }
    // The i of the state that waits first.
    int firstWaitingValue() {
        search::GlobalStateReference* reference = nullptr;
        if (!list_->tryGet(&reference)) return -1;
        GlobalState* into = model_.system->allocateState();
        reference->get(into);
        const int value = into->integers()[model_.i];
        into->release();
        reference->release(false);
        return value;
    }
    // Whether the states were stored with REDUCE set to `reduce`: a storage
    // set refuses a change of the setting while it holds states.
    bool storedWithReduce(bool reduce) {
        const bool other = !reduce;
        try {
            base::setOption(*list_, search::keys::REDUCE, &reduce);
        } catch (const Bug&) {
            return false;
        }
        try {
            base::setOption(*list_, search::keys::REDUCE, &other);
        } catch (const Bug&) {
            return true;
        }
        return false;
    }
    int waiting() { return list_->waitingCount(); }

private:
    SmallModel& model_;
    std::unique_ptr<search::PassedWaitingList> list_;
    ReleasingSink sink_;
};

class SearchListsTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        small = verifiertest::buildSmallModel(model);
    }
    void TearDown() override {
        verifier::setSweepLineSystem(nullptr);
        small.system.reset();
        ModelTest::TearDown();
    }
    void withProgressMeasure() {
        small.system->progressMeasures().push_back({ExpressionHandle(), fixtures::constant(0)});
    }

    SmallModel small;
};

enum class Reduce { Off, On, NotStorage };

struct ListCase {
    int representation;
    int order;
    int trace;
    bool progressMeasures;
    const char* kind;
    bool queue;          // the first state put waits first
    int waitingOfOnePart;  // two zones of one discrete part: 1 when merged
    Reduce reduce;
};

TEST_F(SearchListsTest, RepresentationOrderAndProgressMeasuresChooseTheList) {
    // Orders 1 and 2 race a stack against a queue, whose first take is the
    // stack's: each racer holds every state put before it, so that a
    // discrete part's two zones wait twice. Under the shortest trace they
    // wait in a queue alone.
    const ListCase cases[] = {
        {0, 0, 0, false, "simple", true, 2, Reduce::Off},
        {1, 0, 0, false, "simple", true, 2, Reduce::On},
        {1, 1, 0, false, "race of simple", false, 4, Reduce::On},
        {0, 2, 1, false, "race of simple", false, 4, Reduce::Off},
        {1, 1, 2, false, "simple", true, 2, Reduce::On},
        {0, 2, 2, false, "simple", true, 2, Reduce::Off},
        {3, 0, 0, false, "simple", true, 1, Reduce::NotStorage},
        {3, 2, 3, false, "race of simple", false, 2, Reduce::NotStorage},
        {2, 0, 0, false, "bit-state", true, 2, Reduce::NotStorage},
        {2, 1, 0, false, "race of bit-state", false, 4, Reduce::NotStorage},
        {2, 1, 2, false, "bit-state", true, 2, Reduce::NotStorage},
        {0, 0, 0, true, "sweep-line", true, 2, Reduce::Off},
        {1, 1, 0, true, "race of sweep-line", false, 4, Reduce::On},
        {3, 0, 0, true, "sweep-line", true, 1, Reduce::NotStorage},
        {2, 0, 0, true, "bit-state", true, 2, Reduce::NotStorage},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "representation " << c.representation << ", order " << c.order
                                        << ", trace " << c.trace << (c.progressMeasures ? ", progress measures" : ""));
        small.system->progressMeasures().clear();
        if (c.progressMeasures) withProgressMeasure();
        verifier::setListOptions(listOptions(c.representation, c.order, c.trace));
        verifier::setSweepLineSystem(small.system.get());
        if (verifier::sweepLineDisabled() && c.progressMeasures && c.representation != 2) continue;

        std::unique_ptr<search::PassedWaitingList> made = verifier::makePassedWaitingList();
        EXPECT_EQ(listKind(made.get()), c.kind);
        {
            ListProbe probe(small, std::move(made));
            probe.put(1, 0);
            probe.put(2, 0);
            EXPECT_EQ(probe.firstWaitingValue(), c.queue ? 1 : 2);
            if (c.reduce != Reduce::NotStorage) {
                EXPECT_TRUE(probe.storedWithReduce(c.reduce == Reduce::On));
            }
        }
        ListProbe merging(small, verifier::makePassedWaitingList());
        merging.put(0, 0);
        merging.put(0, 3);
        EXPECT_EQ(merging.waiting(), c.waitingOfOnePart);
    }
}

// A model checker that is gone takes its system along: its progress
// measures no longer choose the list.
TEST_F(SearchListsTest, DroppedSystemGivesTheSimpleList) {
    withProgressMeasure();
    verifier::setListOptions(listOptions(0, 0));
    verifier::setSweepLineSystem(small.system.get());
    verifier::setSweepLineSystem(nullptr);
    std::unique_ptr<search::PassedWaitingList> list(verifier::makePassedWaitingList());
    EXPECT_EQ(listKind(list.get()), "simple");
}

TEST_F(SearchListsTest, PassedListsByRepresentation) {
    struct Case {
        int representation;
        const char* kind;
        Reduce reduce;
    };
    const Case cases[] = {
        {0, "storage", Reduce::Off},
        {1, "storage", Reduce::On},
        {2, "bit-state", Reduce::NotStorage},
        {3, "storage", Reduce::Off},  // never hulls: they would prune unexplored states
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "representation " << c.representation);
        verifier::setListOptions(listOptions(c.representation, 0));
        std::unique_ptr<search::PassedList> list(verifier::makePassedList());
        std::string kind = "other";
        const search::StateSet<search::StateKey>* set = nullptr;
        if (auto* simple = dynamic_cast<search::SimplePassedList<search::StateKey>*>(list.get())) set = &simple->set();
        if (dynamic_cast<search::BitStatePassedList*>(list.get()) != nullptr) kind = "bit-state";
        if (dynamic_cast<const search::StorageStateSet*>(set) != nullptr) kind = "storage";
        if (dynamic_cast<const search::ConvexHullStateSet*>(set) != nullptr) kind = "convex-hull";
        EXPECT_EQ(kind, c.kind);
        if (c.reduce != Reduce::NotStorage) {
            EXPECT_EQ(dynamic_cast<const search::CompactStateSet&>(*set).reduce(), c.reduce == Reduce::On);
        }
    }
}

// Values the protocol refuses reach the factories only through a fault of
// our own: internal errors, checked in this order.
TEST_F(SearchListsTest, OptionsOutsideTheirRangeAreInternalErrors) {
    struct Case {
        int representation;
        int order;
        const char* waitingListError;
        const char* passedListError;  // null: a list is made
    };
    const Case cases[] = {
        {4, 0, "Representation not supported", "Representation not supported"},
        {-1, 0, "Representation not supported", "Representation not supported"},
        {0, 3, "Order not supported", nullptr},
        {0, -1, "Order not supported", nullptr},
        {4, 3, "Representation not supported", "Representation not supported"},
        {-1, 3, "Order not supported", "Representation not supported"},
        {2, 3, "Order not supported", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "representation " << c.representation << ", order " << c.order);
        verifier::setListOptions(listOptions(c.representation, c.order));
        try {
            verifier::makePassedWaitingList();
            ADD_FAILURE() << "no passed/waiting list expected";
        } catch (const Bug& error) {
            EXPECT_STREQ(error.what(), c.waitingListError);
        }
        try {
            verifier::makePassedList();
            EXPECT_EQ(c.passedListError, nullptr);
        } catch (const Bug& error) {
            ASSERT_NE(c.passedListError, nullptr);
            EXPECT_STREQ(error.what(), c.passedListError);
        }
    }
}

// Run once as it is and once with "ZELKOR_DISABLE_SWEEPLINE" set to the
// empty string (see tests/CMakeLists.txt): the switch is what the
// environment held at start-up, whatever its value, and a later change of
// the environment does not move it.
TEST_F(SearchListsTest, SweepLineSwitchIsReadOnceAtStartUp) {
    const bool presentAtStart = std::getenv("ZELKOR_DISABLE_SWEEPLINE") != nullptr;
    EXPECT_EQ(verifier::sweepLineDisabled(), presentAtStart);
    if (presentAtStart)
        unsetenv("ZELKOR_DISABLE_SWEEPLINE");
    else
        setenv("ZELKOR_DISABLE_SWEEPLINE", "", 1);
    EXPECT_EQ(verifier::sweepLineDisabled(), presentAtStart);

    withProgressMeasure();
    verifier::setListOptions(listOptions(1, 0));
    verifier::setSweepLineSystem(small.system.get());
    std::unique_ptr<search::PassedWaitingList> list(verifier::makePassedWaitingList());
    EXPECT_EQ(listKind(list.get()), presentAtStart ? "simple" : "sweep-line");

    if (presentAtStart)
        setenv("ZELKOR_DISABLE_SWEEPLINE", "", 1);
    else
        unsetenv("ZELKOR_DISABLE_SWEEPLINE");
}

}  // namespace
