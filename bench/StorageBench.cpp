// Storing and finding the parts of a state, the hot path of every search:
// zones in the storages the state sets use (copy on 16-bit entries, minimal
// graph on 16-bit entries) on a table holding about 100,000 typical zones,
// and integer vectors in both vector storages.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TypicalZones.h"
#include "storage/AbstractZoneStorage.h"
#include "storage/DiscreteStorage.h"
#include "storage/ZoneStorage.h"
#include "zones/DataAllocator.h"
#include "zones/Hash.h"

namespace {

using storage::handle_t;
using zones::raw_t;
using Zone = std::vector<raw_t>;

uint32_t hashOf(const int32_t* words, std::size_t count) {
    return zones::hashWords(reinterpret_cast<const uint32_t*>(words), static_cast<uint32_t>(count), 0);
}

// --- Zones ------------------------------------------------------------------

constexpr int kStoredZones = 100000;
constexpr int kSample = 4096;

// Both zone storages of the state sets over one set of zones of `clocks`
// clocks: about 100,000 typical zones saved, a sample of them kept with
// their handles, and as many zones that are not stored.
struct ZoneTables {
    int clocks;
    int dim;
    std::vector<Zone> sample;
    std::vector<uint32_t> sampleHashes;
    std::vector<Zone> fresh;
    std::vector<uint32_t> freshHashes;
    zones::DataAllocator memory;
    std::unique_ptr<storage::ZoneStorage> stores[2];  // kinds 2 and 4
    std::vector<handle_t> sampleHandles[2];

    explicit ZoneTables(int clockCount) : clocks(clockCount), dim(clockCount + 1) {
        stores[0] = storage::makeZoneStorage(&memory, false, 2);
        stores[1] = storage::makeZoneStorage(&memory, false, 4);
        sample = bench::typicalZones(clocks, kSample, 1);
        for (const Zone& zone : sample) sampleHashes.push_back(hashOf(zone.data(), zone.size()));
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < kSample; ++k)
                sampleHandles[s].push_back(stores[s]->save(sample[k].data(), dim, sampleHashes[k]));
        // The rest in batches, so that only a batch is ever held as matrices.
        for (int batch = 1; batch * kSample < kStoredZones; ++batch) {
            for (const Zone& zone : bench::typicalZones(clocks, kSample, 1 + batch)) {
                const uint32_t hash = hashOf(zone.data(), zone.size());
                for (auto& store : stores) store->save(zone.data(), dim, hash);
            }
        }
        // Delayed sample zones with an upper bound on x1 above every
        // extrapolated constant: none of them is stored.
        for (int k = 0; k < kSample; ++k) {
            Zone zone = sample[k];
            zones::dbmUp(zone.data(), dim);
            zones::dbmConstrain(zone.data(), dim, 1, 0, zones::nonStrictBound(bench::kLargestConstant + 1 + k));
            freshHashes.push_back(hashOf(zone.data(), zone.size()));
            fresh.push_back(std::move(zone));
        }
    }
};

// One set of tables at a time: the benchmarks of one clock count run one
// after the other.
ZoneTables& zoneTables(int clocks) {
    static std::unique_ptr<ZoneTables> current;
    if (current == nullptr || current->clocks != clocks) {
        current.reset();
        current = std::make_unique<ZoneTables>(clocks);
    }
    return *current;
}

void zoneSaveNew(benchmark::State& state, int store, int clocks) {
    ZoneTables& tables = zoneTables(clocks);
    storage::ZoneStorage& zonesStored = *tables.stores[store];
    std::vector<handle_t> saved;
    saved.reserve(kSample);
    int k = 0;
    for (auto _ : state) {
        saved.push_back(zonesStored.save(tables.fresh[k].data(), tables.dim, tables.freshHashes[k]));
        if (++k == kSample) {
            state.PauseTiming();
            for (handle_t handle : saved) zonesStored.release(handle);
            saved.clear();
            k = 0;
            state.ResumeTiming();
        }
    }
    for (handle_t handle : saved) zonesStored.release(handle);
    state.SetItemsProcessed(state.iterations());
}

void zoneSaveStored(benchmark::State& state, int store, int clocks) {
    ZoneTables& tables = zoneTables(clocks);
    storage::ZoneStorage& zonesStored = *tables.stores[store];
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zonesStored.save(tables.sample[k].data(), tables.dim, tables.sampleHashes[k]));
        k = (k + 1) % kSample;
    }
    state.SetItemsProcessed(state.iterations());
    // Distinct zones among the typical ones saved.
    state.counters["stored"] = dynamic_cast<storage::AbstractZoneStorage&>(zonesStored).recordCount();
}

// Each sample zone against its own stored zone (Equal, every bound
// compared) or against the next one's (mostly settled early).
void zoneRelation(benchmark::State& state, int store, int clocks, int offset) {
    ZoneTables& tables = zoneTables(clocks);
    storage::ZoneStorage& zonesStored = *tables.stores[store];
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            zonesStored.relation(tables.sample[k].data(), tables.dim, tables.sampleHandles[store][(k + offset) % kSample]));
        k = (k + 1) % kSample;
    }
    state.SetItemsProcessed(state.iterations());
}

void zoneRestore(benchmark::State& state, int store, int clocks) {
    ZoneTables& tables = zoneTables(clocks);
    storage::ZoneStorage& zonesStored = *tables.stores[store];
    Zone out(static_cast<std::size_t>(tables.dim * tables.dim));
    int k = 0;
    for (auto _ : state) {
        zonesStored.restore(out.data(), tables.sampleHandles[store][k]);
        benchmark::DoNotOptimize(out.data());
        k = (k + 1) % kSample;
    }
    state.SetItemsProcessed(state.iterations());
}

