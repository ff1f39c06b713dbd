/*
 * Builds a small system by hand, prepares what a liveness search over it needs, and runs the
 * search so that a test can look at the pairs it reports. The network comes first, since the
 * normalisation info, the diagram package's clocks and the trace store are set up along with it. A
 * checker is then configured with that system, store and info, and start states are put into it.
 * Reported pairs gather in the sink, which asks the search to stop as soon as one arrives.
 */
#include "LivenessFixture.h"

#include "model/ControlState.h"
#include "search/JobOptionKeys.h"
#include "search/trace/Trace.h"
#include "verifier/SearchLists.h"
#include "zones/Cdd.h"

using namespace model;

namespace verifiertest {

namespace keys = search::keys;

using fixtures::clockConstraints;

bool RecordingStopSink::put(std::pair<int, int>* pair) {
    pairs.push_back(*pair);
    owner_.setOption(keys::STOP, nullptr);
    return true;
}

zones::constraint_t xAtMost(int32_t c) { return fixtures::atMost(1, 0, c); }
zones::constraint_t xBelow(int32_t c) { return fixtures::below(1, 0, c); }
// Bounds limit a difference of two clocks, with 0 as the reference, so a lower bound is turned
// round and negated: x >= 2 becomes 0 - x <= -2.
zones::constraint_t xAtLeast(int32_t c) { return fixtures::atMost(0, 1, -c); }
zones::constraint_t xAbove(int32_t c) { return fixtures::below(0, 1, -c); }
std::vector<zones::constraint_t> xBetween(int32_t lower, int32_t upper) {
    return {xAtLeast(lower), xAtMost(upper)};
}

void LivenessTest::SetUp() {
    ModelTest::SetUp();
    verifier::Options options;
    options.representation = 0;
    options.order = 0;
    verifier::setListOptions(options);
}

void LivenessTest::TearDown() {
    // The checker goes first because it was given raw pointers to the sink, the formula and the
    // system.
    checker.reset();
    sink.reset();
    property = nullptr;
    system = nullptr;
    zones::ddDone();
    ModelTest::TearDown();
}

void LivenessTest::build(const std::function<void(fixtures::ProcessSpec&)>& shape) {
    buildNetwork([&](fixtures::HandBuiltSystem& network) { shape(network.process("P")); });
}

void LivenessTest::buildNetwork(const std::function<void(fixtures::HandBuiltSystem&)>& shape) {
    model = fixtures::HandBuiltSystem();
    // Declared before `shape` runs, so x is the first clock, the index 1 that xAtMost and the
    // other bound helpers write out.
    x = model.clock("x");
    i = model.integer("i");
    shape(model);
    system = model.buildPrepared();
    // An info holds one entry per clock of the tables it was made with.
    info = search::NormalisationInfo();
    system->accept(&info);
    ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
    zones::ddAddClocks(ClockInfo::size());
    store = new search::MemoryTraceStore();
}

GlobalState* LivenessTest::state(int local, const std::vector<zones::constraint_t>& zone, int32_t value) {
    GlobalState* s = fixtures::makeState(*system, {local}, {value});
    EXPECT_TRUE(fixtures::setZone(*s, zone));
    return s;
}

std::vector<int32_t> LivenessTest::boundsOf(const GlobalState& s) {
    const zones::region& zone = s.zone();
    return std::vector<int32_t>(zone.bounds(), zone.bounds() + zone.dimension() * zone.dimension());
}

std::vector<int32_t> LivenessTest::bounds(const std::vector<zones::constraint_t>& zone) {
    // The held state ends with this call; the result stays valid because boundsOf copies the
    // matrix.
    HeldState s(state(0, zone));
    return boundsOf(*s);
}

void LivenessTest::makeChecker(const TCTLExpressionHandle& formula) {
    property = formula;
    checker = verifier::makeLivenessChecker(registry);
    configure(*checker, property);
}

void LivenessTest::configure(pipeline::CompoundFilter<GlobalState, std::pair<int, int>>& search,
                             const TCTLExpressionHandle& formula, bool widened) {
    // The formula visits the same info as the system did in buildNetwork, so the network must be
    // built before this.
    formula->accept(&info);
    // Replaces the sink of any search configured earlier, which must not run again afterwards.
    sink = std::make_unique<RecordingStopSink>(search);
    search.connect(sink.get());
    // Options are passed by address, so these values are static to outlive the call.
    static const bool kFlags[] = {false, true};
    static const int kPassedSize = 1 << 16;
    search.setOption(keys::PASSEDLISTFACTORY, &verifier::makePassedList);
    search.setOption(keys::SYSTEM, system.get());
    search.setOption(keys::TRACESTORE, store.get());
    search.setOption(keys::EXPRESSION_INFO, &info);
    search.setOption(keys::EXPRESSION, formula.get());
    search.setOption(keys::PASSEDSIZE, &kPassedSize);
    search.setOption(keys::EXTRAPOLATE_LU, &kFlags[widened ? 1 : 0]);
    search.init();
}

void LivenessTest::buildSmallModel() {
    build([this](fixtures::ProcessSpec& p) {
        // Locations are numbered in the order they are added, so edge(0, 1) runs from A to B.
        // Starting at x = 0, the step can be taken while x is from 2 to 5.
        p.location("A").invariant(clockConstraints({xAtMost(5)}));
        p.location("B");
        p.edge(0, 1)
            .clockGuard(clockConstraints({xAtLeast(2)}))
            .update(fixtures::sequence({fixtures::assignInteger(i, 1), fixtures::resetClock(x, 0)}))
            .resetting({x});
    });
}

Pairs LivenessTest::search(GlobalState* start) {
    HeldState held(start);
    // A negative index means the state has no trace record yet; the pushed root has -1 as its
    // parent.
    if (start->traceIndex() < 0) start->setTraceIndex(store->push(ConstEdgeArray(), -1));
    // The sink keeps pairs across searches, so only those added after this count are returned.
    const size_t before = sink->pairs.size();
    checker->put(start);
    return Pairs(sink->pairs.begin() + static_cast<std::ptrdiff_t>(before), sink->pairs.end());
}

Pairs LivenessTest::searchFromInitial() {
    GlobalState* initial = system->initialState();
    // A pooled block keeps the index of its last use.
    initial->setTraceIndex(-1);
    return search(initial);
}

// Walks the trace from its start, overwriting the number at each step, and answers -1 if there are
// no steps. Only the first edge of a step is read.
int LivenessTest::lastEdgeTo(int index) {
    search::TraceHandle trace = store->createTrace(index);
    int number = -1;
    for (trace->reset(); !trace->atEnd(); trace->next()) number = trace->current()[0]->number();
    return number;
}

}  // namespace verifiertest
