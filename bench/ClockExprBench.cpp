// Clock guards and invariants are evaluated for every transition and delay
// of a search: evaluations per second of a conjunction of clock constraints
// over constant clocks and bounds on a state, by zone dimension and number of
// constraints. "Tightening" cuts the zone each time (the zone is put back
// between evaluations, a copy of dim * dim words); "Holding" meets a zone
// that already satisfies the constraints.
#include <benchmark/benchmark.h>

#include <string>

#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/StateProperties.h"
#include "model/System.h"

using namespace model;

namespace {

// One process of one location and dim - 1 clocks.
base::Handle<System> makeClockSystem(int dim) {
    clearGlobalTables();
    for (int clock = 0; clock < dim; ++clock) ClockInfo::add("c" + std::to_string(clock));
    base::Handle<System> system(new System(1));
    base::Handle<Process> process(new Process(1, "P"));
    process->setLocation(0, system->locations().add(0, 0, "l", false, false));
    process->setInitial(process->location(0));
    system->addProcess(process);
    return system;
}

// c_k <= bound, or c_k - c_(k+1) <= bound for every other constraint, over
// the first clocks.
TCTLExpressionHandle conjunction(int constraints, int dim, int32_t bound) {
    base::Handle<ClockExpr> formula;
    for (int k = 0; k < constraints; ++k) {
        int i = 1 + k % (dim - 1);
        int j = k % 2 == 0 ? 0 : 1 + (k + 1) % (dim - 1);
        ClockConstraint c(new Constant(i), new Constant(j), new Constant(bound), false, {i},
                          j == 0 ? std::set<int32_t>{} : std::set<int32_t>{j}, bound, bound);
        if (formula)
            formula->append({c});
        else
            formula = new ClockExpr(c);
    }
    return formula;
}

// A zone where every clock lies in [0, 20].
GlobalState* makeClockState(System& system) {
    GlobalState* state = system.initialState();
    state->delay();
    int dim = state->zone().dimension();
    for (int clock = 1; clock < dim; ++clock) {
        zones::constraint_t upper{clock, 0, zones::nonStrictBound(20)};
        state->constrain(&upper, 1);
    }
    return state;
}

void runEvaluation(benchmark::State& run, int32_t bound, bool restoreZone) {
    int dim = static_cast<int>(run.range(0));
    base::Handle<System> system = makeClockSystem(dim);
    TCTLExpressionHandle formula = conjunction(static_cast<int>(run.range(1)), dim, bound);
    GlobalState* state = makeClockState(*system);
    GlobalState* saved = state->copy();
    for (auto _ : run) {
        if (restoreZone) state->zone() = saved->zone();
        benchmark::DoNotOptimize(formula->evaluate(state));
    }
    saved->release();
    state->release();
    run.SetItemsProcessed(run.iterations());
}

void BM_ClockExprEvaluateTightening(benchmark::State& run) { runEvaluation(run, 5, true); }
void BM_ClockExprEvaluateHolding(benchmark::State& run) { runEvaluation(run, 100, false); }

BENCHMARK(BM_ClockExprEvaluateTightening)->ArgsProduct({{4, 16}, {1, 2, 4}});
BENCHMARK(BM_ClockExprEvaluateHolding)->ArgsProduct({{4, 16}, {1, 2, 4}});

}  // namespace