// --- Integer vectors --------------------------------------------------------

constexpr int kStoredVectors = 65536;
// New vectors per run: they stay stored, and this many keep the table below
// its next doubling.
constexpr int kMissRuns = 60000;

// Vector k is sample vector k % 4096 with its first value replaced by a
// marker of k / 4096: markers below 16 are stored, those from 16 on not.
// Hashes come from the sample's hash and the marker, so that a vector
// costs no hashing inside the measured loop.
struct VectorTables {
    int n;
    bool large;
    std::vector<std::vector<int32_t>> sample;
    std::vector<uint32_t> sampleHashes;
    std::vector<handle_t> handles;  // of the stored vectors
    zones::DataAllocator memory;
    std::unique_ptr<storage::DiscreteStorage> store;

    VectorTables(int kind, int length, bool largeValues) : n(length), large(largeValues) {
        store = storage::makeDiscreteStorage(&memory, false, kind);
        std::mt19937 rng(5);
        for (int s = 0; s < kSample; ++s) {
            std::vector<int32_t> v(static_cast<std::size_t>(n));
            for (int32_t& x : v) x = large ? static_cast<int32_t>(rng()) : static_cast<int32_t>(rng() % 101);
            sampleHashes.push_back(hashOf(v.data(), v.size()));
            sample.push_back(std::move(v));
        }
        for (int k = 0; k < kStoredVectors; ++k) handles.push_back(save(k));
    }

    int32_t* vector(int k) {
        const int marker = k / kSample;
        std::vector<int32_t>& v = sample[k % kSample];
        v[0] = large ? static_cast<int32_t>(static_cast<uint32_t>(marker) * 0x9E3779B1u) : marker;
        return v.data();
    }

    uint32_t hash(int k) const {
        uint32_t h = sampleHashes[k % kSample] ^ (static_cast<uint32_t>(k / kSample) * 0x85EBCA6Bu);
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        return h ^ (h >> 15);
    }

    handle_t save(int k) { return store->saveSigned(vector(k), n, hash(k)); }
};

void vectorSaveNew(benchmark::State& state, int kind, int n, bool large) {
    VectorTables tables(kind, n, large);
    int k = kStoredVectors;
    for (auto _ : state) benchmark::DoNotOptimize(tables.save(k++));
    state.SetItemsProcessed(state.iterations());
}

void vectorSaveStored(benchmark::State& state, int kind, int n, bool large) {
    VectorTables tables(kind, n, large);
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tables.save(k));
        k = (k + 1) % kStoredVectors;
    }
    state.SetItemsProcessed(state.iterations());
}

void vectorEquals(benchmark::State& state, int kind, int n, bool large) {
    VectorTables tables(kind, n, large);
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tables.store->equalsSigned(tables.vector(k), n, tables.handles[k]));
        k = (k + 1) % kStoredVectors;
    }
    state.SetItemsProcessed(state.iterations());
}

void vectorRestore(benchmark::State& state, int kind, int n, bool large) {
    VectorTables tables(kind, n, large);
    std::vector<int32_t> out(static_cast<std::size_t>(n));
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tables.store->restoreSigned(out.data(), tables.handles[k]));
        k = (k + 1) % kStoredVectors;
    }
    state.SetItemsProcessed(state.iterations());
}

// Registered by hand so that the zone benchmarks of one clock count run
// together on one set of tables.
const bool registered = [] {
    const char* const storeNames[2] = {"Copy16", "Minimal16"};
    for (const int clocks : {2, 4, 8, 16, 32}) {
        for (int store = 0; store < 2; ++store) {
            const std::string suffix = std::string("/") + storeNames[store] + "/clocks:" + std::to_string(clocks);
            benchmark::RegisterBenchmark(("BM_ZoneSaveNew" + suffix).c_str(), zoneSaveNew, store, clocks);
            benchmark::RegisterBenchmark(("BM_ZoneSaveStored" + suffix).c_str(), zoneSaveStored, store, clocks);
            benchmark::RegisterBenchmark(("BM_ZoneRelationEqual" + suffix).c_str(), zoneRelation, store, clocks, 0);
            benchmark::RegisterBenchmark(("BM_ZoneRelationOther" + suffix).c_str(), zoneRelation, store, clocks, 1);
            benchmark::RegisterBenchmark(("BM_ZoneRestore" + suffix).c_str(), zoneRestore, store, clocks);
        }
    }
    const char* const kindNames[2] = {"Copy", "Compress"};
    for (int kind = 0; kind < 2; ++kind) {
        for (const int n : {4, 16, 64, 256}) {
            for (const bool large : {false, true}) {
                const std::string suffix = std::string("/") + kindNames[kind] + "/n:" + std::to_string(n) +
                                           (large ? "/large" : "/small");
                // Each new vector stays stored, so the run is bounded.
                benchmark::RegisterBenchmark(("BM_VectorSaveNew" + suffix).c_str(), vectorSaveNew, kind, n, large)
                    ->Iterations(kMissRuns);
                benchmark::RegisterBenchmark(("BM_VectorSaveStored" + suffix).c_str(), vectorSaveStored, kind, n, large);
                benchmark::RegisterBenchmark(("BM_VectorEquals" + suffix).c_str(), vectorEquals, kind, n, large);
                benchmark::RegisterBenchmark(("BM_VectorRestore" + suffix).c_str(), vectorRestore, kind, n, large);
            }
        }
    }
    return true;
}();

}  // namespace
