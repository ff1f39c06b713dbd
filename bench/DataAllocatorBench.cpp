// The pooled allocator under stored states: the trial block taken and given
// back at once, and a steady mix of sizes kept and given back.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zones/DataAllocator.h"

namespace {

void BM_DataAllocatorTakeAndGiveBack(benchmark::State& state) {
    const auto words = static_cast<uint32_t>(state.range(0));
    zones::DataAllocator memory;
    memory.allocate(1);  // a pool exists
    for (auto _ : state) {
        int32_t* block = memory.allocate(words);
        benchmark::DoNotOptimize(block);
        memory.deallocate(block, words);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataAllocatorTakeAndGiveBack)->Arg(3)->Arg(40);

// 4096 live blocks of 1 to 64 words; each step gives one back and takes a
// block of another size in its place.
void BM_DataAllocatorSteadyMix(benchmark::State& state) {
    constexpr int kLive = 4096;
    std::mt19937 rng(3);
    std::vector<uint32_t> sizes(1 << 16);
    for (uint32_t& size : sizes) size = 1 + rng() % 64;
    zones::DataAllocator memory;
    struct Block {
        int32_t* words;
        uint32_t size;
    };
    std::vector<Block> live;
    for (int k = 0; k < kLive; ++k) live.push_back({memory.allocate(sizes[k]), sizes[k]});
    std::size_t step = 0;
    for (auto _ : state) {
        Block& victim = live[(step * 2654435761u) % kLive];
        memory.deallocate(victim.words, victim.size);
        victim.size = sizes[step % sizes.size()];
        victim.words = memory.allocate(victim.size);
        benchmark::DoNotOptimize(victim.words);
        ++step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DataAllocatorSteadyMix);

}  // namespace
