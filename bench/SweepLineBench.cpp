// The sweep-line list looks up the layer of every state it stores among its
// layers, kept ordered by value, and each layer carries a state set and a
// waiting order of its own: the speed of put with few and many live layers,
// and the memory a layer costs before it holds a state. A network of one
// process, the integers "progress" (the measure) and "id", and two clocks.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "StateWorld.h"
#include "model/Expression.h"
#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/PublicState.h"
#include "model/System.h"
#include "search/JobOptionKeys.h"
#include "search/sets/StorageStateSet.h"
#include "search/lists/SweepLayers.h"
#include "search/lists/SweepLinePassedWaitingList.h"
#include "search/lists/WaitingOrder.h"

using namespace model;

namespace {

class ReadProgress : public Expression {
public:
    void accept(ExpressionVisitor*) override {}
    int32_t evaluate(PublicState* state) override { return state->integers()[0]; }
};

using benchstates::ReleasingSink;

class World {
public:
    World() {
        clearGlobalTables();
        for (const char* clock : {"t(0)", "x", "y"}) ClockInfo::add(clock);
        VariableInfo::integers().add("progress", 0, 1 << 30, 0);
        VariableInfo::integers().add("id", 0, 1 << 30, 0);
        system_ = new System(1);
        base::Handle<Process> process(new Process(1, "P"));
        process->setLocation(0, system_->locations().add(0, 0, "l", false, false));
        process->setInitial(process->location(0));
        system_->addProcess(process);
        system_->progressMeasures().push_back({ExpressionHandle(), ExpressionHandle(new ReadProgress)});
        prototype_ = system_->initialState();
        // x in [0, 10], y - x <= 3.
        zones::constraint_t bounds[] = {{1, 0, zones::nonStrictBound(10)}, {2, 1, zones::nonStrictBound(3)}};
        prototype_->constrain(bounds, 2);
    }
    ~World() {
        prototype_->release();
        system_.reset();
        clearGlobalTables();
    }

    System& system() { return *system_; }

    // A new state from the pool with the given progress and id.
    GlobalState* state(int32_t progress, int32_t id) {
        GlobalState* state = prototype_->copy();
        state->integers()[0] = progress;
        state->integers()[1] = id;
        return state;
    }

    std::unique_ptr<search::SweepLinePassedWaitingList<search::StateKey>> makeList(ReleasingSink& sink) {
        std::unique_ptr<search::SweepLinePassedWaitingList<search::StateKey>> list(
            search::makeSweepLinePassedWaitingList(search::QueueOrderKind, 0, system_->progressMeasures()));
        const bool reduce = true;
        list->setOption(search::keys::SYSTEM, system_.get());
        list->setOption(search::keys::REDUCE, &reduce);
        list->connect(&sink);
        list->init();
        return list;
    }

private:
    base::Handle<System> system_;
    GlobalState* prototype_;
};

// States put between two clears: bounds the memory of one run. Every run
// makes two rounds, so that the pages first touched in fresh layers weigh
// the same whatever the speed.
constexpr int32_t kPutsPerRound = 1 << 16;

// Put of new states with `layers` live layers ahead of the line, the states
// spread over all of them in turn, so that a put mostly lands in a layer
// other than the current one.
void BM_SweepLinePut(benchmark::State& run) {
    const auto layers = static_cast<int32_t>(run.range(0));
    World world;
    ReleasingSink sink;
    auto list = world.makeList(sink);
    auto fill = [&] {
        list->clear();
        for (int32_t layer = 0; layer < layers; ++layer) {
            search::TransitionItem item{world.state(layer, 0), search::emptyEdgeArray()};
            list->put(&item);
        }
    };
    fill();
    int32_t id = 1;
    struct rusage usageBefore;
    getrusage(RUSAGE_SELF, &usageBefore);
    for (auto _ : run) {
        if (id == kPutsPerRound) {
            run.PauseTiming();
            fill();
            id = 1;
            run.ResumeTiming();
        }
        search::TransitionItem item{world.state(id % layers, id), search::emptyEdgeArray()};
        benchmark::DoNotOptimize(list->put(&item));
        ++id;
    }
    run.SetItemsProcessed(run.iterations());
    struct rusage usageAfter;
    getrusage(RUSAGE_SELF, &usageAfter);
    // Pages of fresh layers are faulted in as states land in them.
    run.counters["faults/put"] = static_cast<double>(usageAfter.ru_minflt - usageBefore.ru_minflt) /
                                 static_cast<double>(run.iterations());
    run.counters["layers"] = static_cast<double>(list->layers().layers().size());
}
BENCHMARK(BM_SweepLinePut)->Arg(1)->Arg(100)->Arg(1000)->Iterations(2 * kPutsPerRound);

// Put of states already stored, spread over `layers` live layers in turn:
// the look-up of the layer and the inclusion check, without the cost of
// storing (nor of the first touch of a layer's memory).
void BM_SweepLinePutCovered(benchmark::State& run) {
    constexpr int32_t kStates = 1 << 14;
    const auto layers = static_cast<int32_t>(run.range(0));
    World world;
    ReleasingSink sink;
    auto list = world.makeList(sink);
    for (int32_t id = 0; id < kStates; ++id) {
        search::TransitionItem item{world.state(id % layers, id), search::emptyEdgeArray()};
        list->put(&item);
    }
    int32_t id = 0;
    for (auto _ : run) {
        search::TransitionItem item{world.state(id % layers, id), search::emptyEdgeArray()};
        benchmark::DoNotOptimize(list->put(&item));
        id = (id + 1) % kStates;
    }
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_SweepLinePutCovered)->Arg(1)->Arg(100)->Arg(1000);

// Resident and mapped bytes of the process.
struct Footprint {
    long resident = 0;
    long mapped = 0;
};

Footprint footprint() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) pages = resident = 0;
        std::fclose(statm);
    }
    const long page = sysconf(_SC_PAGESIZE);
    return {resident * page, pages * page};
}

// The memory of an empty layer: a clone of the prototype set with its two
// storages made, and a clone of the prototype order. "resident" is what the
// layer costs the machine, "mapped" the address space it takes (bucket
// arrays mapped but untouched cost none of the former).
void BM_SweepLineEmptyLayerBytes(benchmark::State& run) {
    constexpr int kLayers = 256;
    World world;
    for (auto _ : run) {
        malloc_trim(0);
        const Footprint before = footprint();
        search::SweepLayers layers(search::makeStateOrder<search::StateKey>(search::QueueOrderKind),
                                   search::makeStorageStateSet(), 1);
        base::setOption(layers, search::keys::SYSTEM, &world.system());
        bool ahead = false;
        for (int32_t value = 0; value < kLayers; ++value) layers.layerFor(search::ProgressValue({value}), ahead);
        const Footprint after = footprint();
        run.counters["resident bytes/layer"] = static_cast<double>(after.resident - before.resident) / kLayers;
        run.counters["mapped bytes/layer"] = static_cast<double>(after.mapped - before.mapped) / kLayers;
    }
}
BENCHMARK(BM_SweepLineEmptyLayerBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
