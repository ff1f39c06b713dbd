/*
 * Runs reachability searches over small hand-built systems and gathers what they find in a form
 * tests can compare. A SearchRig builds one search, then sends it a property, a sink and either an
 * initial state or null, where null continues over the states already stored. StopSink ends a
 * search at its first hit, while RecordingSink collects the discrete part of each state it gets.
 * TraceReplay walks a trace again through its own chain of filters. The system builders return the
 * system together with a goal and whether that goal can be reached. List factory and registry
 * entries must be set before the search is built.
 */
#include "ReachabilityFixture.h"

#include <sstream>

#include "model/ControlState.h"
#include "model/PublicState.h"
#include "model/fixtures/TestExpressions.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/ReductionMode.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/SortingFilter.h"

using namespace model;

namespace reachtest {

using fixtures::atMost;
using fixtures::below;
using fixtures::clockConstraints;

namespace {

template <class Function>
ExpressionHandle make(Function function) {
    return fixtures::expressionOf(std::move(function));
}

std::unique_ptr<pipeline::Connectable> makeCountingProgress() { return std::make_unique<CountingProgressFilter>(); }
std::unique_ptr<pipeline::Connectable> makeRandomSorting() { return search::makeRandomSortingFilter(); }

// Options are passed by address, so the value needs storage that outlives the call. It serves as
// the plain true for STOP as well.
const bool kReuse = true;

}  // namespace

// Both counters are static and so run over all filters that makeCountingProgress hands out, not
// per search. A test has to compare with a value it took or set beforehand.
int CountingProgressFilter::passed = 0;
int CountingProgressFilter::destroyed = 0;

// Leaves out the zone, so states that differ only in their clocks have equal discrete parts.
DiscretePart discretePart(const GlobalState& state) {
    return {fixtures::localLocations(state),
            std::vector<int32_t>(state.integers(), state.integers() + state.integerCount())};
}

// Locations 0 and 1 with one integer of value 1 give "( 0 1 | 1 ) ".
std::string describe(const DiscreteParts& parts) {
    std::ostringstream text;
    for (const DiscretePart& part : parts) {
        text << '(';
        for (int location : part.locations) text << ' ' << location;
        text << " |";
        for (int32_t value : part.integers) text << ' ' << value;
        text << " ) ";
    }
    return text.str();
}

ExpressionHandle inLocation(int process, int local) {
    return make([=](PublicState* s) { return s->location(process)->localIndex() == local ? 1 : 0; });
}

ExpressionHandle processesIn(int local) {
    return make([=](PublicState* s) {
        int count = 0;
        for (int process = 0; process < s->globalState()->processCount(); ++process)
            count += s->location(process)->localIndex() == local ? 1 : 0;
        return count;
    });
}

// The lambda captures both handles by value, which keeps the operands alive as long as the result.
// b is not evaluated when a gives 0.
ExpressionHandle both(ExpressionHandle a, ExpressionHandle b) {
    return make([=](PublicState* s) { return a->evaluate(s) != 0 && b->evaluate(s) != 0 ? 1 : 0; });
}

TCTLExpressionHandle everywhere() { return fixtures::discrete(fixtures::constant(1)); }

StopSink::~StopSink() {
    if (kept_ != nullptr) kept_->release();
}

// The state stays with the caller, so the sink keeps a copy of its own and releases it in the
// destructor. The search is stopped through its STOP option, not through the return value; a state
// that still arrives after the first is only counted.
bool StopSink::put(GlobalState* state) {
    ++received;
    if (kept_ == nullptr) {
        kept_ = state->copy();
        search_.setOption(search::keys::STOP, &kReuse);
    }
    return true;
}

bool RecordingSink::put(GlobalState* state) {
    ++received;
    parts.insert(discretePart(*state));
    return true;
}

// The mode is global, and the destructor sets it to 0 instead of the mode found before. Scopes can
// follow one another but should not be nested: the end of an inner one would also end the outer
// one's mode.
ReductionScope::ReductionScope(int mode) { search::setReductionMode(mode); }
ReductionScope::~ReductionScope() { search::setReductionMode(0); }

std::string orderName(Order order) {
    switch (order) {
        case Order::Queue: return "Queue";
        case Order::Stack: return "Stack";
        case Order::RandomDepthFirst: return "RandomDepthFirst";
    }
    return "?";
}

std::unique_ptr<search::PassedWaitingList> makeQueueList() { return search::makeSimplePassedWaitingList(0, 0); }
std::unique_ptr<search::PassedWaitingList> makeStackList() { return search::makeSimplePassedWaitingList(1, 0); }

// Random depth-first order is the stack list plus a sorting filter that shuffles. The constructor
// only notes these choices and build reads them, so a test can still replace the list factory or a
// registry entry in between.
SearchRig::SearchRig(System& system, Order order)
    : lists(order == Order::Queue ? &makeQueueList : &makeStackList), system_(system) {
    registry.set(search::names::PROGRESS, &makeCountingProgress);
    if (order == Order::RandomDepthFirst) registry.set(search::names::SORTING, &makeRandomSorting);
    system.accept(&info);
}

// Replaces any earlier search and with it the states that search had stored.
search::ReachabilityFilter& SearchRig::build(search::TraceStore* traces) {
    search_ = search::makeReachabilityFilter(registry);
    search_->setOption(search::keys::REUSE, &kReuse);
    // Has to come before SYSTEM: a list made after the system was sent lacks it, and the first put
    // throws a Bug.
    search_->setOption(search::keys::PWLISTFACTORY, lists);
    search_->setOption(search::keys::SYSTEM, &system_);
    search_->setOption(search::keys::TRACESTORE, traces);
    return *search_;
}

// A null initial state continues the previous search; any other starts afresh and stays the
// caller's to release. If put throws, finish is skipped and the exception reaches the caller.
bool SearchRig::run(const TCTLExpressionHandle& property, search::StateSink& sink, GlobalState* initial) {
    // A search that exists is reused, as a continuation needs its stored states.
    if (!search_) build();
    search_->setOption(search::keys::EXPRESSION_INFO, &info);
    search_->setOption(search::keys::SILENT, &silent);
    search_->setOption(search::keys::EXPRESSION, property.get());
    search_->connect(&sink);
    search_->init();
    bool answer = search_->put(initial);
    search_->finish();
    return answer;
}

void SearchRig::runWith(const TCTLExpressionHandle& property, search::StateSink& sink, bool fresh) {
    GlobalState* initial = fresh ? initialOf(system_) : nullptr;
    // Gives the initial state back also when put throws, which the tests of abandoned searches
    // check through the pool count.
    struct Release {
        GlobalState* state;
        ~Release() {
            if (state != nullptr) state->release();
        }
    } release{initial};
    run(property, sink, initial);
}

bool SearchRig::finds(const TCTLExpressionHandle& property, bool fresh) {
    // The sink takes a reference to the search, so the search must exist before run would build
    // it.
    if (!search_) build();
    StopSink sink(*search_);
    runWith(property, sink, fresh);
    return sink.found();
}

DiscreteParts SearchRig::reaches(const TCTLExpressionHandle& property, bool fresh) {
    RecordingSink sink;
    runWith(property, sink, fresh);
    return sink.parts;
}

// Chains transition, copy, successor and delay filters and ends in this object's own put. The last
// filter keeps a pointer to this object, so it must stay where it was constructed.
TraceReplay::TraceReplay(System& system, bool waitFollows) {
    successor_.setWaitFollows(waitFollows);
    pipeline::Connectable* members[] = {&transition_, &copy_, &successor_, &delay_};
    for (pipeline::Connectable* member : members) member->setOption(search::keys::SYSTEM, &system);
    transition_.connect(&copy_);
    copy_.connect(&successor_);
    successor_.connect(&delay_);
    delay_.connect(this);
    for (pipeline::Connectable* member : members) member->init();
}

// Returns the state at the end of the trace, which the caller releases, or null once no successor
// matches the wanted edges. steps includes the failed step: if the second of three transitions
// cannot be taken, the result is null and steps is 2.
GlobalState* TraceReplay::replay(GlobalState* initial, search::Trace& trace, int& steps) {
    steps = 0;
    GlobalState* current = start(initial);
    for (trace.reset(); current != nullptr && !trace.atEnd(); trace.next()) {
        current = step(current, trace.current());
        ++steps;
    }
    return current;
}

// The initial state comes from no transition, so it enters at the delay filter with an empty edge
// array. wanted_ is set to the same array so that put accepts it.
GlobalState* TraceReplay::start(GlobalState* initial) {
    wanted_ = search::emptyEdgeArray();
    search::TransitionItem item{initial, wanted_};
    delay_.put(&item);
    return taken();
}

GlobalState* TraceReplay::step(GlobalState* state, ConstEdgeArray wanted) {
    // Must be set before the put below, which calls back into this object's put for the successors
    // while it runs.
    wanted_ = wanted;
    transition_.put(state);
    return taken();
}

// Owns the states it receives: it keeps the first one reached over the wanted edges and releases
// the others, further matches included.
bool TraceReplay::put(search::TransitionItem* item) {
    if (kept_ == nullptr && ConstEdgeArray::equals(item->second, wanted_)) {
        kept_ = item->first;
    } else {
        item->first->release();
    }
    return true;
}

GlobalState* TraceReplay::taken() {
    GlobalState* state = kept_;
    // Without this reset the next step would find kept_ occupied and release every successor.
    kept_ = nullptr;
    return state;
}

GlobalState* initialOf(System& system) {
    GlobalState* state = system.initialState();
    state->setTraceIndex(-1);
    state->setStoreFlag(0);
    return state;
}

// Each step is taken with x between 1 (guard) and 2 (invariant), and the reset to 0 makes room for
// the next, so location 3 is reached after 3 to 6 time units.
Goal chainSystem(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    auto& p = model.process("P").locationsNamed(4);
    for (int step = 0; step < 3; ++step) {
        p.locations[static_cast<size_t>(step)].invariant(clockConstraints({atMost(x, 0, 2)}));
        p.edge(step, step + 1)
            .clockGuard(clockConstraints({atMost(0, x, -1)}))
            .update(fixtures::resetClock(x, 0))
            .resetting({x});
    }
    return {model.buildPrepared(), fixtures::discrete(inLocation(0, 3)), true};
}

// The invariant ends the stay at x <= 2 and the guard asks for x >= 3, so the edge can never be
// taken.
Goal guardBeyondInvariant(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    auto& p = model.process("P").locationsNamed(2);
    p.locations[0].invariant(clockConstraints({atMost(x, 0, 2)}));
    p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -3)}));
    return {model.buildPrepared(), fixtures::discrete(inLocation(0, 1)), false};
}

