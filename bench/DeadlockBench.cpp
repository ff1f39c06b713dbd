// Searches of properties with `deadlock` ("A[] not deadlock" above all)
// compute the deadlocked part of every state they meet: the cost of one
// deadlockedPart for a location with 1, 4 and 16 enabled edges, at zone
// dimensions 3 and 8. Every edge loops with an upper-bound guard on one
// clock, so each leaves a different part of the delayed zone deadlocked.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "model/ClockConstraint.h"
#include "model/ClockExpr.h"
#include "model/Expression.h"
#include "model/GlobalTables.h"
#include "model/Process.h"
#include "model/System.h"
#include "search/deadlock/DeadlockHelper.h"
#include "search/JobOptionKeys.h"
#include "zones/Cdd.h"

using namespace model;

namespace {

// x_clock <= bound as a clock guard.
TCTLExpressionHandle upperBound(int clock, int32_t bound) {
    return new ClockExpr(ClockConstraint(new Constant(clock), new Constant(0), new Constant(bound), false,
                                         {clock}, {}, bound, bound));
}

base::Handle<System> makeLocation(int dim, int edgeCount) {
    clearGlobalTables();
    ClockInfo::add("t(0)");
    for (int clock = 1; clock < dim; ++clock) ClockInfo::add("x" + std::to_string(clock));
    base::Handle<System> system(new System(1));
    base::Handle<Process> process(new Process(1, "P"));
    process->setLocation(0, system->locations().add(0, 0, "l0", false, false));
    std::vector<base::Handle<Edge>> edges;
    for (int number = 0; number < edgeCount; ++number) {
        base::Handle<Edge> edge(new Edge);
        edge->setNumber(number);
        edge->setSource(process->location(0));
        edge->setTarget(process->location(0));
        edge->setGuard(new Constant(1), upperBound(1 + number % (dim - 1), 2 + 3 * number), "");
        edge->setSync(new Constant(0), {}, "");
        edges.push_back(edge);
    }
    process->setEdges(edges);
    process->setInitial(process->location(0));
    system->addProcess(process);
    system->prepare();
    return system;
}

void BM_DeadlockedPart(benchmark::State& run) {
    const int dim = static_cast<int>(run.range(0));
    base::Handle<System> system = makeLocation(dim, static_cast<int>(run.range(1)));
    zones::ddInit(64, 10000, 10000);
    zones::ddSetCollectHook(nullptr);
    zones::ddSetRehashHook(nullptr);
    zones::ddAddClocks(ClockInfo::size());
    {
        base::Handle<search::DeadlockHelper> helper(new search::DeadlockHelper);
        base::setOption(*helper, search::keys::SYSTEM, system.get());
        helper->init();
        GlobalState* state = system->initialState();
        state->delay();
        for (auto _ : run) benchmark::DoNotOptimize(helper->deadlockedPart(state).get());
        run.SetItemsProcessed(run.iterations());
        state->release();
    }
    zones::ddDone();
    system.reset();
    clearGlobalTables();
}
BENCHMARK(BM_DeadlockedPart)->ArgsProduct({{3, 8}, {1, 4, 16}});

}  // namespace
