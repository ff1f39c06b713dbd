#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ListSearch.h"
#include "../SearchFixture.h"
#include "base/Bug.h"
#include "model/RuntimeError.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/lists/ProgressExpression.h"
#include "search/lists/ProgressValue.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/sets/StorageStateSet.h"
#include "search/lists/SweepLinePassedWaitingList.h"

using namespace model;

using base::Bug;

namespace {

using fixtures::Compare;
using search::ProgressValue;
using SweepLineList = search::SweepLinePassedWaitingList<search::StateKey>;

constexpr int32_t kLeast = ProgressValue::kLeast;

// --- Progress values and expressions ------------------------------------

struct OrderRow {
    std::vector<int32_t> left;
    std::vector<int32_t> right;
    bool atLeast;
    bool differs;
};

TEST(ProgressValueTest, ComparesComponentWise) {
    const OrderRow rows[] = {
        {{}, {}, true, false},
        {{3}, {3}, true, false},
        {{4}, {3}, true, true},
        {{2}, {3}, false, true},
        {{4, 4}, {3, 4}, true, true},
        {{4, 2}, {3, 4}, false, true},  // incomparable
        {{3, 4}, {4, 2}, false, true},
        {{kLeast, 0}, {kLeast, 0}, true, false},
    };
    for (const OrderRow& row : rows) {
        ProgressValue left(row.left);
        ProgressValue right(row.right);
        EXPECT_EQ(left.atLeast(right), row.atLeast) << left.text() << " >= " << right.text();
        EXPECT_EQ(left.differsFrom(right), row.differs) << left.text() << " vs " << right.text();
    }
}

TEST(ProgressValueTest, TextAndMinimum) {
    EXPECT_EQ(ProgressValue().text(), "()");
    EXPECT_EQ(ProgressValue({1, -2, 30}).text(), "(1 -2 30)");
    EXPECT_EQ(ProgressValue::minimum(2).text(), "(-1073741823 -1073741823)");
}

// Counts its evaluations and answers a fixed value; throws
// CannotEvaluateExpression at evaluation number `throwAt` (from 1; 0 never).
class CountingExpression : public Expression {
public:
    explicit CountingExpression(int32_t answer, int throwAt = 0) : answer_(answer), throwAt_(throwAt) {}
    void accept(ExpressionVisitor* visitor) override { visitor->visitReservedFirst(this); }
    int32_t evaluate(PublicState*) override {
        if (++evaluations == throwAt_) throw CannotEvaluateExpression("progress failed", 41);
        return answer_;
    }
    int32_t answer() const { return answer_; }
    int evaluations = 0;

private:
    int32_t answer_;
    int throwAt_;
};

class VisitLog : public ExpressionVisitor {
public:
    void visitReservedFirst(Expression* expression) override {
        seen.push_back(static_cast<CountingExpression*>(expression)->answer());
    }
    std::vector<int32_t> seen;
};

TEST(ProgressExpressionTest, GuardDecidesWhetherTheMeasureCounts) {
    base::Handle<CountingExpression> guard(new CountingExpression(1));
    base::Handle<CountingExpression> measure(new CountingExpression(7));
    ExpressionHandle expression = search::makeProgressExpression({guard.get(), measure.get()});
    EXPECT_EQ(expression->evaluate(nullptr), 7);

    base::Handle<CountingExpression> falseGuard(new CountingExpression(0));
    ExpressionHandle guarded = search::makeProgressExpression({falseGuard.get(), measure.get()});
    EXPECT_EQ(guarded->evaluate(nullptr), kLeast);
    EXPECT_EQ(measure->evaluations, 1) << "the measure of a false guard is not evaluated";

    VisitLog log;
    expression->accept(&log);
    EXPECT_EQ(log.seen, (std::vector<int32_t>{1, 7}));

    // Without a guard the measure is used as it is.
    EXPECT_EQ(search::makeProgressExpression({ExpressionHandle(), measure.get()}).get(), measure.get());
}

// --- The list ------------------------------------------------------------

// One process in one location; integers v (the progress measure) and w
// (tells states of equal progress apart), with the whole int range.
class SweepLineTest : public fixtures::ModelTest {
protected:
    void build(std::vector<System::ProgressMeasure> measures) {
        v = model.integer("v", 0, INT32_MIN, INT32_MAX);
        w = model.integer("w", 0, INT32_MIN, INT32_MAX);
        model.process("P").locationsNamed(1);
        system = model.buildPrepared();
        system->progressMeasures() = std::move(measures);
        list = search::makeSweepLinePassedWaitingList(search::QueueOrderKind, 0, system->progressMeasures());
        list->setOption(search::keys::SYSTEM, system.get());
        list->connect(&output);
        list->init();
    }
    void buildMeasuredByV() { build({{ExpressionHandle(), fixtures::readInteger(0)}}); }

