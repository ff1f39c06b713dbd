// Searches of properties with `deadlock` ("A[] not deadlock" above all)
// compute the deadlocked part of every state they meet:
// - BM_DeadlockedPart: one deadlocked part (its zones) for a location with 1, 4 and 16
//   enabled edges, at zone dimensions 3 and 8. Every edge loops with an
//   upper-bound guard on one clock, so each leaves a different part of the
//   delayed zone deadlocked.
// - BM_DeadlockedPartByClocks and BM_DeadlockPropertyByClocks: the clock
//   ladder of N clocks c_i, location A under c_i <= i + 5 for every i, N
//   edges A -> B on c_i >= i + 1 resetting c_i and N edges back; the state
//   is A with the zone c_i <= i + 5. Its deadlocked part is empty, or, with
//   the last guard out of reach (c_N >= N + 10), the one zone where c_N
//   leads every other clock by more than 4 past its guard. Subtracting the
//   time predecessors of the pre-images one by one grows exponentially with
//   N here (ten clocks took a second, twelve more than a minute). The
//   property "E<> P.A && deadlock" is checked from that state.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lang/TimedAutomataSystem.h"
#include "lang/xml/ModelLoading.h"
#include "model/ClockConstraint.h"
#include "model/ClockExpr.h"
#include "model/Expression.h"
#include "model/GlobalTables.h"
#include "model/Process.h"
#include "model/System.h"
#include "search/deadlock/DeadlockHelper.h"
#include "search/JobOptionKeys.h"
#include "verifier/AbstractJob.h"
#include "verifier/ModelChecker.h"
#include "verifier/PropertyBuilder.h"
#include "zones/Cdd.h"
#include "zones/Dbm.h"

using namespace model;

namespace {

// The number of zones of the deadlocked part of the state.
int deadlockedZoneCount(search::DeadlockHelper& helper, GlobalState* state) {
    int count = 0;
    helper.deadlockedZones(state, [&count](const zones::raw_t*) { ++count; });
    return count;
}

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
        for (auto _ : run) benchmark::DoNotOptimize(deadlockedZoneCount(*helper, state));
        run.SetItemsProcessed(run.iterations());
        state->release();
    }
    zones::ddDone();
    system.reset();
    clearGlobalTables();
}
BENCHMARK(BM_DeadlockedPart)->ArgsProduct({{3, 8}, {1, 4, 16}});

std::string clockLadder(int clocks, bool lastOutOfReach) {
    std::string declaration = "clock ";
    std::string invariant;
    std::string edges;
    for (int i = 1; i <= clocks; ++i) {
        const std::string c = "c" + std::to_string(i);
        const int guard = lastOutOfReach && i == clocks ? clocks + 10 : i + 1;
        declaration += c + (i < clocks ? ", " : ";\n");
        invariant += (i > 1 ? " && " : "") + c + " <= " + std::to_string(i + 5);
        edges += "A -> B { guard " + c + " >= " + std::to_string(guard) + "; assign " + c + " = 0; }, B -> A {}";
        edges += i < clocks ? ",\n" : ";\n";
    }
    return declaration + "process P() {\n  state A { " + invariant + " }, B;\n  init A;\n  trans " + edges +
           "}\nsystem P;";
}

// The zone c_i <= i + 5 of the clock ladder.
void ladderZone(zones::raw_t* bounds, int dim) {
    zones::dbmInit(bounds, dim);
    for (int i = 1; i < dim; ++i) zones::dbmConstrain(bounds, dim, i, 0, zones::nonStrictBound(i + 5));
}

// The search starts from A with the ladder's zone.
class LadderJob : public verifier::AbstractJob {
public:
    LadderJob(base::Handle<System> system, const verifier::PropertyEntry& entry)
        : system_(std::move(system)), entry_(entry) {}
    void setTraces(search::TraceHandle, search::TraceHandle) override {}
    void setResult(int value) override { result = value; }
    int getPropertyType() const override { return entry_.type; }
    VORN::expression_t getExpression() const override { return entry_.expression; }
    search::StatisticsCollector* getStatistics() const override { return nullptr; }
    void progress() override {}
    void initialiseState(GlobalState* state) override {
        GlobalState* initial = system_->initialState();
        state->assign(*initial);
        initial->release();
        ladderZone(state->zone().bounds(), state->zone().dimension());
    }
    [[noreturn]] void error(const char* text) override { throw std::runtime_error(text); }

    int result = 0;

private:
    base::Handle<System> system_;
    verifier::PropertyEntry entry_;
};

// The ladder loaded into a model checker, which runs the diagram package.
struct LoadedLadder {
    LoadedLadder(int clocks, bool lastOutOfReach) {
        clearGlobalTables();
        loaded = VORN::loadTextBuffer(clockLadder(clocks, lastOutOfReach).c_str(), record, true);
        if (!loaded) return;
        verifier::Options options{};
        options.representation = 1;
        options.reduction = 1;
        options.passedSetSize = 1 << 20;
        checker = new verifier::ModelChecker(&record, options);
    }
    ~LoadedLadder() { checker.reset(); }

    VORN::TimedAutomataSystem record;
    base::Handle<verifier::ModelChecker> checker;
    bool loaded = false;
};

// Arguments: the number of clocks, and 1 for the last guard out of reach.
void BM_DeadlockedPartByClocks(benchmark::State& run) {
    LoadedLadder ladder(static_cast<int>(run.range(0)), run.range(1) != 0);
    if (!ladder.loaded) {
        run.SkipWithError("the ladder does not load");
        return;
    }
    base::Handle<System> system = ladder.checker->getSystem();
    base::Handle<search::DeadlockHelper> helper(new search::DeadlockHelper);
    base::setOption(*helper, search::keys::SYSTEM, system.get());
    helper->init();
    GlobalState* state = system->initialState();
    ladderZone(state->zone().bounds(), state->zone().dimension());
    for (auto _ : run) benchmark::DoNotOptimize(deadlockedZoneCount(*helper, state));
    state->release();
    helper.reset();
}
BENCHMARK(BM_DeadlockedPartByClocks)
    ->ArgsProduct({{10, 12, 16, 20}, {0, 1}})
    ->ArgNames({"clocks", "deadlocked"})
    ->Unit(benchmark::kMillisecond);

// Arguments: the number of clocks, and 1 for the last guard out of reach
// (the property then holds at the start).
void BM_DeadlockPropertyByClocks(benchmark::State& run) {
    LoadedLadder ladder(static_cast<int>(run.range(0)), run.range(1) != 0);
    if (!ladder.loaded) {
        run.SkipWithError("the ladder does not load");
        return;
    }
    const int expected = run.range(1) != 0 ? verifier::kSatisfied : verifier::kNotSatisfied;
    for (auto _ : run) {
        base::Handle<verifier::PropertyBuilder> builder = ladder.checker->getPropertyBuilder();
        builder->parse("E<> P.A && deadlock");
        base::Handle<LadderJob> job(new LadderJob(ladder.checker->getSystem(), builder->getProperties().front()));
        builder.reset();
        ladder.checker->check(job.get());
        if (job->result != expected) run.SkipWithError("wrong verdict");
    }
}
BENCHMARK(BM_DeadlockPropertyByClocks)
    ->ArgsProduct({{10, 12, 16, 20}, {0, 1}})
    ->ArgNames({"clocks", "deadlocked"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
