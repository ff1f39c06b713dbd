// The zone encoding on the paths of a state set: the minimal graph, writing
// an encoding into pooled memory, decoding, comparing zones with stored
// encodings, and the inclusion summary that rules comparisons out.
#include <benchmark/benchmark.h>

#include <vector>

#include "TypicalZones.h"
#include "zones/DataAllocator.h"
#include "zones/InclusionSummary.h"
#include "zones/MinGraph.h"

namespace {

using namespace zones;

constexpr int kZones = 64;

struct Encoded {
    std::vector<std::vector<raw_t>> zones;
    DataAllocator memory;
    std::vector<mingraph_t> encodings;

    // The smallest layout, or with minimal false the copy layout (16-bit
    // cells where the bounds fit).
    explicit Encoded(int clocks, bool minimal = true) : zones(bench::typicalZones(clocks, kZones, 7)) {
        for (const auto& d : zones)
            encodings.push_back(dbmWriteMinGraph(d.data(), clocks + 1, minimal, true, dataAllocatorOf(memory), 0));
    }
};

// A zone strictly inside d: one upper bound pulled below the present one.
std::vector<raw_t> strictlyInside(const std::vector<raw_t>& d, int dim) {
    for (int clock = 1; clock < dim; ++clock) {
        std::vector<raw_t> inside = d;
        const raw_t upper = boundIsFinite(d[clock * dim]) ? d[clock * dim] - 2 : nonStrictBound(bench::kLargestConstant);
        if (dbmConstrain(inside.data(), dim, clock, 0, upper) && inside != d) return inside;
    }
    return d;
}

void BM_MinimalGraph(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const auto zones = bench::typicalZones(clocks, kZones, 7);
    uint32_t bits[kMaxBitMatrixWords];
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmMinimalGraph(zones[z].data(), clocks + 1, bits));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimalGraph)->RangeMultiplier(2)->Range(2, 32);

void BM_WriteMinGraphIntoPool(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const auto zones = bench::typicalZones(clocks, kZones, 7);
    DataAllocator memory;
    const allocator_t pooled = dataAllocatorOf(memory);
    int z = 0;
    for (auto _ : state) {
        int32_t* block = dbmWriteMinGraph(zones[z].data(), clocks + 1, true, true, pooled, 0);
        memory.deallocate(block, mingraphSize(block));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteMinGraphIntoPool)->RangeMultiplier(2)->Range(2, 32);

// Arg 1: 1 the smallest layout, 0 the copy layout.
void BM_ReadMinGraph(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const Encoded encoded(clocks, state.range(1) != 0);
    std::vector<raw_t> out((clocks + 1) * (clocks + 1));
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmReadMinGraph(out.data(), encoded.encodings[z]));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadMinGraph)->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1}});

// Arg 1: 0 compares each zone with its own encoding, 1 with the next one's.
// Arg 2: 1 the smallest layout, 0 the copy layout.
void BM_EqualsMinGraph(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const int shift = static_cast<int>(state.range(1));
    const Encoded encoded(clocks, state.range(2) != 0);
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbmEqualsMinGraph(encoded.zones[z].data(), clocks + 1, encoded.encodings[(z + shift) % kZones]));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EqualsMinGraph)->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1}, {0, 1}});

// Probes and the encodings they are compared with, one pair per zone: 0
// the zone and its own encoding, 1 a zone strictly inside the encoded one,
// 2 an unrelated zone, 3 a zone strictly containing the encoded one.
// `minimal` picks the smallest layout, else the copy layout.
struct RelationPairs {
    std::vector<std::vector<raw_t>> probes;
    std::vector<std::vector<raw_t>> encoded;  // the zones of the encodings, as matrices
    DataAllocator memory;
    std::vector<mingraph_t> encodings;

    RelationPairs(int clocks, int pair, bool minimal) {
        const int dim = clocks + 1;
        const auto zones = bench::typicalZones(clocks, kZones, 7);
        for (int z = 0; z < kZones; ++z) {
            const std::vector<raw_t>& zone = zones[z];
            encoded.push_back(pair == 3 ? strictlyInside(zone, dim) : zone);
            encodings.push_back(
                dbmWriteMinGraph(encoded.back().data(), dim, minimal, true, dataAllocatorOf(memory), 0));
            if (pair == 0 || pair == 3) probes.push_back(zone);
            if (pair == 1) probes.push_back(strictlyInside(zone, dim));
            if (pair == 2) probes.push_back(zones[(z + 1) % kZones]);
        }
    }
};

// Arg 1: the pair (RelationPairs). Arg 2: 1 with a scratch matrix (exact),
// 0 without (inclusion). Arg 3: 1 the smallest layout, 0 the copy layout.
void BM_RelationToMinGraph(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const int dim = clocks + 1;
    const RelationPairs pairs(clocks, static_cast<int>(state.range(1)), state.range(3) != 0);
    std::vector<raw_t> scratch(dim * dim);
    raw_t* exact = state.range(2) != 0 ? scratch.data() : nullptr;
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmRelationToMinGraph(pairs.probes[z].data(), dim, pairs.encodings[z], exact));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelationToMinGraph)->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1, 2, 3}, {0, 1}, {0, 1}});

// The coverage a state set asks for, beside the exact relation above (its
// Arg 2 = 1): Arg 1 the pair, Arg 2 1 the smallest layout, 0 the copy
// layout.
void BM_CoverageToMinGraph(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const int dim = clocks + 1;
    const RelationPairs pairs(clocks, static_cast<int>(state.range(1)), state.range(2) != 0);
    std::vector<raw_t> scratch(dim * dim);
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            dbmCoverageToMinGraph(pairs.probes[z].data(), dim, pairs.encodings[z], scratch.data()));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoverageToMinGraph)->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1, 2, 3}, {0, 1}});

// What both of the above stand in for: the relation of the two zones as
// full matrices, on the same pairs (Arg 1).
void BM_MatrixRelation(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const int dim = clocks + 1;
    const RelationPairs pairs(clocks, static_cast<int>(state.range(1)), true);
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmRelation(pairs.probes[z].data(), pairs.encoded[z].data(), dim));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixRelation)->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1, 2, 3}});

// The inclusion summary of a zone, and the test of two summaries that
// rules a pair out before either zone is read.
void BM_InclusionSummary(benchmark::State& state) {
    const int clocks = static_cast<int>(state.range(0));
    const auto zones = bench::typicalZones(clocks, kZones, 7);
    int z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dbmInclusionSummary(zones[z].data(), clocks + 1));
        z = (z + 1) % kZones;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InclusionSummary)->RangeMultiplier(2)->Range(2, 32);

}  // namespace
