// Every successor of every search passes one normalisation filter: the cost
// of one put of the local, the lower/upper and the difference normalisation
// (with 0, 16 and 256 difference constraints, the zone on one side of all of
// them), by zone dimension (4, 16, 64) and number of processes (1, 8). Each
// process has two locations; leaving l0 compares its share of the clocks
// with constants from below and above, the edge back resets them. Each
// iteration restores the zone (a copy of dim * dim words) before the put.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/ClockConstraint.h"
#include "model/ClockExpr.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/normalisation/NormalisationInfo.h"

using namespace model;

namespace {

using search::TransitionItem;

std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// x_clock >= lower and x_clock <= upper.
TCTLExpressionHandle between(int clock, int32_t lower, int32_t upper) {
    auto* expression = new ClockExpr(ClockConstraint(new Constant(0), new Constant(clock), new Constant(-lower), false,
                                                     {}, {clock}, -lower, -lower));
    expression->append({ClockConstraint(new Constant(clock), new Constant(0), new Constant(upper), false, {clock}, {},
                                        upper, upper)});
    return expression;
}

base::Handle<Edge> makeEdge(Process& process, int number, int source, int target) {
    base::Handle<Edge> edge(new Edge);
    edge->setNumber(number);
    edge->setSource(process.location(source));
    edge->setTarget(process.location(target));
    edge->setGuard(new Constant(1), nullptr, "");
    edge->setSync(new Constant(0), {}, "");
    return edge;
}

// Clock k lies in [10k, 10k + 5] in the zone, and is compared with 10k + 2
// and 10k + 40 by the process k mod processes.
base::Handle<System> makeSystem(int dim, int processes) {
    clearGlobalTables();
    for (int clock = 0; clock < dim; ++clock) ClockInfo::add(numbered("x", clock));
    base::Handle<System> system(new System(2 * processes));
    for (int number = 0; number < processes; ++number) {
        base::Handle<Process> process(new Process(2, numbered("P", number)));
        for (int local = 0; local < 2; ++local)
            process->setLocation(local, system->locations().add(number, local, numbered("l", local), false, false));
        std::vector<base::Handle<Edge>> edges = {makeEdge(*process, 0, 0, 1), makeEdge(*process, 1, 1, 0)};
        TCTLExpressionHandle guard;
        std::set<int> shared;
        for (int clock = 1 + number; clock < dim; clock += processes) {
            TCTLExpressionHandle part = between(clock, 10 * clock + 2, 10 * clock + 40);
            if (guard)
                static_cast<ClockExpr*>(guard.get())->append(static_cast<ClockExpr*>(part.get())->constraints());
            else
                guard = part;
            shared.insert(clock);
        }
        if (guard) edges[0]->setGuard(new Constant(1), guard, "");
        edges[1]->setResets({}, shared);
        process->setEdges(edges);
        process->setInitial(process->location(0));
        system->addProcess(process);
    }
    system->prepare();
    return system;
}

GlobalState* makeState(System& system, int dim) {
    GlobalState* state = system.initialState();
    state->delay();
    for (int clock = 1; clock < dim; ++clock) {
        const zones::constraint_t bounds[2] = {{clock, 0, zones::nonStrictBound(10 * clock + 5)},
                                               {0, clock, zones::nonStrictBound(-10 * clock)}};
        state->constrain(bounds, 2);
    }
    return state;
}

// `count` difference constraints on the zone's side: x_i - x_j <= c for c at
// and above the zone's bound.
search::NormalisationInfo differencesWithin(const GlobalState& state, int dim, int count) {
    search::NormalisationInfo info;
    const zones::raw_t* zone = state.zone().bounds();
    for (int n = 0; static_cast<int>(info.differences.size()) < count; ++n) {
        const int pairs = (dim - 1) * (dim - 2);
        const int pair = n % pairs;
        const int i = 1 + pair / (dim - 2);
        int j = 1 + pair % (dim - 2);
        if (j >= i) ++j;
        const zones::raw_t bound = zone[i * dim + j] + 2 * (n / pairs);
        info.differences.insert({i, j, bound});
    }
    return info;
}

class HoldingSink : public search::TransitionSink {
public:
    bool put(TransitionItem*) override { return true; }
};

void run(benchmark::State& bench, search::TransitionToTransitionFilter& filter, int differences) {
    const int dim = static_cast<int>(bench.range(0));
    const int processes = static_cast<int>(bench.range(1));
    base::Handle<System> system = makeSystem(dim, processes);
    GlobalState* state = makeState(*system, dim);
    const std::vector<zones::raw_t> zone(state->zone().bounds(), state->zone().bounds() + dim * dim);
    const search::NormalisationInfo info = differencesWithin(*state, dim, differences);
    const bool useLU = true;
    HoldingSink sink;
    filter.setOption(search::keys::SYSTEM, system.get());
    filter.setOption(search::keys::EXPRESSION_INFO, &info);
    filter.setOption(search::keys::EXTRAPOLATE_LU, &useLU);
    filter.connect(&sink);
    filter.init();
    TransitionItem item{state, search::emptyEdgeArray()};
    for (auto _ : bench) {
        std::copy(zone.begin(), zone.end(), state->zone().bounds());
        item.first = state;
        benchmark::DoNotOptimize(filter.put(&item));
    }
    state->release();
    bench.SetItemsProcessed(bench.iterations());
}

void BM_LocalNormalisation(benchmark::State& bench) {
    search::LocalNormalisationFilter filter;
    run(bench, filter, 0);
}
BENCHMARK(BM_LocalNormalisation)->ArgsProduct({{4, 16, 64}, {1, 8}});

void BM_LowerUpperNormalisation(benchmark::State& bench) {
    search::LULocalNormalisationFilter filter;
    run(bench, filter, 0);
}
BENCHMARK(BM_LowerUpperNormalisation)->ArgsProduct({{4, 16, 64}, {1, 8}});

void BM_DifferenceNormalisation(benchmark::State& bench) {
    search::NormalisationFilter filter;
    run(bench, filter, static_cast<int>(bench.range(2)));
}
BENCHMARK(BM_DifferenceNormalisation)->ArgsProduct({{4, 16, 64}, {1, 8}, {0, 16, 256}});

}  // namespace
