// The bit-state list trades completeness for memory: every explored state
// costs one bit of a table of 2^27 bits, waiting states live in a shared
// set until they are explored. States per second (put of a new successor,
// then its tryGet, get and release), the bytes per explored state after
// 10^6 states, and the price of the bit index (a mask for the power-of-two
// count used in practice, a remainder otherwise).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include "search/lists/BitStateHashingPassedWaitingList.h"
#include "search/JobOptionKeys.h"
#include "search/sets/StateBit.h"
#include "StateWorld.h"

namespace {

using benchstates::ReleasingSink;
using benchstates::World;
using List = search::BitStateHashingPassedWaitingList<search::StateKey>;

constexpr int kZonesPerPart = 4;
constexpr int kBits = 1 << 27;

struct Bench {
    explicit Bench(int dim) : world(dim, kZonesPerPart) {
        list = search::makeBitStateHashingPassedWaitingList(search::QueueOrderKind);
        // REDUCE is true only for representation 1, never for this list.
        world.configure(*list, false);
        list->setOption(search::keys::PASSEDSIZE, &kBits);
        list->connect(&sink);
        list->init();
        list->clear();
    }
    // State n as a new successor: put, then explored at once.
    void explore(uint32_t n) {
        search::TransitionItem item{world.state(n)->copy(), search::emptyEdgeArray()};
        list->put(&item);
        search::GlobalStateReference* reference = nullptr;
        while (list->tryGet(&reference)) {
            reference->get(world.reading());
            reference->release(false);
        }
    }

    World world;
    ReleasingSink sink;
    std::unique_ptr<List> list;
};

void BM_BitStateListStates(benchmark::State& run) {
    const int dim = static_cast<int>(run.range(0));
    Bench bench(dim);
    uint32_t n = 0;
    for (auto _ : run) {
        bench.explore(n);
        if (++n == (1u << 20)) {
            run.PauseTiming();
            bench.list->clear();
            n = 0;
            run.ResumeTiming();
        }
    }
    run.SetItemsProcessed(run.iterations());
    run.SetLabel("dim " + std::to_string(dim));
}
BENCHMARK(BM_BitStateListStates)->Arg(3)->Arg(8)->Arg(16);

// The growth of the resident memory over 10^6 explored states, divided by
// their number: the table's pages as they are touched, and the waiting
// states' interned parts.
void BM_BitStateListBytesPerState(benchmark::State& run) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    constexpr uint32_t kCount = 1000000;
    for (auto _ : run) {
        malloc_trim(0);
        const long before = benchstates::residentBytes();
        Bench bench(8);
        for (uint32_t n = 0; n < kCount; ++n) bench.explore(n);
        const long after = benchstates::residentBytes();
        run.counters["bytes/state"] = static_cast<double>(after - before) / kCount;
        run.counters["table bytes/state"] = static_cast<double>(kBits / 8) / kCount;
    }
    run.SetLabel("dim 8, 2^27 bits");
}
BENCHMARK(BM_BitStateListBytesPerState)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bit index of 2^16 hashes: count 2^27 (mask) against 2^27 - 1
// (remainder).
void BM_BitIndex(benchmark::State& run) {
    search::BitTable table(static_cast<int>(run.range(0)));
    uint32_t hash = 0x9e3779b9u;
    for (auto _ : run) {
        for (int i = 0; i < (1 << 16); ++i) {
            hash = hash * 1664525u + 1013904223u;
            benchmark::DoNotOptimize(table.indexOf(hash));
        }
    }
    run.SetItemsProcessed(run.iterations() << 16);
}
BENCHMARK(BM_BitIndex)->Arg(kBits)->Arg(kBits - 1);

}  // namespace