    bool put(int32_t value, int32_t identity = 0) {
        search::TransitionItem item{fixtures::makeState(*system, {0}, {value, identity}), search::emptyEdgeArray()};
        return list->put(&item);
    }

    // The next waiting state as "v/w", or "none"; the reference is released
    // with `discard`.
    std::string take(bool discard = false) {
        search::GlobalStateReference* reference = nullptr;
        if (!list->tryGet(&reference)) return "none";
        EXPECT_EQ(reference, list.get());
        GlobalState* state = system->allocateState();
        reference->get(state);
        std::string taken = std::to_string(state->integers()[0]) + "/" + std::to_string(state->integers()[1]);
        state->release();
        reference->release(discard);
        return taken;
    }

    std::string layers() const { return list->layers().describe(); }

    int v = 0;
    int w = 0;
    base::Handle<System> system;
    searchtest::ItemRecorder output{searchtest::ItemRecorder::Owns::EveryState};
    std::unique_ptr<SweepLineList> list;
};

// A step of a scripted sweep: put a state, or take the next one.
struct Step {
    enum Kind { Put, Take } kind;
    int32_t v;
    int32_t w;
    // Put: the answer, "1" or "0"; Take: the state as "v/w", or "none".
    const char* answer;
    // After the step: the layers, the stored and the waiting states.
    const char* layers;
    int stored;
    int waiting;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
    // 1: v is the measure; 2: v and w are.
    int measures = 1;
};

void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

#define MIN "(-1073741823)"
#define MIN2 "(-1073741823 -1073741823)"

const Script kScripts[] = {
    {"LayersFollowTheSweepAndPassedOnesGo",
     {
         {Step::Put, 0, 0, "1", MIN " (0)", 1, 1},
         {Step::Take, 0, 0, "0/0", MIN " (0)", 1, 0},
         {Step::Put, 1, 0, "1", MIN " (0) (1)", 2, 1},
         {Step::Put, 2, 0, "1", MIN " (0) (1) (2)", 3, 2},
         // The sweep leaves (0): its state goes, then the layer.
         {Step::Take, 1, 0, "1/0", MIN " (1) (2)", 2, 1},
         {Step::Take, 2, 0, "2/0", MIN " (2)", 1, 0},
         {Step::Take, 0, 0, "none", MIN, 0, 0},
     }},
    {"RegressingStateGetsANewLayerAndSurvivesThePurge",
     {
         {Step::Put, 1, 0, "1", MIN " (1)", 1, 1},
         {Step::Take, 1, 0, "1/0", MIN " (1)", 1, 0},
         {Step::Put, 0, 0, "1", MIN " (0) (1)", 2, 1},
         // (1) is passed and deleted; the sweep starts again at the first
         // layer and finds the marked state.
         {Step::Take, 0, 0, "0/0", MIN " (0)", 1, 0},
         {Step::Take, 0, 0, "none", MIN " (0)", 1, 0},
         // Still stored, so reaching it again is no news.
         {Step::Put, 0, 0, "0", MIN " (0)", 1, 0},
     }},
    {"RegressingStateJoinsAnEarlierLayer",
     {
         {Step::Put, 1, 0, "1", MIN " (1)", 1, 1},
         {Step::Take, 1, 0, "1/0", MIN " (1)", 1, 0},
         {Step::Put, 0, 0, "1", MIN " (0) (1)", 2, 1},
         {Step::Put, 1, 1, "1", MIN " (0) (1)", 3, 2},
         {Step::Take, 1, 1, "1/1", MIN " (0) (1)", 3, 1},
         {Step::Put, 0, 1, "1", MIN " (0) (1)", 4, 2},
         {Step::Take, 0, 0, "0/0", MIN " (0)", 2, 1},
         {Step::Take, 0, 1, "0/1", MIN " (0)", 2, 0},
         {Step::Take, 0, 0, "none", MIN " (0)", 2, 0},
     }},
    {"ValueBelowTheMinimumLandsInTheFirstLayerAndIsHandedOut",
     {
         {Step::Put, 1, 0, "1", MIN " (1)", 1, 1},
         {Step::Take, 1, 0, "1/0", MIN " (1)", 1, 0},
         {Step::Put, -2000000000, 0, "1", MIN " (1)", 2, 1},
         {Step::Take, -2000000000, 0, "-2000000000/0", MIN, 1, 0},
         // Marked, so it outlives the sweep over the first layer.
         {Step::Take, 0, 0, "none", MIN, 1, 0},
     }},
    {"PutAfterTheSweepRanDryIsHandedOut",
     {
         {Step::Put, 2, 0, "1", MIN " (2)", 1, 1},
         {Step::Take, 2, 0, "2/0", MIN " (2)", 1, 0},
         {Step::Take, 0, 0, "none", MIN, 0, 0},
         {Step::Put, 1, 0, "1", MIN " (1)", 1, 1},
         {Step::Take, 1, 0, "1/0", MIN " (1)", 1, 0},
         {Step::Put, -5, 0, "1", MIN " (-5) (1)", 2, 1},
         {Step::Take, -5, 0, "-5/0", MIN " (-5)", 1, 0},
     }},
    // Measures v and w, moving in opposite directions round a cycle: (0 0)
    // and (1 -1) are incomparable, so each state reached from the other is
    // stored marked. The second time round, the state of (1 -1) finds its
    // layer (behind the line) and is no news: the search ends.
    {"RegressingStateOfIncomparableValueIsStoredOnce",
     {
         {Step::Put, 0, 0, "1", MIN2 " (0 0)", 1, 1},
         {Step::Take, 0, 0, "0/0", MIN2 " (0 0)", 1, 0},
         {Step::Put, 1, -1, "1", MIN2 " (0 0) (1 -1)", 2, 1},
         {Step::Take, 1, -1, "1/-1", MIN2 " (1 -1)", 1, 0},
         {Step::Put, 0, 0, "1", MIN2 " (0 0) (1 -1)", 2, 1},
         // (1 -1) keeps its marked state; the sweep starts again at the
         // first layer.
         {Step::Take, 0, 0, "0/0", MIN2 " (0 0) (1 -1)", 2, 0},
         {Step::Put, 1, -1, "0", MIN2 " (0 0) (1 -1)", 2, 0},
         {Step::Take, 0, 0, "none", MIN2 " (0 0) (1 -1)", 2, 0},
     },
     2},
};

#undef MIN
#undef MIN2

class SweepLineScript : public SweepLineTest, public ::testing::WithParamInterface<Script> {};

TEST_P(SweepLineScript, Runs) {
    if (GetParam().measures == 2)
        build({{ExpressionHandle(), fixtures::readInteger(0)}, {ExpressionHandle(), fixtures::readInteger(1)}});
    else
        buildMeasuredByV();
    int number = 0;
    long stored = 0;
    long handedOut = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        const std::string answer = step.answer;
        if (step.kind == Step::Put)
            EXPECT_EQ(put(step.v, step.w) ? "1" : "0", answer);
        else
            EXPECT_EQ(take(), answer);
        stored += step.kind == Step::Put && answer == "1" ? 1 : 0;
        handedOut += step.kind == Step::Take && answer != "none" ? 1 : 0;
        // Counts that outlive the layers the sweep lets go of.
        EXPECT_EQ(list->storedStates(), stored);
        EXPECT_EQ(list->visitedCount(), handedOut);
        EXPECT_EQ(layers(), step.layers);
        EXPECT_EQ(list->getStatistic(1), step.stored);
        EXPECT_EQ(list->getStatistic(2), step.waiting);
        EXPECT_EQ(list->waitingCount(), step.waiting);
    }
    EXPECT_EQ(list->storedCount(), 0) << "the list does not answer for its passed states";
}

