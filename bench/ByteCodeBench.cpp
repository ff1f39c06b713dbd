// Byte code runs for every guard, invariant and update of every explored
// transition: the cost of evaluating four typical compiled pieces on a fixed
// state, with the optimiser on and off. Instructions per second count the
// instructions on the executed path (counted once, outside the timed loop)
// times the evaluations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compiler/Program.h"
#include "tests/compiler/GuardPrograms.h"
#include "tests/compiler/TestModel.h"

using namespace model;
using namespace compiler;

namespace {

using compiler_test::GuardProgram;
using compiler_test::TestModel;

// Arguments: the program (0 discrete guard, 1 clock guard, 2 update,
// 3 function call) and whether the optimiser runs.
void BM_ByteCodeEvaluate(benchmark::State& run) {
    TestModel model;
    const bool optimising = run.range(1) != 0;
    base::Handle<Program> program = model.program(optimising);
    const std::vector<GuardProgram> pieces = compiler_test::emitGuardPrograms(*program, model);
    const GuardProgram& piece = pieces[static_cast<size_t>(run.range(0))];
    base::Handle<Expression> expression(new ProgramExpression(program, piece.start));
    const int64_t instructions = compiler_test::executedInstructions(*program, piece.start);
    if (expression->evaluate(model.state) != piece.expected) {
        run.SkipWithError("the program computes a wrong value");
        return;
    }
    for (auto _ : run) benchmark::DoNotOptimize(expression->evaluate(model.state));
    run.SetLabel(piece.name + (optimising ? " optimised" : " plain"));
    run.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions * run.iterations()), benchmark::Counter::kIsRate);
    run.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(run.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ByteCodeEvaluate)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

}  // namespace
