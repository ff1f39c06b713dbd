// Cost of passing an item through a chain of filters, the path every state
// of a search takes.
#include <benchmark/benchmark.h>

#include "pipeline/Adapters.h"

namespace {

struct Increment : pipeline::AbstractFilter<int, int> {
    bool put(int* item) override {
        ++*item;
        return output->put(item);
    }
};

struct Swallow : pipeline::Sink<int> {
    bool put(int* item) override {
        benchmark::DoNotOptimize(*item);
        return true;
    }
};

void BM_FilterChain(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    std::vector<Increment> stages(length);
    Swallow end;
    for (int i = 0; i + 1 < length; ++i) stages[i].connect(&stages[i + 1]);
    stages[length - 1].connect(&end);
    int item = 0;
    for (auto _ : state) benchmark::DoNotOptimize(stages[0].put(&item));
}
BENCHMARK(BM_FilterChain)->Arg(1)->Arg(8);

}  // namespace
