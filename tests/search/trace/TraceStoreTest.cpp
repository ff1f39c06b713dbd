/*
 * Checks that a trace store, whose records hold a step and the index of a parent record, gives
 * back the steps from a start record to an end record in forward order, and that a filter adds
 * records as successors pass through it. The cases on the store itself share four records pushed
 * before each test, so indices 0 to 3 are valid and 4 is the first beyond them. The last case
 * builds a small model and drives the filter, which must leave a record behind only when its sink
 * accepts the successor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../SearchFixture.h"
#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/trace/TraceStore.h"
#include "search/trace/TraceStoreFilter.h"

using namespace model;

using base::Bug;

namespace {

using search::TraceHandle;

// Records 0 (root), 1 (a, parent 0), 2 (b, parent 1), 3 (c, parent 0). The
// steps are told apart by the address of their arrays.
class TraceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store->push(ConstEdgeArray(), -1);
        store->push(a, 0);
        store->push(b, 1);
        store->push(c, 0);
    }

    // The steps of a trace walked from its start, checking its length.
    std::vector<const void*> steps(TraceHandle trace) {
        std::vector<const void*> walked;
        // Rewinds first, so that a trace already walked to its end gives all its steps again.
        trace->reset();
        for (; !trace->atEnd(); trace->next()) walked.push_back(trace->current().entries());
        EXPECT_EQ(trace->length(), static_cast<int>(walked.size()));
        return walked;
    }

    // Goes by the type, since being at the end would not tell: the trace to record 0 has no steps
    // either.
    static bool isNull(const TraceHandle& trace) { return dynamic_cast<search::NullTrace*>(trace.get()) != nullptr; }

    const Edge* a[1] = {nullptr};
    const Edge* b[1] = {nullptr};
    const Edge* c[1] = {nullptr};
    base::Handle<search::MemoryTraceStore> store{new search::MemoryTraceStore};
};

TEST_F(TraceStoreTest, TraceToARecord) {
    // Parents lead from 2 to 1 to 0 and so meet b before a; the trace must turn them round.
    EXPECT_EQ(steps(store->createTrace(2)), (std::vector<const void*>{a, b}));
    EXPECT_EQ(steps(store->createTrace(3)), (std::vector<const void*>{c}));
    TraceHandle root = store->createTrace(0);
    EXPECT_TRUE(root->atEnd());
    EXPECT_EQ(root->length(), 0);
    for (int index : {-1, -2, 4}) EXPECT_TRUE(isNull(store->createTrace(index))) << index;
}

TEST_F(TraceStoreTest, TraceBetweenTwoRecords) {
    EXPECT_EQ(steps(store->createTrace(1, 2)), (std::vector<const void*>{b}));
    EXPECT_EQ(steps(store->createTrace(0, 2)), (std::vector<const void*>{a, b}));
    // Equal ends, a negative end, or an index past record 3 on either side give the null trace,
    // not an exception.
    for (auto [from, to] : {std::pair{2, 2}, {0, -2}, {0, -1}, {4, 2}, {0, 4}})
        EXPECT_TRUE(isNull(store->createTrace(from, to))) << from << ", " << to;
    // Record 3 is not on the parent path 2, 1, 0, and a negative start is no record; with a valid
    // end these raise a Bug.
    for (auto [from, to] : {std::pair{3, 2}, {-2, 2}, {-1, 2}}) {
        try {
            store->createTrace(from, to);
            ADD_FAILURE() << from << ", " << to;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
        }
    }
}

TEST_F(TraceStoreTest, TraceOutlivesChangesOfTheStore) {
    TraceHandle trace = store->createTrace(2);
    for (int k = 0; k < 100; ++k) store->push(c, 3);
    store->popLast();
    EXPECT_EQ(steps(trace), (std::vector<const void*>{a, b}));
}

TEST_F(TraceStoreTest, ParentMustBeAnEarlierRecord) {
    // The next record would get index 4, so a parent of 4 would be the record itself.
    EXPECT_THROW(store->push(a, 4), Bug);
    EXPECT_THROW(store->push(a, -2), Bug);
    EXPECT_EQ(store->size(), 4);
}

TEST_F(TraceStoreTest, ConcatenationWalksBothAndSkipsEmptyParts) {
    TraceHandle first = store->createTrace(2);
    TraceHandle second = store->createTrace(3);
    TraceHandle joined = search::concatTraces(first, second);
    EXPECT_FALSE(joined->atEnd());
    EXPECT_EQ(joined->current().entries(), a);
    EXPECT_EQ(steps(joined), (std::vector<const void*>{a, b, c}));
    EXPECT_EQ(steps(joined), (std::vector<const void*>{a, b, c}));
    for (TraceHandle empty : {store->createTrace(0), TraceHandle(new search::NullTrace)}) {
        // Compares pointers: with one part empty, the other handle's own trace comes back, not a
        // wrapper around it.
        EXPECT_EQ(search::concatTraces(first, empty).get(), first.get());
        EXPECT_EQ(search::concatTraces(empty, second).get(), second.get());
    }
}

class TraceStoreFilterTest : public fixtures::ModelTest {};

TEST_F(TraceStoreFilterTest, RecordsAcceptedSuccessorsOnly) {
    model.process("P").locationsNamed(1).edge(0, 0);
    base::Handle<System> system = model.buildPrepared();
    const Edge* edges[] = {searchtest::edgeOf(*system, 0, 0), nullptr};
    ConstEdgeArray step = internEdgeArray(edges);
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    store->push(ConstEdgeArray(), -1);
    store->push(step, 0);
    search::TraceStoreFilter filter;
    filter.setOption(search::keys::TRACESTORE, store.get());

    // Rejection comes first: its record is taken out again, so the accepted successor gets index 2
    // as well. The sink sees that index in both rounds, so it is set before the sink answers.
    for (bool accepted : {false, true}) {
        searchtest::ItemRecorder sink(searchtest::ItemRecorder::Owns::EveryState, {accepted, 0});
        filter.connect(&sink);
        GlobalState* state = fixtures::makeState(*system, {0});
        state->setTraceIndex(1);
        search::TransitionItem item{state, step};
        EXPECT_EQ(filter.put(&item), accepted);
        ASSERT_EQ(sink.seen.size(), 1u);
        EXPECT_EQ(sink.seen[0].traceIndex, 2);
        EXPECT_EQ(store->size(), accepted ? 3 : 2);
    }
    TraceHandle trace = store->createTrace(2);
    EXPECT_EQ(trace->length(), 2);
}

}  // namespace
