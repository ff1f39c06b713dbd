// Compiling a model is what the client waits for after sending it, and
// generated models reach thousands of processes: the cost of
// Compiler::compile on a family of models of N processes of one template,
// written once as a template set and once as N instantiations. Reported per
// process: time, runtime edges, variable-table slots and code words. The
// time per process at N = 1000 should stay within a small factor of that at
// N = 10: no step may grow with the square of the model.
//
// The template: 6 locations (two with invariants over 8 global clocks),
// 8 edges whose guards mix clocks and integers, one select over 4 values, a
// send and a receive on a global channel array indexed by the process's id,
// and two local variables. With the call variant, an update calls a
// template function that has a local and a ranged loop.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Object.h"
#include "compiler/Compiler.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "model/GlobalTables.h"
#include "model/System.h"

using namespace model;
using namespace compiler;

namespace {

// The family member of n processes; asSet: a template set, else n
// instantiations of a template with a constant parameter.
std::string familyModel(int n, bool asSet, bool withCall) {
    const std::string count = std::to_string(n);
    std::string text = "const int N = " + count + "; clock c[8]; chan ch[N]; int[0,100] g;\n";
    text += asSet ? "process P(const int[0, N-1] +id) {\n" : "process P(const int[0, N-1] id) {\n";
    text += "  int[0,7] v; int[0,3] w;\n";
    if (withCall) text += "  int f(int a) { int t = a; for (j : int[0,3]) { t = t + j; } return t % 8; }\n";
    text += "  state L0 { c[id % 8] <= 10 }, L1, L2 { c[(id + 1) % 8] <= 20 }, L3, L4, L5;\n"
            "  init L0;\n"
            "  trans L0 -> L1 { guard c[id % 8] >= 2 && v < 5; sync ch[id]!; assign v = ";
    text += withCall ? "f(w)" : "(w + id) % 8";
    text += "; },\n"
            "    L1 -> L2 { select s : int[0,3]; guard c[(id + 1) % 8] < 7 && w != s; assign w = s, c[id % 8] = 0; },\n"
            "    L2 -> L3 { guard c[0] - c[1] <= 4 && g > 3; assign g = (g + 1) % 100; },\n"
            "    L3 -> L4 { sync ch[(id + 1) % N]?; assign v = (v + 1) % 8; },\n"
            "    L4 -> L5 { guard c[2] > 1 && w >= 1; assign c[2] = 0; },\n"
            "    L5 -> L0 { guard v == w; assign v = 0, w = 0; },\n"
            "    L1 -> L0 { guard c[3] >= 3 && g < 50; },\n"
            "    L4 -> L2 { guard c[4] <= 8 && v > 2; assign w = w / 2; };\n"
            "}\n";
    if (asSet) return text + "system P;";
    std::string system = "system ";
    for (int k = 0; k < n; ++k) {
        const std::string index = std::to_string(k);
        text += 'P';
        text += index;
        text += " = P(";
        text += index;
        text += ");\n";
        system += k > 0 ? ", P" : "P";
        system += index;
    }
    return text + system + ";";
}

// Arguments: the number of processes, the form (0 a template set, 1
// instantiations) and whether an update calls a template function.
void BM_CompileProcessFamily(benchmark::State& run) {
    const int processes = static_cast<int>(run.range(0));
    const bool asSet = run.range(1) == 0;
    const bool withCall = run.range(2) != 0;
    clearGlobalTables();
    const std::string text = familyModel(processes, asSet, withCall);
    VORN::TimedAutomataSystem model;
    if (!VORN::loadTextBuffer(text.c_str(), model, true)) {
        run.SkipWithError("the generated model does not load");
        return;
    }
    size_t edges = 0;
    uint32_t slots = 0;
    int32_t words = 0;
    for (auto _ : run) {
        base::Handle<Compiler> compiler(new Compiler(&model));
        base::Handle<System> system;
        try {
            system = compiler->compile();
        } catch (const std::exception& failure) {
            run.SkipWithError(failure.what());
            break;
        }
        run.PauseTiming();
        edges = 0;
        for (const base::Handle<Process>& process : system->processes()) edges += process->getEdges().size();
        slots = compiler->variables()->size();
        words = compiler->program()->size();
        system.reset();
        compiler.reset();
        clearGlobalTables();
        run.ResumeTiming();
    }
    clearGlobalTables();
    const double perProcess = 1.0 / processes;
    // Inverted rate of processes per nanosecond: nanoseconds per process.
    run.counters["ns_per_process"] = benchmark::Counter(
        processes * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    run.counters["edges_per_process"] = static_cast<double>(edges) * perProcess;
    run.counters["slots_per_process"] = static_cast<double>(slots) * perProcess;
    run.counters["words_per_process"] = static_cast<double>(words) * perProcess;
}

BENCHMARK(BM_CompileProcessFamily)
    ->ArgsProduct({{10, 100, 1000}, {0, 1}, {0, 1}})
    ->ArgNames({"processes", "instantiated", "call"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