// v is 1 only while P is in the committed location c: the edge into c sets it and the edge out
// clears it. The goal thus holds only in states that a reduction may leave unstored. v follows
// from P's location, so there are 3 * 2 = 6 discrete parts.
Goal committedGoal(fixtures::HandBuiltSystem& model) {
    int x = model.clock("x");
    int y = model.clock("y");
    int v = model.integer("v", 0, 0, 1);
    auto& p = model.process("P");
    p.location("l0");
    p.location("c").committedLocation();
    p.location("l1").invariant(clockConstraints({atMost(x, 0, 1)}));
    p.edge(0, 1).update(fixtures::assignInteger(v, 1));
    p.edge(1, 2).update(fixtures::assignInteger(v, 0));
    p.edge(2, 0).clockGuard(clockConstraints({atMost(0, x, -1)})).update(fixtures::resetClock(x, 0)).resetting({x});
    auto& q = model.process("Q");
    q.location("q0").invariant(clockConstraints({atMost(y, 0, 2)}));
    q.location("q1").invariant(clockConstraints({atMost(y, 0, 2)}));
    // Guard y >= 2 and invariant y <= 2 meet in one point, so Q switches exactly every 2 time
    // units.
    q.edge(0, 1).clockGuard(clockConstraints({atMost(0, y, -2)})).update(fixtures::resetClock(y, 0)).resetting({y});
    q.edge(1, 0).clockGuard(clockConstraints({atMost(0, y, -2)})).update(fixtures::resetClock(y, 0)).resetting({y});
    return {model.buildPrepared(), fixtures::discrete(fixtures::compareInteger(v, fixtures::Compare::Equal, 1)),
            true};
}

