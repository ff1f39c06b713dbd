// Every state of a search passes a state set's insert once: the speed of
// storing new states, of inserting covered ones (inclusion checks), of
// contains and of get, and the memory per stored state. A network of 4
// processes and 4 integers; zones of dimension 3, 8 and 16 with 1 or 16
// pairwise incomparable zones per discrete part.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/sets/AbstractStateSet.h"
#include "search/sets/SharedStateSet.h"
#include "search/sets/StorageStateSet.h"
#include "StateWorld.h"

using namespace model;

namespace {

using benchstates::residentBytes;
using benchstates::World;

struct SetKind {
    const char* name;
    std::function<std::unique_ptr<search::AbstractStateSet>()> make;
    bool reduce;
};

const std::vector<SetKind>& setKinds() {
    static const std::vector<SetKind> kinds{
        {"storage (reduce)", [] { return search::makeStorageStateSet(); }, true},
        {"storage (copy)", [] { return search::makeStorageStateSet(); }, false},
        {"shared", [] { return search::makeSharedStateSet(); }, true},
    };
    return kinds;
}

std::unique_ptr<search::AbstractStateSet> makeSet(World& world, const SetKind& kind) {
    std::unique_ptr<search::AbstractStateSet> set = kind.make();
    world.configure(*set, kind.reduce);
    set->init();
    return set;
}

// Discrete parts stored before the lookups.
constexpr uint32_t kStoredParts = 4096;

void label(benchmark::State& run, const SetKind& kind) {
    std::string text = kind.name;
    text += " dim ";
    text += std::to_string(run.range(1));
    text += ", ";
    text += std::to_string(run.range(2));
    text += " zone(s) per part";
    run.SetLabel(text);
}

// New states, each stored; the set starts afresh every 2^18 states.
void BM_StateSetInsertNew(benchmark::State& run) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = makeSet(world, kind);
    uint32_t n = 0;
    search::StateKey key = nullptr;
    for (auto _ : run) {
        benchmark::DoNotOptimize(set->insert(world.state(n), false, &key, false));
        if (++n == (1u << 18)) {
            run.PauseTiming();
            set = makeSet(world, kind);
            n = 0;
            run.ResumeTiming();
        }
    }
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

// Stores the states numbered 0 to count - 1, none locked.
void storeStates(search::AbstractStateSet& set, World& world, uint32_t count) {
    search::StateKey key = nullptr;
    for (uint32_t n = 0; n < count; ++n) set.insert(world.state(n), false, &key, false);
}

// Times lookup(set, state) on states covered by stored ones, one stored
// discrete part after the other.
template <class Lookup>
void timeCoveredLookups(benchmark::State& run, Lookup lookup) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = makeSet(world, kind);
    const uint32_t stored = kStoredParts * static_cast<uint32_t>(run.range(2));
    storeStates(*set, world, stored);
    uint32_t n = 0;
    for (auto _ : run) {
        lookup(*set, world.state(n, true));
        if (++n == stored) n = 0;
    }
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

// Inserting states covered by stored ones: one inclusion check each.
void BM_StateSetInsertCovered(benchmark::State& run) {
    search::StateKey key = nullptr;
    timeCoveredLookups(run, [&key](search::AbstractStateSet& set, GlobalState* covered) {
        benchmark::DoNotOptimize(set.insert(covered, false, &key, false));
    });
}

void BM_StateSetContains(benchmark::State& run) {
    timeCoveredLookups(run, [](search::AbstractStateSet& set, GlobalState* covered) {
        benchmark::DoNotOptimize(set.contains(covered));
    });
}

void BM_StateSetGet(benchmark::State& run) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = makeSet(world, kind);
    const uint32_t stored = kStoredParts * static_cast<uint32_t>(run.range(2));
    std::vector<search::StateKey> keys(stored);
    for (uint32_t n = 0; n < stored; ++n) set->insert(world.state(n), true, &keys[n], false);
    size_t n = 0;
    for (auto _ : run) {
        set->get(keys[n], world.reading());
        benchmark::DoNotOptimize(world.reading());
        if (++n == keys.size()) n = 0;
    }
    for (search::StateKey stored : keys) set->release(stored);
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

void lookupArguments(benchmark::internal::Benchmark* benchmark) {
    for (int kind = 0; kind < static_cast<int>(setKinds().size()); ++kind)
        for (int dim : {3, 8, 16})
            for (int zones : {1, 16}) benchmark->Args({kind, dim, zones});
}

BENCHMARK(BM_StateSetInsertNew)->Apply(lookupArguments);
BENCHMARK(BM_StateSetInsertCovered)->Apply(lookupArguments);
BENCHMARK(BM_StateSetContains)->Apply(lookupArguments);
BENCHMARK(BM_StateSetGet)->Apply(lookupArguments);

// Bytes per stored state: the growth of the resident memory while a new set
// stores n states (entries, storage records, bucket arrays), at dimension 8
// with 16 zones per discrete part. Large blocks are mapped on their own and
// the free memory of earlier runs goes back to the system first, so that
// reusing it does not hide the growth.
void BM_StateSetBytesPerState(benchmark::State& run) {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    const auto count = static_cast<uint32_t>(run.range(1));
    World world(8, 16);
    for (auto _ : run) {
        malloc_trim(0);
        const long before = residentBytes();
        auto set = makeSet(world, kind);
        storeStates(*set, world, count);
        const long after = residentBytes();
        run.counters["bytes/state"] = static_cast<double>(after - before) / count;
        run.counters["stored"] = set->size();
    }
    run.SetLabel(kind.name);
}
BENCHMARK(BM_StateSetBytesPerState)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        for (int kind = 0; kind < static_cast<int>(setKinds().size()); ++kind)
            for (int count : {100000, 1000000}) benchmark->Args({kind, count});
    })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
