// The liveness searches on N independent timers (N = 2 to 6): template T
// with `const int id` and a clock x, A (initial, x <= 2) and B (x <= 2),
// edges A -> B and B -> A on x >= 1 resetting x. Both properties hold:
// - T1.A --> T1.B: a full reachability search and a liveness search for
//   "not T1.B" from every state with T1 in A;
// - A<> T1.B: the liveness search for "not T1.B" from the initial state.
// Counters: states pushed on the depth-first stack per second, cycle tests
// per pushed state, stored states, and heap allocations per pushed state
// (the target is none outside the state storage).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocationCount.h"
#include "compiler/Compiler.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "model/ControlState.h"
#include "model/GlobalTables.h"
#include "model/HeldState.h"
#include "model/PublicState.h"
#include "model/System.h"
#include "model/TCTLConnectives.h"
#include "model/TCTLExpressionAdaptor.h"
#include "search/FilterConfiguration.h"
#include "search/JobOptionKeys.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/ReachabilityFilter.h"
#include "verifier/LeadsToChecker.h"
#include "verifier/LivenessChecker.h"
#include "verifier/Options.h"
#include "verifier/SearchLists.h"
#include "zones/Cdd.h"

using namespace model;
using namespace compiler;

namespace {

namespace keys = search::keys;

std::string timers(int n) {
    std::string text =
        "process T(const int id) {\n"
        "  clock x;\n"
        "  state A { x <= 2 }, B { x <= 2 };\n"
        "  init A;\n"
        "  trans A -> B { guard x >= 1; assign x = 0; },\n"
        "    B -> A { guard x >= 1; assign x = 0; };\n"
        "}\n";
    std::string system = "system ";
    for (int k = 1; k <= n; ++k) {
        const std::string index = std::to_string(k);
        text += "T" + index + " = T(" + index + ");\n";
        system += (k > 1 ? ", T" : "T") + index;
    }
    return text + system + ";";
}

// Process 0 (T1) is in its location `local`.
class InLocation : public Expression {
public:
    explicit InLocation(int local) : local_(local) {}
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState* state) override { return state->location(0)->localIndex() == local_ ? 1 : 0; }

private:
    int local_;
};

TCTLExpressionHandle inLocation(int local) { return new TCTLExpressionAdaptor(new InLocation(local)); }

class StopOwner : public pipeline::Sink<std::pair<int, int>> {
public:
    explicit StopOwner(pipeline::Connectable& owner) : owner_(owner) {}
    bool put(std::pair<int, int>*) override {
        found = true;
        owner_.setOption(keys::STOP, nullptr);
        return true;
    }
    bool found = false;

private:
    pipeline::Connectable& owner_;
};

template <class Checker>
void configure(Checker& checker, System& system, search::NormalisationInfo& info, TCTLExpression* formula) {
    static const bool kNoLU = false;
    static const int kPassedSize = 1 << 20;
    checker.setOption(keys::PASSEDLISTFACTORY, &verifier::makePassedList);
    checker.setOption(keys::SYSTEM, &system);
    checker.setOption(keys::TRACESTORE, nullptr);
    checker.setOption(keys::EXPRESSION_INFO, &info);
    checker.setOption(keys::EXPRESSION, formula);
    checker.setOption(keys::PASSEDSIZE, &kPassedSize);
    checker.setOption(keys::EXTRAPOLATE_LU, &kNoLU);
}

// Arguments: the number of timers, 0 for A<> T1.B and 1 for T1.A --> T1.B.
void BM_Liveness(benchmark::State& run) {
    const int n = static_cast<int>(run.range(0));
    const bool leadsTo = run.range(1) != 0;
    clearGlobalTables();
    VORN::TimedAutomataSystem document;
    if (!VORN::loadTextBuffer(timers(n).c_str(), document, true)) {
        run.SkipWithError("the timers do not load");
        return;
    }
    base::Handle<Compiler> compiler(new Compiler(&document));
    base::Handle<System> system = compiler->compile();
    system->prepare();
    // The model checker's table sizes, and no statistics printed on every
    // collection.
    zones::ddInit(64, 10000, 10000);
    zones::ddSetCollectHook(nullptr);
    zones::ddSetRehashHook(nullptr);
    zones::ddAddClocks(ClockInfo::size());
    verifier::Options options;
    options.representation = 0;
    options.order = 0;
    verifier::setListOptions(options);
    search::FilterConfiguration registry;
    search::NormalisationInfo info;
    system->accept(&info);
    TCTLExpressionHandle notB = inLocation(1)->negate();
    TCTLExpressionHandle carrier = new OrExpr(inLocation(0), inLocation(1));

    long pushes = 0;
    long cycleTests = 0;
    long allocations = 0;
    for (auto _ : run) {
        std::unique_ptr<search::ReachabilityFilter> reach;
        std::unique_ptr<verifier::LivenessChecker> liveness;
        std::unique_ptr<verifier::LeadsToChecker> checker;
        pipeline::CompoundFilter<GlobalState, std::pair<int, int>>* search = nullptr;
        if (leadsTo) {
            reach = search::makeReachabilityFilter(registry);
            static const bool kNo = false;
            static const bool kSilent = true;
            reach->setOption(keys::REUSE, &kNo);
            reach->setOption(keys::PWLISTFACTORY, &verifier::makePassedWaitingList);
            reach->setOption(keys::SYSTEM, system.get());
            reach->setOption(keys::TRACESTORE, nullptr);
            reach->setOption(keys::EXPRESSION_INFO, &info);
            reach->setOption(keys::SILENT, &kSilent);
            checker = verifier::makeLeadsToChecker(*reach, registry);
            configure(*checker, *system, info, carrier.get());
            search = checker.get();
        } else {
            liveness = verifier::makeLivenessChecker(registry);
            configure(*liveness, *system, info, notB.get());
            search = liveness.get();
        }
        StopOwner sink(*search);
        search->connect(&sink);
        search->init();
        HeldState initial(system->initialState());
        const long before = bench::allocationCount();
        search->put(initial.get());
        allocations += bench::allocationCount() - before;
        const verifier::LivenessChecker& used = leadsTo ? checker->liveness() : *liveness;
        pushes += used.stack().pushes();
        cycleTests += used.stack().cycleTests();
        search->finish();
        if (sink.found) run.SkipWithError("the property does not hold");
    }
    run.counters["pushes_per_second"] = benchmark::Counter(static_cast<double>(pushes), benchmark::Counter::kIsRate);
    const double perPush = pushes > 0 ? 1.0 / static_cast<double>(pushes) : 0.0;
    run.counters["cycle_tests_per_push"] = static_cast<double>(cycleTests) * perPush;
    run.counters["stored_states"] = static_cast<double>(pushes) / static_cast<double>(run.iterations());
    run.counters["allocations_per_push"] = static_cast<double>(allocations) * perPush;
    notB = nullptr;
    carrier = nullptr;
    system = nullptr;
    compiler = nullptr;
    zones::ddDone();
    clearGlobalTables();
}

BENCHMARK(BM_Liveness)
    ->ArgsProduct({{2, 3, 4, 5, 6}, {0, 1}})
    ->ArgNames({"timers", "leadsto"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
