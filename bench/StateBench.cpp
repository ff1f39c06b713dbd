// States are copied, compared and released for every successor of a search:
// the cost of a copy through the pool and of comparing two discretely equal
// states, by zone dimension.
#include <benchmark/benchmark.h>

#include <string>

#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"

using namespace model;

namespace {

constexpr int kProcesses = 4;
constexpr int kIntegers = 16;

std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// A system of 4 processes of 2 locations, 16 integers and dim - 1 clocks.
base::Handle<System> makeSystem(int dim) {
    clearGlobalTables();
    for (int clock = 0; clock < dim; ++clock) ClockInfo::add(numbered("c", clock));
    for (int integer = 0; integer < kIntegers; ++integer)
        VariableInfo::integers().add(numbered("i", integer), 0, 100, integer);
    base::Handle<System> system(new System(2 * kProcesses));
    for (int number = 0; number < kProcesses; ++number) {
        base::Handle<Process> process(new Process(2, numbered("P", number)));
        for (int local = 0; local < 2; ++local)
            process->setLocation(local, system->locations().add(number, local, "l", false, false));
        process->setInitial(process->location(0));
        system->addProcess(process);
    }
    return system;
}

// A zone with some bounds between every pair of clocks.
GlobalState* makeState(System& system) {
    GlobalState* state = system.initialState();
    state->delay();
    int dim = state->zone().dimension();
    for (int clock = 1; clock < dim; ++clock) {
        zones::constraint_t upper{clock, 0, zones::nonStrictBound(10 * clock)};
        state->constrain(&upper, 1);
    }
    return state;
}

void BM_StateCopyRelease(benchmark::State& run) {
    base::Handle<System> system = makeSystem(static_cast<int>(run.range(0)));
    GlobalState* state = makeState(*system);
    for (auto _ : run) {
        GlobalState* copy = state->copy();
        benchmark::DoNotOptimize(copy);
        copy->release();
    }
    state->release();
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_StateCopyRelease)->Arg(3)->Arg(9)->Arg(33);

void BM_StateRelationOfDiscretelyEqual(benchmark::State& run) {
    base::Handle<System> system = makeSystem(static_cast<int>(run.range(0)));
    GlobalState* larger = makeState(*system);
    GlobalState* smaller = larger->copy();
    zones::constraint_t tighter{1, 0, zones::nonStrictBound(5)};
    smaller->constrain(&tighter, 1);
    for (auto _ : run) benchmark::DoNotOptimize(larger->relation(*smaller));
    larger->release();
    smaller->release();
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_StateRelationOfDiscretelyEqual)->Arg(3)->Arg(9)->Arg(33);

}  // namespace
