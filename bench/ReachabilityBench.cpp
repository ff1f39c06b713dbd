// The search loop: states explored per second by the reachability search
// over a whole state space (the property holds nowhere), with the stored
// state count, on two families of networks built by hand:
// - N independent timers: timer i alternates between two locations, each
//   under x_i <= i + 1, leaving when x_i >= i + 1 and resetting x_i;
// - the timed mutual exclusion of N processes with a delay bound 2: clock
//   x_i and a shared id; idle -(id == 0, x_i := 0)-> req (x_i <= 2)
//   -(x_i := 0, id := i)-> wait -(x_i > 2, id == i)-> cs -(id := 0)-> idle.
// Queue and stack orders, normalisation on with the network's own bounds.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/ClockExpr.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/System.h"
#include "model/TCTLExpressionAdaptor.h"
#include "search/FilterConfiguration.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/lists/PassedWaitingListFactory.h"
#include "search/ReachabilityFilter.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

// integer[index] == value.
class Equals : public Expression {
public:
    Equals(int index, int32_t value) : index_(index), value_(value) {}
    void accept(ExpressionVisitor*) override {}
    // The result is 1 or 0, as for a guard. The index must be a real one: unlike in Update, no
    // value stands for none.
    int32_t evaluate(PublicState* state) override { return state->integers()[index_] == value_ ? 1 : 0; }

private:
    int index_;
    int32_t value_;
};

// Resets a clock (0: none) and assigns integer[index] := value (index -1:
// none).
class Update : public Expression {
public:
    Update(int clock, int index, int32_t value) : clock_(clock), index_(index), value_(value) {}
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState* state) override {
        // Clock 0 can mean none because the networks register t(0) first, so their own clocks
        // start at 1. Variables are numbered from 0, which is why the other test needs a negative
        // value for none.
        if (clock_ != 0) state->resetClock(clock_, 0);
        if (index_ >= 0) state->integers()[index_] = value_;
        return 1;
    }

private:
    int clock_;
    int index_;
    int32_t value_;
};

// A guard that holds in each state. A new Constant is made per call and owned by the returned
// handle.
ExpressionHandle always() { return new Constant(1); }
// Wraps an integer expression where a TCTL expression is required, as for the clock guard of an
// edge without one and for the searched property.
TCTLExpressionHandle holds(ExpressionHandle expression) { return new TCTLExpressionAdaptor(std::move(expression)); }

// x_clock <= c (upper) or x_clock >= c / > c (lower), as the compiler
// describes it, so that the normalisation info finds its constant.
TCTLExpressionHandle upperBound(int clock, int32_t c) {
    // Stated as a difference to clock 0: upperBound(3, 4) means x3 - 0 <= 4. The flag false makes
    // the bound non-strict.
    return new ClockExpr(ClockConstraint(new Constant(clock), new Constant(0), new Constant(c), false, {clock}, {}, c,
                                         c, 0));
}
TCTLExpressionHandle lowerBound(int clock, int32_t c, bool strict) {
    // A lower bound is turned into an upper bound on the negated clock, hence the swapped clocks
    // and the minus sign. lowerBound(2, 3, false) is 0 - x2 <= -3, that is x2 >= 3; with strict
    // set, lowerBound(1, 2, true) is 0 - x1 < -2, that is x1 > 2.
    return new ClockExpr(ClockConstraint(new Constant(0), new Constant(clock), new Constant(-c), strict, {}, {clock},
                                         -c, -c, 0));
}

// Source and target are location numbers within the process. A null clockGuard or update means
// that the edge has none, whereas guard is passed on as it is.
struct EdgeDefinition {
    int source;
    int target;
    ExpressionHandle guard;
    TCTLExpressionHandle clockGuard;
    ExpressionHandle update;
    // Only declares the reset to the edge; the reset itself is done by the update. The two must
    // name the same clock.
    int resetClock;  // 0: none
};