INSTANTIATE_TEST_SUITE_P(Scripts, SweepLineScript, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST_F(SweepLineTest, DiscardKeepsMarkedStatesAndDropsOthers) {
    buildMeasuredByV();
    ASSERT_TRUE(put(1));
    ASSERT_EQ(take(true), "1/0");
    EXPECT_EQ(list->getStatistic(1), 0);
    ASSERT_TRUE(put(0));  // behind the line: marked
    ASSERT_EQ(take(true), "0/0");
    EXPECT_EQ(list->getStatistic(1), 1);
    EXPECT_FALSE(put(0));
}

// The storage use reported is the largest weighing: here when the third
// layer was made, holding two states, although the search ends with the
// first layer alone.
TEST_F(SweepLineTest, StorageUseIsTheLargestWeighingOfTheLayers) {
    buildMeasuredByV();
    auto prototype = search::makeStorageStateSet();
    prototype->setOption(search::keys::SYSTEM, system.get());
    prototype->init();
    // Every layer, the first included, holds a clone of the prototype.
    const std::unique_ptr<search::StateSet<search::StateKey>> layerSet = prototype->clone();
    layerSet->init();
    const std::size_t emptyLayer = layerSet->bytesInUse();
    ASSERT_GT(emptyLayer, 0u);
    ASSERT_TRUE(put(0));
    ASSERT_TRUE(put(1));
    ASSERT_TRUE(put(2));
    EXPECT_EQ(layers(), "(-1073741823) (0) (1) (2)");
    while (take() != "none") {
    }
    EXPECT_EQ(layers(), "(-1073741823)");
    const search::StorageUse use = list->storageUse();
    EXPECT_EQ(use.states, 2);
    EXPECT_GT(use.bytes, 4 * emptyLayer);
    EXPECT_EQ(list->storedStates(), 3);
    EXPECT_EQ(list->visitedCount(), 3);
}

TEST_F(SweepLineTest, ClearLeavesOnlyTheFirstLayerAndReleasesWaitingKeys) {
    buildMeasuredByV();
    ASSERT_TRUE(put(3));
    ASSERT_TRUE(put(4));
    ASSERT_EQ(take(), "3/0");
    ASSERT_TRUE(put(1));
    list->clear();
    EXPECT_EQ(layers(), "(-1073741823)");
    EXPECT_EQ(list->getStatistic(1), 0);
    EXPECT_EQ(list->waitingCount(), 0);
    EXPECT_EQ(take(), "none");
    EXPECT_TRUE(put(4)) << "a state stored before clear is new again";
    EXPECT_EQ(take(), "4/0");
}

TEST_F(SweepLineTest, ContinuingASearchAndUnknownStatisticsAreRefused) {
    buildMeasuredByV();
    GlobalState* state = fixtures::makeState(*system, {0}, {0, 0});
    EXPECT_THROW(
        {
            try {
                list->addPassed(state);
            } catch (const Bug& bug) {
                EXPECT_STREQ(bug.what(), "Not implemented");
                throw;
            }
        },
        Bug);
    state->release();
    EXPECT_THROW(list->enumerate(), Bug);
    EXPECT_THROW(
        {
            try {
                list->getStatistic(3);
            } catch (const Bug& bug) {
                EXPECT_STREQ(bug.what(), "Unknown statistics ID");
                throw;
            }
        },
        Bug);
}

TEST_F(SweepLineTest, PublishesSizeAndLoadToTheCollector) {
    buildMeasuredByV();
    base::Handle<search::DefaultStatisticsCollector> collector(new search::DefaultStatisticsCollector);
    list->setOption(search::keys::STATISTICS, collector.get());
    ASSERT_EQ(collector->descriptors().size(), 2u);
    const search::StatisticDescriptor& size = collector->descriptors()[0];
    const search::StatisticDescriptor& load = collector->descriptors()[1];
    EXPECT_EQ(size.id, 1);
    EXPECT_EQ(size.name, "Size");
    EXPECT_EQ(load.id, 2);
    EXPECT_EQ(load.name, "Load");
    for (const search::StatisticDescriptor& descriptor : collector->descriptors()) {
        EXPECT_EQ(descriptor.provider, static_cast<search::StatisticsProvider*>(list.get()));
        EXPECT_EQ(descriptor.category, "Passed/Waiting set");
        EXPECT_EQ(descriptor.unit, "states");
    }
    list.reset();
    EXPECT_TRUE(collector->descriptors().empty());
}

TEST_F(SweepLineTest, FactoriesRefuseUnknownSetKindsAndListsWithoutOrderCannotRun) {
    buildMeasuredByV();
    EXPECT_EQ(search::makeSweepLinePassedWaitingList(0, 2, system->progressMeasures()), nullptr);
    std::unique_ptr<SweepLineList> unordered(
        search::makeSweepLinePassedWaitingList(7, 1, system->progressMeasures()));
    ASSERT_NE(unordered, nullptr);
    unordered->setOption(search::keys::SYSTEM, system.get());
    EXPECT_THROW(unordered->init(), Bug);
    search::TransitionItem item{fixtures::makeState(*system, {0}, {1, 0}), search::emptyEdgeArray()};
    EXPECT_THROW(unordered->put(&item), Bug);  // and the state is back in its pool
    search::GlobalStateReference* reference = nullptr;
    EXPECT_FALSE(unordered->tryGet(&reference));
    EXPECT_EQ(unordered->waitingCount(), 0);
}

// A measure that fails on its third evaluation: the state being put goes
// back to its pool and the list stays usable.
TEST_F(SweepLineTest, FailingMeasureReturnsTheStateAndLeavesTheListUsable) {
    base::Handle<CountingExpression> failing(new CountingExpression(5, 3));
    build({{ExpressionHandle(), fixtures::readInteger(0)}, {ExpressionHandle(), failing.get()}});
    ASSERT_TRUE(put(1));
    ASSERT_TRUE(put(2));
    EXPECT_THROW(put(3), CannotEvaluateExpression);
    pools.expectOutstanding(0);  // the states stored are in the list, not out of a pool
    list->clear();
    EXPECT_TRUE(put(1));
    EXPECT_TRUE(put(2));
    EXPECT_EQ(take(), "1/0");
    EXPECT_EQ(take(), "2/0");
    EXPECT_EQ(take(), "none");
}

// int v = 0; A -> A while v < 5 with v := v + 1, A -> G when v == 5; the
// measure is v, guarded by v < 5. The state with v = 5 has the least value
// and is reached from layer (4): it goes to the first layer, which the sweep
// must visit again.
TEST_F(SweepLineTest, StateOfTheLeastValueReachedLateIsExplored) {
    int value = model.integer("v");
    auto& p = model.process("P");
    p.location("A");
    p.location("G");
    p.edge(0, 0)
        .guard(fixtures::compareInteger(value, Compare::Less, 5))
        .update(fixtures::addToInteger(value, 1));
    p.edge(0, 1).guard(fixtures::compareInteger(value, Compare::Equal, 5));
    system = model.buildPrepared();
    system->progressMeasures().push_back(
        {fixtures::compareInteger(value, Compare::Less, 5), fixtures::readInteger(value)});

    auto discreteParts = [&](search::PassedWaitingList& searched) {
        searchtest::ListSearch search(*system, searched);
        std::vector<std::vector<int32_t>> parts;
        for (const searchtest::Seen& state : search.run())
            parts.push_back({state.locations[0], state.integers[0]});
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    std::unique_ptr<SweepLineList> sweep(
        search::makeSweepLinePassedWaitingList(search::QueueOrderKind, 0, system->progressMeasures()));
    std::unique_ptr<search::PassedWaitingList> simple(search::makeSimplePassedWaitingList(search::QueueOrderKind, 0));
    const auto swept = discreteParts(*sweep);
    EXPECT_NE(std::find(swept.begin(), swept.end(), std::vector<int32_t>{1, 5}), swept.end()) << "G is reached";
    EXPECT_EQ(swept, discreteParts(*simple));
}

}  // namespace
