// Compiled guards run for every transition the search explores: the cost of
// evaluating guards as the compiler makes them from model text, on a fixed
// state, with the optimiser on and off. A bare bool needs no byte code at
// all (the guard is the variable itself). Instructions per second count the
// instructions on the path the fixed state takes (counted once, outside the
// timed loop) times the evaluations.
#include <benchmark/benchmark.h>

#include <string>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "tests/compiler/CompiledModel.h"
#include "tests/compiler/GuardPrograms.h"
#include "zones/Dbm.h"

using namespace model;
using namespace compiler;

namespace {

using compiler_test::CompiledModel;

const char* const kGuards[] = {
    "b",
    "a[n] > m && n <= 3",
    "forall (k : int[0,7]) a[k % 4] >= 0",
    "x - y <= 3 && x >= 2",
};

// n = 2, m = 1, a = {5, 6, 7, 8}, b = 1; clocks x in [2, 10] and y in
// [0, 5]: every guard holds.
void setFixedState(CompiledModel& compiled) {
    compiled.integer("n") = 2;
    compiled.integer("m") = 1;
    for (int k = 0; k < 4; ++k) compiled.integer("a[" + std::to_string(k) + "]") = 5 + k;
    compiled.integer("b") = 1;
    GlobalState& state = *compiled.state;
    zones::dbmInit(state.zone().bounds(), state.zone().dimension());
    const zones::constraint_t zone[] = {
        {1, 0, zones::nonStrictBound(10)},
        {0, 1, zones::nonStrictBound(-2)},
        {2, 0, zones::nonStrictBound(5)},
    };
    state.constrain(zone, 3);
}

// Arguments: the guard (0 to 3, as listed above) and whether the optimiser
// runs.
void BM_CompiledGuardEvaluate(benchmark::State& run) {
    const bool optimising = run.range(1) != 0;
    const bool before = Program::optimisingByDefault();
    Program::setOptimisingByDefault(optimising);
    CompiledModel compiled(compiler_test::kGlobals);
    compiled.layOut();
    Program::setOptimisingByDefault(before);
    setFixedState(compiled);

    const std::string text = kGuards[run.range(0)];
    const ExpressionHandle guard = compiled.compiler->makeExpression(compiled.parse(text));
    auto* code = dynamic_cast<ProgramExpression*>(guard.get());
    const int64_t instructions =
        code != nullptr ? compiler_test::executedInstructions(*code->program(), code->start(), compiled.state) : 0;
    if (guard->evaluate(compiled.state) != 1) {
        run.SkipWithError("the guard does not hold on the fixed state");
        return;
    }
    for (auto _ : run) benchmark::DoNotOptimize(guard->evaluate(compiled.state));
    run.SetLabel(text + (optimising ? " optimised" : " plain") + (code != nullptr ? "" : " (no byte code)"));
    run.counters["instructions/evaluation"] = static_cast<double>(instructions);
    run.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions * run.iterations()), benchmark::Counter::kIsRate);
    run.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompiledGuardEvaluate)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

}  // namespace