// The length of invariants sets the number of locations, and a null entry is a location without an
// invariant. Process numbers start at 0, while the clocks of the networks start at 1.
void addProcess(System& system, int number, const std::vector<TCTLExpressionHandle>& invariants,
                const std::vector<EdgeDefinition>& definitions) {
    const int locations = static_cast<int>(invariants.size());
    base::Handle<Process> process(new Process(locations, "P" + std::to_string(number)));
    for (int local = 0; local < locations; ++local) {
        ControlState* location =
            system.locations().add(number, local, "l" + std::to_string(local), false, false);
        location->setInvariant(invariants[static_cast<size_t>(local)], "");
        process->setLocation(local, location);
    }
    std::vector<base::Handle<Edge>> edges;
    for (const EdgeDefinition& definition : definitions) {
        base::Handle<Edge> edge(new Edge);
        // The number is the position the edge is about to take in the vector, so it must be read
        // before the push_back.
        edge->setNumber(static_cast<int>(edges.size()));
        // Looks up locations that the loop above has set, so that loop has to run first.
        edge->setSource(process->location(definition.source));
        edge->setTarget(process->location(definition.target));
        edge->setGuard(definition.guard, definition.clockGuard ? definition.clockGuard : holds(always()), "");
        edge->setSync(new Constant(0), {}, "");
        if (definition.update) edge->setUpdate(definition.update, "");
        std::set<int> resets;
        if (definition.resetClock != 0) resets.insert(definition.resetClock);
        edge->setResets({}, resets);
        edges.push_back(edge);
    }
    process->setEdges(edges);
    process->setInitial(process->location(0));
    system.addProcess(process);
}

// The clock table is global, so what an earlier network left there is cleared first. With t(0)
// added before the others, x_i gets index i, which the bounds and updates below rely on.
base::Handle<System> makeTimers(int count) {
    clearGlobalTables();
    ClockInfo::add("t(0)");
    for (int i = 1; i <= count; ++i) ClockInfo::add("x" + std::to_string(i));
    base::Handle<System> system(new System(2 * count));
    for (int i = 1; i <= count; ++i) {
        // The invariant and the guard share this constant, so a timer leaves a location at exactly
        // one moment: timer 3 has c = 4, may stay while x3 <= 4 and may leave once x3 >= 4.
        const int32_t c = i + 1;
        addProcess(*system, i - 1, {upperBound(i, c), upperBound(i, c)},
                   {{0, 1, always(), lowerBound(i, c, false), new Update(i, -1, 0), i},
                    {1, 0, always(), lowerBound(i, c, false), new Update(i, -1, 0), i}});
    }
    // Comes after the last addProcess, when the network is complete.
    system->prepare();
    return system;
}

base::Handle<System> makeMutualExclusion(int count) {
    clearGlobalTables();
    ClockInfo::add("t(0)");
    for (int i = 1; i <= count; ++i) ClockInfo::add("x" + std::to_string(i));
    // The range 0 to count holds one value per process plus 0, which means that nobody has claimed
    // entry. The returned index is what Equals and Update use to reach the variable.
    const int id = VariableInfo::integers().add("id", 0, count, 0);
    const int32_t k = 2;
    base::Handle<System> system(new System(4 * count));
    for (int i = 1; i <= count; ++i) {
        // The exclusion rests on the two uses of k. A process in location 1 must write id within 2
        // time units, and one in location 2 waits strictly longer than 2, so by then whoever saw
        // id == 0 before that write has written too. If process 3 overwrites the 2 of process 2,
        // the guard id == 2 fails and process 2 stays in location 2.
        addProcess(*system, i - 1, {nullptr, upperBound(i, k), nullptr, nullptr},
                   {{0, 1, new Equals(id, 0), nullptr, new Update(i, -1, 0), i},
                    {1, 2, always(), nullptr, new Update(i, id, i), i},
                    {2, 3, new Equals(id, i), lowerBound(i, k, true), nullptr, 0},
                    {3, 0, always(), nullptr, new Update(0, id, 0), 0}});
    }
    system->prepare();
    return system;
}