// Both receivers wait in location 0 without a guard, so one broadcast moves them together. R1 in 1
// with R2 still in 0, the goal when apart is set, is therefore unreachable.
Goal broadcastSystem(fixtures::HandBuiltSystem& model, bool apart) {
    model.referenceClockOnly();
    int b = model.channel("b", false, true);
    model.process("S").locationsNamed(2).edge(0, 1).sendOn(b);
    model.process("R1").locationsNamed(2).edge(0, 1).receiveOn(b);
    model.process("R2").locationsNamed(2).edge(0, 1).receiveOn(b);
    ExpressionHandle goal = both(inLocation(1, 1), inLocation(2, apart ? 0 : 1));
    return {model.buildPrepared(), fixtures::discrete(goal), !apart};
}

// Fischer's protocol, where id 0 means free. Without the guard, P1 and P2 can both enter req while
// id is 0; P1 writes 1 and goes straight to cs, then P2 writes 2 and follows. The returned answer
// for dropGuard needs at least two processes.
Goal mutualExclusion(fixtures::HandBuiltSystem& model, int processes, bool dropGuard) {
    const int k = 2;
    std::vector<int> clocks;
    for (int i = 1; i <= processes; ++i) clocks.push_back(model.clock("x" + std::to_string(i)));
    int id = model.integer("id", 0, 0, processes);
    for (int i = 1; i <= processes; ++i) {
        int x = clocks[static_cast<size_t>(i - 1)];
        auto& p = model.process("P" + std::to_string(i));
        p.location("idle");
        p.location("req").invariant(clockConstraints({atMost(x, 0, k)}));
        p.location("wait");
        p.location("cs");
        p.edge(0, 1)
            .guard(fixtures::compareInteger(id, fixtures::Compare::Equal, 0))
            .update(fixtures::resetClock(x, 0))
            .resetting({x});
        p.edge(1, 2)
            .update(fixtures::sequence({fixtures::resetClock(x, 0), fixtures::assignInteger(id, i)}))
            .resetting({x});
        auto& enter = p.edge(2, 3).guard(fixtures::compareInteger(id, fixtures::Compare::Equal, i));
        // Demands x > 2 since the process wrote id. Another process already in req must leave it
        // within 2 time units, so by then it has overwritten id and the guard on id fails.
        if (!dropGuard) enter.clockGuard(clockConstraints({below(0, x, -k)}));
        p.edge(3, 0).update(fixtures::assignInteger(id, 0));
    }
    ExpressionHandle twoInCs = make([count = processesIn(3)](PublicState* s) { return count->evaluate(s) >= 2 ? 1 : 0; });
    return {model.buildPrepared(), fixtures::discrete(twoInCs), dropGuard};
}

}  // namespace reachtest
