// Every state of a search passes a state set's insert once: the speed of
// storing new states, of inserting covered ones (inclusion checks), of
// contains and of get, and the memory per stored state. A network of 4
// processes and 4 integers; zones of dimension 3, 8 and 16 with 1 or 16
// pairwise incomparable zones per discrete part.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/GlobalState.h"
#include "model/GlobalTables.h"
#include "model/System.h"
#include "search/AbstractStateSet.h"
#include "search/JobOptionKeys.h"
#include "search/SharedStateSet.h"
#include "search/StorageStateSet.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kIntegers = 4;

struct SetKind {
    const char* name;
    std::function<search::AbstractStateSet*()> make;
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

std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// The network with dim - 1 clocks, its sets and the states inserted.
class World {
public:
    World(int dim, int zonesPerPart) : zonesPerPart_(zonesPerPart) {
        clearGlobalTables();
        for (int clock = 0; clock < dim; ++clock) ClockInfo::add(numbered("c", clock));
        for (int integer = 0; integer < kIntegers; ++integer)
            VariableInfo::integers().add(numbered("i", integer), 0, 1 << 20, 0);
        VariableInfo::metas().add("#depth", 0, 1 << 20, 0);
        system_ = new System(2 * kProcesses);
        for (int number = 0; number < kProcesses; ++number) {
            base::Handle<Process> process(new Process(2, numbered("P", number)));
            for (int local = 0; local < 2; ++local)
                process->setLocation(local, system_->locations().add(number, local, "l", false, false));
            process->setInitial(process->location(0));
            system_->addProcess(process);
        }
        // Zone k: x1 in [k, k + 20], x2 in [0, 40 - k]; the other clocks
        // bounded and tied to x1. Pairwise incomparable.
        for (int k = 0; k < zonesPerPart; ++k) {
            states_.push_back(zoneState(dim, k, 0));
            covered_.push_back(zoneState(dim, k, 1));
        }
        reading_ = system_->initialState();
    }

    ~World() {
        for (GlobalState* state : states_) state->release();
        for (GlobalState* state : covered_) state->release();
        reading_->release();
        system_.reset();
        clearGlobalTables();
    }

    std::unique_ptr<search::AbstractStateSet> makeSet(const SetKind& kind) {
        std::unique_ptr<search::AbstractStateSet> set(kind.make());
        set->setProperty(search::keys::SYSTEM, system_.get());
        set->setProperty(search::keys::REDUCE, &kind.reduce);
        set->init();
        return set;
    }

    // The state of number n: discrete part n / zonesPerPart, zone n mod
    // zonesPerPart; with `covered` a zone strictly inside that one.
    GlobalState* state(uint32_t n, bool covered = false) {
        GlobalState* state = (covered ? covered_ : states_)[n % static_cast<uint32_t>(zonesPerPart_)];
        const uint32_t part = n / static_cast<uint32_t>(zonesPerPart_);
        state->integers()[0] = static_cast<int32_t>(part & 0xff);
        state->integers()[1] = static_cast<int32_t>((part >> 8) & 0xff);
        state->integers()[2] = static_cast<int32_t>(part >> 16);
        for (int process = 0; process < kProcesses; ++process)
            state->setLocation(process, system_->process(process).location(static_cast<int>((part >> process) & 1)));
        return state;
    }

    GlobalState* reading() { return reading_; }

private:
    GlobalState* zoneState(int dim, int k, int inset) {
        GlobalState* state = system_->initialState();
        zones::dbmInit(state->zone().bounds(), dim);
        std::vector<zones::constraint_t> constraints{
            {0, 1, zones::nonStrictBound(-(k + inset))},
            {1, 0, zones::nonStrictBound(k + 20 - inset)},
        };
        if (dim > 2) constraints.push_back({2, 0, zones::nonStrictBound(40 - k - inset)});
        for (int clock = 3; clock < dim; ++clock) {
            constraints.push_back({clock, 0, zones::nonStrictBound(10 * clock)});
            constraints.push_back({clock, 1, zones::nonStrictBound(clock)});
        }
        state->constrain(constraints.data(), static_cast<int>(constraints.size()));
        state->metas()[0] = k;
        return state;
    }

    int zonesPerPart_;
    base::Handle<System> system_;
    std::vector<GlobalState*> states_;
    std::vector<GlobalState*> covered_;
    GlobalState* reading_;
};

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
    auto set = world.makeSet(kind);
    uint32_t n = 0;
    search::StateKey key = nullptr;
    for (auto _ : run) {
        benchmark::DoNotOptimize(set->insert(world.state(n), false, &key, false));
        if (++n == (1u << 18)) {
            run.PauseTiming();
            set = world.makeSet(kind);
            n = 0;
            run.ResumeTiming();
        }
    }
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

// Inserting states covered by stored ones: one inclusion check each.
void BM_StateSetInsertCovered(benchmark::State& run) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = world.makeSet(kind);
    const uint32_t stored = kStoredParts * static_cast<uint32_t>(run.range(2));
    search::StateKey key = nullptr;
    for (uint32_t n = 0; n < stored; ++n) set->insert(world.state(n), false, &key, false);
    uint32_t n = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(set->insert(world.state(n, true), false, &key, false));
        if (++n == stored) n = 0;
    }
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

void BM_StateSetContains(benchmark::State& run) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = world.makeSet(kind);
    const uint32_t stored = kStoredParts * static_cast<uint32_t>(run.range(2));
    search::StateKey key = nullptr;
    for (uint32_t n = 0; n < stored; ++n) set->insert(world.state(n), false, &key, false);
    uint32_t n = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(set->contains(world.state(n, true)));
        if (++n == stored) n = 0;
    }
    run.SetItemsProcessed(run.iterations());
    label(run, kind);
}

void BM_StateSetGet(benchmark::State& run) {
    const SetKind& kind = setKinds()[static_cast<size_t>(run.range(0))];
    World world(static_cast<int>(run.range(1)), static_cast<int>(run.range(2)));
    auto set = world.makeSet(kind);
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

long residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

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
        auto set = world.makeSet(kind);
        search::StateKey key = nullptr;
        for (uint32_t n = 0; n < count; ++n) set->insert(world.state(n), false, &key, false);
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
