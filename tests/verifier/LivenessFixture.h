#pragma once

// Liveness searches over hand-built systems with one clock x and one integer
// i, run as the model checker runs them: the registry's filters, the
// verifier's passed list, a trace store and the diagram package running.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "model/fixtures/ModelTest.h"
#include "search/FilterConfiguration.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/trace/TraceStore.h"
#include "verifier/LivenessChecker.h"

namespace verifiertest {

using Pairs = std::vector<std::pair<int, int>>;

// Keeps every pair it is put and, like the model checker's sink, stops its
// owner at the first.
class RecordingStopSink : public pipeline::Sink<std::pair<int, int>> {
public:
    explicit RecordingStopSink(pipeline::Connectable& owner) : owner_(owner) {}
    bool put(std::pair<int, int>* pair) override;
    Pairs pairs;

private:
    pipeline::Connectable& owner_;
};

class LivenessTest : public fixtures::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Declares x and i, lets `shape` add process P, builds the system and
    // starts the diagram package for its clocks.
    void build(const std::function<void(fixtures::ProcessSpec&)>& shape);
    // The same, with `shape` declaring whatever else it needs and adding
    // every process.
    void buildNetwork(const std::function<void(fixtures::HandBuiltSystem&)>& shape);

    // A state of P in location `local` with i = value and the zone cut by
    // `zone` from the unconstrained one.
    model::GlobalState* state(int local, const std::vector<zones::constraint_t>& zone, int32_t value = 0);
    // The bounds of a zone cut by the constraints.
    std::vector<int32_t> bounds(const std::vector<zones::constraint_t>& zone);
    static std::vector<int32_t> boundsOf(const model::GlobalState& state);

    // A checker for `formula` (the registry's filters, the passed list of
    // representation 0, the trace store), initialised, with a recording sink.
    void makeChecker(const model::TCTLExpressionHandle& formula);
    // Connects a recording sink to a liveness or leads-to search, gives it
    // the keys of the model checker's liveness set-up and initialises it;
    // `widened` widens its liveness zones by lower/upper bounds, as the
    // first search of a leads-to does.
    void configure(pipeline::CompoundFilter<model::GlobalState, std::pair<int, int>>& search,
                   const model::TCTLExpressionHandle& formula, bool widened = false);
    // The small model of the protocol tests: A (x <= 5) -> B on x >= 2,
    // doing i = 1 and x = 0; B has no edges.
    void buildSmallModel();
    // Searches from a copy of `start`, which gets a root record when it has
    // none; answers the pairs reported by this search. Releases start.
    Pairs search(model::GlobalState* start);
    // Searches from the initial state.
    Pairs searchFromInitial();
    // The edge number of the last step that led to trace record `index`.
    int lastEdgeTo(int index);

    int x = 0;
    int i = 0;
    base::Handle<model::System> system;
    base::Handle<search::MemoryTraceStore> store;
    search::FilterConfiguration registry;
    search::NormalisationInfo info;
    model::TCTLExpressionHandle property;
    std::unique_ptr<verifier::LivenessChecker> checker;
    std::unique_ptr<RecordingStopSink> sink;
};

// x <= c, x < c, x >= c, x > c, c <= x <= d.
zones::constraint_t xAtMost(int32_t c);
zones::constraint_t xBelow(int32_t c);
zones::constraint_t xAtLeast(int32_t c);
zones::constraint_t xAbove(int32_t c);
std::vector<zones::constraint_t> xBetween(int32_t lower, int32_t upper);

}  // namespace verifiertest
