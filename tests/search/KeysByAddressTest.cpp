/*
 * Shows that components recognise an option by the address of its key and not by its text. Each
 * test sets the genuine key first, then offers a different value under a copied string, and looks
 * for an effect that only the second value could have. The fixture supplies two systems built from
 * one model, the second of which has an update that throws.
 */
#include <gtest/gtest.h>

#include <string>

#include "SearchFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "search/SortingFilter.h"
#include "search/SuccessorFilter.h"
#include "search/trace/TraceStoreFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

using searchtest::edgeOf;
using searchtest::ItemRecorder;

int zeroCost(const GlobalState*) { return 0; }
// The largest 32-bit int, so that pruning by this cost against a minimum of 0 would be noticed.
int maximalCost(const GlobalState*) { return 2147483647; }
int costById(const GlobalState* state) { return state->integers()[0]; }
int negatedId(const GlobalState* state) { return -state->integers()[0]; }

// Each component gets its keys, then a string of the same text at another
// address with a value that would change what it does; it must not.
class KeysByAddress : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        model.integer("id");
        model.process("P").locationsNamed(1).edge(0, 0);
        system = model.buildPrepared();
        other = model.buildPrepared();
        // The first two arguments are an integer's index and the value at which to throw, so a
        // successor computed with this system from a state whose id is 0 would fail.
        other->addBeforeUpdate(fixtures::throwWhen(0, 0, "other system", 1, fixtures::constant(0)));
    }

    // Returns a string with storage of its own, hence another address. As a temporary it lives
    // only to the end of the statement that calls setProperty.
    static std::string sameText(const char* key) { return key; }

    base::Handle<System> system;
    base::Handle<System> other;
};

TEST_F(KeysByAddress, TransitionFilter) {
    search::TransitionFilter filter;
    filter.setOption(search::keys::SYSTEM, system.get());
    filter.setProperty(sameText(search::keys::SYSTEM.name()).c_str(), other.get());
    filter.setProperty(search::keys::SORT.name(), nullptr);
    filter.init();
    // Both items carry the same state, the transition and then the end marker, so it may be
    // released only with the latter.
    ItemRecorder sink(ItemRecorder::Owns::EndMarkerState);
    filter.connect(&sink);
    filter.put(fixtures::makeState(*system, {0}));
    ASSERT_EQ(sink.seen.size(), 2u);
    // The two systems have separate edge objects, so the pointer tells which system was used.
    EXPECT_EQ(sink.seen[0].edges[0], edgeOf(*system, 0, 0));
}

TEST_F(KeysByAddress, SuccessorFilter) {
    search::SuccessorFilter filter;
    filter.setOption(search::keys::SYSTEM, system.get());
    filter.setOption(search::keys::PRUNING, &zeroCost);
    int32_t zero = 0;
    filter.setProperty(sameText(search::keys::SYSTEM.name()).c_str(), other.get());
    filter.setProperty(sameText(search::keys::MINCOST.name()).c_str(), &zero);
    // Were this or the zero minimum above taken, the successor could be pruned; the wrong system
    // would throw.
    filter.setProperty(sameText(search::keys::PRUNING.name()).c_str(), search::keys::PRUNING.carry(&maximalCost));
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    const Edge* edges[] = {edgeOf(*system, 0, 0), nullptr};
    search::TransitionItem item{fixtures::makeState(*system, {0}, {0}), edges};
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(sink.seen.size(), 1u);
}

TEST_F(KeysByAddress, QueryFilter) {
    search::QueryFilter filter;
    // A conjunction without constraints holds in any state, so the state must pass.
    base::Handle<TCTLExpression> holds = fixtures::clockConstraints({});
    base::Handle<TCTLExpression> throws =
        fixtures::discrete(fixtures::throwWhen(0, 0, "other property", 2, fixtures::constant(1)));
    filter.setOption(search::keys::EXPRESSION, holds.get());
    filter.setProperty(sameText(search::keys::EXPRESSION.name()).c_str(), throws.get());
    searchtest::StateRecorder sink(false);
    filter.connect(&sink);
    EXPECT_TRUE(filter.put(fixtures::makeState(*system, {0}, {0})));
    EXPECT_EQ(sink.seen.size(), 1u);
}

TEST_F(KeysByAddress, TraceStoreFilter) {
    base::Handle<search::MemoryTraceStore> store(new search::MemoryTraceStore);
    base::Handle<search::MemoryTraceStore> otherStore(new search::MemoryTraceStore);
    search::TraceStoreFilter filter;
    filter.setOption(search::keys::TRACESTORE, store.get());
    filter.setProperty(sameText(search::keys::TRACESTORE.name()).c_str(), otherStore.get());
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    search::TransitionItem item{fixtures::makeState(*system, {0}), search::emptyEdgeArray()};
    filter.put(&item);
    EXPECT_EQ(store->size(), 1);
    EXPECT_EQ(otherStore->size(), 0);
}

TEST_F(KeysByAddress, CostSortingFilter) {
    search::CostSortingFilter filter;
    filter.setOption(search::keys::PRUNING, &costById);
    // Function values travel through setProperty in the form that carry gives them.
    filter.setProperty(sameText(search::keys::PRUNING.name()).c_str(), search::keys::PRUNING.carry(&negatedId));
    ItemRecorder sink(ItemRecorder::Owns::EveryState);
    filter.connect(&sink);
    for (int32_t id : {1, 2}) {
        search::TransitionItem item{fixtures::makeState(*system, {0}, {id}), search::emptyEdgeArray()};
        filter.put(&item);
    }
    // The sorting filter holds its items back until this call, which passes them on in order of
    // cost.
    filter.after(true);
    ASSERT_EQ(sink.seen.size(), 2u);
    // Larger costs come first: by id the costs are 1 and 2, so state 2 leads. With the negated
    // costs -1 and -2, state 1 would lead.
    EXPECT_EQ(sink.seen[0].integers[0], 2);
}

}  // namespace