// Counts the states the search expands.
class CountingTransitionFilter : public search::TransitionFilter {
public:
    bool put(GlobalState* state) override {
        ++expanded;
        return search::TransitionFilter::put(state);
    }
    // Static because the search creates the filter through the factory function and exploreAll
    // holds no pointer to it. Two searches running at once would share the count.
    static int64_t expanded;
};
int64_t CountingTransitionFilter::expanded = 0;
std::unique_ptr<pipeline::Connectable> makeCountingTransition() { return std::make_unique<CountingTransitionFilter>(); }

class NullSink : public search::StateSink {
public:
    bool put(GlobalState*) override { return true; }
};

// Plain functions without arguments, so that their addresses can be set as the list factory
// option; the order is fixed in each.
std::unique_ptr<search::PassedWaitingList> queueList() { return search::makeSimplePassedWaitingList(0, 0); }
std::unique_ptr<search::PassedWaitingList> stackList() { return search::makeSimplePassedWaitingList(1, 0); }

// Arguments: network size, order (0 queue, 1 stack).
void exploreAll(benchmark::State& run, base::Handle<System> system) {
    search::FilterConfiguration registry;
    // Has to be registered before the search is made from this registry, so that the counting
    // filter takes the place of the normal one.
    registry.set(search::names::TRANSITION, &makeCountingTransition);
    search::NormalisationInfo info;
    // The visit lets info collect the clock constants of the network, so it must come before info
    // is handed to the search.
    system->accept(&info);
    std::unique_ptr<search::ReachabilityFilter> search = search::makeReachabilityFilter(registry);
    // Options are handed over as addresses. The objects behind them are locals of this function,
    // so they outlive the search, which is reset explicitly at the end.
    const bool yes = true;
    search->setOption(search::keys::REUSE, &yes);
    search->setOption(search::keys::PWLISTFACTORY,
                        run.range(1) == 0 ? &queueList : &stackList);
    search->setOption(search::keys::SYSTEM, system.get());
    search->setOption(search::keys::TRACESTORE, nullptr);
    search->setOption(search::keys::EXPRESSION_INFO, &info);
    search->setOption(search::keys::SILENT, &yes);
    // The constant 0 is true in no state, so no match can end the search early. The handle stays
    // in a variable because the option gets only the raw pointer.
    TCTLExpressionHandle nowhere = holds(new Constant(0));
    search->setOption(search::keys::EXPRESSION, nowhere.get());
    NullSink sink;
    search->connect(&sink);
    search->init();

    GlobalState* initial = system->initialState();
    initial->setTraceIndex(-1);
    // The counter still holds the total of the previous run, so it is set back just before the
    // loop.
    CountingTransitionFilter::expanded = 0;
    // One initial state serves all iterations and is released only after finish.
    for (auto _ : run) search->put(initial);
    search->finish();
    initial->release();
    run.counters["explored/s"] =
        benchmark::Counter(static_cast<double>(CountingTransitionFilter::expanded), benchmark::Counter::kIsRate);
    // The counter adds up over the iterations, so this is the average per search.
    run.counters["explored"] = static_cast<double>(CountingTransitionFilter::expanded) / static_cast<double>(run.iterations());
    run.counters["stored"] = search->passedWaitingList()->storedCount();
    // The order matters: the search was given a raw pointer to the system, so it goes first, and
    // the global tables that describe the system's clocks and variables are cleared last.
    search.reset();
    system.reset();
    clearGlobalTables();
}

void BM_SearchTimers(benchmark::State& run) { exploreAll(run, makeTimers(static_cast<int>(run.range(0)))); }
// Five sizes in two orders make ten runs; the second argument is the order that exploreAll reads
// from range(1).
BENCHMARK(BM_SearchTimers)->ArgsProduct({{2, 3, 4, 5, 6}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_SearchMutualExclusion(benchmark::State& run) {
    exploreAll(run, makeMutualExclusion(static_cast<int>(run.range(0))));
}
BENCHMARK(BM_SearchMutualExclusion)->ArgsProduct({{2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
