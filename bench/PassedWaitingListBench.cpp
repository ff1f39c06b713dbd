// The simple passed/waiting list is the memory of every reachability search:
// each successor passes its put, each explored state its tryGet, get and
// release. Over the storage-backed set with REDUCE true (the server's
// default) and false, with a queue and a stack: put of new states, put of
// covered states, the take-out cycle, and the memory per stored state.
// Zones of dimension 3, 8 and 16, four pairwise incomparable zones per
// discrete part.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "search/lists/SimplePassedWaitingList.h"
#include "StateWorld.h"

using namespace model;

namespace {

using benchstates::ReleasingSink;
using benchstates::World;
using List = search::SimplePassedWaitingList<search::StateKey>;

constexpr int kZonesPerPart = 4;

struct ListKind {
    const char* name;
    bool reduce;
    int order;
};

const std::vector<ListKind>& listKinds() {
    static const std::vector<ListKind> kinds{
        {"reduce, queue", true, search::QueueOrderKind},
        {"reduce, stack", true, search::StackOrderKind},
        {"copy, queue", false, search::QueueOrderKind},
        {"copy, stack", false, search::StackOrderKind},
    };
    return kinds;
}

struct Bench {
    Bench(benchmark::State& run, int dim) : world(dim, kZonesPerPart) {
        const ListKind& kind = listKinds()[static_cast<size_t>(run.range(0))];
        list = search::makeSimplePassedWaitingList(kind.order, 0);
        world.configure(*list, kind.reduce);
        list->connect(&sink);
        list->init();
        list->clear();
        std::string text = kind.name;
        text += " dim ";
        text += std::to_string(dim);
        run.SetLabel(text);
    }
    // A pool copy of state n (or of the state inside it) put into the list,
    // as a successor filter hands it over.
    bool put(uint32_t n, bool covered = false) {
        search::TransitionItem item{world.state(n, covered)->copy(), search::emptyEdgeArray()};
        return list->put(&item);
    }

    World world;
    ReleasingSink sink;
    std::unique_ptr<List> list;
};

// States put before the covered puts and the take-outs.
constexpr uint32_t kStored = 1u << 16;

void BM_SimpleListPutNew(benchmark::State& run) {
    Bench bench(run, static_cast<int>(run.range(1)));
    uint32_t n = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(bench.put(n));
        if (++n == (1u << 18)) {
            run.PauseTiming();
            bench.list->clear();
            n = 0;
            run.ResumeTiming();
        }
    }
    run.SetItemsProcessed(run.iterations());
}

// Each put is covered by a stored state: one inclusion check, no storage.
void BM_SimpleListPutCovered(benchmark::State& run) {
    Bench bench(run, static_cast<int>(run.range(1)));
    for (uint32_t n = 0; n < kStored; ++n) bench.put(n);
    uint32_t n = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(bench.put(n, true));
        if (++n == kStored) n = 0;
    }
    run.SetItemsProcessed(run.iterations());
}

// tryGet, get into a state and release(false): one explored state each.
void BM_SimpleListTakeOut(benchmark::State& run) {
    Bench bench(run, static_cast<int>(run.range(1)));
    GlobalState* into = bench.world.reading();
    search::GlobalStateReference* reference = nullptr;
    uint32_t round = 0;
    for (auto _ : run) {
        if (!bench.list->tryGet(&reference)) {
            run.PauseTiming();
            bench.list->clear();
            // A new round of states, so that the storages do not only
            // reuse what the last round freed.
            for (uint32_t n = 0; n < kStored; ++n) bench.put(n + (round & 1) * kStored);
            ++round;
            run.ResumeTiming();
            bench.list->tryGet(&reference);
        }
        reference->get(into);
        reference->release(false);
        benchmark::DoNotOptimize(into);
    }
    run.SetItemsProcessed(run.iterations());
}

void listArguments(benchmark::internal::Benchmark* benchmark) {
    for (int kind = 0; kind < static_cast<int>(listKinds().size()); ++kind)
        for (int dim : {3, 8, 16}) benchmark->Args({kind, dim});
}

BENCHMARK(BM_SimpleListPutNew)->Apply(listArguments);
BENCHMARK(BM_SimpleListPutCovered)->Apply(listArguments);
BENCHMARK(BM_SimpleListTakeOut)->Apply(listArguments);

// Bytes per stored state: the growth of the resident memory while a new list
// takes n states, each stored and waiting (set entries, storage records,
// bucket arrays, waiting keys), at dimension 8. Large blocks are mapped on
// their own and earlier free memory goes back to the system first, so that
// reusing it does not hide the growth.
void BM_SimpleListBytesPerState(benchmark::State& run) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const auto count = static_cast<uint32_t>(run.range(1));
    for (auto _ : run) {
        malloc_trim(0);
        const long before = benchstates::residentBytes();
        Bench bench(run, 8);
        for (uint32_t n = 0; n < count; ++n) bench.put(n);
        const long after = benchstates::residentBytes();
        run.counters["bytes/state"] = static_cast<double>(after - before) / count;
        run.counters["stored"] = bench.list->storedCount();
        bench.list->clear();
    }
}
BENCHMARK(BM_SimpleListBytesPerState)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        for (int kind : {0, 2})
            for (int count : {100000, 1000000}) benchmark->Args({kind, count});
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
