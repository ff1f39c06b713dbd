// Every search computes successors through transition -> copy -> successor
// -> delay for each state it explores: the cost per transition on networks
// of 4, 16 and 64 processes. Each process has an internal edge with a
// discrete guard, a clock guard, an update and a reset, an edge back, a send
// to its right neighbour and a receive from its left one on binary channels;
// process 0 broadcasts to all the others.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/ClockExpr.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/System.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

// The processes share these clocks in turn, so a larger network grows in its discrete part and its
// edges while the zones keep their size.
constexpr int kClocks = 4;

// The discrete guard: 1 while the integer is below the limit, 0 from the limit on. With limit 99,
// a value of 98 still passes and 99 blocks the edge.
class IntegerBelow : public Expression {
public:
    IntegerBelow(int index, int32_t limit) : index_(index), limit_(limit) {}
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState* state) override { return state->integers()[index_] < limit_ ? 1 : 0; }

private:
    int index_;
    int32_t limit_;
};

// integer[index] := (integer[index] + 1) mod 100; clock := 0.
class CountAndReset : public Expression {
public:
    CountAndReset(int index, int clock) : index_(index), clock_(clock) {}
    void accept(ExpressionVisitor*) override {}
    // Changes the state in place and returns the new integer value. The wrap from 99 to 0 keeps it
    // within the range 0 to 99 that makeNetwork declares.
    int32_t evaluate(PublicState* state) override {
        int32_t& value = state->integers()[index_];
        value = value == 99 ? 0 : value + 1;
        state->resetClock(clock_, 0);
        return value;
    }

private:
    int index_;
    int clock_;
};

// x_i - x_j <= bound as a formula of its own: the clock part of a guard or
// an invariant, over constant clocks and bound as the compiler leaves them.
TCTLExpressionHandle atMost(int i, int j, int32_t bound) {
    // Index 0 is the reference clock, whose value is constantly zero, so it enters neither set:
    // atMost(1, 0, 10) lists clock 1 alone.
    std::set<int32_t> clocksOfI;
    std::set<int32_t> clocksOfJ;
    if (i != 0) clocksOfI.insert(i);
    if (j != 0) clocksOfJ.insert(j);
    return new ClockExpr(ClockConstraint(new Constant(i), new Constant(j), new Constant(bound), false,
                                         std::move(clocksOfI), std::move(clocksOfJ), bound, bound));
}

std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// Builds an edge whose guard is true and has no clock part; a caller wanting another guard sets it
// afterwards. The sync expression and the set of codes must name the same channel code.
base::Handle<Edge> makeEdge(Process& process, int number, int source, int target, ExpressionHandle sync,
                            std::set<int> codes) {
    base::Handle<Edge> edge(new Edge);
    edge->setNumber(number);
    edge->setSource(process.location(source));
    edge->setTarget(process.location(target));
    edge->setGuard(new Constant(1), nullptr, "");
    edge->setSync(std::move(sync), std::move(codes), "");
    return edge;
}

// Fills the global tables anew, so an earlier network must be gone before this is called.
base::Handle<System> makeNetwork(int processes) {
    clearGlobalTables();
    // Takes index 0, so that x1 to x4 get the indices 1 to 4 used by the guards and resets.
    ClockInfo::add("t(0)");
    for (int clock = 1; clock <= kClocks; ++clock) ClockInfo::add(numbered("x", clock));
    for (int number = 0; number < processes; ++number) {
        ChannelInfo::add(false, false, numbered("c", number), 0);
        VariableInfo::integers().add(numbered("v", number), 0, 99, 0);
    }
    const int broadcast = ChannelInfo::add(false, true, "b", 0);

    base::Handle<System> system(new System(2 * processes));
    for (int number = 0; number < processes; ++number) {
        base::Handle<Process> process(new Process(2, numbered("P", number)));
        for (int local = 0; local < 2; ++local)
            process->setLocation(local, system->locations().add(number, local, numbered("l", local), false, false));
        // With four clocks, processes 0, 4 and 8 all use x1, and a reset by one is seen by the
        // others.
        const int clock = 1 + number % kClocks;
        process->location(1)->setInvariant(atMost(clock, 0, 10), "");
        // Codes are channel positions plus one, which leaves 0 free for edges without
        // synchronisation. The ring closes by the modulo: of 4 processes, number 3 sends on code
        // 1, which process 0 receives.
        const int sendTo = 1 + (number + 1) % processes;
        const int receiveFrom = 1 + number;

        std::vector<base::Handle<Edge>> edges;
        edges.push_back(makeEdge(*process, 0, 0, 1, new Constant(0), {}));
        // 0 - x <= -1 means x >= 1. This replaces the true guard set by makeEdge.
        edges.back()->setGuard(new IntegerBelow(number, 99), atMost(0, clock, -1), "");
        edges.back()->setUpdate(new CountAndReset(number, clock), "");
        edges.push_back(makeEdge(*process, 1, 1, 0, new Constant(0), {}));
        edges.push_back(makeEdge(*process, 2, 0, 0, new Constant(sendTo), {sendTo}));
        edges.push_back(makeEdge(*process, 3, 0, 0, new Constant(-receiveFrom), {-receiveFrom}));
        // A positive code sends and a negative one receives, so process 0 is the only broadcaster.
        const int code = number == 0 ? broadcast : -broadcast;
        edges.push_back(makeEdge(*process, 4, 0, 1, new Constant(code), {code}));
        process->setEdges(edges);
        process->setInitial(process->location(0));
        system->addProcess(process);
    }
    // Comes last, once every process has its edges and initial location.
    system->prepare();
    return system;
}

// Ends the chain: counts each successor and releases its state, which would otherwise pile up over
// the run.
class CountingSink : public search::TransitionSink {
public:
    bool put(search::TransitionItem* item) override {
        ++count;
        item->first->release();
        return true;
    }
    int64_t count = 0;
};

void BM_SuccessorChain(benchmark::State& run) {
    base::Handle<System> system = makeNetwork(static_cast<int>(run.range(0)));
    search::TransitionFilter transition;
    search::LazyCopyFilter copy;
    search::SuccessorFilter successor;
    search::DelayFilter delay;
    CountingSink sink;
    transition.connect(&copy);
    copy.connect(&successor);
    successor.connect(&delay);
    delay.connect(&sink);
    // Each filter gets the System before its init.
    for (pipeline::Connectable* member : std::initializer_list<pipeline::Connectable*>{&transition, &copy, &successor, &delay}) {
        member->setOption(search::keys::SYSTEM, system.get());
        member->init();
    }

    GlobalState* start = system->initialState();
    // Lets time pass first, so that clocks can reach the 1 that the internal edges ask for.
    start->delay();
    // Every round expands a fresh copy of the same state, so the work per iteration stays equal.
    for (auto _ : run) transition.put(start->copy());
    start->release();
    run.SetItemsProcessed(sink.count);
    // With all processes in location 0 and the guards holding, 4 processes offer 4 internal steps,
    // 4 handshakes and 1 broadcast, 9 in all.
    run.counters["transitions/state"] = static_cast<double>(sink.count) / static_cast<double>(run.iterations());
    // The System goes before the tables its parts were registered in.
    system.reset();
    clearGlobalTables();
}
BENCHMARK(BM_SuccessorChain)->Arg(4)->Arg(16)->Arg(64);

}  // namespace
