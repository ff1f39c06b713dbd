// The word-array hash under every stored state, in words per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zones/Hash.h"

namespace {

void BM_HashWords(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<uint32_t> words(count);
    for (uint32_t k = 0; k < count; ++k) words[k] = k * 2654435761u;
    for (auto _ : state) benchmark::DoNotOptimize(zones::hashWords(words.data(), count, 17));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HashWords)->Arg(4)->Arg(16)->Arg(64)->Arg(1024);

}  // namespace
